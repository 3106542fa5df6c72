#include "conversion/lines/ControlBytes.h"

#include <algorithm>

namespace {

bool IsControlByte(char c)
{
    return static_cast<unsigned char>(c) < 0x20 && c != '\t';
}

}

void AppendControlBytesEscaped(std::string& out, std::string_view text)
{
    constexpr char Hexadecimal[] = "0123456789ABCDEF";
    for (auto at = text.begin(); at != text.end();) {
        auto control = std::find_if(at, text.end(), IsControlByte);
        out.append(at, control);
        if (control == text.end())
            return;
        unsigned char byte = static_cast<unsigned char>(*control);
        out += "\\x";
        out += Hexadecimal[byte >> 4];
        out += Hexadecimal[byte & 0xF];
        at = control + 1;
    }
}
