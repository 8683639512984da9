// The entry point the program finds when it loads this module, and the view slot's.

#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/view_slot.h"

#include <gtk/gtk.h>

namespace platform::ui::gtk {

// Null when no screen is open or the frame is not shown; otherwise the frame's slot widget.
GtkWidget* view_slot(window_id frame)
{
    auto* screen = gtk_screen::current();
    auto* shown = screen ? screen->frame(frame) : nullptr;
    return shown ? shown->view_slot() : nullptr;
}

// False when the frame is not shown; otherwise the handler is stored with its owner through
// set_view_keys.
bool set_view_key_handler(window_id frame, const void* owner, std::function<bool(GdkEventKey*)> handler)
{
    auto* screen = gtk_screen::current();
    auto* shown = screen ? screen->frame(frame) : nullptr;
    if (!shown)
        return false;
    shown->set_view_keys(owner, std::move(handler));
    return true;
}

// False when no screen is open.
bool behind_modal_window(GtkWidget* widget)
{
    auto* screen = gtk_screen::current();
    return screen && screen->modal_over(widget);
}

}

// Exported with C linkage and default visibility so that the loader can look it up by name. Only
// one screen may be open; a second call fails and says why.
extern "C" __attribute__((visibility("default"))) platform::ui::screen* talverin_open_screen(
    const platform::ui::screen_setup& setup, std::string& why)
{
    if (platform::ui::gtk::gtk_screen::current()) {
        why = "the screen is open already";
        return nullptr;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        auto display = setup.environment.find("DISPLAY");
        // Adds the DISPLAY value from the setup's environment when it has one, giving for example
        // "cannot open the display :0".
        why = "cannot open the display" + (display != setup.environment.end() ? " " + display->second : std::string());
        return nullptr;
    }
    return new platform::ui::gtk::gtk_screen(setup);
}
