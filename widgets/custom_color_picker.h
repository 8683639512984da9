#pragma once

#include "platform/gfx/bitmap.h"

#include <array>

namespace platform::ui {
class UiHost;
}

namespace widgets {

using platform::gfx::color;

// The colour dialog with sixteen remembered custom colours, at first a grey ramp from
// black to (240, 240, 240).
class CCustomColorPicker {
public:
    CCustomColorPicker();
    virtual ~CCustomColorPicker() = default;

    // Runs the host's colour dialog from the colour with the custom colours, which the user
    // may change there; on OK the colour becomes the one chosen. True on OK.
    bool ChooseColor(platform::ui::UiHost& host, color& value);
    // Entry i for 0-15; any other i changes nothing.
    void SetCustomColor(int index, color value);
    // Entry i; white for any i outside 0-15.
    color GetCustomColor(int index) const;

private:
    std::array<color, 16> custom_;
};

}
