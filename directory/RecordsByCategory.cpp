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

// A sorted run read back one line at a time, its current line held: a
// spool's lines, or the lines of the run still in memory.
class TRunReader {
public:
    // Gives the next line, valid until the next call; false at the end.
    using TRead = std::function<bool(std::string_view& line)>;

    TRunReader(TRead read, size_t categoryColumn)
        : Read_(std::move(read))
        , CategoryColumn_(categoryColumn)
    {
        Next();
    }

    bool AtEnd() const { return AtEnd_; }
    std::string_view Current() const { return Current_; }
    std::string_view Category() const { return Category_; }
    void Next()
    {
        AtEnd_ = !Read_(Current_);
        Category_ = AtEnd_ ? std::string_view() : FieldAt(Current_, CategoryColumn_);
    }

private:
    TRead Read_;
    size_t CategoryColumn_;
    bool AtEnd_ = false;
    std::string_view Current_;
    std::string_view Category_;
};

// A spool file open for reading, by lines.
struct TSpoolLines {
    explicit TSpoolLines(std::unique_ptr<TByteSource> source)
        : Source(std::move(source))
        , Lines(*Source)
    {
    }

    std::unique_ptr<TByteSource> Source;
    TDataLines Lines;
};

// What a category costs a run beside its lines: its name, and its entry in
// the table of the run's categories.
constexpr size_t CategoryEntryBytes = 64;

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

uint32_t TRecordsByCategory::CategoryOf(std::string_view line)
{
    std::string_view category = FieldAt(line, CategoryColumn_);
    // Lines of one category mostly come together.
    if (!Categories_.empty() && *Categories_[LastCategory_] == category)
        return LastCategory_;
    auto found = CategoryPlaces_.find(category);
    if (found == CategoryPlaces_.end()) {
        found = CategoryPlaces_.emplace(std::string(category), static_cast<uint32_t>(Categories_.size())).first;
        Categories_.push_back(&found->first);
        CategoryBytes_ += category.size() + CategoryEntryBytes;
    }
    LastCategory_ = found->second;
    return LastCategory_;
}

void TRecordsByCategory::Add(std::string_view line)
{
    // A run's bytes are taken once at their full size, never grown by
    // doubling, which would hold the old and the new at once.
    if (!Bytes_.empty() && Bytes_.size() + line.size() + CategoryBytes_ > RunBytes_)
        Spill();
    if (Bytes_.capacity() < RunBytes_)
        Bytes_.reserve(RunBytes_);
    Lines_.push_back({ Bytes_.size(), line.size(), CategoryOf(line) });
    Bytes_.append(line);
}

// The run's categories are ordered once, those the order of paths holds
// alike ("Arts/Music", "Arts//Music") given one rank; the lines are then
// counted into their ranks' places, each rank's in the order they came.
void TRecordsByCategory::SortRun()
{
    std::vector<uint32_t> inOrder(Categories_.size());
    for (uint32_t category = 0; category < inOrder.size(); ++category)
        inOrder[category] = category;
    std::sort(inOrder.begin(), inOrder.end(),
        [this](uint32_t a, uint32_t b) { return CategoryBefore(*Categories_[a], *Categories_[b]); });
    std::vector<uint32_t> rankOf(Categories_.size());
    uint32_t ranks = 0;
    for (size_t at = 0; at < inOrder.size(); ++at) {
        if (at > 0 && CategoryBefore(*Categories_[inOrder[at - 1]], *Categories_[inOrder[at]]))
            ++ranks;
        rankOf[inOrder[at]] = ranks;
    }
    // The first place of each rank's lines, from the numbers of the ranks before it.
    std::vector<size_t> placeOf(size_t(ranks) + 2, 0);
    for (const TLine& line : Lines_)
        ++placeOf[rankOf[line.Category] + 1];
    for (size_t rank = 1; rank < placeOf.size(); ++rank)
        placeOf[rank] += placeOf[rank - 1];
    std::vector<TLine> sorted(Lines_.size());
    for (const TLine& line : Lines_)
        sorted[placeOf[rankOf[line.Category]]++] = line;
    Lines_.swap(sorted);
}

void TRecordsByCategory::ForgetRun()
{
    Bytes_.clear();
    Lines_.clear();
    Categories_.clear();
    CategoryPlaces_.clear();
    CategoryBytes_ = 0;
    LastCategory_ = 0;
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
    ForgetRun();
}

void TRecordsByCategory::ForEach(const std::function<void(std::string_view line)>& take)
{
    SortRun();
    if (Spools_.empty()) {
        for (const TLine& line : Lines_)
            take(LineAt(line));
        return;
    }
    MergeSpools(take);
}

// The next line is the least of the runs' current ones, the earlier run's
// first where they tie: the runs stand in a heap by that order. The run on
// top gives its lines for as long as they have the category of the one it
// gave first, which stays the least, so that the categories are compared
// where a run's category changes, not at every line. The run still in
// memory is the last.
void TRecordsByCategory::MergeSpools(const std::function<void(std::string_view line)>& take)
{
    std::vector<std::unique_ptr<TSpoolLines>> spools;
    std::vector<std::unique_ptr<TRunReader>> runs;
    for (const std::string& spool : Spools_) {
        spools.push_back(std::make_unique<TSpoolLines>(FileSystem_.OpenToRead(spool, TFileKinds::RegularOnly)));
        TDataLines& lines = spools.back()->Lines;
        runs.push_back(std::make_unique<TRunReader>(
            [&lines](std::string_view& line) { return lines.ReadLine(line); }, CategoryColumn_));
    }
    size_t held = 0;
    runs.push_back(std::make_unique<TRunReader>(
        [this, &held](std::string_view& line) {
            if (held == Lines_.size())
                return false;
            line = LineAt(Lines_[held++]);
            return true;
        },
        CategoryColumn_));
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
    std::string category;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        TRunReader& least = *runs[heap.back()];
        category.assign(least.Category());
        do {
            take(least.Current());
            least.Next();
        } while (!least.AtEnd() && least.Category() == category);
        if (least.AtEnd())
            heap.pop_back();
        else
            std::push_heap(heap.begin(), heap.end(), later);
    }
}
