#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

namespace platform::gfx::detail {

struct font_file {
    std::string path; // empty when the configuration picks none
    int index = 0;    // the face within the file
};

// The file the configuration picks for a family at a weight (100-900) and slant, with the
// configuration's substitutions, as the screen would show it.
font_file match_font_file(FcConfig* config, const std::string& family, int weight, bool italic);

}
