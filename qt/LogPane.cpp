#include "LogPane.h"

#include <QPlainTextEdit>

TLogPane::TLogPane(QPlainTextEdit* memo, size_t capacity)
    : Memo_(memo)
    , Lines_(capacity)
{
}

void TLogPane::Show()
{
    if (!Lines_.TakeChanged())
        return;
    std::string lines = Lines_.Joined("\n");
    QString text = QString::fromLocal8Bit(lines.data(), qsizetype(lines.size()));
    if (uint64_t omitted = Lines_.OmittedLines())
        text.prepend(QString::fromStdString(TLogLines::OmittedLinesNote(omitted)) + '\n');
    Memo_->setPlainText(text);
}
