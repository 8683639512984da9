#pragma once

// The hand-back file of a click-to page customized in a child copy of the program: pairs of
// lines, a picture's path and a number (0 for a copy the child made, 1 for a picture that
// stays at its address). Pure: the caller reads the file and deletes what it is told.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The child's copies go into a folder it makes right under the temporary folder, named
// with this prefix and a unique ending.
inline constexpr std::string_view picture_copies_prefix = "talverin-pictures-";

struct handed_back_picture {
    std::string path;
    std::int32_t pulled = 0; // the number line read as atoi reads it
    // A copy the child made ("0", a file right inside one of its copies folders): deleted
    // once registered. Anything else is the user's own file or an address, never deleted.
    bool child_copy = false;
};

// The pairs of the text in order; a line ends at LF, a CR before it dropped; a last path
// line without its number is left out.
std::vector<handed_back_picture> read_clickto_handback(std::string_view text, std::string_view temporary_folder);

// Whether the path names a file right inside a copies folder right under the temporary
// folder (both absolute; no empty, "." or ".." component on the way).
bool is_child_picture_copy(std::string_view path, std::string_view temporary_folder);

}
