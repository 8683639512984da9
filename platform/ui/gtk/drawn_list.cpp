/*
 * Builds and runs the pop-up list of a bar's owner-drawn control. The constructor measures one
 * item through the owner's measure hook, sizes a scrolled drawing area for every item while the
 * window shows at most `list_items` rows, wires the pointer and key handlers, and grabs the seat
 * so presses elsewhere arrive here. Painting, marking and keys look the control up from the bar by
 * id on each call, so a control the bar no longer has gives an empty list. Every way out passes
 * through close, which lets the grab go, destroys the window and calls the closed handler at most
 * once.
 */
#include "platform/ui/gtk/drawn_list.h"

#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/keys.h"

#include <algorithm>
#include <string>
#include <utility>

namespace platform::ui::gtk {

// When the bar has no control with this id the constructor returns before any window exists, so
// open() is false and the closed handler is never called.
drawn_list::drawn_list(gtk_screen& screen, GtkWidget* owner, ToolBar& bar, int id, const rect& face, closed_handler closed)
    : screen_(screen), bar_(bar), id_(id), closed_(std::move(closed))
{
    // The list's 1-pixel frame is its window's background around the items.
    static const bool styled = (add_screen_style("window.drawn-list { background-color: #000000; }"), true);
    (void)styled;
    const ToolControl* shown = control();
    if (!shown)
        return;
    measure_item size {id, 0, face.width(), 0};
    if (shown->drawing.measure)
        guarded("owner measure", [&] { shown->drawing.measure(screen_.paint(), size); });
    // A measured height of zero or less becomes 1, so the divisions by item_height_ in the
    // handlers and in paint never divide by zero.
    item_height_ = std::max(size.height, 1);
    // Example: 3 items with `list_items` 8 give 3 rows, 20 items give 8 rows with a scroll bar,
    // and an empty list still gets 1 row.
    const int rows = std::clamp(item_count(), 1, std::max(shown->list_items, 1));

    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_name(window_, ("drawn-list-" + std::to_string(id)).c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), "drawn-list");
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_COMBO);
    gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(gtk_widget_get_toplevel(owner)));
    gtk_container_set_border_width(GTK_CONTAINER(window_), 1);
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
    scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller_), FALSE);
    // Two pixels narrower than the control, for the 1-pixel border on each side, so the window as
    // a whole is as wide as the control.
    gtk_widget_set_size_request(scroller_, std::max(face.width() - 2, 1), rows * item_height_);
    area_ = gtk_drawing_area_new();
    gtk_widget_set_name(area_, "drawn-list-items");
    // The area is as tall as all the items, so the scroller scrolls whenever there are more items
    // than rows.
    gtk_widget_set_size_request(area_, -1, std::max(item_count(), 1) * item_height_);
    gtk_widget_add_events(area_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_RELEASE_MASK);
    gtk_container_add(GTK_CONTAINER(scroller_), area_);
    gtk_container_add(GTK_CONTAINER(window_), scroller_);

    on<gboolean(GtkWidget*, cairo_t*)>(area_, "draw", [this](GtkWidget*, cairo_t* cr) -> gboolean {
        paint(cr);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventMotion*)>(area_, "motion-notify-event", [this](GtkWidget*, GdkEventMotion* event) {
        const int item = static_cast<int>(event->y) / item_height_;
        // The y >= 0 test is needed because integer division truncates toward zero: y = -5 with
        // items 20 high gives item 0, which would otherwise be marked.
        if (event->y >= 0 && item < item_count())
            mark(item, false);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(area_, "button-release-event", [this](GtkWidget*, GdkEventButton* event) {
        const int item = static_cast<int>(event->y) / item_height_;
        if (event->button == 1 && event->y >= 0 && item < item_count())
            close(item);
        return TRUE;
    });
    // A press anywhere outside the list's window, which the grab brings here, closes it.
    on<gboolean(GtkWidget*, GdkEventButton*)>(window_, "button-press-event", [this](GtkWidget*, GdkEventButton* event) {
        int left = 0;
        int top = 0;
        gtk_window_get_position(GTK_WINDOW(window_), &left, &top);
        const int width = gtk_widget_get_allocated_width(window_);
        const int height = gtk_widget_get_allocated_height(window_);
        const bool inside = event->x_root >= left && event->x_root < left + width && event->y_root >= top
            && event->y_root < top + height;
        if (!inside)
            dismiss();
        // A press inside returns FALSE and goes on as usual; the choice itself comes from the
        // release on the area.
        return !inside;
    });
    on<gboolean(GtkWidget*, GdkEventKey*)>(window_, "key-press-event",
        [this](GtkWidget*, GdkEventKey* key) -> gboolean { return key_pressed(key); });

    // The face's left and bottom edges put the list's top-left corner directly under the control.
    gtk_window_move(GTK_WINDOW(window_), face.left, face.bottom);
    gtk_widget_show_all(window_);
    // gtk_grab_add keeps this program's other widgets from taking input; the seat grab, with owner
    // events on, sends input meant for other windows here. grabbed_ records whether it succeeded,
    // so close lets go only of a grab it holds.
    gtk_grab_add(window_);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    grabbed_ = gdk_seat_grab(seat, gtk_widget_get_window(window_), GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr,
                   nullptr, nullptr)
        == GDK_GRAB_SUCCESS;
    // The control's current selection is marked and scrolled into view; mark ignores values
    // outside -1 to count-1, so a stale selection leaves nothing marked.
    mark(shown->selection, true);
}

drawn_list::~drawn_list()
{
    if (window_) {
        // The handler is dropped first so that destroying the list never reports a close to its
        // owner.
        closed_ = nullptr;
        close({});
    }
}

int drawn_list::item_count() const
{
    const ToolControl* shown = control();
    return shown ? static_cast<int>(shown->items.size()) : 0;
}

void drawn_list::paint(cairo_t* cr)
{
    const ToolControl* shown = control();
    if (!shown || !shown->drawing.draw)
        return;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    // Only the rows crossing the clip are drawn. Example: items 20 high and a clip from 45 to 110
    // give rows 2 to 5, an 80-pixel picture shifted down by 40.
    const int first = std::max(static_cast<int>(top) / item_height_, 0);
    const int last = std::min(static_cast<int>(bottom) / item_height_, item_count() - 1);
    // last is below first when there are no items (last is -1) or when the clip lies below the
    // last item.
    if (last < first)
        return;
    const int width = std::max(gtk_widget_get_allocated_width(area_), 1);
    auto picture = gfx::bitmap::blank(width, (last - first + 1) * item_height_);
    guarded("owner draw", [&] {
        for (int item = first; item <= last; ++item) {
            const int y = (item - first) * item_height_;
            shown->drawing.draw(picture, screen_.paint(),
                {id_, item, {0, y, width, y + item_height_}, item == marked_ ? ODS_SELECTED : 0u});
        }
    });
    cairo_save(cr);
    cairo_translate(cr, 0, first * item_height_);
    show_picture(cr, picture);
    cairo_restore(cr);
}

void drawn_list::mark(int item, bool scroll)
{
    // -1 is accepted and clears the mark; any other value out of range is ignored.
    if (item < -1 || item >= item_count())
        return;
    if (item != marked_) {
        marked_ = item;
        gtk_widget_queue_draw(area_);
    }
    if (!scroll || item < 0)
        return;
    // The marked item is brought whole into the list's view.
    GtkAdjustment* along = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_));
    const double page = gtk_adjustment_get_page_size(along);
    const double shown_top = gtk_adjustment_get_value(along);
    const double item_top = static_cast<double>(item) * item_height_;
    // Example: items 20 high, a page of 100 at the top and item 6 at 120: its bottom, 140, is past
    // 100, so the view moves to 40 and shows rows 2 to 6.
    if (item_top < shown_top)
        gtk_adjustment_set_value(along, item_top);
    else if (page > 0 && item_top + item_height_ > shown_top + page)
        gtk_adjustment_set_value(along, item_top + item_height_ - page);
}

