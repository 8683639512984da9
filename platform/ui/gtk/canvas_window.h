#pragma once

// A window of the model that shows its canvas (the splash, the program's drawn windows): a
// drawing area painting the window's picture, again after each WM_PAINT; the mouse's
// buttons, moves and wheel and the keys come back as the window's messages, in client
// coordinates with the key flags. A popup has a window of its own; a frame's child window
// sits in the frame's view slot.

#include "platform/ui/message_queue.h"

#include <gtk/gtk.h>

namespace platform::ui::gtk {

class gtk_screen;

class canvas_window {
public:
    // A popup at its bounds (screen coordinates), standing over `owner` when given.
    canvas_window(gtk_screen& screen, window_id window, GtkWindow* owner);
    // A child shown inside `slot`.
    canvas_window(gtk_screen& screen, window_id window, GtkWidget* slot);
    ~canvas_window();
    canvas_window(const canvas_window&) = delete;
    canvas_window& operator=(const canvas_window&) = delete;

    GtkWidget* area() const { return area_; }
    void show(bool visible);
    void place(const rect& bounds);
    void redraw() { gtk_widget_queue_draw(area_); }

private:
    void connect_input();
    void post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

    gtk_screen& screen_;
    window_id window_;
    GtkWidget* toplevel_ = nullptr; // a popup's own window
    GtkWidget* area_ = nullptr;
};

}
