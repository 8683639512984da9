#pragma once

// A frame's menus painted by the frame itself: when the items of its menu bar are
// owner-drawn, the bar is a drawing area whose items the frame measures (WM_MEASUREITEM)
// and paints (WM_DRAWITEM), hot under the pointer and selected while their pop-up shows.
// Each pop-up runs as the model's PopupMenu (its window's whole life, its picture printed)
// shown in a pop-up window of the toolkit. While one shows, the pointer and keys are
// grabbed: resting on an item makes it hot (opening its sub-menu), releasing the button on
// it posts its command to the frame and closes the menus, a disabled item or a separator
// does nothing, a press elsewhere closes the menus.

#include "platform/ui/frame_wnd.h"
#include "platform/ui/popup_menu.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui::gtk {

class gtk_screen;

class drawn_menu_bar {
public:
    drawn_menu_bar(gtk_screen& screen, FrameWnd& frame);
    ~drawn_menu_bar();
    drawn_menu_bar(const drawn_menu_bar&) = delete;
    drawn_menu_bar& operator=(const drawn_menu_bar&) = delete;

    // Whether a screen shows the menu this way: its bar's items are owner-drawn.
    static bool drawn_by_owner(const MenuModel& menu);
    // Whether the frame's menus are shown this way now.
    bool active() const { return menu_ != nullptr; }

    GtkWidget* widget() const { return area_; }
    // The bar's items measured again; none hides the bar.
    void set_menu(MenuModel* menu);
    // Painted again when the bar's items were enabled or disabled.
    void reconcile();
    void close_menus();
    // A context menu of the frame at the screen point, painted by the frame like its other
    // menus, until an item is chosen or the menus close: the chosen command, 0 for none.
    int track(std::shared_ptr<MenuModel> menu, int x, int y);
    // Alt with the character: the frame names the bar item of that mnemonic (WM_MENUCHAR),
    // whose menu opens; false when none did.
    bool open_by_mnemonic(char character);
    // F10, or Alt pressed and released alone: the bar takes the keys with its first item
    // marked, as the platform's menu bar does; pressed again (or while a menu is open), the
    // bar lets them go and its menus close. False when no drawn bar shows.
    bool toggle_keyboard_entry();
    // Whether the bar holds the keys, no menu open.
    bool keyboard_entered() const { return keyboard_; }
    // A key for the open menus (Escape, arrows, Return, letters; Left and Right at the
    // outermost menu open the bar's neighbouring menu) or for the bar holding the
    // keys (Left and Right move along it; Down, Up and Return open the marked item's menu; a
    // letter the menu of its mnemonic; Escape lets the keys go); false when neither.
    bool key_pressed(const GdkEventKey* key);
    // The toolkit's windows of the open pop-ups, outermost first, and the model's menus there.
    std::vector<GtkWidget*> popup_windows() const;
    PopupMenu& popup_menu(std::size_t depth) const;
    // The bar items' places in the bar.
    const std::vector<rect>& item_places() const { return places_; }

private:
    struct open_popup;

    void paint_bar(cairo_t* cr);
    // The bar as its owner paints it.
    gfx::bitmap bar_picture();
    unsigned bar_item_state(std::size_t position) const;
    std::optional<std::size_t> bar_item_at(double root_x, double root_y) const;
    // A bar item's place on the screen.
    rect bar_item_on_screen(std::size_t position) const;
    void open_bar_item(std::size_t position);
    // The bar item's menu opened by keys: its first item starts selected.
    void open_bar_item_by_keys(std::size_t position);
    bool bar_key_pressed(const GdkEventKey* key);
    void leave_keyboard_entry();
    // Left or Right in the bar's open menu: the neighbouring bar item's menu opens in its place.
    void open_bar_neighbour(int direction);
    // The pop-up's first item that is not a separator made hot, as a menu opened by keys shows.
    void mark_first_item(std::size_t depth);
    // Opens the menu at the screen point, or where it fits on the screen beside `anchor`.
    void open_popup_at(MenuModel& menu, int x, int y, int index, popup_side side, const rect& anchor);
    // Closes the pop-ups deeper than `depth` (0 closes every one).
    void close_from(std::size_t depth);
    // The open pop-up under the screen point, innermost first, and the item there.
    std::optional<std::pair<std::size_t, std::optional<std::size_t>>> popup_at(double root_x, double root_y) const;
    // The pop-up's hot item; `open_submenu` opens the sub-menu it holds.
    void hover_popup(std::size_t depth, std::optional<std::size_t> position, bool open_submenu);
    void choose(std::size_t depth, std::size_t position);
    // The command's prompt in the frame's status bar; 0 puts the idle text back.
    void show_prompt(int command);
    void pointer_moved(double root_x, double root_y);
    void pressed(double root_x, double root_y);
    void released(double root_x, double root_y);
    void grab(GtkWidget* window);
    void ungrab();

    gtk_screen& screen_;
    FrameWnd& frame_;
    GtkWidget* area_ = nullptr;
    MenuModel* menu_ = nullptr;
    std::vector<rect> places_;
    std::string shown_states_;
    std::string bar_shape_;
    std::optional<std::size_t> hot_;
    std::optional<std::size_t> opened_;
    std::vector<std::unique_ptr<open_popup>> popups_;
    bool grabbed_ = false;
    bool keyboard_ = false; // the bar holds the keys, `hot_` marking its item
    // While a context menu is tracked: where its chosen command goes, in place of a post.
    int* tracked_ = nullptr;
    // False once the bar is gone: a tracked menu's wait may outlive it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}
