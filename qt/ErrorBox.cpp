#include "qt/ErrorBox.h"

#include <QMessageBox>
#include <QPushButton>

void ExecErrorBox(QWidget* owner, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    // The desktops' platform themes give dialog buttons icons; a message
    // box on Windows has none.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}
