#pragma once

// The open list of a bar's control that its owner paints (a flat combo box): a pop-up
// window below the control, as wide as it, showing the control's `list_items` items at a
// time (a scroll bar for more), each painted by the owner, the marked one selected. While
// it shows, the pointer and keys are grabbed: the pointer marks the item under it and a
// release there chooses it; Up, Down, Home, End, Page Up and Page Down move the mark and
// Return chooses it; other keys go to the control's key hook (Escape closes the list
// there); a press outside the list closes it.

#include "platform/ui/control_bars.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>

namespace platform::ui::gtk {

class gtk_screen;

class drawn_list {
public:
    // The item chosen, or none when the list closed without a choice; called once.
    using closed_handler = std::function<void(std::optional<int> chosen)>;

    // Opens the list of the bar's control below `face` (its place on the screen), from
    // `owner`'s window.
    drawn_list(gtk_screen& screen, GtkWidget* owner, ToolBar& bar, int id, const rect& face, closed_handler closed);
    ~drawn_list();
    drawn_list(const drawn_list&) = delete;
    drawn_list& operator=(const drawn_list&) = delete;

    int id() const { return id_; }
    bool open() const { return window_ != nullptr; }
    GtkWidget* window() const { return window_; }
    // The item the pointer or the keys marked; -1 for none.
    int marked() const { return marked_; }
    int item_height() const { return item_height_; }
    // Closes without a choice, as a press outside does.
    void dismiss() { close({}); }

private:
    const ToolControl* control() const { return bar_.control(id_); }
    int item_count() const;
    void paint(cairo_t* cr);
    void mark(int item, bool scroll);
    bool key_pressed(const GdkEventKey* key);
    // Hides the list and lets the pointer and keys go, then tells the owner.
    void close(std::optional<int> chosen);

    gtk_screen& screen_;
    ToolBar& bar_;
    int id_;
    closed_handler closed_;
    GtkWidget* window_ = nullptr;
    GtkWidget* scroller_ = nullptr;
    GtkWidget* area_ = nullptr;
    int item_height_ = 1;
    int marked_ = -1;
    bool grabbed_ = false;
};

}
