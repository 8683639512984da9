#pragma once

// The file dialog's filters and names. Pure: no toolkit header.

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui::gtk {

struct file_filter {
    std::string name;
    std::vector<std::string> patterns; // "*.htm", "*.*"
    bool operator==(const file_filter&) const = default;
};

// "name|*.a;*.b|name|*.c||": the pairs in order; a name without its patterns is dropped.
std::vector<file_filter> parse_file_filters(std::string_view filter);

// The name with "." and the extension appended when its file name has no extension; the
// extension may come with or without its dot; an empty one adds nothing.
std::string with_default_extension(const std::string& path, std::string_view extension);

}
