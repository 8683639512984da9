#pragma once

// The program's texts as the toolkit shows them. Pure: no toolkit header.

#include <string>
#include <string_view>

namespace platform::ui::gtk {

// A caption with "&" marking its mnemonic as the toolkit writes it: "&" becomes "_", "&&"
// an ampersand, a "_" of the text stays one ("__"); what follows a tab (a shortcut) goes.
std::string mnemonic_label(std::string_view text);
// The caption without its mnemonic mark or shortcut, as text: "&&" an ampersand.
std::string plain_label(std::string_view text);
// The shortcut a menu text shows after its tab; empty for none.
std::string_view shortcut_of(std::string_view menu_text);
// A shortcut as written in menus ("Ctrl+Shift+S", "Del", "F1") in the toolkit's
// accelerator syntax ("<Control><Shift>s", "Delete", "F1"); empty when it names no key.
std::string accelerator_name(std::string_view shortcut);

}
