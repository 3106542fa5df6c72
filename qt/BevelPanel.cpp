/*
 * Emits clicked() as the left button goes down, without waiting for its release; every press is
 * then passed on to QLabel.
 */
#include "qt/BevelPanel.h"

#include <QMouseEvent>

TBevelPanel::TBevelPanel(QWidget* parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setTextFormat(Qt::PlainText);
}

void TBevelPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}
