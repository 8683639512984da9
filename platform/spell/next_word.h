#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::spell {

// The characters a dictionary counts as part of a word beside letters (its WORDCHARS),
// from their UTF-8 text; "#" never is one.
class word_characters {
public:
    word_characters() = default;
    explicit word_characters(std::string_view utf8);
    bool contains(char32_t code) const;

private:
    std::vector<char32_t> codes_; // sorted
};

// Where a word lies in a text, in bytes.
struct word_span {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const word_span&) const = default;
};

// The first word at or after byte `from` of a UTF-8 text: a run of letters of any script
// (with the combining marks that follow them) and the dictionary's word characters, an
// apostrophe (' or U+2019) joining it where a letter follows; "#", bytes of no whole
// sequence and anything else separate words, and a run without a letter or a digit is
// none. None when no word is left.
std::optional<word_span> next_word(std::string_view text, std::size_t from, const word_characters& extra);

}
