/*
 * Mirrors a frame model on a toolkit top-level window: a menu bar built by the toolkit or painted
 * by its owner, control bars docked above or below the view slot, inside rebar bands or in their
 * own floating windows, and the view slot between them. Key presses pass through a chain of
 * handlers: drawn-menu keyboard entry, then the view's key takers, then drawn-menu keys and
 * mnemonics, and last a handler that posts key messages to the frame's queue. reconcile rebuilds
 * the menu and the bar arrangement only when their shape strings change, then lets each bar view
 * refresh its state. measured writes the toolkit's sizes and the client area's screen bounds back
 * into the model, and posts WM_SIZE when something changed.
 */
#include "platform/ui/gtk/frame_window.h"

#include "platform/strings/string_table.h"
#include "platform/ui/gtk/drawn_menus.h"
#include "platform/ui/gtk/drawn_toolbar.h"
#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/keys.h"
#include "platform/ui/gtk/labels.h"
#include "platform/ui/gtk/menus.h"
#include "platform/ui/gtk/toolbar_controls.h"
#include "platform/ui/gtk/view_slot.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <utility>

namespace platform::ui::gtk {

namespace {

constexpr std::uint32_t WM_SYSKEYUP = 0x0105;

// A widget kept alive by the view while it moves between containers.
GtkWidget* held(GtkWidget* widget)
{
    // Sinks the floating reference and keeps one, so the widget survives gtk_container_remove when
    // arrange_bars moves it between containers; the bar_view destructor drops that reference.
    g_object_ref_sink(widget);
    return widget;
}

void detach(GtkWidget* widget)
{
    // A widget with no parent is left as it is.
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
        gtk_container_remove(GTK_CONTAINER(parent), widget);
}

// The widget's place inside `ancestor`.
rect place_in(GtkWidget* widget, GtkWidget* ancestor)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    int x = 0;
    int y = 0;
    // Translating the widget's origin gives its top-left corner in the ancestor's coordinates, and
    // its own allocation gives the size: an item at 30,2 sized 24x22 gives {30,2,54,24}.
    gtk_widget_translate_coordinates(widget, ancestor, 0, 0, &x, &y);
    return {x, y, x + allocation.width, y + allocation.height};
}

// What the menu is made of: when it changes, the menu bar is built again.
void shape_of(const MenuModel& menu, std::string& shape)
{
    // Each item adds its id, its text and an owner-drawn mark, split by a control character, and
    // submenus are nested in braces, so any change in ids, texts, drawing or nesting changes the
    // string.
    for (const auto& item : menu.items()) {
        shape += std::to_string(item.id) + '\x1f' + item.text + (item.owner_drawn ? "\x1f*" : "\x1f");
        if (item.submenu) {
            shape += '{';
            shape_of(*item.submenu, shape);
            shape += '}';
        }
    }
}

}

// One bar's widgets.
class frame_window::bar_view {
public:
    explicit bar_view(GtkWidget* widget) : widget_(held(widget)) { }
    virtual ~bar_view()
    {
        // The order matters: the widget leaves its container first, so destroying the floating
        // window cannot take the widget with it, and only then is the held reference dropped.
        detach(widget_);
        if (float_window_)
            gtk_widget_destroy(float_window_);
        g_object_unref(widget_);
    }
    bar_view(const bar_view&) = delete;
    bar_view& operator=(const bar_view&) = delete;

    GtkWidget* widget() const { return widget_; }
    virtual void reconcile() = 0;
    // The toolkit's sizes into the model; true when one changed.
    virtual bool measure(GtkWidget* client) = 0;

    // A floating bar's own window, made when it first floats.
    GtkWidget* float_window(GtkWindow* owner, const std::string& title)
    {
        // The window is made once and reused; later calls only set the title. Its delete-event
        // handler returns TRUE, so closing it from the window manager leaves it in place for the
        // next time the bar floats.
        if (!float_window_) {
            float_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_type_hint(GTK_WINDOW(float_window_), GDK_WINDOW_TYPE_HINT_UTILITY);
            gtk_window_set_transient_for(GTK_WINDOW(float_window_), owner);
            gtk_window_set_resizable(GTK_WINDOW(float_window_), FALSE);
            on<gboolean(GtkWidget*, GdkEvent*)>(float_window_, "delete-event", [](GtkWidget*, GdkEvent*) { return TRUE; });
        }
        gtk_window_set_title(GTK_WINDOW(float_window_), title.c_str());
        return float_window_;
    }
    GtkWidget* floating_window() const { return float_window_; }

protected:
    GtkWidget* widget_;

private:
    GtkWidget* float_window_ = nullptr;
};

