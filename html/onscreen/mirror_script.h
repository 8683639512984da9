#pragma once

// The page's script (mirror.js), built into the library.

namespace html::onscreen {

extern const char* const mirror_script;

}
