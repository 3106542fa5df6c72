#include "directory/RecordsByCategory.h"

#include "conversion/lines/DataLines.h"
#include "conversion/records/RecordLayout.h"

#include <algorithm>
#include <memory>

namespace {

// The next name of a path from `at`, empty names skipped; empty at its end.
std::string_view NextName(std::string_view path, size_t& at)
{
    while (at < path.size() && path[at] == '/')
        ++at;
    size_t start = at;
    while (at < path.size() && path[at] != '/')
        ++at;
    return path.substr(start, at - start);
}

// A spool read back one line at a time, its current line held.
class TRunReader {
public:
    TRunReader(std::unique_ptr<TByteSource> source, size_t categoryColumn)
        : Source_(std::move(source))
        , Lines_(*Source_)
    {
        Next(categoryColumn);
    }

    bool AtEnd() const { return AtEnd_; }
    std::string_view Current() const { return Current_; }
    std::string_view Category() const { return Category_; }
    // The line read lies in the lines' buffer until the next read.
    void Next(size_t categoryColumn)
    {
        AtEnd_ = !Lines_.ReadLine(Current_);
        Category_ = AtEnd_ ? std::string_view() : FieldAt(Current_, categoryColumn);
    }

private:
    std::unique_ptr<TByteSource> Source_;
    TDataLines Lines_;
    bool AtEnd_ = false;
    std::string_view Current_;
    std::string_view Category_;
};

}

bool CategoryBefore(std::string_view a, std::string_view b)
{
    size_t atA = 0;
    size_t atB = 0;
    for (;;) {
        std::string_view nameA = NextName(a, atA);
        std::string_view nameB = NextName(b, atB);
        if (nameA.empty() || nameB.empty())
            return nameA.empty() && !nameB.empty();
        if (int order = nameA.compare(nameB); order != 0)
            return order < 0;
    }
}

TRecordsByCategory::TRecordsByCategory(TFileSystem& fileSystem, size_t categoryColumn, size_t runBytes)
    : FileSystem_(fileSystem)
    , CategoryColumn_(categoryColumn)
    , RunBytes_(runBytes)
{
}

TRecordsByCategory::~TRecordsByCategory()
{
    for (const std::string& spool : Spools_)
        FileSystem_.RemoveFile(spool);
}

void TRecordsByCategory::Add(std::string_view line)
{
    std::string_view category = FieldAt(line, CategoryColumn_);
    uint32_t categoryOffset = category.empty() ? 0 : static_cast<uint32_t>(category.data() - line.data());
    Lines_.push_back({ Bytes_.size(), line.size(), categoryOffset, static_cast<uint32_t>(category.size()) });
    Bytes_.append(line);
    if (Bytes_.size() >= RunBytes_)
        Spill();
}

void TRecordsByCategory::SortRun()
{
    std::stable_sort(
        Lines_.begin(), Lines_.end(), [this](const TLine& a, const TLine& b) { return CategoryBefore(CategoryAt(a), CategoryAt(b)); });
}

void TRecordsByCategory::Spill()
{
    SortRun();
    Spools_.push_back(FileSystem_.CreateSpoolFile());
    std::unique_ptr<TByteSink> spool = FileSystem_.OpenToAppend(Spools_.back(), TMissingFile::Create, TTurns::WholeUse);
    std::string block;
    for (const TLine& line : Lines_) {
        block.append(LineAt(line));
        block += '\n';
        if (block.size() >= 256 * 1024) {
            spool->Append(block);
            block.clear();
        }
    }
    spool->Append(block);
    spool->Close();
    Bytes_.clear();
    Lines_.clear();
}

void TRecordsByCategory::ForEach(const std::function<void(std::string_view line)>& take)
{
    if (Spools_.empty()) {
        SortRun();
        for (const TLine& line : Lines_)
            take(LineAt(line));
        return;
    }
    if (!Lines_.empty())
        Spill();
    MergeSpools(take);
}

// The next line is the least of the runs' current ones, the earlier run's
// first where they tie: the runs stand in a heap by that order, so a line
// costs a few comparisons however many runs there are.
void TRecordsByCategory::MergeSpools(const std::function<void(std::string_view line)>& take)
{
    std::vector<std::unique_ptr<TRunReader>> runs;
    for (const std::string& spool : Spools_)
        runs.push_back(
            std::make_unique<TRunReader>(FileSystem_.OpenToRead(spool, TFileKinds::RegularOnly), CategoryColumn_));
    std::vector<size_t> heap;
    for (size_t run = 0; run < runs.size(); ++run) {
        if (!runs[run]->AtEnd())
            heap.push_back(run);
    }
    // std::*_heap keep the greatest on top: "greater" puts the least there.
    auto later = [&runs](size_t a, size_t b) {
        if (CategoryBefore(runs[b]->Category(), runs[a]->Category()))
            return true;
        return !CategoryBefore(runs[a]->Category(), runs[b]->Category()) && a > b;
    };
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        TRunReader& least = *runs[heap.back()];
        take(least.Current());
        least.Next(CategoryColumn_);
        if (least.AtEnd())
            heap.pop_back();
        else
            std::push_heap(heap.begin(), heap.end(), later);
    }
}
