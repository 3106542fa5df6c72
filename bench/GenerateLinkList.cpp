// Writes a seeded, well-formed link list of N links for the benchmarks:
//   GenerateLinkList --links N [--seed S] OUTPUT
// The same N and seed always give the same bytes.

#include "bench/LinkListGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct TOptions {
    int64_t Links = 1000;
    uint64_t Seed = 1;
    std::string OutputPath;
};

[[noreturn]] void ExitWithUsage()
{
    std::fputs("usage: GenerateLinkList --links N [--seed S] OUTPUT\n", stderr);
    std::exit(2);
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // An option at the end of the command line without its value matches neither number branch
        // and, as it starts with "-", ends in the usage message.
        bool hasValue = i + 1 < argc;
        if (argument == "--links" && hasValue)
            options.Links = std::strtoll(argv[++i], nullptr, 10);
        else if (argument == "--seed" && hasValue)
            options.Seed = std::strtoull(argv[++i], nullptr, 10);
        else if (!argument.starts_with("-") && options.OutputPath.empty())
            options.OutputPath = argument;
        else
            ExitWithUsage();
    }
    // Zero links are allowed and give an empty file; a negative count, as in "--links -5", is read
    // as a value and refused here.
    if (options.OutputPath.empty() || options.Links < 0)
        ExitWithUsage();
    return options;
}

}

int main(int argc, char** argv)
{
    TOptions options = ParseOptions(argc, argv);
    // Binary mode, so that no platform turns the CR LF of the list into something longer.
    std::FILE* output = std::fopen(options.OutputPath.c_str(), "wb");
    if (!output) {
        std::perror(options.OutputPath.c_str());
        return 1;
    }
    TLinkListGenerator generator(options.Seed);
    std::string chunk;
    constexpr size_t ChunkSize = 1 << 20;
    for (int64_t i = 0; i < options.Links; ++i) {
        if (i > 0)
            chunk += "\r\n";
        generator.AppendLink(chunk);
        // Holds the buffer to about 1 MiB plus one link, whatever N is.
        if (chunk.size() >= ChunkSize) {
            std::fwrite(chunk.data(), 1, chunk.size(), output);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), output);
    // Asked before fclose, after which the stream may no longer be used; fclose itself writes what
    // is still buffered and so can fail on its own.
    bool failed = std::ferror(output) != 0;
    if (std::fclose(output) != 0 || failed) {
        std::perror(options.OutputPath.c_str());
        return 1;
    }
    return 0;
}