namespace {

using bar_view = frame_window::bar_view;

// A toolbar: its buttons (images cut from bitmaps/<resource>.png, else their tool tips as
// labels), check buttons, and the controls it carries in the places of separators.
class toolbar_view final : public bar_view {
public:
    toolbar_view(gtk_screen& screen, FrameWnd& frame, ToolBar& bar)
        : bar_view(gtk_toolbar_new()), screen_(screen), frame_(frame), bar_(bar)
    {
        gtk_toolbar_set_icon_size(GTK_TOOLBAR(widget_), GTK_ICON_SIZE_SMALL_TOOLBAR);
        gtk_toolbar_set_show_arrow(GTK_TOOLBAR(widget_), TRUE);
    }
    ~toolbar_view() override
    {
        if (strip_)
            g_object_unref(strip_);
    }

    void reconcile() override
    {
        // The resource id and each button's command, style and label make the shape; the items are
        // rebuilt only when it changes, and state alone only updates visibility, sensitivity and
        // check marks below.
        std::string shape = std::to_string(bar_.resource_id()) + ':';
        for (const auto& button : bar_.buttons())
            shape += std::to_string(button.command) + '/' + std::to_string(button.style) + '/' + button.label + ';';
        if (shape != shape_) {
            shape_ = shape;
            build();
        }
        // The guard over handlers_ lasts for the rest of the method, covering the state updates
        // that follow.
        const blocked quiet(handlers_);
        for (std::size_t i = 0; i < items_.size() && i < bar_.buttons().size(); ++i) {
            const auto& button = bar_.buttons()[i];
            GtkWidget* item = items_[i];
            gtk_widget_set_visible(item, (button.state & TBSTATE_HIDDEN) == 0);
            // A separator that carries a control updates that control; a plain separator only has
            // its visibility set.
            if (button.style & TBSTYLE_SEP) {
                if (auto* control = bar_.control(button.command))
                    reconcile_control(item, *control);
                continue;
            }
            gtk_widget_set_sensitive(item, (button.state & TBSTATE_ENABLED) != 0);
            if (GTK_IS_TOGGLE_TOOL_BUTTON(item))
                gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(item), (button.state & TBSTATE_CHECKED) != 0);
        }
    }

    bool measure(GtkWidget*) override
    {
        // Nothing is measured while the bar is hidden or while its items don't match the buttons
        // one for one, because each place is stored under its button's index.
        if (!gtk_widget_get_visible(widget_) || items_.size() != bar_.buttons().size())
            return false;
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget_, &allocation);
        std::vector<rect> places;
        for (GtkWidget* item : items_) {
            if (gtk_widget_get_visible(item) && gtk_widget_get_child_visible(item)) {
                places.push_back(place_in(item, widget_));
            } else {
                const int left = places.empty() ? 0 : places.back().right;
                places.push_back({left, 0, left, 0});
            }
        }
        // The change is decided before the new values are stored: first the height, then each rect
        // until the first one that differs.
        bool changed = bar_.docked_height() != allocation.height;
        for (std::size_t i = 0; i < places.size() && !changed; ++i)
            changed = bar_.item_rect(static_cast<int>(i)) != places[i];
        bar_.set_screen_height(allocation.height);
        bar_.set_screen_item_rects(std::move(places));
        return changed;
    }

