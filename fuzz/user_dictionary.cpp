// Any bytes as a user's word list: every word read is one line of the bytes (without its
// CR), a word the list can hold: UTF-8 without white space or control characters, 1 to 255
// bytes. Words and skipped lines together account for every line.
#include "platform/spell/user_word_list.h"
#include "platform/text/code_points.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = platform::spell::read_user_words(bytes);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < bytes.size(); ++lines) {
        const auto end = bytes.find('\n', at);
        at = end == std::string_view::npos ? bytes.size() : end + 1;
    }
    if (read.words.size() + read.skipped.size() != lines)
        std::abort();
    for (const auto& word : read.words) {
        if (word.empty() || word.size() > platform::spell::user_word_list::max_word_bytes
            || !platform::text::valid_utf8(word) || bytes.find(word) == std::string_view::npos)
            std::abort();
        for (char32_t code : platform::text::code_points(word)) {
            if (code <= 0x20 || code == 0x7F || (code >= 0x80 && code <= 0xA0))
                std::abort();
        }
    }
    return 0;
}
