#pragma once

// The page an HTML-lite file is saved with (its ".htm" twin, which keeps what the HTML-lite
// body leaves out: the objects' marks) carries a mark of the body it was saved beside. A page
// of the same name that is not that twin (one of the user's, or a twin left behind when
// another program rewrote the body) is told apart by it.

#include <string>
#include <string_view>

namespace shell {

// The page with the mark of `body` at its start, in place of any mark it had.
std::string mark_lite_twin(std::string_view page, std::string_view body);

// Whether `page` bears the mark of exactly this `body`.
bool is_lite_twin_of(std::string_view page, std::string_view body);

// Whether the page file is the twin the HTML-lite file was saved with; false when either
// cannot be read.
bool lite_twin_file_matches(const std::string& page_path, const std::string& body_path);

}
