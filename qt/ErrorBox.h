#pragma once

// The application-modal box that shows a failure, as the Windows window's
// message box does: the critical icon, the text and one OK button that
// shows its text alone.

#include <QString>

class QWidget;

// Shows the box over `owner` (none: over no window) until OK closes it.
void ExecErrorBox(QWidget* owner, const QString& caption, const QString& text);
