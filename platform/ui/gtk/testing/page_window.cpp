/*
 * Opens a toolkit window whose one vertical box takes a page, tells when that page is drawn,
 * clicks on it, and turns the toolkit's loop until a condition holds. drawn() reads the pending
 * mark that view_slot.h sets on the box's children.
 */
#include "platform/ui/gtk/testing/page_window.h"

#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/view_slot.h"

#include <stdexcept>

namespace platform::ui::gtk::testing {

namespace {

// A window of the test display, opened first when it is not yet; the caret does not blink,
// so a drawn page stays drawn.
GtkWidget* new_window()
{
    // gtk_init_check also succeeds when the toolkit is already initialized, so each window calls
    // it.
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("the test display cannot be opened");
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    return gtk_window_new(GTK_WINDOW_TOPLEVEL);
}

}

page_window::page_window(int width, int height)
    : window_(new_window()), slot_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))
{
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    gtk_container_add(GTK_CONTAINER(window_), slot_);
}

page_window::~page_window() { gtk_widget_destroy(window_); }

void page_window::show() { gtk_widget_show_all(window_); }

bool page_window::drawn() const
{
    if (!gtk_widget_get_mapped(window_))
        return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(slot_));
    // An empty box counts as not drawn; otherwise any child still carrying the pending mark makes
    // it so.
    bool pending = children == nullptr;
    for (GList* child = children; child; child = child->next)
        pending = pending || g_object_get_data(G_OBJECT(child->data), view_pending_key) != nullptr;
    g_list_free(children);
    return !pending;
}

void page_window::click_page(unsigned button, int x, int y)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(slot_));
    // Only the first child is clicked, and nothing happens when the box is empty.
    GtkWidget* page = children ? GTK_WIDGET(children->data) : nullptr;
    g_list_free(children);
    if (page)
        click(page, button, x, y);
}

bool page_window::run_until(const std::function<bool()>& done, const std::function<void()>& also,
    std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // A tick wakes the loop, so the condition is looked at even when nothing else happens.
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < end) {
        if (also)
            also();
        // This blocks until a source fires, and the 20 ms tick also bounds how late the deadline
        // is noticed.
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    // The answer is taken after the tick is removed, so a condition that came true in the last
    // turn still counts.
    return done();
}

}
