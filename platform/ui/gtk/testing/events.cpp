/*
 * Test helpers that make toolkit events and hand them to it directly, so tests can focus windows,
 * press keys, type text, move, click and scroll the pointer, and find widgets by name. Key, focus
 * and most pointer events go through gtk_main_do_event and are handled before the call returns.
 * Pointer events are aimed by target_of, which finds the widget's input window and converts the
 * point into that window's and the screen's coordinates. double_click instead queues its events
 * with gdk_event_put, so they act only when the main loop next runs. Every event carries an
 * invented, rising time from event_time.
 */
#include "platform/ui/gtk/testing/events.h"

#include <cstring>

namespace platform::ui::gtk::testing {

namespace {

// The server's time for events we make: any rising value does.
guint32 event_time()
{
    // Each call adds 10, so the first event gets 1010; one counter serves every kind of event,
    // which keeps them in order.
    static guint32 time = 1000;
    return time += 10;
}

GdkDevice* keyboard()
{
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    return gdk_seat_get_keyboard(seat);
}

GdkDevice* pointer()
{
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    return gdk_seat_get_pointer(seat);
}

void send_key(GtkWidget* window, GdkEventType type, guint keyval, GdkModifierType modifiers)
{
    GdkEvent* event = gdk_event_new(type);
    // The window is referenced because gdk_event_free drops the event's reference to it.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.send_event = TRUE;
    event->key.time = event_time();
    event->key.state = modifiers;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // Takes the keycode and group of the keymap's first entry, so handlers that read the hardware
    // key see a real one; a key value with no entry leaves both 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count)
        && count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    // Keys with no character (arrows, F-keys) get an empty string of length 0; eight bytes hold
    // any UTF-8 character plus its terminator.
    const gunichar character = gdk_keyval_to_unicode(keyval);
    char text[8] = {};
    if (character)
        g_unichar_to_utf8(character, text);
    event->key.string = g_strdup(text);
    event->key.length = static_cast<gint>(std::strlen(text));
    gdk_event_set_device(event, keyboard());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The window of the toolkit that takes the widget's input: its own, or the input window
// it keeps inside its parent's.
GdkWindow* input_window(GtkWidget* widget)
{
    // Looks among the direct children of the widget's window for a visible one whose user data is
    // the widget; without one, the widget's own window takes the input.
    GdkWindow* parent = gtk_widget_get_window(widget);
    GList* children = gdk_window_peek_children(parent);
    for (GList* child = children; child; child = child->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(child->data), &owner);
        if (owner == widget && gdk_window_is_visible(GDK_WINDOW(child->data)))
            return GDK_WINDOW(child->data);
    }
    return parent;
}

void find(GtkWidget* widget, const std::string& name, GtkWidget*& found)
{
    // Depth-first and pre-order, stopping at the first match, so a container with the name wins
    // over its children.
    if (found)
        return;
    if (name == gtk_widget_get_name(widget)) {
        found = widget;
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next)
            find(GTK_WIDGET(child->data), name, found);
        g_list_free(children);
    }
    // A file chooser's extra widget and a popover's content are reached through their owners.
    if (!found && GTK_IS_FILE_CHOOSER(widget)) {
        if (GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(widget)))
            find(extra, name, found);
    }
}

// Where an event at the widget's point goes: the toolkit's window taking its input, the
// point in that window's and in the screen's coordinates.
struct pointer_target {
    GdkWindow* window = nullptr;
    int x = 0;
    int y = 0;
    int root_x = 0;
    int root_y = 0;
};

pointer_target target_of(GtkWidget* widget, int x, int y)
{
    // x and y are relative to the widget's allocation.
    pointer_target target {input_window(widget), x, y};
    // The point in the window the widget draws on, then in the input window inside it (a
    // button's event window, or a scrolled view's window of its content, which moves).
    if (!gtk_widget_get_has_window(widget)) {
        // A widget without its own window draws in its parent's, so its allocation is added. A
        // button allocated at (20,30) with the point (5,5) gives (25,35), and then subtracting an
        // input window placed at (20,30) gives (5,5) again.
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        target.x += allocation.x;
        target.y += allocation.y;
    }
    if (target.window != gtk_widget_get_window(widget)) {
        int left = 0;
        int top = 0;
        gdk_window_get_position(target.window, &left, &top);
        target.x -= left;
        target.y -= top;
    }
    gdk_window_get_root_coords(target.window, target.x, target.y, &target.root_x, &target.root_y);
    return target;
}

