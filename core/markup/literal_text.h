#pragma once

// The old elements whose content a page shows exactly as written: XMP up to its end tag,
// PLAINTEXT to the end of the page. Nothing inside them is markup and no "&" begins a
// reference, so readers that do not know them (the message's own readers among them) take
// them for PRE with the content escaped.

#include <cstddef>
#include <string_view>

namespace core {

// Whether `name` (case ignored) is XMP or PLAINTEXT.
bool holds_literal_text(std::string_view name);

struct literal_text_extent {
    std::size_t content_end; // the "<" of the end tag, or the end of the text
    std::size_t next;        // where markup goes on: after the end tag's ">", or the end of the text
};

// The content of the element `name` whose start tag ends right before `from`. XMP ends at
// its first end tag: "</xmp" (case ignored) and white space, "/" or ">"; the end tag runs to
// the next ">", or to the end of the text when none follows. PLAINTEXT never ends.
literal_text_extent find_literal_text_end(std::string_view text, std::size_t from, std::string_view name);

// Readers drop a line end right after a PRE's start tag. Literal text that begins with one
// is written behind an empty comment there, so its first line stays.
bool loses_first_line_end_in_pre(std::string_view content);
inline constexpr std::string_view first_line_end_keeper = "<!-- -->";

}
