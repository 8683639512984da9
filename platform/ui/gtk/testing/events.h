#pragma once

// Input as the display server gives it: real events of the toolkit, delivered to the
// target's window by the toolkit's own dispatch (no window manager is needed).

#include <gtk/gtk.h>

#include <string>

namespace platform::ui::gtk::testing {

// The window takes the keyboard focus, as a window manager would give it (or loses it).
void focus_window(GtkWidget* window, bool in = true);
// A key pressed and released in the window (its focus widget gets it); the window takes
// the focus first.
void press_key(GtkWidget* window, guint keyval, GdkModifierType modifiers = GdkModifierType(0));
// Text typed key by key.
void type_text(GtkWidget* window, const std::string& text);
// A click of the button at the widget's point (its middle when x and y are negative).
void click(GtkWidget* widget, guint button = 1, int x = -1, int y = -1);
// A double click of the left button at the widget's point, as the display server sends it
// (press, release, press, double press, release), put into the toolkit's queue, where a
// widget may look ahead at it; the loop delivers it.
void double_click(GtkWidget* widget, int x, int y);
// One pointer event at the widget's point: a press, release or motion (`button` is the
// pressed or released one; `state` the buttons and keys held before it).
void pointer_event(GtkWidget* widget, GdkEventType type, int x, int y, guint button = 0,
    GdkModifierType state = GdkModifierType(0));
// The wheel turned one step at the widget's point.
void scroll(GtkWidget* widget, int x, int y, GdkScrollDirection direction);
// The widget of a dialog's control (named "control-<id>") inside the window; null for none.
GtkWidget* find_control(GtkWidget* window, int id);
// The first widget of the name inside the window; null for none.
GtkWidget* find_named(GtkWidget* window, const std::string& name);

}