private:
    // The image of the command: its place among the resource's buttons in the strip.
    GtkWidget* image_of(int command)
    {
        if (!strip_)
            return nullptr;
        int index = 0;
        int count = 0;
        int found = -1;
        // Only real buttons are counted, skipping command 0 and separators, so the n-th of them
        // takes the n-th square of the strip; for a command that appears twice, the first one
        // wins.
        for (const auto& button : bar_.buttons()) {
            if (button.command == 0 || (button.style & TBSTYLE_SEP))
                continue;
            if (button.command == command && found < 0)
                found = index;
            ++index;
            ++count;
        }
        // The strip's height is the side of each square: a strip 16 high and 48 wide holds three
        // images, and the third button's image is cut at x=32. A button past the strip's width
        // gets no image.
        const int height = gdk_pixbuf_get_height(strip_);
        const int width = height; // square images side by side
        if (found < 0 || width <= 0 || (found + 1) * width > gdk_pixbuf_get_width(strip_))
            return nullptr;
        GdkPixbuf* cut = gdk_pixbuf_new_subpixbuf(strip_, found * width, 0, width, height);
        GtkWidget* image = gtk_image_new_from_pixbuf(cut);
        // The image keeps its own reference to the cut, so the local one is released here.
        g_object_unref(cut);
        return image;
    }

    void build()
    {
        // Everything tied to the old items is dropped first: the items themselves, their signal
        // handlers, the controls' records and the old strip.
        for (GtkWidget* item : items_)
            gtk_widget_destroy(item);
        items_.clear();
        handlers_ = handler_set();
        controls_.forget();
        if (strip_)
            g_object_unref(strip_);
        const std::string path = screen_.resources() + "/bitmaps/" + std::to_string(bar_.resource_id()) + ".png";
        // A missing or unreadable file leaves strip_ null, since the error is ignored; every
        // button then falls back to its label, and the bar shows text only.
        strip_ = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        const bool labels = (bar_.style() & TBSTYLE_LIST) != 0;
        for (const auto& button : bar_.buttons()) {
            GtkToolItem* item = nullptr;
            if (button.style & TBSTYLE_SEP) {
                if (auto* control = bar_.control(button.command))
                    item = control_item(*control);
                else
                    item = gtk_separator_tool_item_new();
            } else {
                std::string tip = frame_.GetToolTipText(button.command);
                if (tip.empty())
                    tip = menu_text(button.command);
                GtkWidget* image = image_of(button.command);
                // The label is the button's own label, else the tool tip, else the command number,
                // so command 100 with no texts shows "100".
                std::string label = !button.label.empty() ? button.label : tip;
                if (label.empty())
                    label = std::to_string(button.command);
                item = (button.style & TBSTYLE_CHECK) ? gtk_toggle_tool_button_new() : gtk_tool_button_new(nullptr, nullptr);
                gtk_tool_button_set_label(GTK_TOOL_BUTTON(item), plain_label(label).c_str());
                if (image) {
                    gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(item), image);
                    // With an image, text shows beside it only on a list-style bar and only for a
                    // button with its own label. Without an image, the item is always marked
                    // important, so its label shows.
                    gtk_tool_item_set_is_important(item, labels && !button.label.empty());
                } else {
                    gtk_tool_item_set_is_important(item, TRUE);
                }
                if (!tip.empty())
                    gtk_tool_item_set_tooltip_text(item, tip.c_str());
                const int command = button.command;
                // A click posts WM_COMMAND with the command and notification code 0 instead of
                // calling the frame directly; with no queue, the click is dropped.
                handlers_.add(item, on<void(GtkToolButton*)>(item, "clicked", [this, command](GtkToolButton*) {
                    if (auto* queue = screen_.queue())
                        queue->post(frame_.window(), WM_COMMAND, static_cast<std::uintptr_t>(command));
                }));
            }
            items_.push_back(GTK_WIDGET(item));
            gtk_toolbar_insert(GTK_TOOLBAR(widget_), item, -1);
        }
        // Images only where every button has one; text below none.
        gtk_toolbar_set_style(GTK_TOOLBAR(widget_), strip_ ? GTK_TOOLBAR_BOTH_HORIZ : GTK_TOOLBAR_TEXT);
        gtk_widget_show_all(widget_);
    }

    // The text of the command's menu item, where the command has no tool tip of its own.
    std::string menu_text(int command) const
    {
        // The command is looked up in the frame's current menu; the text is empty when there is no
        // menu or no item for it.
        auto* menu = frame_.GetMenu();
        auto* item = menu ? menu->find(command) : nullptr;
        return item ? plain_label(item->text) : std::string();
    }

    GtkToolItem* control_item(ToolControl& control)
    {
        GtkToolItem* item = gtk_tool_item_new();
        // The control's handlers go into handlers_, so the next build's reset drops them along
        // with the buttons' handlers.
        gtk_container_add(GTK_CONTAINER(item), controls_.make(control, handlers_));
        return item;
    }

    void reconcile_control(GtkWidget* item, const ToolControl& control)
    {
        controls_.reconcile(gtk_bin_get_child(GTK_BIN(item)), control);
        gtk_widget_set_visible(item, control.visible);
    }

    gtk_screen& screen_;
    FrameWnd& frame_;
    ToolBar& bar_;
    std::string shape_;
    std::vector<GtkWidget*> items_;
    handler_set handlers_;
    GdkPixbuf* strip_ = nullptr;
    toolbar_controls controls_ {screen_, frame_, bar_};
};

// A toolbar that paints itself: its picture, with its controls over it.
class drawn_toolbar_view final : public bar_view {
public:
    drawn_toolbar_view(gtk_screen& screen, FrameWnd& frame, ToolBar& bar)
        : bar_view(gtk_fixed_new()), drawn_(screen, frame, bar, widget_)
    {
    }
    void reconcile() override { drawn_.reconcile(); }
    bool measure(GtkWidget*) override { return drawn_.measure(); }

private:
    drawn_toolbar drawn_;
};

// The platform's key indicator panes (CAP, NUM, SCRL): whether the key is locked; none for
// another pane.
std::optional<bool> key_locked(int pane_id)
{
    GdkKeymap* keys = gdk_keymap_get_for_display(gdk_display_get_default());
    switch (pane_id) {
    case 0xE701:
        return gdk_keymap_get_caps_lock_state(keys) != FALSE;
    case 0xE702:
        return gdk_keymap_get_num_lock_state(keys) != FALSE;
    case 0xE703:
        return gdk_keymap_get_scroll_lock_state(keys) != FALSE;
    default:
        return std::nullopt;
    }
}

