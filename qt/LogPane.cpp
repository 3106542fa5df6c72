#include "qt/LogPane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

TLogPane::TLogPane(size_t capacity)
    : Lines_(capacity)
{
}

void TLogPane::ShowIn(QPlainTextEdit* memo)
{
    if (!Lines_.TakeChanged())
        return;
    std::string lines = Lines_.Joined("\n");
    QString text = QString::fromLocal8Bit(lines.data(), qsizetype(lines.size()));
    if (uint64_t omitted = Lines_.OmittedLines())
        text.prepend(QString::fromStdString(TLogLines::OmittedLinesNote(omitted)) + '\n');
    memo->setPlainText(text);
    // The run's last lines in view, as a log shows them after lines are added.
    memo->moveCursor(QTextCursor::End);
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}
