#include "platform/spell/next_word.h"

#include "platform/text/code_points.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform::spell {

namespace {

constexpr char32_t right_single_quote = 0x2019;

// Unicode's letter classes, as the C library's UTF-8 locale has them (made once, never freed).
locale_t unicode_classes()
{
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return classes;
}

bool is_letter(char32_t code)
{
    if (code < 0x80)
        return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    if (const locale_t classes = unicode_classes())
        return iswalpha_l(static_cast<wint_t>(code), classes) != 0;
    return true; // without the classes every non-ASCII character reads as a letter
}

// Marks that combine with the letter before them (accents written apart).
bool is_combining_mark(char32_t code)
{
    return (code >= 0x0300 && code <= 0x036F) || (code >= 0x1AB0 && code <= 0x1AFF)
        || (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF)
        || (code >= 0xFE20 && code <= 0xFE2F);
}

bool is_apostrophe(char32_t code) { return code == '\'' || code == right_single_quote; }

struct reader {
    std::string_view text;
    const word_characters& extra;

    // The character at `at` and whether it may stand in a word on its own.
    bool word_character_at(std::size_t at, std::size_t& length) const
    {
        const auto sequence = text::code_point_at(text, at);
        length = sequence.length;
        return sequence.whole && sequence.code != '#' && !is_apostrophe(sequence.code)
            && (is_letter(sequence.code) || extra.contains(sequence.code));
    }
    bool letter_at(std::size_t at) const
    {
        const auto sequence = text::code_point_at(text, at);
        return sequence.whole && is_letter(sequence.code);
    }
    bool holds_letter_or_digit(const word_span& span) const
    {
        for (auto at = span.offset; at < span.offset + span.length;) {
            const auto sequence = text::code_point_at(text, at);
            if (sequence.whole && (is_letter(sequence.code) || (sequence.code >= '0' && sequence.code <= '9')))
                return true;
            at += sequence.length;
        }
        return false;
    }
    // The next run of word characters at or after `at`.
    std::optional<word_span> span_at(std::size_t at) const
    {
        std::size_t length = 0;
        while (at < text.size() && !word_character_at(at, length))
            at += length;
        if (at >= text.size())
            return std::nullopt;
        const std::size_t start = at;
        at += length;
        while (at < text.size()) {
            if (word_character_at(at, length)) {
                at += length;
                continue;
            }
            const auto sequence = text::code_point_at(text, at);
            if (sequence.whole && is_combining_mark(sequence.code)) {
                at += sequence.length;
            } else if (sequence.whole && is_apostrophe(sequence.code) && at + sequence.length < text.size()
                && letter_at(at + sequence.length)) {
                at += sequence.length;
            } else {
                break;
            }
        }
        return word_span {start, at - start};
    }
};

}

word_characters::word_characters(std::string_view utf8)
{
    for (char32_t code : text::code_points(utf8)) {
        if (code != '#')
            codes_.push_back(code);
    }
    std::sort(codes_.begin(), codes_.end());
    codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
}

bool word_characters::contains(char32_t code) const { return std::binary_search(codes_.begin(), codes_.end(), code); }

std::optional<word_span> next_word(std::string_view text, std::size_t from, const word_characters& extra)
{
    const reader read {text, extra};
    std::size_t at = from;
    while (auto span = read.span_at(at)) {
        // A run of the dictionary's other characters alone (a dash, dots) is no word.
        if (read.holds_letter_or_digit(*span))
            return span;
        at = span->offset + span->length;
    }
    return std::nullopt;
}

}