// The status bar: its panes in their widths, the first taking the room left, and a
// progress bar while the model has a value for it. A key indicator shows its text only
// while its key is locked, as the platform's frame shows it.
class status_view final : public bar_view {
public:
    explicit status_view(StatusBar& bar) : bar_view(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6)), bar_(bar)
    {
        // Any lock-key change reconciles the view at once, so the indicator panes follow without a
        // model change; the handler id is kept so the destructor can disconnect it from the
        // keymap.
        locks_changed_ = g_signal_connect_swapped(gdk_keymap_get_for_display(gdk_display_get_default()), "state-changed",
            G_CALLBACK(+[](status_view* view) { view->reconcile(); }), this);
        gtk_widget_set_name(widget_, "status-bar");
        gtk_widget_set_margin_start(widget_, 4);
        gtk_widget_set_margin_end(widget_, 4);
        gtk_widget_set_margin_top(widget_, 2);
        gtk_widget_set_margin_bottom(widget_, 2);
        progress_ = gtk_progress_bar_new();
        gtk_widget_set_valign(progress_, GTK_ALIGN_CENTER);
        // no_show_all keeps show_all on the window from showing the progress bar; only reconcile
        // shows it, and only while the model has a value.
        gtk_widget_set_no_show_all(progress_, TRUE);
        gtk_box_pack_start(GTK_BOX(widget_), progress_, FALSE, FALSE, 0);
    }

    void reconcile() override
    {
        const auto& panes = bar_.panes();
        // The labels are rebuilt only when the number of panes changes. The first pane expands,
        // and the progress bar is moved to position 1, just after it and before the other panes.
        if (labels_.size() != panes.size()) {
            for (GtkWidget* label : labels_)
                gtk_widget_destroy(label);
            labels_.clear();
            for (std::size_t i = 0; i < panes.size(); ++i) {
                GtkWidget* label = gtk_label_new("");
                gtk_label_set_xalign(GTK_LABEL(label), 0);
                gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
                gtk_widget_set_name(label, ("pane-" + std::to_string(i)).c_str());
                gtk_box_pack_start(GTK_BOX(widget_), label, i == 0, TRUE, 0);
                if (i == 0)
                    gtk_box_reorder_child(GTK_BOX(widget_), progress_, 1);
                gtk_widget_show(label);
                labels_.push_back(label);
            }
        }
        for (std::size_t i = 0; i < panes.size(); ++i) {
            GtkLabel* label = GTK_LABEL(labels_[i]);
            const auto locked = key_locked(panes[i].id);
            // A pane other than the three indicators always shows its text; an indicator shows it
            // only while its key is locked and is blank otherwise.
            const std::string& text = locked.value_or(true) ? panes[i].text : std::string();
            if (text != gtk_label_get_text(label))
                gtk_label_set_text(label, text.c_str());
            // The first pane gets no width request, since it takes the room left; a width of 0 or
            // less asks for the natural width (-1).
            if (i > 0)
                gtk_widget_set_size_request(labels_[i], panes[i].width > 0 ? panes[i].width : -1, -1);
        }
        const auto value = bar_.progress();
        gtk_widget_set_visible(progress_, value.has_value());
        if (value)
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), std::clamp(*value, 0, 100) / 100.0);
    }

    bool measure(GtkWidget*) override
    {
        if (!gtk_widget_get_visible(widget_))
            return false;
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget_, &allocation);
        // The allocation leaves out the margins, so they are added: 20 high with 2 above and 2
        // below gives 24.
        const int height = allocation.height + gtk_widget_get_margin_top(widget_) + gtk_widget_get_margin_bottom(widget_);
        const bool changed = bar_.docked_height() != height;
        bar_.set_screen_height(height);
        return changed;
    }

    ~status_view() override
    {
        g_signal_handler_disconnect(gdk_keymap_get_for_display(gdk_display_get_default()), locks_changed_);
    }

private:
    StatusBar& bar_;
    GtkWidget* progress_;
    std::vector<GtkWidget*> labels_;
    gulong locks_changed_ = 0;
};

// The rebar: its bands one under the other, 2 pixels above and below each.
class rebar_view final : public bar_view {
public:
    explicit rebar_view(ReBar& bar) : bar_view(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)), bar_(bar) { }
    // Nothing to update here: arrange_bars packs the band bars into this box.
    void reconcile() override { }
    bool measure(GtkWidget*) override
    {
        if (!gtk_widget_get_visible(widget_))
            return false;
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget_, &allocation);
        const bool changed = bar_.docked_height() != allocation.height;
        bar_.set_screen_height(allocation.height);
        return changed;
    }

private:
    ReBar& bar_;
};

// A bar the screen has no widgets for: it takes no room.
class empty_view final : public bar_view {
public:
    explicit empty_view(ControlBar& bar) : bar_view(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)), bar_(bar) { }
    void reconcile() override { }
    bool measure(GtkWidget*) override
    {
        const bool changed = bar_.docked_height() != 0;
        bar_.set_screen_height(0);
        return changed;
    }

private:
    ControlBar& bar_;
};

}

