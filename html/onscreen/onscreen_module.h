#pragma once

// On-screen documents come from a module loaded at run time (libtalverin_html_onscreen.so,
// beside the platform library), so a process without a screen never loads the web engine.

#include "html/headless/headless_document.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace html {

// Makes an editable document shown in the view slot of the frame window (the window layer's
// id); the headless document when that window is no frame on the screen.
using onscreen_maker = std::function<std::unique_ptr<document>(document_host&, headless_ports, std::uintptr_t frame)>;

// Loads the module, which from then on shows the previews' pages in the screen's windows; an
// empty maker, with the reason, when it cannot be loaded.
onscreen_maker load_onscreen_module(std::string& why);

// The entry the module exports, by this name: a new document the caller owns.
using onscreen_entry = document* (*)(document_host& host, headless_ports&& ports, std::uintptr_t frame);
inline constexpr const char* onscreen_entry_symbol = "talverin_make_onscreen_document";
// The entry run once the module is loaded.
inline constexpr const char* onscreen_start_symbol = "talverin_start_onscreen_module";

}