// A pointer event of any kind sent to the target at its point.
template <class Event>
void aim(Event& event, const pointer_target& target)
{
    // Referenced for the same reason as the key event's window.
    event.window = GDK_WINDOW(g_object_ref(target.window));
    event.send_event = TRUE;
    event.time = event_time();
    event.x = target.x;
    event.y = target.y;
    event.x_root = target.root_x;
    event.y_root = target.root_y;
}

void deliver(GdkEvent* event)
{
    gdk_event_set_device(event, pointer());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

guint button_mask(guint button)
{
    // Any other button gives mask 0.
    return button == 1 ? GDK_BUTTON1_MASK : button == 2 ? GDK_BUTTON2_MASK : button == 3 ? GDK_BUTTON3_MASK : 0;
}

}

void focus_window(GtkWidget* window, bool in)
{
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = in;
    gdk_event_set_device(event, keyboard());
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void press_key(GtkWidget* window, guint keyval, GdkModifierType modifiers)
{
    // An unfocused window first gets a focus-in, so that the key reaches its focus widget.
    if (!gtk_window_has_toplevel_focus(GTK_WINDOW(window)))
        focus_window(window);
    // A press may close the window (a menu's choice): its release then goes nowhere.
    g_object_ref(window);
    send_key(window, GDK_KEY_PRESS, keyval, modifiers);
    // If the press destroyed or unrealized the window, it has no toolkit window any more and the
    // release is skipped; the reference keeps the widget object alive for this check.
    if (gtk_widget_get_window(window))
        send_key(window, GDK_KEY_RELEASE, keyval, modifiers);
    g_object_unref(window);
}

void type_text(GtkWidget* window, const std::string& text)
{
    // One press and release per UTF-8 character.
    for (const char* at = text.c_str(); *at; at = g_utf8_next_char(at))
        press_key(window, gdk_unicode_to_keyval(g_utf8_get_char(at)));
}

void pointer_event(GtkWidget* widget, GdkEventType type, int x, int y, guint button, GdkModifierType state)
{
    const auto target = target_of(widget, x, y);
    GdkEvent* event = gdk_event_new(type);
    // Motion and crossing events fill different fields; every other type is filled as a button
    // event.
    if (type == GDK_MOTION_NOTIFY) {
        aim(event->motion, target);
        event->motion.state = state;
    } else if (type == GDK_ENTER_NOTIFY || type == GDK_LEAVE_NOTIFY) {
        aim(event->crossing, target);
        event->crossing.mode = GDK_CROSSING_NORMAL;
        event->crossing.detail = GDK_NOTIFY_NONLINEAR;
    } else {
        aim(event->button, target);
        event->button.button = button;
        event->button.state = state;
    }
    deliver(event);
}

void scroll(GtkWidget* widget, int x, int y, GdkScrollDirection direction)
{
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    aim(event->scroll, target_of(widget, x, y));
    event->scroll.direction = direction;
    deliver(event);
}

void click(GtkWidget* widget, guint button, int x, int y)
{
    // A negative coordinate means the widget's centre: a 200x40 widget is clicked at (100,20).
    if (x < 0 || y < 0) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        x = allocation.width / 2;
        y = allocation.height / 2;
    }
    // Enter comes first so that widgets such as buttons know the pointer is inside. The release
    // carries the button's mask because the button is still held while it is released.
    pointer_event(widget, GDK_ENTER_NOTIFY, x, y);
    pointer_event(widget, GDK_BUTTON_PRESS, x, y, button);
    pointer_event(widget, GDK_BUTTON_RELEASE, x, y, button, GdkModifierType(button_mask(button)));
}

void double_click(GtkWidget* widget, int x, int y)
{
    const auto target = target_of(widget, x, y);
    // The order a real double click produces: press, release, press, double press, release. Only
    // the releases carry GDK_BUTTON1_MASK.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        aim(event->button, target);
        event->button.button = 1;
        event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        gdk_event_set_device(event, pointer());
        // The event is queued rather than handled now, and the queue keeps its own copy, so
        // freeing it next is fine.
        gdk_event_put(event);
        gdk_event_free(event);
    }
}

// Controls are found by the name "control-<id>", so id 42 looks for "control-42".
GtkWidget* find_control(GtkWidget* window, int id) { return find_named(window, "control-" + std::to_string(id)); }

GtkWidget* find_named(GtkWidget* window, const std::string& name)
{
    GtkWidget* found = nullptr;
    find(window, name, found);
    return found;
}

}
