#include "LogPane.h"

#include <QPlainTextEdit>
#include <algorithm>
#include <utility>

TLogPane::TLogPane(QPlainTextEdit* memo, size_t capacity)
    : Memo_(memo)
    , Capacity_(std::max<size_t>(capacity, 1))
{
}

void TLogPane::Clear()
{
    Lines_.clear();
    Oldest_ = 0;
    Omitted_ = 0;
    Changed_ = true;
}

void TLogPane::Add(std::string_view line)
{
    Changed_ = true;
    if (Lines_.size() < Capacity_) {
        Lines_.emplace_back(line);
        return;
    }
    Lines_[Oldest_].assign(line);
    Oldest_ = (Oldest_ + 1) % Capacity_;
    ++Omitted_;
}

QString TLogPane::OmittedLinesNote(uint64_t count)
{
    return QStringLiteral("(앞의 %1줄은 생략되었습니다.)").arg(count);
}

void TLogPane::Show()
{
    if (!std::exchange(Changed_, false))
        return;
    size_t size = 0;
    for (const std::string& line : Lines_)
        size += line.size() + 1;
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    for (size_t i = 0; i < Lines_.size(); ++i) {
        if (i > 0)
            bytes += '\n';
        const std::string& line = Lines_[(Oldest_ + i) % Lines_.size()];
        bytes.append(line.data(), qsizetype(line.size()));
    }
    QString text = QString::fromLocal8Bit(bytes);
    if (Omitted_ > 0)
        text.prepend(OmittedLinesNote(Omitted_) + '\n');
    Memo_->setPlainText(text);
}
