#include "testkit/MemoryStream.h"

#include "conversion/base/Conversion.h"
#include "platform/FileError.h"

#include <algorithm>
#include <cstring>

// A piece size of 0 becomes 1, since a read of no bytes would look like the end of the data.
TMemorySource::TMemorySource(std::string data, size_t pieceSize)
    : Data_(std::move(data))
    , PieceSize_(std::max<size_t>(pieceSize, 1))
{
}

size_t TMemorySource::Read(char* buffer, size_t capacity)
{
    size_t count = std::min({ capacity, PieceSize_, Data_.size() - Position_ });
    std::memcpy(buffer, Data_.data() + Position_, count);
    Position_ += count;
    return count;
}

TMemorySink::TMemorySink(std::string& data, size_t capacity)
    : Data_(data)
    , LengthAtOpening_(data.size())
    , Capacity_(capacity)
{
}

void TMemorySink::TakeBackAll()
{
    Data_.resize(LengthAtOpening_);
    BytesAppended_ = 0;
}

bool AppendWithin(std::string& data, std::string_view block, TBlockStart start, size_t capacity, uint64_t& appended)
{
    // Declared out here because `block` may come to view it until the append.
    std::string lineBreakFirst;
    size_t lineBreakLength = 0;
    if (start == TBlockStart::OnNewLine && !data.empty() && data.back() != '\n') {
        lineBreakLength = LineBreakOf(block).size();
        lineBreakFirst = std::string(LineBreakOf(block)) + std::string(block);
        block = lineBreakFirst;
    }
    // Data already over the capacity leaves no room; the bare subtraction would wrap around.
    size_t room = capacity > data.size() ? capacity - data.size() : 0;
    size_t kept = block.size() <= room ? block.size() : WholeLinesLength(block.substr(0, room));
    data.append(block.substr(0, kept));
    // The added line break is not counted: with "a" held, capacity 2 and block "b\n", only the
    // break fits, so `appended` grows by 0.
    appended += kept > lineBreakLength ? kept - lineBreakLength : 0;
    return kept == block.size();
}

void TMemorySink::Append(std::string_view block, TBlockStart start)
{
    if (!AppendWithin(Data_, block, start, Capacity_, BytesAppended_))
        throw EFileError(TFileFailure::WriteFailed, "No space left on device");
}

std::unique_ptr<TByteSource> TMemorySink::ReadFromStart()
{
    // The source gets a copy, so later appends do not show in it.
    return std::make_unique<TMemorySource>(Data_);
}

TSourceOpener MemorySourceOpener(std::optional<std::string> data)
{
    return [data = std::move(data)]() -> std::unique_ptr<TByteSource> {
        if (!data)
            throw ELinkConversionError(TFailureKind::InputNotOpened, "No such file or directory");
        return std::make_unique<TMemorySource>(*data);
    };
}

