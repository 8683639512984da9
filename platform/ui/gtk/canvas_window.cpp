/*
 * Shows one model window's canvas in a GTK drawing area and turns the area's toolkit events into
 * that window's queued messages. Two constructors pick the form. A popup gets a toplevel of its
 * own holding the area, placed at the queue's bounds for the window. A child area is packed into a
 * frame's box slot and has no toplevel. show and the destructor act on the outermost widget:
 * toplevel_ when set, else area_. connect_input wires painting and input once per construction;
 * every handler reaches the queue through the screen at the time of the event and posts to window_
 * through post.
 */
#include "platform/ui/gtk/canvas_window.h"

#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/keys.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <cmath>

namespace platform::ui::gtk {

namespace {

// Mouse message ids used below next to those the messages header gives; their values are the
// system's.
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
// One wheel notch as the system's wheel messages count it: a smooth scroll's delta_y of 1.0 scales
// to 120, and 0.5 to 60.
constexpr int wheel_delta = 120;

}

// The popup form. The area sits in a toplevel of its own, which is sized and moved to the queue's
// bounds for the window, and it is shown only if the queue already counts the window visible.
canvas_window::canvas_window(gtk_screen& screen, window_id window, GtkWindow* owner) : screen_(screen), window_(window)
{
    toplevel_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_name(toplevel_, ("canvas-" + std::to_string(window)).c_str());
    if (owner)
        gtk_window_set_transient_for(GTK_WINDOW(toplevel_), owner);
    area_ = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(toplevel_), area_);
    // Input is wired before anything is shown.
    connect_input();
    auto* queue = screen_.queue();
    // place needs toplevel_ set by now; without it place returns without sizing anything.
    place(queue->bounds(window));
    // The area itself is shown here, so the popup's visibility from now on rests on the toplevel
    // alone, through show.
    gtk_widget_show(area_);
    if (queue->is_visible(window))
        show(true);
}

// The child form has no toplevel. The area expands to fill the slot box and takes keyboard focus
// itself; place does nothing for it, and show toggles the area directly.
canvas_window::canvas_window(gtk_screen& screen, window_id window, GtkWidget* slot) : screen_(screen), window_(window)
{
    area_ = gtk_drawing_area_new();
    gtk_widget_set_name(area_, ("canvas-" + std::to_string(window)).c_str());
    gtk_widget_set_hexpand(area_, TRUE);
    gtk_widget_set_vexpand(area_, TRUE);
    gtk_widget_set_can_focus(area_, TRUE);
    gtk_box_pack_start(GTK_BOX(slot), area_, TRUE, TRUE, 0);
    connect_input();
    show(screen_.queue()->is_visible(window));
}

canvas_window::~canvas_window()
{
    // Destroying the outermost widget destroys its children too: a popup's toplevel takes the area
    // with it.
    gtk_widget_destroy(toplevel_ ? toplevel_ : area_);
}

void canvas_window::show(bool visible)
{
    gtk_widget_set_visible(toplevel_ ? toplevel_ : area_, visible);
}

void canvas_window::place(const rect& bounds)
{
    // A child is laid out by its slot, so only a popup takes bounds.
    if (!toplevel_)
        return;
    // Width and height are floored at 1 pixel, so a rect of width 0 or below still asks for a 1x1
    // window.
    gtk_widget_set_size_request(area_, std::max(bounds.width(), 1), std::max(bounds.height(), 1));
    gtk_window_resize(GTK_WINDOW(toplevel_), std::max(bounds.width(), 1), std::max(bounds.height(), 1));
    // Bounds are in screen coordinates and move the popup's top-left corner.
    gtk_window_move(GTK_WINDOW(toplevel_), bounds.left, bounds.top);
}

void canvas_window::post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)
{
    // With no queue the message is dropped.
    if (auto* queue = screen_.queue())
        queue->post(window_, message, wparam, lparam);
}

