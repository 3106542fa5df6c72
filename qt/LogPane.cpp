#include "qt/LogPane.h"

#include <QPlainTextEdit>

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
}
