#pragma once

// The page a text or HTML-lite file is saved with (its ".htm" twin, which keeps what the body
// leaves out: the markup, the objects' marks) carries a mark of the body it was saved beside.
// A page of the same name that is not that twin (one of the user's, or a twin left behind
// when another program rewrote the body) is told apart by it.

#include <string>
#include <string_view>

namespace shell {

// The page with the mark of `body` at its start, in place of any mark it had.
std::string mark_twin(std::string_view page, std::string_view body);

// Whether `page` bears the mark of exactly this `body`.
bool is_twin_of(std::string_view page, std::string_view body);

// Whether `page` bears the mark of any body: a page a save wrote as a twin.
bool is_marked_twin(std::string_view page);

// Whether the page file is a twin a save wrote beside a body that has since changed (another
// program rewrote it): the body then stands for itself. A page without a mark (the user's own,
// or the page an earlier version wrote beside its file) is no stale twin; neither is a file
// that cannot be read.
bool twin_file_is_stale(const std::string& page_path, const std::string& body_path);

}
