// Micro-benchmarks of the conversion core on realistic links: the reader
// over memory, the structural index and the placing of the values as the
// reader runs them over its buffer, the start number and the record line.
// Throughput is in bytes of input (or of the line written). The reader, the
// index and the record lines run twice, on the fastest scan kernel ("fast")
// and on the scalar one ("scalar"); the context names the kernel.

#include "bench/LinkListGenerator.h"
#include "conversion/list/LinkExtraction.h"
#include "testkit/LinkRecords.h"
#include "conversion/list/LinkListReader.h"
#include "conversion/records/LinksDbWriter.h"
#include "conversion/records/RecordLineFormat.h"
#include "conversion/records/RecordNumbers.h"
#include "conversion/scan/ScanKernel.h"
#include "conversion/run/StartNumber.h"
#include "conversion/scan/StructuralIndex.h"
#include "testkit/MemoryStream.h"
#include "testkit/RecordLine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint64_t Seed = 1;
// Enough distinct lines that the branch predictor cannot learn them.
constexpr int SampleLinks = 4096;

// The sample's lines one after the other, ended by CR LF as a list's are
// once text mode has dropped the CR: the bytes of the reader's buffer.
struct TSampleLines {
    std::string Bytes;
    // The visible text of each line, in Bytes.
    std::vector<std::string_view> Anchors;
    std::vector<std::string_view> Descriptions;
    size_t AnchorBytes = 0;
    size_t DescriptionBytes = 0;
};

const TSampleLines& SampleLines()
{
    static const TSampleLines lines = [] {
        TSampleLines sample;
        TLinkListGenerator generator(Seed);
        std::vector<std::pair<size_t, size_t>> anchors, descriptions;
        for (int i = 0; i < SampleLinks; ++i) {
            for (auto* places : { &anchors, &descriptions }) {
                std::string line = places == &anchors ? generator.NextAnchorLine() : generator.NextDescriptionLine();
                places->emplace_back(sample.Bytes.size(), line.size());
                sample.Bytes += line + "\n";
            }
        }
        for (auto [offset, size] : anchors) {
            sample.Anchors.emplace_back(sample.Bytes.data() + offset, size);
            sample.AnchorBytes += size + 1;
        }
        for (auto [offset, size] : descriptions) {
            sample.Descriptions.emplace_back(sample.Bytes.data() + offset, size);
            sample.DescriptionBytes += size + 1;
        }
        return sample;
    }();
    return lines;
}

// The index of the sample's bytes, as the reader builds it over its buffer.
const TStructuralIndex& SampleIndex()
{
    static const TStructuralIndex index = [] {
        TStructuralIndex built;
        built.Build(SampleLines().Bytes.data(), SampleLines().Bytes.size());
        return built;
    }();
    return index;
}

TRecordValues SampleSettings()
{
    return { "2001\xB3\xE2-02\xBF\xF9-01\xC0\xCF", "WebSource", "Site Editor", "site@example.com" };
}

// Arg 1 of the path benchmarks: 1 for the fastest scan kernel, 0 for the
// scalar one. Set for the benchmark's run only.
class TSearchPath {
public:
    explicit TSearchPath(const benchmark::State& state)
    {
        const TScanKernel& fastest = *AvailableScanKernels().front();
        // The second benchmark argument picks the kernel. Where the front one is the scalar kernel
        // itself, "fast" would only measure "scalar" again, so it is marked as skipped.
        UseScanKernel(state.range(1) != 0 ? fastest : ScalarScanKernel());
        if (state.range(1) != 0 && &fastest == &ScalarScanKernel())
            Skipped_ = true;
    }
    // Runs on the early return of a skipped benchmark too, so the benchmarks without a kernel
    // argument find the front kernel in use.
    ~TSearchPath() { UseScanKernel(*AvailableScanKernels().front()); }
    bool Skipped() const { return Skipped_; }

private:
    bool Skipped_ = false;
};

void PathArgs(benchmark::internal::Benchmark* benchmark, int64_t size)
{
    // The names follow the order of the arguments: range(0) is the number of links, range(1) the
    // kernel.
    benchmark->ArgNames({ "links", "fast" });
    benchmark->Args({ size, 1 })->Args({ size, 0 });
}

