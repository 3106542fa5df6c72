/*
 * Fills the pattern in one pass, so a %1 inside an inserted value is not replaced again.
 */
#include "platform/Translation.h"

std::string Substitute(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    std::string text;
    text.reserve(pattern.size() + 32);
    for (size_t i = 0; i < pattern.size(); ++i) {
        char next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
        // A placeholder without a value stays as text: "%1 of %2" with only "3" gives "3 of %2".
        if (pattern[i] == '%' && next >= '1' && next <= '9' && static_cast<size_t>(next - '1') < values.size()) {
            text += values.begin()[next - '1'];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

std::string Counted(const char* pattern, long long count)
{
    return Substitute(pattern, { std::to_string(count) });
}
