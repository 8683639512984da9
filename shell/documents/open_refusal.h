#pragma once

#include <string>
#include <string_view>

namespace shell {

// Why the file at `path` cannot be opened as a message or a page, as the user is told
// after "cannot open": "there is no such file", "it is a folder", "it cannot be read:
// <cause>", "it is not a page: binary content". Empty when it may be tried.
std::string open_refusal(const std::string& path);

// The first bytes of a file hold no page: a NUL byte, or many control characters, outside
// a UTF-16 page (which starts with its byte-order mark).
bool looks_binary(std::string_view head);

}