frame_window::frame_window(gtk_screen& screen, FrameWnd& frame) : screen_(screen), frame_(frame)
{
    auto& queue = frame.queue();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, "frame");
    gtk_window_set_title(GTK_WINDOW(window_), queue.text(frame.window()).c_str());
    const rect bounds = queue.bounds(frame.window());
    accelerators_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators_);

    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), outer);
    menu_bar_ = gtk_menu_bar_new();
    // The status bar names the highlighted item's command while the menus are open.
    on<void(GtkMenuShell*)>(menu_bar_, "deactivate", [this](GtkMenuShell*) { show_prompt(0); });
    gtk_box_pack_start(GTK_BOX(outer), menu_bar_, FALSE, FALSE, 0);
    // Both menu bars are packed; build_menu shows at most one of them.
    drawn_menu_ = std::make_unique<drawn_menu_bar>(screen, frame);
    gtk_box_pack_start(GTK_BOX(outer), drawn_menu_->widget(), FALSE, FALSE, 0);
    client_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(outer), client_, TRUE, TRUE, 0);
    // Docked bars go into top_ and bottom_ around the view slot; bottom_ is packed from the end,
    // so it stays below the view.
    top_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    view_slot_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_name(view_slot_, "view-slot");
    bottom_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(client_), top_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(client_), view_slot_, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(client_), bottom_, FALSE, FALSE, 0);
    // Bounds smaller than 200x150, or empty, fall back to that minimum.
    gtk_window_set_default_size(GTK_WINDOW(window_), std::max(bounds.width(), 200), std::max(bounds.height(), 150));

    // Closing is posted to the frame as WM_CLOSE, and returning TRUE stops the toolkit from
    // destroying the window itself.
    on<gboolean(GtkWidget*, GdkEvent*)>(window_, "delete-event", [this](GtkWidget*, GdkEvent*) {
        if (auto* queue = screen_.queue())
            queue->post(frame_.window(), WM_CLOSE);
        return TRUE;
    });
    // F10, or Alt pressed and released with no other key between, gives the keys to a drawn
    // menu bar, as the platform's menu bar takes them; while it holds them the view has none.
    on<gboolean(GtkWidget*, GdkEventKey*)>(window_, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        const bool alt = key->keyval == GDK_KEY_Alt_L || key->keyval == GDK_KEY_Alt_R;
        // A lone Alt press sets alt_alone_ and any other key clears it, so the release toggles
        // entry only when no key came between; Alt pressed with Shift or Ctrl does not count.
        alt_alone_ = alt && !(key->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK));
        if (key->keyval == GDK_KEY_F10 && !(key->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK)))
            return drawn_menu_->toggle_keyboard_entry() ? TRUE : FALSE;
        // While the drawn bar holds the keyboard, it gets the other keys; Alt itself passes
        // through so that its release can toggle entry.
        return !alt && drawn_menu_->keyboard_entered() && drawn_menu_->key_pressed(key) ? TRUE : FALSE;
    });
    on<gboolean(GtkWidget*, GdkEventKey*)>(window_, "key-release-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        if ((key->keyval == GDK_KEY_Alt_L || key->keyval == GDK_KEY_Alt_R) && std::exchange(alt_alone_, false))
            drawn_menu_->toggle_keyboard_entry();
        return FALSE;
    });
    // A press anywhere in the window lets them go too, seen before the widget under the
    // pointer (the page takes its presses) can keep it.
    any_press_ = gtk_gesture_multi_press_new(window_);
    // Button 0 makes the gesture listen to every mouse button.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(any_press_), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(any_press_), GTK_PHASE_CAPTURE);
    on<void(GtkGestureMultiPress*, gint, gdouble, gdouble)>(any_press_, "pressed", [this](GtkGestureMultiPress*, gint, gdouble, gdouble) {
        alt_alone_ = false;
        if (drawn_menu_->keyboard_entered())
            drawn_menu_->toggle_keyboard_entry();
    });
    on<gboolean(GtkWidget*, GdkEvent*)>(window_, "focus-out-event", [this](GtkWidget*, GdkEvent*) {
        alt_alone_ = false;
        if (drawn_menu_->keyboard_entered())
            drawn_menu_->toggle_keyboard_entry();
        return FALSE;
    });
    // The view takes its keys before the window's accelerators and mnemonics.
    on<gboolean(GtkWidget*, GdkEventKey*)>(window_, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
        if (!view_keys_.empty() && focus && (focus == view_slot_ || gtk_widget_is_ancestor(focus, view_slot_))) {
            // A copy: the key may end the document, which then takes its handler back.
            const auto taker = view_keys_.back().second;
            // A key the taker refuses goes on to the later handlers.
            if (!taker(key))
                return FALSE;
            // What the key changed may have posted nothing (a paste whose clipboard read ran
            // the queue dry before the paste went in): the queue runs dry once more after it,
            // so the buttons follow.
            screen_.wake();
            return TRUE;
        }
        return FALSE;
    });
    // Keys go to the drawn menus while one is open; Alt with a letter opens the menu of that
    // mnemonic on a menu bar the frame paints.
    on<gboolean(GtkWidget*, GdkEventKey*)>(window_, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        if (drawn_menu_->key_pressed(key))
            return TRUE;
        const gunichar character = gdk_keyval_to_unicode(key->keyval);
        // Only Alt with a printable character other than space, from 0x21 to 0x7E, can open a menu
        // by its mnemonic.
        if (!(key->state & GDK_MOD1_MASK) || character < 0x21 || character > 0x7E)
            return FALSE;
        return drawn_menu_->open_by_mnemonic(static_cast<char>(character)) ? TRUE : FALSE;
    });
    // What neither took reaches the frame as the key messages.
    on<gboolean(GtkWidget*, GdkEventKey*)>(window_, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        auto* queue = screen_.queue();
        const int code = virtual_key_of(key->keyval);
        // A key with no virtual-key code is not posted. Both posting handlers return FALSE, so the
        // toolkit still handles every key itself.
        if (!queue || code == 0)
            return FALSE;
        const bool alt = (key->state & GDK_MOD1_MASK) != 0;
        // Alt turns key-down into its system form; the last argument is a repeat count of 1.
        queue->post(frame_.window(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<std::uintptr_t>(code), 1);
        const gunichar character = gdk_keyval_to_unicode(key->keyval);
        // A character follows only for printable input without Ctrl or Alt, so Shift+a posts 'A'
        // after its key-down.
        if (character >= 0x20 && !(key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
            queue->post(frame_.window(), WM_CHAR, character, 1);
        return FALSE;
    }, true);
    on<gboolean(GtkWidget*, GdkEventKey*)>(window_, "key-release-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        auto* queue = screen_.queue();
        const int code = virtual_key_of(key->keyval);
        if (queue && code != 0)
            queue->post(frame_.window(), (key->state & GDK_MOD1_MASK) ? WM_SYSKEYUP : WM_KEYUP,
                static_cast<std::uintptr_t>(code), 1);
        return FALSE;
    }, true);
    // Every new size of the client area measures the bars and bounds again.
    on<void(GtkWidget*, GdkRectangle*)>(client_, "size-allocate", [this](GtkWidget*, GdkRectangle*) { measured(); }, true);
    // The toolkit lays a window out before it realizes it when first shown: a frame whose size
    // never changes afterwards is measured once it is mapped.
    on<void(GtkWidget*)>(window_, "map", [this](GtkWidget*) { measured(); }, true);
    on<gboolean(GtkWidget*, GdkEvent*)>(window_, "focus-in-event", [this](GtkWidget*, GdkEvent*) {
        // The frame may close before the post runs: it is looked up by its window then.
        screen_.post_action([&screen = screen_, window = frame_.window()] {
            if (window != 0 && screen.frame(window) && screen.queue())
                screen.queue()->bring_to_front(window);
        });
        return FALSE;
    });
    gtk_widget_show_all(outer);
    // The menus and bars are set up from the model before the window is first shown.
    reconcile();
}

