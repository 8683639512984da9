#pragma once

#include <string>
#include <string_view>

namespace shell {

// A saved body names the working copies of its objects by their full paths in the working
// folder of the session that saved it ("/tmp/.../tfc1234/[pull name=photo.png]", a file URL or
// a Windows path as the other program wrote it). That folder is gone once that session ended;
// opening the message copies the files into this session's working folder, so every such path
// is moved there. Relative names, addresses and plain text stay as they are. True when a
// path was moved.
bool relocate_working_copies(std::string& text, std::string_view working_folder);

// The same in a file (a click-to page names its pictures so): written back when it changed.
// Empty when done, else what failed.
std::string relocate_working_copies_in_file(const std::string& path, std::string_view working_folder);

}
