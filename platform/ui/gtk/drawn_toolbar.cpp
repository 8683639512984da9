/*
 * Shows a toolbar model painted by its owner in a drawing area set in a GtkFixed, and turns the
 * area's pointer, key and tooltip events into the model's state and the frame's messages. A click
 * on an enabled button posts its command to the frame, and the button under the pointer has its
 * prompt posted to the status bar. A control its owner paints lives in the bar's picture and opens
 * a drawn list of its items when pressed or keyed. Every other control becomes a toolkit widget
 * placed at its separator. `reconcile` rebuilds those widgets when the bar's shape string changes
 * and repaints when its states string changes; `measure` hands the allocated height back to the
 * model.
 */
#include "platform/ui/gtk/drawn_toolbar.h"

#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/keys.h"
#include "platform/ui/messages.h"

#include <algorithm>

namespace platform::ui::gtk {

drawn_toolbar::drawn_toolbar(gtk_screen& screen, FrameWnd& frame, ToolBar& bar, GtkWidget* fixed)
    : screen_(screen), frame_(frame), bar_(bar), fixed_(fixed), controls_(screen, frame, bar)
{
    area_ = gtk_drawing_area_new();
    gtk_widget_set_name(area_, ("drawn-toolbar-" + std::to_string(bar.resource_id())).c_str());
    gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK
            | GDK_LEAVE_NOTIFY_MASK);
    gtk_widget_set_has_tooltip(area_, TRUE);
    gtk_fixed_put(GTK_FIXED(fixed_), area_, 0, 0);
    // The owner paints into a fresh blank bitmap the area's allocated size, given the pointer and
    // the pressed flag, and that bitmap is shown; returning TRUE stops other draw handlers.
    on<gboolean(GtkWidget*, cairo_t*)>(area_, "draw", [this](GtkWidget* area, cairo_t* cr) -> gboolean {
        const int width = gtk_widget_get_allocated_width(area);
        const int height = gtk_widget_get_allocated_height(area);
        auto picture = gfx::bitmap::blank(width, height);
        guarded("toolbar paint", [&] { bar_.paint(picture, screen_.paint(), {0, 0, width, height}, pointer_, pressed_); });
        show_picture(cr, picture);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventMotion*)>(area_, "motion-notify-event", [this](GtkWidget*, GdkEventMotion* event) {
        pointer_ = std::pair {static_cast<int>(event->x), static_cast<int>(event->y)};
        repaint_if_changed();
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventCrossing*)>(area_, "leave-notify-event", [this](GtkWidget*, GdkEventCrossing*) {
        pointer_.reset();
        repaint_if_changed();
        // FALSE lets the leave event go on to other handlers after the hot button is cleared.
        return FALSE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(area_, "button-press-event", [this](GtkWidget*, GdkEventButton* event) {
        // Only a single press of button 1 counts; double and triple presses, and other buttons,
        // are swallowed.
        if (event->type != GDK_BUTTON_PRESS || event->button != 1)
            return TRUE;
        pointer_ = std::pair {static_cast<int>(event->x), static_cast<int>(event->y)};
        // A press on an enabled painted control's face opens its list instead of pressing a
        // button.
        if (const int id = painted_control_at(pointer_->first, pointer_->second)) {
            open_list(id);
            return TRUE;
        }
        pressed_ = true;
        // This is -1 when the press is on no enabled button, so no later release can click.
        pressed_button_ = button_at(pointer_->first, pointer_->second);
        gtk_widget_queue_draw(area_);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(area_, "button-release-event", [this](GtkWidget*, GdkEventButton* event) {
        if (event->button != 1)
            return TRUE;
        pointer_ = std::pair {static_cast<int>(event->x), static_cast<int>(event->y)};
        const int released = button_at(pointer_->first, pointer_->second);
        // The press and the release must land on the same enabled button: pressing button 2 and
        // releasing on button 3 sends nothing.
        const bool clicked = pressed_ && released >= 0 && released == pressed_button_;
        pressed_ = false;
        pressed_button_ = -1;
        gtk_widget_queue_draw(area_);
        if (clicked)
            frame_.queue().post(frame_.window(), WM_COMMAND, static_cast<std::uintptr_t>(bar_.button(released).command));
        return TRUE;
    });
    on<gboolean(GtkWidget*, gint, gint, gboolean, GtkTooltip*)>(area_, "query-tooltip",
        [this](GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip) -> gboolean {
            // A bar behind a modal window takes no input, so it shows no tip either.
            if (GtkWidget* grab = gtk_grab_get_current(); grab && grab != area_ && !gtk_widget_is_ancestor(area_, grab))
                return FALSE;
            const int index = button_at(x, y);
            if (index < 0)
                return FALSE;
            const std::string tip = frame_.GetToolTipText(bar_.button(index).command);
            if (tip.empty())
                return FALSE;
            gtk_tooltip_set_text(tooltip, tip.c_str());
            return TRUE;
        });
    on<gboolean(GtkWidget*, GdkEventKey*)>(area_, "key-press-event",
        [this](GtkWidget*, GdkEventKey* key) -> gboolean { return key_pressed(key); });
    on<gboolean(GtkWidget*, GdkEventFocus*)>(area_, "focus-out-event", [this](GtkWidget*, GdkEventFocus*) {
        // The keyboard went elsewhere: no control of the bar holds it now.
        const auto* held = bar_.control(bar_.focus_control());
        // Only a painted control with no open list lets the keyboard go; a dropped control's list
        // still holds it.
        if (held && held->paint && !held->dropped) {
            bar_.set_focus_control(0);
            gtk_widget_queue_draw(area_);
        }
        return FALSE;
    });
    gtk_widget_show(area_);
}

int drawn_toolbar::painted_control_at(int x, int y) const
{
    // Controls are tried in the bar's order, so the first whose face holds the point wins; 0 means
    // the point is on no enabled painted control.
    for (const auto& control : bar_.controls()) {
        const auto face = bar_.face_rect(control.id);
        if (control.paint && control.enabled && face && x >= face->left && x < face->right && y >= face->top
            && y < face->bottom)
            return control.id;
    }
    return 0;
}

void drawn_toolbar::open_list(int id)
{
    auto* control = bar_.control(id);
    const auto face = bar_.face_rect(id);
    if (!control || !face)
        return;
    const auto [x, y] = screen_corner(area_);
    // The control is marked dropped and given the keyboard before the list opens, so the next
    // paint shows it dropped and keys reach this area.
    control->dropped = true;
    bar_.set_focus_control(id);
    gtk_widget_grab_focus(area_);
    // The face is moved from area coordinates to the screen: a face left of 10 in an area whose
    // screen corner is x 200 becomes 210.
    list_ = std::make_unique<drawn_list>(screen_, area_, bar_, id,
        rect {face->left + x, face->top + y, face->right + x, face->bottom + y},
        [this, id](std::optional<int> chosen) { list_closed(id, chosen); });
    gtk_widget_queue_draw(area_);
}

void drawn_toolbar::list_closed(int id, std::optional<int> chosen)
{
    // The area is repainted even when the control has gone from the model.
    gtk_widget_queue_draw(area_);
    auto* control = bar_.control(id);
    if (!control)
        return;
    control->dropped = false;
    // Closed without a choice, the control keeps the keyboard.
    if (!chosen)
        return;
    bar_.set_focus_control(0);
    // The change is applied later, on the screen's action queue, and only when the chosen index
    // differs from the current selection. Its WM_COMMAND carries the id in the low 16 bits and
    // CBN_SELCHANGE in the high ones.
    screen_.post_action([this, id, index = *chosen] {
        auto* target = bar_.control(id);
        if (!target || index == target->selection)
            return;
        target->selection = index;
        frame_.send(WM_COMMAND, static_cast<std::uintptr_t>(id) | (static_cast<std::uintptr_t>(CBN_SELCHANGE) << 16));
    });
}

bool drawn_toolbar::key_pressed(const GdkEventKey* key)
{
    // Keys go only to a painted control that holds the keyboard; false lets other handlers take
    // them.
    const auto* held = bar_.control(bar_.focus_control());
    if (!held || !held->paint)
        return false;
    // Down and F4 open the list, as they do a combo box's.
    if (key->keyval == GDK_KEY_Down || key->keyval == GDK_KEY_F4) {
        open_list(held->id);
        return true;
    }
    // Any other key is turned into a virtual key code; a key with no code, or a control without a
    // key handler, is not taken.
    const int code = virtual_key_of(key->keyval);
    bool taken = false;
    if (code != 0 && held->key)
        guarded("control key", [&] { taken = held->key(code); });
    return taken;
}

int drawn_toolbar::button_at(int x, int y) const
{
    for (int i = 0; i < bar_.button_count(); ++i) {
        const auto& button = bar_.button(i);
        // Separators and hidden or disabled buttons are skipped, so they are never hot, clickable
        // or given a tip.
        if ((button.style & TBSTYLE_SEP) || (button.state & TBSTATE_HIDDEN) || !(button.state & TBSTATE_ENABLED))
            continue;
        const rect place = bar_.item_rect(i);
        if (x >= place.left && x < place.right && y >= place.top && y < place.bottom)
            return i;
    }
    return -1;
}

void drawn_toolbar::repaint_if_changed()
{
    const int hot = pointer_ ? button_at(pointer_->first, pointer_->second) : -1;
    // The prompt is posted only when the hot button changes, not on every move within one button.
    if (hot != shown_hot_) {
        // The status bar names the button under the pointer, and shows the idle text again
        // once the pointer is on none.
        const int command = hot >= 0 ? bar_.button(hot).command : 0;
        frame_.queue().post(frame_.window(), WM_SETMESSAGESTRING, static_cast<std::uintptr_t>(command));
    }
    const int hot_control = pointer_ ? painted_control_at(pointer_->first, pointer_->second) : 0;
    // While pressed, every move repaints, so the pressed look follows the pointer on and off the
    // button.
    if (hot != shown_hot_ || hot_control != shown_hot_control_ || pressed_) {
        shown_hot_ = hot;
        shown_hot_control_ = hot_control;
        gtk_widget_queue_draw(area_);
    }
}

void drawn_toolbar::build()
{
    // The old widgets are destroyed and their handlers and the factory's state dropped before new
    // ones are made; otherwise stale widgets would stay in the fixed.
    for (auto& [id, combo] : combos_)
        gtk_widget_destroy(combo);
    combos_.clear();
    handlers_ = handler_set();
    controls_.forget();
    bool painted = false;
    for (const auto& control : bar_.controls()) {
        // A control its owner paints is in the bar's picture.
        if (control.paint) {
            painted = true;
            continue;
        }
        GtkWidget* combo = controls_.make(control, handlers_);
        gtk_fixed_put(GTK_FIXED(fixed_), combo, 0, 0);
        combos_[control.id] = combo;
    }
    // The area takes the keyboard only when at least one control is painted into it.
    gtk_widget_set_can_focus(area_, painted);
}

void drawn_toolbar::reconcile()
{
    // The shape collects what needs new widgets (resource id, commands, styles, labels, control
    // ids). The states collect what needs only a repaint (button states, painted controls'
    // selection, item count and flags, the focused control).
    std::string shape = std::to_string(bar_.resource_id()) + ':';
    std::string states;
    for (const auto& button : bar_.buttons()) {
        shape += std::to_string(button.command) + '/' + std::to_string(button.style) + '/' + button.label + ';';
        states += std::to_string(button.state) + ',';
    }
    for (const auto& control : bar_.controls()) {
        shape += 'c' + std::to_string(control.id);
        if (!control.paint)
            continue;
        states += 'c' + std::to_string(control.selection) + '/' + std::to_string(control.items.size()) + '/'
            + std::to_string(control.enabled) + std::to_string(control.dropped) + std::to_string(control.visible);
        // The control's rule closed its list.
        if (list_ && list_->open() && list_->id() == control.id && !control.dropped)
            list_->dismiss();
    }
    states += 'f' + std::to_string(bar_.focus_control());
    if (shape != shape_) {
        shape_ = shape;
        build();
    }
    const blocked quiet(handlers_);
    // The carried controls sit in their separators' places, as tall as they need; the
    // bar is as tall as its rows of buttons or its tallest control.
    int height = bar_.total_height();
    for (int i = 0; i < bar_.button_count(); ++i) {
        const auto& button = bar_.button(i);
        const auto found = combos_.find(button.command);
        // Only a separator whose command is the id of a carried control gets a widget placed.
        if (!(button.style & TBSTYLE_SEP) || found == combos_.end())
            continue;
        const auto* control = bar_.control(button.command);
        GtkWidget* combo = found->second;
        controls_.reconcile(combo, *control);
        const bool shown = control->visible && !(button.state & TBSTATE_HIDDEN);
        gtk_widget_set_visible(combo, shown);
        if (!shown)
            continue;
        int natural = 0;
        gtk_widget_get_preferred_height(combo, nullptr, &natural);
        // The bar grows to fit each shown widget with 2 pixels above and below: a natural height
        // of 28 asks for 32 when that exceeds the rows' height.
        height = std::max(height, natural + 4);
        const rect place = bar_.item_rect(i);
        gtk_fixed_move(GTK_FIXED(fixed_), combo, place.left + 1, 2);
    }
    // The width never falls below 1, even for an empty bar.
    gtk_widget_set_size_request(area_, std::max(bar_.total_width(), 1), height);
    if (states != states_) {
        states_ = std::move(states);
        gtk_widget_queue_draw(area_);
    }
}

bool drawn_toolbar::measure()
{
    // A hidden bar has no real allocation, so nothing is measured and no change is reported.
    if (!gtk_widget_get_visible(fixed_))
        return false;
    GtkAllocation allocation;
    gtk_widget_get_allocation(area_, &allocation);
    // The model's docked height is compared before the new height is stored: docked 30, allocated
    // 34 reports a change.
    const bool changed = bar_.docked_height() != allocation.height;
    bar_.set_screen_height(allocation.height);
    return changed;
}

}
