#pragma once

// Small helpers of the toolkit's code: signals as lambdas, handlers held back while the
// model's values are written into widgets, pictures between the toolkit and ours.

#include "platform/gfx/bitmap.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform::ui::gtk {

template <typename Signature>
struct signal_thunk;

template <typename R, typename... Args>
struct signal_thunk<R(Args...)> {
    static R call(Args... args, gpointer data) { return (*static_cast<std::function<R(Args...)>*>(data))(args...); }
    static void destroy(gpointer data, GClosure*) { delete static_cast<std::function<R(Args...)>*>(data); }
};

// Connects a lambda to a signal of the C signature (the instance first, without the user
// data); the handler's id.
template <typename Signature, typename F>
gulong on(gpointer instance, const char* signal, F&& handler, bool after = false)
{
    auto* held = new std::function<Signature>(std::forward<F>(handler));
    return g_signal_connect_data(instance, signal, G_CALLBACK(&signal_thunk<Signature>::call), held,
        &signal_thunk<Signature>::destroy, after ? G_CONNECT_AFTER : GConnectFlags(0));
}

// The handlers of a control's widgets: blocked while the model's values are written in,
// so a value set is never read back as the user's.
class handler_set {
public:
    void add(gpointer instance, gulong id) { handlers_.emplace_back(instance, id); }
    void block() const
    {
        for (const auto& [instance, id] : handlers_)
            g_signal_handler_block(instance, id);
    }
    void unblock() const
    {
        for (const auto& [instance, id] : handlers_)
            g_signal_handler_unblock(instance, id);
    }

private:
    std::vector<std::pair<gpointer, gulong>> handlers_;
};

class blocked {
public:
    explicit blocked(const handler_set& handlers) : handlers_(handlers) { handlers_.block(); }
    ~blocked() { handlers_.unblock(); }
    blocked(const blocked&) = delete;
    blocked& operator=(const blocked&) = delete;

private:
    const handler_set& handlers_;
};

// Program code run in place of a post (a menu's update as it opens, an owner's painting):
// an exception never crosses the toolkit's C frames; it is traced and the code goes on.
void guarded(const char* where, const std::function<void()>& code);

// A picture of ours as the toolkit's pixbuf (a new reference).
GdkPixbuf* pixbuf_of(const gfx::bitmap& picture);

// Our picture painted at the top left corner of the toolkit's drawing, pixel for pixel.
void show_picture(cairo_t* cr, const gfx::bitmap& picture);
// Every pixel of the picture in the colour.
void fill_picture(gfx::bitmap& picture, gfx::color value);

// What the widget shows, drawn off screen at its allocated size (device pixels at its
// scale); none for a widget never allocated.
std::optional<gfx::bitmap> widget_picture(GtkWidget* widget);

// The widget's top left corner on the screen.
std::pair<int, int> screen_corner(GtkWidget* widget);

// The widget's name: "control-<id>", so tests and tools find a dialog's controls by id.
void name_widget(GtkWidget* widget, int id);

// Style rules for every widget of the screen, over the theme's.
void add_screen_style(const char* css);

// The widths its columns ask for, together: what a list shows whole.
int columns_width(GtkTreeView* tree);

}
