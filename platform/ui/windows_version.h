#pragma once

namespace platform::ui {

class UiHost;

// The version codes of the systems the program's look was drawn for. The ones this platform
// answers: a screen that draws pop-up shadows itself is "any later NT version" (10); one
// that does not is the 2000 look (7), whose pop-up menus paint their own shadow.
inline constexpr int windows_2000 = 7;
inline constexpr int windows_xp = 8;
inline constexpr int windows_later = 10;

int get_windows_version(const UiHost& host);

}
