/*
 * Drives a frame's drawn menu bar, pop-ups and toolbars with synthetic pointer events and takes
 * their pictures. Each call looks the frame's window up anew through shown(), which throws a
 * logic_error when the frame is not on the fixture's screen. Picture calls settle the fixture
 * first, and pointer calls aim at the middle of an item's place.
 */
#include "platform/ui/gtk/testing/look_driver.h"

#include "platform/ui/gtk/drawn_menus.h"
#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/testing/events.h"

#include <stdexcept>
#include <string>

namespace platform::ui::gtk::testing {

namespace {

frame_window& shown(screen_fixture& fixture, const FrameWnd& frame)
{
    auto* window = fixture.screen().frame(frame.window());
    if (!window)
        throw std::logic_error("the frame is not on the screen");
    return *window;
}

// widget_picture gives nothing for a widget that was never shown; otherwise the bitmap is moved
// out of the optional.
gfx::bitmap picture_of(GtkWidget* widget)
{
    auto picture = widget_picture(widget);
    if (!picture)
        throw std::logic_error("the widget was never shown");
    return std::move(*picture);
}

// The drawing widget is found by a name built from the resource id, so id 7 gives
// "drawn-toolbar-7".
GtkWidget* toolbar_area(frame_window& window, const ToolBar& bar)
{
    GtkWidget* area = find_named(window.window(), "drawn-toolbar-" + std::to_string(bar.resource_id()));
    if (!area)
        throw std::logic_error("the toolbar does not paint itself on the screen");
    return area;
}

struct spot {
    int x;
    int y;
};

// Integer halves truncate, so a place from left 10 to right 31 gives x 20.
spot middle_of(const rect& area)
{
    return {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
}

}

look_driver::look_driver(screen_fixture& fixture, const FrameWnd& frame) : fixture_(fixture), frame_(frame) { }

gfx::bitmap look_driver::menu_bar()
{
    auto& window = shown(fixture_, frame_);
    fixture_.settle(window.window());
    return picture_of(window.drawn_menu().widget());
}

void look_driver::hover_bar_item(std::size_t position)
{
    auto& bar = shown(fixture_, frame_).drawn_menu();
    // at throws out_of_range past the last item; the bar's places are already in the bar widget's
    // coordinates.
    const auto at = middle_of(bar.item_places().at(position));
    pointer_event(bar.widget(), GDK_MOTION_NOTIFY, at.x, at.y);
}

void look_driver::click_bar_item(std::size_t position)
{
    auto& bar = shown(fixture_, frame_).drawn_menu();
    const auto at = middle_of(bar.item_places().at(position));
    pointer_event(bar.widget(), GDK_BUTTON_PRESS, at.x, at.y, 1);
    // The release carries the first button in its state, as held just before it; the press carries
    // none.
    pointer_event(bar.widget(), GDK_BUTTON_RELEASE, at.x, at.y, 1, GDK_BUTTON1_MASK);
}

std::size_t look_driver::open_menus() const
{
    return shown(fixture_, frame_).drawn_menu().popup_windows().size();
}

gfx::bitmap look_driver::menu(std::size_t depth)
{
    auto& window = shown(fixture_, frame_);
    // at throws when fewer pop-ups are open; the pop-up window's child is the widget that paints
    // the items.
    GtkWidget* popup = window.drawn_menu().popup_windows().at(depth);
    fixture_.settle(popup);
    return picture_of(gtk_bin_get_child(GTK_BIN(popup)));
}

void look_driver::hover_item(std::size_t depth, std::size_t position)
{
    auto& bar = shown(fixture_, frame_).drawn_menu();
    const auto& popup = bar.popup_menu(depth);
    const rect item = popup.item_places().at(position);
    const auto at = middle_of(item);
    // Item places are relative to the pop-up's client area, so its left and top are added. An item
    // from (4,2) to (60,20) with the client area at (3,3) is aimed at (35,14).
    pointer_event(gtk_bin_get_child(GTK_BIN(bar.popup_windows().at(depth))), GDK_MOTION_NOTIFY,
        at.x + popup.client_area().left, at.y + popup.client_area().top);
}

void look_driver::release_on_item(std::size_t depth, std::size_t position)
{
    auto& bar = shown(fixture_, frame_).drawn_menu();
    const auto& popup = bar.popup_menu(depth);
    const auto at = middle_of(popup.item_places().at(position));
    pointer_event(gtk_bin_get_child(GTK_BIN(bar.popup_windows().at(depth))), GDK_BUTTON_RELEASE,
        at.x + popup.client_area().left, at.y + popup.client_area().top, 1, GDK_BUTTON1_MASK);
}

gfx::bitmap look_driver::toolbar(const ToolBar& bar)
{
    auto& window = shown(fixture_, frame_);
    fixture_.settle(window.window());
    return picture_of(toolbar_area(window, bar));
}

void look_driver::hover_button(const ToolBar& bar, int index)
{
    const auto at = middle_of(bar.item_rect(index));
    pointer_event(toolbar_area(shown(fixture_, frame_), bar), GDK_MOTION_NOTIFY, at.x, at.y);
}

void look_driver::click_button(const ToolBar& bar, int index)
{
    const auto at = middle_of(bar.item_rect(index));
    GtkWidget* area = toolbar_area(shown(fixture_, frame_), bar);
    pointer_event(area, GDK_BUTTON_PRESS, at.x, at.y, 1);
    pointer_event(area, GDK_BUTTON_RELEASE, at.x, at.y, 1, GDK_BUTTON1_MASK);
}

}
