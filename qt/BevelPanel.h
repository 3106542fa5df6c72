#pragma once

// A caption on a raised one-pixel bevel that never takes the focus and
// reports a mouse click: the panels of the main window.

#include <QLabel>

class TBevelPanel final : public QLabel {
    Q_OBJECT
public:
    explicit TBevelPanel(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
