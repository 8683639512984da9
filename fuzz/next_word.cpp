// Any bytes as text through the word reader: the first byte picks the extra word characters
// (bit 0 digits, bit 1 "#" and ".", bit 2 the apostrophe and U+2019), the second where to
// start. Every word lies inside the text at or after where the search began, is not empty,
// neither starts nor ends with an apostrophe nor holds "#", and reading on always advances.
#include "platform/spell/next_word.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::string extra;
    if (data[0] & 1)
        extra += "0123456789";
    if (data[0] & 2)
        extra += "#.";
    if (data[0] & 4)
        extra += "'\xE2\x80\x99";
    const platform::spell::word_characters characters(extra);
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::size_t at = data[1] % (text.size() + 1);
    while (const auto word = platform::spell::next_word(text, at, characters)) {
        const auto end = word->offset + word->length;
        if (word->offset < at || word->length == 0 || end > text.size())
            std::abort();
        const auto found = text.substr(word->offset, word->length);
        if (found.find('#') != std::string_view::npos || found.front() == '\'' || found.back() == '\''
            || found.substr(0, 3) == "\xE2\x80\x99" || (found.size() >= 3 && found.substr(found.size() - 3) == "\xE2\x80\x99"))
            std::abort();
        at = end;
    }
    return 0;
}
