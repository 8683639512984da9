#pragma once

// A frame of the model in a window of the toolkit: its menu bar, its bars (the rebar's
// bands, other docked bars in their order, floating bars as utility windows, the status
// bar with its panes and progress), and between them the view slot, where the view goes.
// The sizes the toolkit gives the bars go back to the model, so the frame's layout
// (RecalcLayout's places, view_place, a button's item_rect) is the screen's.

#include "platform/ui/frame_wnd.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui::gtk {

class drawn_menu_bar;
class gtk_screen;

class frame_window {
public:
    frame_window(gtk_screen& screen, FrameWnd& frame);
    ~frame_window();
    frame_window(const frame_window&) = delete;
    frame_window& operator=(const frame_window&) = delete;

    FrameWnd& frame() const { return frame_; }
    GtkWidget* window() const { return window_; }
    GtkWidget* view_slot() const { return view_slot_; }
    // The menu bar its owner paints; hidden while the menu is the toolkit's.
    drawn_menu_bar& drawn_menu() const { return *drawn_menu_; }
    // Keys pressed while the focus is inside the view slot go first to the handler of the
    // newest document that takes them; true takes one. An empty handler gives them back to
    // the one before, never taking them from a newer document (a new message's document is
    // made before the old one ends).
    void set_view_keys(const void* owner, std::function<bool(GdkEventKey*)> handler);

    void reconcile();
    void show(bool visible);
    void set_title(const std::string& title);
    // The program moved or sized the frame (client area in screen coordinates).
    void place(const rect& bounds);
    // The toolkit's picture of the frame was saved once it was shown and laid out.
    bool pictured() const { return pictured_; }
    void set_pictured() { pictured_ = true; }
    // Whether the window is shown with its bars laid out as the model has them.
    bool settled() const;

    class bar_view;

private:
    void build_menu();
    bar_view& view_of(ControlBar& bar);
    void arrange_bars();
    // The toolkit laid the frame out: its sizes go to the model.
    void measured();
    void post_command(int command, int code);
    // The command's prompt in the status bar; 0 puts the idle text back.
    void show_prompt(int command);

    gtk_screen& screen_;
    FrameWnd& frame_;
    GtkWidget* window_ = nullptr;
    GtkWidget* menu_bar_ = nullptr;
    std::unique_ptr<drawn_menu_bar> drawn_menu_;
    GtkWidget* client_ = nullptr;
    GtkWidget* top_ = nullptr;
    GtkWidget* view_slot_ = nullptr;
    GtkWidget* bottom_ = nullptr;
    GtkAccelGroup* accelerators_ = nullptr;
    MenuModel* built_menu_ = nullptr;
    std::string menu_shape_;
    std::map<ControlBar*, std::unique_ptr<bar_view>> bars_;
    std::string arrangement_;
    std::vector<std::pair<const void*, std::function<bool(GdkEventKey*)>>> view_keys_;
    bool pictured_ = false;
    bool measured_once_ = false;
    bool alt_alone_ = false; // Alt is down and no other key came since
    GtkGesture* any_press_ = nullptr; // a press anywhere in the window, before its widgets see it
};

}