frame_window::~frame_window()
{
    // The drawn menu and the bar views go first, while the window they are packed into still
    // exists. The gesture and the accelerator group hold their own references, which are released
    // last.
    drawn_menu_.reset();
    bars_.clear();
    gtk_widget_destroy(window_);
    g_object_unref(any_press_);
    g_object_unref(accelerators_);
}

void frame_window::post_command(int command, int code)
{
    // The command fills the low 16 bits and the code sits above them: command 100 with code 1
    // gives 0x10064.
    if (auto* queue = screen_.queue())
        queue->post(frame_.window(), WM_COMMAND,
            static_cast<std::uintptr_t>(command) | (static_cast<std::uintptr_t>(code) << 16));
}

void frame_window::show_prompt(int command)
{
    frame_.queue().post(frame_.window(), WM_SETMESSAGESTRING, static_cast<std::uintptr_t>(command));
}

void frame_window::build_menu()
{
    MenuModel* menu = frame_.GetMenu();
    std::string shape;
    if (menu)
        shape_of(*menu, shape);
    // The menu is rebuilt only when the model pointer or its shape string differs, so renaming an
    // item in the same menu rebuilds it.
    if (menu == built_menu_ && shape == menu_shape_)
        return;
    built_menu_ = menu;
    menu_shape_ = shape;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu_bar_));
    for (GList* child = children; child; child = child->next)
        gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    // The accelerator group is replaced, not emptied, so no shortcut of the old menu outlives it.
    gtk_window_remove_accel_group(GTK_WINDOW(window_), accelerators_);
    g_object_unref(accelerators_);
    accelerators_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators_);
    // A menu its owner paints shows in the drawn bar, any other in the toolkit's.
    const bool drawn = menu && drawn_menu_bar::drawn_by_owner(*menu);
    // At most one bar shows: the drawn bar gets an owner-painted menu, the toolkit bar any other,
    // and with no menu both are hidden.
    drawn_menu_->set_menu(drawn ? menu : nullptr);
    gtk_widget_set_visible(menu_bar_, menu != nullptr && !drawn);
    if (!menu)
        return;
    // Accelerators are connected for both kinds of menu bar, before the drawn case returns.
    connect_accelerators(accelerators_, *menu, [this](int command) { post_command(command, 1); });
    if (drawn)
        return;
    auto callbacks = std::make_shared<menu_callbacks>();
    // Accelerators say so (code 1): the frame checks that their command is still enabled.
    callbacks->chosen = [this](int command) { post_command(command, 0); };
    callbacks->opening = [this](MenuModel& opened) { frame_.OnInitMenuPopup(opened); };
    callbacks->selected = [this](int command) { show_prompt(command); };
    // The bar's own items share its model's lifetime: the frame's menu.
    fill_menu_shell(GTK_MENU_SHELL(menu_bar_), std::shared_ptr<MenuModel>(std::shared_ptr<MenuModel>(), menu), callbacks);
    gtk_widget_show_all(menu_bar_);
}