void ReadLinksFromMemory(benchmark::State& state)
{
    const TSearchPath path(state);
    if (path.Skipped()) {
        state.SkipWithError("no SSE2 on this processor");
        return;
    }
    const std::string list = MakeLinkList(Seed, state.range(0));
    TLinkText record;
    for (auto _ : state) {
        // Copying the list into the source is not the reader's work.
        state.PauseTiming();
        auto source = std::make_unique<TMemorySource>(list);
        state.ResumeTiming();
        TLinkListReader reader;
        reader.Open([&source] { return std::move(source); });
        while (!reader.AtEnd() && reader.ReadLink(record))
            benchmark::DoNotOptimize(record.Description.data());
        reader.Close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(list.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadLinksFromMemory)->Apply([](auto* b) { PathArgs(b, 10000); })->Unit(benchmark::kMillisecond);

void BuildTheIndexOfLines(benchmark::State& state)
{
    const TSearchPath path(state);
    if (path.Skipped()) {
        state.SkipWithError("no SSE2 on this processor");
        return;
    }
    const std::string& bytes = SampleLines().Bytes;
    TStructuralIndex index;
    for (auto _ : state) {
        index.Build(bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BuildTheIndexOfLines)->Apply([](auto* b) { PathArgs(b, SampleLinks); });

void PlaceTheValuesOfAnchorLines(benchmark::State& state)
{
    const TStructuralIndex& index = SampleIndex();
    for (auto _ : state) {
        for (std::string_view text : SampleLines().Anchors)
            benchmark::DoNotOptimize(PlaceAnchorValues(index, text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SampleLines().AnchorBytes));
    state.SetItemsProcessed(state.iterations() * SampleLinks);
}
BENCHMARK(PlaceTheValuesOfAnchorLines);

void PlaceTheDescriptionsOfDescriptionLines(benchmark::State& state)
{
    const TStructuralIndex& index = SampleIndex();
    for (auto _ : state) {
        for (std::string_view text : SampleLines().Descriptions)
            benchmark::DoNotOptimize(PlaceDescription(index, text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SampleLines().DescriptionBytes));
    state.SetItemsProcessed(state.iterations() * SampleLinks);
}
BENCHMARK(PlaceTheDescriptionsOfDescriptionLines);

void ParseStartNumbers(benchmark::State& state)
{
    // The lowest and the highest 32-bit number, "-2147483648" and "$7FFFFFFF", beside signs,
    // leading spaces and hexadecimal prefixes.
    const std::vector<std::string> texts { "41", "  1000000", "-2147483648", "+5", "$7FFFFFFF", "0x29", "X29" };
    for (auto _ : state) {
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(ParseStartNumber(text));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(ParseStartNumbers);

std::vector<TLinkRecord> SampleRecords()
{
    std::vector<TLinkRecord> records;
    for (int i = 0; i < SampleLinks; ++i) {
        std::string_view anchor = SampleLines().Anchors[i], description = SampleLines().Descriptions[i];
        TAnchorPlaces places = PlaceAnchorValues(SampleIndex(), anchor);
        records.push_back({ std::string(places.Url.In(anchor)), std::string(places.Title.In(anchor)),
            std::string(PlaceDescription(SampleIndex(), description).In(description)) });
    }
    return records;
}

void FormatRecordLines(benchmark::State& state)
{
    const std::vector<TLinkRecord> records = SampleRecords();
    const TRecordValues settings = SampleSettings();
    int64_t bytes = 0;
    for (auto _ : state) {
        int32_t number = 41;
        for (const TLinkRecord& record : records) {
            std::string line = FormatRecordLine(++number, record, settings);
            bytes += static_cast<int64_t>(line.size());
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(FormatRecordLines);

// The writer's own way: the run's values escaped once, every line appended
// to one buffer that is reused.
void AppendRecordLines(benchmark::State& state)
{
    const TSearchPath path(state);
    if (path.Skipped()) {
        state.SkipWithError("no SSE2 on this processor");
        return;
    }
    const std::vector<TLinkRecord> records = SampleRecords();
    // Made once, after the kernel is chosen and before the loop, so its work is not in the
    // measured time.
    const TRecordLineFormat format(SampleSettings());
    std::string buffer;
    int64_t bytes = 0;
    for (auto _ : state) {
        // Clearing leaves the memory in place, so passes after the first append without growing
        // the buffer.
        buffer.clear();
        int32_t number = 41;
        for (const TLinkRecord& record : records)
            format.Append(buffer, ++number, record);
        bytes += static_cast<int64_t>(buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(AppendRecordLines)->Apply([](auto* b) { PathArgs(b, SampleLinks); });

// What --start next reads before a run: the largest record number of a
// links.db, here of the sample's records numbered 42 on.
void FindLargestRecordNumber(benchmark::State& state)
{
    const TRecordLineFormat format(SampleSettings());
    std::string db;
    int32_t number = 41;
    // The 4096 records get the numbers 42 to 4137, so the largest one stands in the last line.
    for (const TLinkRecord& record : SampleRecords())
        format.Append(db, ++number, record);
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_unique<TMemorySource>(db);
        state.ResumeTiming();
        benchmark::DoNotOptimize(LargestRecordNumber(*source));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(db.size()));
    state.SetItemsProcessed(state.iterations() * SampleLinks);
}
BENCHMARK(FindLargestRecordNumber);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the arguments it knows, so what is left is a mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Read before the benchmarks run, as those with a kernel argument switch it, and added before
    // they run because the context is printed at the head of the report.
    benchmark::AddCustomContext("scan kernel", std::string(ActiveScanKernel().Name));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
