/*
 * Maps whether the host's screen draws pop-up shadows onto the version code of the look to draw.
 */
#include "platform/ui/windows_version.h"

#include "platform/ui/ui_host.h"

namespace platform::ui {

int get_windows_version(const UiHost& host)
{
    return host.screen_draws_popup_shadows() ? windows_later : windows_2000;
}

}
