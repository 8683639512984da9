#pragma once

// A toolbar that paints its own buttons, on the screen: a drawing area showing the bar's
// picture in the model's places, painted again as the pointer moves over it, presses and
// leaves, and when a button's state changes; a click (press and release on one enabled
// button) posts its command to the frame. The controls the bar carries are the toolkit's
// widgets over the picture, in their separators' places, except those their owners paint:
// those are in the picture, a press there opens their list (drawn_list), a choice there
// reaches the frame as CBN_SELCHANGE, and the control holds the keyboard (its key hook
// first) from then until the list's choice or until the keyboard goes elsewhere. A
// button's tool tip is its command's.

#include "platform/ui/control_bars.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/gtk/drawn_list.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/toolbar_controls.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform::ui::gtk {

class gtk_screen;

class drawn_toolbar {
public:
    // `fixed` is the bar's container (a GtkFixed), owned by the caller.
    drawn_toolbar(gtk_screen& screen, FrameWnd& frame, ToolBar& bar, GtkWidget* fixed);
    drawn_toolbar(const drawn_toolbar&) = delete;
    drawn_toolbar& operator=(const drawn_toolbar&) = delete;

    GtkWidget* area() const { return area_; }
    void reconcile();
    // The bar's height on the screen into the model; true when it changed.
    bool measure();

private:
    void build();
    // The shown, enabled button at the point of the bar's client area; -1 for none.
    int button_at(int x, int y) const;
    void repaint_if_changed();
    // The enabled control its owner paints at the point; 0 for none.
    int painted_control_at(int x, int y) const;
    void open_list(int id);
    void list_closed(int id, std::optional<int> chosen);
    bool key_pressed(const GdkEventKey* key);

    gtk_screen& screen_;
    FrameWnd& frame_;
    ToolBar& bar_;
    GtkWidget* fixed_;
    GtkWidget* area_;
    std::map<int, GtkWidget*> combos_;
    handler_set handlers_;
    toolbar_controls controls_;
    std::string shape_;
    std::string states_;
    std::optional<std::pair<int, int>> pointer_;
    bool pressed_ = false;
    int pressed_button_ = -1;
    int shown_hot_ = -2;
    int shown_hot_control_ = 0;
    std::unique_ptr<drawn_list> list_;
};

}
