#pragma once

// A user's pointer over a frame's drawn menus and toolbars on the test display, as real
// events, and the pictures they show: for tests of the programs' own painters, whose code
// sees no toolkit.

#include "platform/gfx/bitmap.h"
#include "platform/ui/control_bars.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/gtk/testing/screen_fixture.h"

#include <cstddef>

namespace platform::ui::gtk::testing {

class look_driver {
public:
    // The frame must be shown on the fixture's screen.
    look_driver(screen_fixture& fixture, const FrameWnd& frame);

    // The menu bar's picture; its items' places come from the frame's measuring.
    gfx::bitmap menu_bar();
    // The pointer resting on the bar's item, or pressed and released there.
    void hover_bar_item(std::size_t position);
    void click_bar_item(std::size_t position);
    // How many pop-ups are open, and the picture of one (0 the outermost) as shown.
    std::size_t open_menus() const;
    gfx::bitmap menu(std::size_t depth);
    // The pointer resting on the pop-up's item, or released over it.
    void hover_item(std::size_t depth, std::size_t position);
    void release_on_item(std::size_t depth, std::size_t position);

    // The toolbar's picture, the pointer over one of its buttons, a click there.
    gfx::bitmap toolbar(const ToolBar& bar);
    void hover_button(const ToolBar& bar, int index);
    void click_button(const ToolBar& bar, int index);

private:
    screen_fixture& fixture_;
    const FrameWnd& frame_;
};

}
