#pragma once

// The program's screen, chosen once at start: none (the headless host answers from its
// script) or the desktop's, a module loaded at run time (libtalverin_gtk.so beside the
// platform library), so processes that never show a window never load it.

#include "platform/clipboard/clipboard.h"
#include "platform/env/locations.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui_host.h"

#include <memory>
#include <string>

namespace platform::strings {
class string_table;
}

namespace platform::ui {

enum class screen_kind { headless, desktop };

// What the environment asks for: TALVERIN_UI=gtk or =headless decides; otherwise the
// desktop when DISPLAY or WAYLAND_DISPLAY is set and TALVERIN_HEADLESS_ANSWERS is not.
// `forced` tells the first case.
struct screen_wish {
    screen_kind kind = screen_kind::headless;
    bool forced = false;
};
screen_wish wanted_screen(const env::environment& environment);

// A screen the program's windows are shown on.
class screen {
public:
    virtual ~screen() = default;
    // The host of the program's questions and dialogs on this screen.
    virtual UiHost& host() = 0;
    // From now on the queue's frames and popups are shown, and its waits run the
    // screen's events; the user-interface thread only.
    virtual void attach(MessageQueue& queue) = 0;
    // Before the queue ends: the windows go, the clipboard is stored for other programs.
    virtual void detach() = 0;
    // The system clipboard.
    virtual std::shared_ptr<clipboard::system_clipboard> clipboard() = 0;
    // A user answers: false while the host plays scripted answers (a run without anyone at
    // the screen, which ends as a headless run does).
    virtual bool interactive() const = 0;
    // The queue is idle and a run without anyone at the screen may end now: the model is
    // brought to the screen first, and what is to be pictured is pictured.
    virtual void idle() = 0;
};

// What the screen needs of the program.
struct screen_setup {
    const strings::string_table& strings;
    std::string resources;   // the program's resource folder (bitmaps, help pages)
    env::environment environment;
};

// Loads the desktop module and opens the display; null with the reason when either fails.
std::unique_ptr<screen> open_desktop_screen(const screen_setup& setup, std::string& why);

// The screen the environment asks for (wanted_screen): the desktop's, or none for a run
// without a screen. A display that cannot be opened is told in one line on stderr, and the
// run goes on without a screen.
std::unique_ptr<screen> choose_screen(const screen_setup& setup);

// The entry point the module exports, by this name.
using open_screen_entry = screen* (*)(const screen_setup& setup, std::string& why);
inline constexpr const char* open_screen_symbol = "talverin_open_screen";

}
