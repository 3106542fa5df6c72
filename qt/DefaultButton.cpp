#include "qt/DefaultButton.h"

#include <QStyleOptionFocusRect>
#include <QStylePainter>

TDefaultButton::TDefaultButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setDefault(true);
}

void TDefaultButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    // The style draws the frame only after a focus change by the keyboard,
    // as Windows shows its focus cues: a click shows none.
    QStyleOptionButton button;
    initStyleOption(&button);
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(button);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
    QStylePainter painter(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}
