#pragma once

// Keys and buttons of the toolkit as the program's messages carry them.

#include <cstdint>

namespace platform::ui::gtk {

// The virtual key code of a key value of the toolkit; 0 for a key the program has no code for.
int virtual_key_of(unsigned keyval);
// The key flags of a mouse message's wParam (MK_LBUTTON, MK_SHIFT...) from the toolkit's
// modifier state.
std::uintptr_t mouse_key_flags(unsigned modifier_state);

}
