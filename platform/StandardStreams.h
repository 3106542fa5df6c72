#pragma once

// The process's standard output and error as the converter uses them:
// bytes written unchanged, through one large buffer for the log.

#include <string>
#include <string_view>

// Sets the streams up once at start: binary output, no death by a closed
// pipe, and the null device in the place of a closed stream, so that no file
// opened later takes it.
void PrepareStandardStreams();

// Why standard output cannot take the log from the start: it was closed
// when the program started. Empty when it was open.
std::string StandardOutputFailureAtStart();

// Whether standard output is a terminal, which control bytes could drive.
bool StandardOutputIsTerminal();

// Text for people on standard error, written at once.
void WriteStandardError(std::string_view text);

// Writes all of `text` to standard output; the system's reason when it
// could not, empty when every byte went out.
std::string WriteStandardOutput(std::string_view text);

// Standard output through a large buffer, written out when full and at Flush.
// After a failed write it takes no more and remembers the failure.
class TStandardOutput {
public:
    // Kept in cache beside the reader's buffer: see TTextModeLines::BufferSize.
    static constexpr size_t BufferSize = 64 * 1024;

    TStandardOutput();
    ~TStandardOutput();

    void Write(std::string_view text)
    {
        Buffer_.append(text);
        if (Buffer_.size() >= BufferSize)
            Flush();
    }
    void WriteLine(std::string_view text)
    {
        Buffer_.append(text);
        Buffer_ += '\n';
        if (Buffer_.size() >= BufferSize)
            Flush();
    }
    void Flush();
    // The system's reason of the first failed write, empty while none failed;
    // a stream closed at start counts as failed from the start.
    const std::string& Failure() const { return Failure_; }

private:
    std::string Buffer_;
    std::string Failure_;
};
