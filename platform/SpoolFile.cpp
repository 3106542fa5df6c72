/*
 * Copies standard input in 64 KiB pieces until a read returns zero.
 */
#include "platform/SpoolFile.h"

#include "platform/FileError.h"
#include "platform/InputFile.h"

#include <fstream>
#include <memory>

void SpoolStandardInput(const std::string& path)
{
    std::ofstream copy(path, std::ios::binary | std::ios::trunc);
    std::unique_ptr<TInputFile> input = TInputFile::StandardInput();
    std::string buffer(64 * 1024, '\0');
    while (size_t count = input->Read(buffer.data(), buffer.size()))
        copy.write(buffer.data(), static_cast<std::streamsize>(count));
    // A failed opening or write leaves the stream failed, so this test catches those too.
    if (!copy.flush())
        throw EFileError(TFileFailure::WriteFailed, {});
}
