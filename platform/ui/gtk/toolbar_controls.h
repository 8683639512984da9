#pragma once

// The controls a toolbar carries in the places of separators (combo boxes), as the
// toolkit's widgets: a choice reaches the frame as CBN_SELCHANGE once the queue dispatches;
// the model's items, selection and enabled state are brought to them.

#include "platform/ui/control_bars.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/gtk/gtk_util.h"

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

namespace platform::ui::gtk {

class gtk_screen;

class toolbar_controls {
public:
    toolbar_controls(gtk_screen& screen, FrameWnd& frame, ToolBar& bar) : screen_(screen), frame_(frame), bar_(bar) { }

    // The control's widget, its handler added to `handlers`.
    GtkWidget* make(const ToolControl& control, handler_set& handlers);
    // The model's items, selection and enabled state brought to the control's widget.
    void reconcile(GtkWidget* combo, const ToolControl& control);
    // Every widget is made afresh: what they showed is forgotten.
    void forget() { shown_items_.clear(); }

private:
    gtk_screen& screen_;
    FrameWnd& frame_;
    ToolBar& bar_;
    std::map<int, std::vector<std::string>> shown_items_;
};

}
