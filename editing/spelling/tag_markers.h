#pragma once

// The parts of a page the speller must not see (tags, comments, declarations, whole SCRIPT
// and STYLE elements, pull placeholders in the text) hidden behind marker words, and put back
// byte for byte.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace editing {

// A marker is "#", the prefix, the hidden part's number in decimal, the suffix and "#"
// ("#b1u2j0h50c1n9j7k0jd#" for the first).
struct marker_words {
    std::string prefix = "b1u2j0h5";
    std::string suffix = "c1n9j7k0jd";
    bool operator==(const marker_words&) const = default;
};

// The usual words, unless the body holds one of them; then the first variant pair
// ("b1u2j0h5q1", "c1n9j7k0jdq1", then q2...) the body holds neither of.
marker_words choose_marker_words(std::string_view body);

class hidden_tags {
public:
    // Spaced markers have one blank before and after them.
    hidden_tags(marker_words words, bool spaced);

    // The body with each hidden part replaced by its marker; the list starts anew. The parts
    // are found by the markup tokenizer, so a ">" in a quoted value or in the text hides nothing.
    std::string hide_tags(std::string_view body);
    // The text with every marker replaced by its part again. A marker whose number is not
    // listed, or whose middle is not a number, is removed; nothing else changes.
    std::string put_back(std::string_view text) const;
    // The length of the marker whose "#" stands at `at` (its blanks not counted); 0 when none does.
    std::size_t marker_length_at(std::string_view text, std::size_t at) const;

    const marker_words& words() const { return words_; }
    const std::vector<std::string>& parts() const { return parts_; }

private:
    // Lists the part; its marker.
    std::string marker_for_tag(std::string_view part);
    // A run of text between hidden parts, its pull placeholders hidden too.
    void append_text(std::string& text, std::string_view run);

    marker_words words_;
    bool spaced_;
    std::vector<std::string> parts_;
};

}
