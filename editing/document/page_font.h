#pragma once

// The application's default font written as inline style on the page, so that plain and
// preformatted text (XMP and PRE, which keep a fixed font of their own) show in it.

#include "editing/document/editing_commands.h"

#include <string_view>

namespace editing {

// The element's font family becomes the face (empty too; a face holding characters that could
// end a declaration is quoted, those characters escaped); a size other than 0 becomes its
// font size in points ("10pt").
void set_element_font(const html::element_ptr& element, int points, std::string_view face);
// The body and every XMP and PRE element of the page get the font; elements added later
// get it from the next run.
void set_page_font(const document_pair& pair, int points, std::string_view face);

}
