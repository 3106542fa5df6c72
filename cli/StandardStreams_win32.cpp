#include "StandardStreams.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace {

// The system's reason, or empty when every byte went out.
std::string WriteAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        unsigned int piece = static_cast<unsigned int>(std::min<size_t>(text.size(), 1u << 30));
        int count = _write(descriptor, text.data(), piece);
        if (count <= 0)
            return std::strerror(count < 0 ? errno : EIO);
        text.remove_prefix(static_cast<size_t>(count));
    }
    return {};
}

std::wstring WideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}

void PrepareStandardStreams()
{
    // The log carries the input's bytes, which must reach the output
    // unchanged: no LF may grow a CR on the way.
    _setmode(_fileno(stdout), _O_BINARY);
}

void WriteStandardError(std::string_view text)
{
    (void)WriteAll(_fileno(stderr), text);
}

std::string SystemTextFromUtf8(std::string_view text)
{
    std::wstring wide = WideFromUtf8(text);
    if (wide.empty())
        return {};
    int size = static_cast<int>(wide.size());
    int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string system(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, system.data(), length, nullptr, nullptr);
    return system;
}

std::string WriteStandardOutput(std::string_view text)
{
    return WriteAll(_fileno(stdout), text);
}
