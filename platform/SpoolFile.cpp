#include "platform/SpoolFile.h"

#include "platform/FileError.h"
#include "platform/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

void SpoolStandardInput(const std::string& path)
{
    std::ofstream copy(path, std::ios::binary | std::ios::trunc);
    std::unique_ptr<TInputFile> input = TInputFile::StandardInput();
    std::string buffer(64 * 1024, '\0');
    errno = 0;
    while (size_t count = input->Read(buffer.data(), buffer.size())) {
        // The system's reason is the stream's last write's.
        if (!copy.write(buffer.data(), static_cast<std::streamsize>(count)))
            break;
    }
    if (!copy.flush())
        throw EFileError(TFileFailure::WriteFailed, std::strerror(errno != 0 ? errno : EIO));
}