frame_window::bar_view& frame_window::view_of(ControlBar& bar)
{
    // The first lookup of a bar inserts an empty entry, which is filled below with the view for
    // the bar's kind.
    auto& view = bars_[&bar];
    if (!view) {
        // A toolbar that paints itself gets the drawn view and any other toolbar the toolkit's.
        // Status bars and rebars get their own views, and every other bar gets an empty view.
        if (auto* tools = dynamic_cast<ToolBar*>(&bar); tools && tools->paints_itself())
            view = std::make_unique<drawn_toolbar_view>(screen_, frame_, *tools);
        else if (tools)
            view = std::make_unique<toolbar_view>(screen_, frame_, *tools);
        else if (auto* status = dynamic_cast<StatusBar*>(&bar))
            view = std::make_unique<status_view>(*status);
        else if (auto* rebar = dynamic_cast<ReBar*>(&bar))
            view = std::make_unique<rebar_view>(*rebar);
        else
            view = std::make_unique<empty_view>(bar);
    }
    return *view;
}

void frame_window::arrange_bars()
{
    const auto& bars = frame_.bars();
    // Bars that went are dropped.
    for (auto it = bars_.begin(); it != bars_.end();) {
        // The views of bars that left the frame are destroyed, and their destructors detach their
        // widgets.
        if (std::find(bars.begin(), bars.end(), it->first) == bars.end())
            it = bars_.erase(it);
        else
            ++it;
    }
    const ReBar* rebar = nullptr;
    for (auto* bar : bars) {
        if (auto* found = dynamic_cast<const ReBar*>(bar))
            rebar = found;
    }
    auto in_band = [&](const ControlBar* bar) { return rebar && rebar->band_of(*bar) >= 0; };
    std::string arrangement;
    for (auto* bar : bars) {
        // Each bar is named by its address with its place (band, float, bottom or top), followed
        // by the band order; widgets are moved only when this string changes, as when a bar goes
        // from top to float.
        arrangement += std::to_string(reinterpret_cast<std::uintptr_t>(bar)) + ':'
            + (in_band(bar) ? "band" : bar->floating() ? "float" : (bar->bar_style() & CBRS_ALIGN_BOTTOM) ? "bottom" : "top")
            + ';';
    }
    if (rebar) {
        for (const auto& band : rebar->bands())
            arrangement += std::to_string(reinterpret_cast<std::uintptr_t>(band.bar)) + ',';
    }
    if (arrangement != arrangement_) {
        arrangement_ = arrangement;
        // Every widget is detached first, so the packing follows the frame's bar order and no
        // widget stays in a box it has left.
        for (auto* bar : bars)
            detach(view_of(*bar).widget());
        for (auto* bar : bars) {
            auto& view = view_of(*bar);
            GtkWidget* widget = view.widget();
            // Band bars are skipped here and packed below into the rebar's box, in band order,
            // with 2 pixels above and below each.
            if (in_band(bar))
                continue;
            if (bar->floating()) {
                gtk_container_add(GTK_CONTAINER(view.float_window(GTK_WINDOW(window_), bar->title())), widget);
            } else if (bar->bar_style() & CBRS_ALIGN_BOTTOM) {
                gtk_box_pack_end(GTK_BOX(bottom_), widget, FALSE, FALSE, 0);
            } else {
                gtk_box_pack_start(GTK_BOX(top_), widget, FALSE, FALSE, 0);
            }
        }
        if (rebar) {
            // view_of takes a non-const bar, so the const found above is cast away.
            GtkWidget* box = view_of(*const_cast<ReBar*>(rebar)).widget();
            for (const auto& band : rebar->bands()) {
                GtkWidget* widget = view_of(*band.bar).widget();
                gtk_widget_set_margin_top(widget, 2);
                gtk_widget_set_margin_bottom(widget, 2);
                gtk_box_pack_start(GTK_BOX(box), widget, FALSE, FALSE, 0);
            }
        }
    }
    for (auto* bar : bars) {
        auto& view = view_of(*bar);
        // Visibility is set on every call, whether or not the arrangement changed; a bar that is
        // not created yet stays hidden.
        const bool visible = bar->created() && bar->visible();
        gtk_widget_set_visible(view.widget(), visible);
        if (GtkWidget* floating = view.floating_window()) {
            const bool floats = visible && bar->floating();
            // A floating window is moved to the bar's place only when it is shown, so it is not
            // pulled back while it stays open; it is hidden when the bar stops floating or is
            // hidden.
            if (floats && !gtk_widget_get_visible(floating)) {
                gtk_window_move(GTK_WINDOW(floating), bar->place().left, bar->place().top);
                gtk_widget_show_all(floating);
            } else if (!floats) {
                gtk_widget_hide(floating);
            }
        }
    }
}