bool drawn_list::key_pressed(const GdkEventKey* key)
{
    const ToolControl* shown = control();
    if (!shown)
        return false;
    const int count = item_count();
    // A page is one row short of the rows shown, so one row stays in view across a page step (8
    // rows give 7); it is at least 1.
    const int page = std::max(shown->list_items - 1, 1);
    switch (key->keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        // From no mark (-1), Up and Down both mark item 0. On an empty list Down and End give -1,
        // which clears the mark.
        mark(std::max(marked_ - 1, 0), true);
        return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        mark(std::min(marked_ + 1, count - 1), true);
        return true;
    case GDK_KEY_Page_Up:
        mark(std::max(marked_ - page, 0), true);
        return true;
    case GDK_KEY_Page_Down:
        mark(std::min(marked_ + page, count - 1), true);
        return true;
    case GDK_KEY_Home:
        mark(count > 0 ? 0 : -1, true);
        return true;
    case GDK_KEY_End:
        mark(count - 1, true);
        return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        if (marked_ >= 0)
            close(marked_);
        else
            dismiss();
        return true;
    default:
        break;
    }
    // Other keys go to the control's hook as virtual-key codes; a code of 0 has no translation and
    // skips the hook. The key counts as handled only when the hook took it.
    const int code = virtual_key_of(key->keyval);
    bool taken = false;
    if (code != 0 && shown->key)
        guarded("control key", [&] { taken = shown->key(code); });
    // The control's rule may have closed its list (Escape).
    if (!shown->dropped)
        dismiss();
    return taken;
}

void drawn_list::close(std::optional<int> chosen)
{
    if (!window_)
        return;
    // gtk_grab_remove always runs because gtk_grab_add ran whenever a window exists; the seat is
    // let go only if its grab succeeded.
    if (grabbed_)
        gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(window_)));
    grabbed_ = false;
    gtk_grab_remove(window_);
    gtk_widget_destroy(window_);
    // window_ is cleared and the handler moved out before the call, so a handler that dismisses or
    // destroys this list finds it closed and does nothing more.
    window_ = nullptr;
    if (auto closed = std::exchange(closed_, nullptr))
        closed(chosen);
}

}
