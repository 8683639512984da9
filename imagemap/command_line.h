#pragma once

#include <string>
#include <vector>

namespace imagemap {

// What the command line gives the image-map editor.
struct kestrom_settings {
    std::string map_path;     // read at start when it exists, written on "Save and Exit"
    std::string picture_path;
    int display_width = 0;    // 0: the picture's own
    int display_height = 0;
    bool operator==(const kestrom_settings&) const = default;
};

struct kestrom_command_line {
    kestrom_settings settings;
    std::vector<std::string> warnings; // one line each for the terminal
};

// Switches begin with "-" and a letter in either case, the value joined to it: -f the map
// file, -i the picture, -w and -h the display size in pixels (read as atoi reads; a value
// outside 1-32767 means the picture's own size, with a warning unless it is 0). Anything
// else is ignored with a warning.
kestrom_command_line parse_kestrom_command_line(const std::vector<std::string>& arguments);

}