void frame_window::set_view_keys(const void* owner, std::function<bool(GdkEventKey*)> handler)
{
    // Each owner has at most one handler: a new one replaces the owner's earlier one and goes to
    // the back, and a null handler only removes it. The key handler uses the last.
    std::erase_if(view_keys_, [owner](const auto& taker) { return taker.first == owner; });
    if (handler)
        view_keys_.emplace_back(owner, std::move(handler));
}

void frame_window::reconcile()
{
    // Nothing is mirrored until the frame has a window.
    if (frame_.window() == 0)
        return;
    build_menu();
    drawn_menu_->reconcile();
    arrange_bars();
    // The bar views update their state only after arrange_bars has made or dropped them.
    for (auto& [bar, view] : bars_)
        view->reconcile();
}

void frame_window::measured()
{
    // Sizes are not read until the window is realized.
    if (frame_.window() == 0 || !gtk_widget_get_realized(window_))
        return;
    // The first measurement always counts as a change, so the frame gets a first WM_SIZE.
    bool changed = !measured_once_;
    measured_once_ = true;
    for (auto& [bar, view] : bars_)
        changed = view->measure(client_) || changed;
    GtkAllocation allocation;
    gtk_widget_get_allocation(client_, &allocation);
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    int inside_x = 0;
    int inside_y = 0;
    gtk_widget_translate_coordinates(client_, window_, 0, 0, &inside_x, &inside_y);
    // The client area's screen rect is the window position plus the client's offset inside it: a
    // window at 100,50 with the client at 0,30 inside, 640x400, gives {100,80,740,480}.
    const rect bounds {x + inside_x, y + inside_y, x + inside_x + allocation.width, y + inside_y + allocation.height};
    auto& queue = frame_.queue();
    // A move alone updates the model's bounds but posts no WM_SIZE; only a new size, or a change
    // in a bar, posts one.
    if (queue.bounds(frame_.window()) != bounds) {
        changed = changed || queue.bounds(frame_.window()).width() != bounds.width()
            || queue.bounds(frame_.window()).height() != bounds.height();
        queue.move_window(frame_.window(), bounds);
    }
    if (changed)
        queue.post(frame_.window(), WM_SIZE, 0, point_lparam(allocation.width, allocation.height));
}

void frame_window::show(bool visible)
{
    if (visible) {
        // The model is mirrored before showing, so the window first appears with its current menus
        // and bars.
        reconcile();
        gtk_widget_show(window_);
        gtk_window_present(GTK_WINDOW(window_));
    } else {
        gtk_widget_hide(window_);
    }
}

void frame_window::set_title(const std::string& title)
{
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void frame_window::place(const rect& bounds)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(client_, &allocation);
    // Nothing is done when the client already has that size. Before the first measurement the
    // height of the parts above the client is unknown, so the bounds are used as they are.
    if (measured_once_ && allocation.width == bounds.width() && allocation.height == bounds.height())
        return;
    GtkAllocation whole;
    gtk_widget_get_allocation(window_, &whole);
    // The extra height is what the window holds besides the client area, the menu bars: a window
    // 480 high with a client 450 high adds 30 to the request.
    const int extra = measured_once_ ? whole.height - allocation.height : 0;
    gtk_window_resize(GTK_WINDOW(window_), std::max(bounds.width(), 1), std::max(bounds.height() + extra, 1));
}

bool frame_window::settled() const
{
    // The window is settled once it has been measured and is mapped, and no widget in the view
    // slot carries data under view_pending_key.
    if (!measured_once_ || !gtk_widget_get_mapped(window_))
        return false;
    GList* views = gtk_container_get_children(GTK_CONTAINER(view_slot_));
    bool pending = false;
    for (GList* item = views; item; item = item->next)
        pending = pending || g_object_get_data(G_OBJECT(item->data), view_pending_key) != nullptr;
    g_list_free(views);
    return !pending;
}

}
