#pragma once

// The window's push button that Enter presses: drawn as the default button,
// and with the style's own focus frame over it while the keyboard focus is
// on it. Fusion draws a default button and a focused one alike, so without
// the frame nothing would tell that Space presses it now.

#include <QPushButton>

class TDefaultButton final : public QPushButton {
    Q_OBJECT
public:
    TDefaultButton(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
