/*
 * Saves a window's picture as a numbered PNG in the folder given at construction, and does nothing
 * when that folder is empty. Failures are only traced; nothing is thrown or returned.
 */
#include "platform/ui/gtk/pictures.h"

#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/ui_host.h"

#include <cstdio>
#include <filesystem>

namespace platform::ui::gtk {

void screen_pictures::save(GtkWidget* window, const std::string& name)
{
    if (!on())
        return;
    auto picture = widget_picture(window);
    if (!picture) {
        ui_trace("screen_pictures::save() - " + name + " was never shown, no picture\n");
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    char number[16];
    // The counter rises before formatting, so the first picture is "01-name.png" and the tenth
    // "10-name.png". A failed write still uses up its number, and a folder that cannot be created
    // shows up only as save_png failing.
    std::snprintf(number, sizeof number, "%02d-", ++taken_);
    const std::string path = folder_ + "/" + number + name + ".png";
    if (!picture->save_png(path))
        ui_trace("screen_pictures::save() - cannot write " + path + "\n");
}

}