void canvas_window::connect_input()
{
    // A drawing area gets button, motion, scroll (stepped and smooth) and key events only when it
    // asks for them with these masks.
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK
            | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    // Painting: the window's picture as the model keeps it, at its logical size.
    on<gboolean(GtkWidget*, cairo_t*)>(area_, "draw", [this](GtkWidget*, cairo_t* cr) -> gboolean {
        auto* queue = screen_.queue();
        // Returning FALSE once the window is gone leaves the area to the toolkit's default
        // drawing.
        if (!queue || !queue->is_window(window_))
            return FALSE;
        show_picture(cr, queue->canvas(window_));
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(area_, "button-press-event", [this](GtkWidget* area, GdkEventButton* event) -> gboolean {
        // GDK follows ordinary presses with a 2BUTTON or 3BUTTON press. A double press posts the
        // button's double-click message, a triple press posts nothing, and both are consumed.
        if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) {
            if (event->type == GDK_2BUTTON_PRESS) {
                // Button 1 is left, 3 is right, and any other button counts as the middle one.
                const std::uint32_t id = event->button == 1 ? WM_LBUTTONDBLCLK : event->button == 3 ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK;
                post(id, mouse_key_flags(event->state), point_lparam(static_cast<int>(event->x), static_cast<int>(event->y)));
            }
            return TRUE;
        }
        // Only the focusable child form grabs focus on a press, so that its key events reach it.
        if (gtk_widget_get_can_focus(area))
            gtk_widget_grab_focus(area);
        // The second press of a double click is told as the double click alone, as the
        // system's messages tell it: the toolkit queued its double press right behind it.
        if (GdkEvent* next = gdk_event_peek()) {
            // peek shows the toolkit's next queued event without taking it off the queue. A double
            // press of the same button right behind this one drops this press, and the
            // double-click message stands for it.
            const bool doubled = next->type == GDK_2BUTTON_PRESS && next->button.button == event->button;
            // The peeked event is a copy and is freed here.
            gdk_event_free(next);
            if (doubled)
                return TRUE;
        }
        const std::uint32_t id = event->button == 1 ? WM_LBUTTONDOWN : event->button == 3 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        // The flags name the buttons down with this one.
        const unsigned held = event->state | (event->button == 1 ? GDK_BUTTON1_MASK : event->button == 3 ? GDK_BUTTON3_MASK : GDK_BUTTON2_MASK);
        post(id, mouse_key_flags(held), point_lparam(static_cast<int>(event->x), static_cast<int>(event->y)));
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(area_, "button-release-event", [this](GtkWidget*, GdkEventButton* event) -> gboolean {
        const std::uint32_t id = event->button == 1 ? WM_LBUTTONUP : event->button == 3 ? WM_RBUTTONUP : WM_MBUTTONUP;
        const unsigned up = event->button == 1 ? GDK_BUTTON1_MASK : event->button == 3 ? GDK_BUTTON3_MASK : GDK_BUTTON2_MASK;
        // On release the state still holds the released button, so its mask is cleared.
        post(id, mouse_key_flags(event->state & ~up), point_lparam(static_cast<int>(event->x), static_cast<int>(event->y)));
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventMotion*)>(area_, "motion-notify-event", [this](GtkWidget*, GdkEventMotion* event) -> gboolean {
        post(WM_MOUSEMOVE, mouse_key_flags(event->state), point_lparam(static_cast<int>(event->x), static_cast<int>(event->y)));
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventScroll*)>(area_, "scroll-event", [this](GtkWidget*, GdkEventScroll* event) -> gboolean {
        // Up is +1 notch and down is -1. A smooth scroll's delta_y grows downward, so its sign is
        // flipped: delta_y 0.5 gives steps -0.5 and delta -60. Left, right and a sideways-only
        // smooth scroll stay at 0.
        double steps = 0;
        if (event->direction == GDK_SCROLL_UP)
            steps = 1;
        else if (event->direction == GDK_SCROLL_DOWN)
            steps = -1;
        else if (event->direction == GDK_SCROLL_SMOOTH)
            steps = -event->delta_y;
        const int delta = static_cast<int>(std::lround(steps * wheel_delta));
        // A scroll that rounds to no delta, such as a horizontal one, is left to the toolkit.
        if (delta == 0)
            return FALSE;
        // The wheel's point is on the screen; its delta in the high word.
        const auto wparam = mouse_key_flags(event->state) | (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16);
        post(WM_MOUSEWHEEL, wparam, point_lparam(static_cast<int>(event->x_root), static_cast<int>(event->y_root)));
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventKey*)>(area_, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        // Keys without a virtual-key code return FALSE and go on to the toolkit.
        const int code = virtual_key_of(key->keyval);
        if (code == 0)
            return FALSE;
        // lparam 1 is a repeat count of one.
        post(WM_KEYDOWN, static_cast<std::uintptr_t>(code), 1);
        const gunichar character = gdk_keyval_to_unicode(key->keyval);
        // A printable character, code 0x20 or above, follows the key-down as a character message
        // unless Control or Alt is held. 'a' posts key-down and then 'a'; Ctrl+A posts only the
        // key-down.
        if (character >= 0x20 && !(key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
            post(WM_CHAR, character, 1);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventKey*)>(area_, "key-release-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        const int code = virtual_key_of(key->keyval);
        if (code == 0)
            return FALSE;
        post(WM_KEYUP, static_cast<std::uintptr_t>(code), 1);
        return TRUE;
    });
}

}
