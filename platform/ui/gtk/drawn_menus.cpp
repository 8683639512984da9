/*
 * Shows a frame's menu bar whose items are all owner-drawn, and runs the pop-up menus it opens as
 * a stack, outermost first. Bar items are measured and painted by sending WM_MEASUREITEM and
 * WM_DRAWITEM to the frame; each pop-up is a model PopupMenu whose printed picture fills a toolkit
 * pop-up window placed where the model put it. Pointer events from the bar and from every pop-up
 * reach pointer_moved, pressed and released in screen coordinates, which look for the deepest
 * pop-up under the point before the bar; keys go to key_pressed. A choice posts WM_COMMAND, or
 * inside track is written to track's own result; close_menus unwinds the grab, the stack, the
 * status prompt, the open title and a waiting track.
 */
#include "platform/ui/gtk/drawn_menus.h"

#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/messages.h"

#include <algorithm>

namespace platform::ui::gtk {

namespace {

// The room the platform adds to the width an owner-drawn menu-bar item measures.
constexpr int bar_item_spacing = 12;

// The leave mask lets the bar clear its hot mark when the pointer goes.
constexpr auto pointer_events = GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK
    | GDK_LEAVE_NOTIFY_MASK;

bool inside(const rect& area, double x, double y)
{
    // Half-open on the right and bottom, so a point on the edge two items share falls in only one
    // of them.
    return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

}

// One open pop-up: the model's menu running in its window, and the toolkit's window
// showing that window's picture.
struct drawn_menu_bar::open_popup {
    // The model menu and `hot`, the item the pointer or keys last marked in it.
    std::unique_ptr<PopupMenu> menu;
    GtkWidget* window = nullptr;
    std::optional<std::size_t> hot;
    // The window's place on the screen, as the model placed it.
    rect place;

    ~open_popup()
    {
        // The toolkit window goes first, so its draw handler, which reads `menu` through a raw
        // pointer, can no longer run once the model menu is released.
        if (window)
            gtk_widget_destroy(window);
        guarded("menu closing", [this] { menu.reset(); });
    }
    // The item's rectangle on the screen.
    rect item_on_screen(std::size_t position) const
    {
        const rect& item = menu->item_places().at(position);
        const rect client = menu->client_area();
        // Item places are relative to the client area, which is relative to the window. Example:
        // place.left 100, client.left 3 and item.left 0 put the item at x = 103.
        return {place.left + client.left + item.left, place.top + client.top + item.top,
            place.left + client.left + item.right, place.top + client.top + item.bottom};
    }
    // The item under the point; none over a separator, which is never selected.
    std::optional<std::size_t> item_at(double x, double y) const
    {
        for (std::size_t i = 0; i < menu->item_places().size(); ++i) {
            // The first item containing the point decides; a separator there gives none rather
            // than a further search.
            if (inside(item_on_screen(i), x, y))
                return menu->menu().items().at(i).separator() ? std::nullopt : std::optional<std::size_t>(i);
        }
        return std::nullopt;
    }
};

drawn_menu_bar::drawn_menu_bar(gtk_screen& screen, FrameWnd& frame) : screen_(screen), frame_(frame)
{
    area_ = gtk_drawing_area_new();
    gtk_widget_set_name(area_, "drawn-menu-bar");
    // No show-all keeps the bar hidden when the frame is shown, until set_menu makes it visible.
    gtk_widget_set_no_show_all(area_, TRUE);
    gtk_widget_add_events(area_, pointer_events);
    on<gboolean(GtkWidget*, cairo_t*)>(area_, "draw", [this](GtkWidget*, cairo_t* cr) -> gboolean {
        paint_bar(cr);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventMotion*)>(area_, "motion-notify-event", [this](GtkWidget*, GdkEventMotion* event) {
        pointer_moved(event->x_root, event->y_root);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventCrossing*)>(area_, "leave-notify-event", [this](GtkWidget*, GdkEventCrossing*) {
        // Leaving the bar clears its mark only when no menu is open and the keys are not driving
        // the bar, which keeps its own mark. FALSE lets the event go on.
        if (hot_ && popups_.empty() && !keyboard_) {
            hot_.reset();
            gtk_widget_queue_draw(area_);
        }
        return FALSE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(area_, "button-press-event", [this](GtkWidget*, GdkEventButton* event) {
        // Only a plain press counts; the extra press events of a double click neither reopen nor
        // close a menu.
        if (event->type == GDK_BUTTON_PRESS && event->button == 1)
            pressed(event->x_root, event->y_root);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(area_, "button-release-event", [this](GtkWidget*, GdkEventButton* event) {
        if (event->button == 1)
            released(event->x_root, event->y_root);
        return TRUE;
    });
    // The bar holds its own reference, so the area outlives removal from any container and the
    // destructor can both destroy it and drop the reference.
    g_object_ref_sink(area_);
}

drawn_menu_bar::~drawn_menu_bar()
{
    *alive_ = false;
    close_menus();
    gtk_widget_destroy(area_);
    g_object_unref(area_);
}

bool drawn_menu_bar::drawn_by_owner(const MenuModel& menu)
{
    // An empty menu never counts; every item must be owner-drawn.
    return menu.count() != 0 && std::all_of(menu.items().begin(), menu.items().end(), [](const MenuItem& item) {
        return item.owner_drawn;
    });
}

void drawn_menu_bar::set_menu(MenuModel* menu)
{
    // Only a change of the bar's own items measures it again: its menus' items change as
    // they open (their owner converts and updates them), and an open menu stays open.
    std::string shape;
    // The shape joins each item's id, text and data with a separator character, so ids 1 and 23
    // never match ids 12 and 3. Enabled states are not part of it; reconcile watches those.
    for (const auto& item : menu ? menu->items() : std::vector<MenuItem> {})
        shape += std::to_string(item.id) + '\x1f' + item.text + '\x1f' + std::to_string(item.data) + '\x1f';
    if (menu == menu_ && shape == bar_shape_)
        return;
    bar_shape_ = std::move(shape);
    close_menus();
    menu_ = menu;
    places_.clear();
    hot_.reset();
    keyboard_ = false;
    gtk_widget_set_visible(area_, menu != nullptr);
    if (!menu)
        return;
    // The bar is one row as high as the platform's menu bar, or as the tallest item measured.
    int left = 0;
    // The bar starts at the platform's menu height and grows to the tallest measured item.
    int height = GetSystemMetrics(SM_CYMENU);
    guarded("menu bar measure", [&] {
        for (std::size_t i = 0; i < menu->count(); ++i) {
            const MenuItem& item = menu->items()[i];
            MEASUREITEMSTRUCT request;
            request.menu = menu;
            request.position = i;
            request.itemID = item.id;
            request.itemData = item.data;
            request.resources = &screen_.paint();
            frame_.send(WM_MEASUREITEM, 0, reinterpret_cast<std::intptr_t>(&request));
            // Example: an item measuring 40 wide takes 52 pixels, from 0 to 52, and the next
            // starts at 52.
            const int width = request.itemWidth + bar_item_spacing;
            places_.push_back({left, 0, left + width, request.itemHeight});
            left += width;
            height = std::max(height, request.itemHeight);
        }
    });
    // Every place is stretched to the bar's full height, so hit tests cover the whole row.
    for (auto& place : places_)
        place.bottom = height;
    gtk_widget_set_size_request(area_, -1, height);
    // Clearing the last states makes the reconcile below always queue a repaint of the new menu.
    shown_states_.clear();
    reconcile();
}

void drawn_menu_bar::reconcile()
{
    if (!menu_)
        return;
    std::string states;
    // One character per item, '1' enabled and '0' disabled; the bar repaints only when this string
    // changes.
    for (const auto& item : menu_->items())
        states += item.enabled ? '1' : '0';
    if (states != shown_states_) {
        shown_states_ = std::move(states);
        gtk_widget_queue_draw(area_);
    }
}

unsigned drawn_menu_bar::bar_item_state(std::size_t position) const
{
    const MenuItem& item = menu_->items()[position];
    // A disabled item is both grayed and disabled; the open title is selected, and the hot one is
    // highlighted only while no title is open.
    unsigned state = item.enabled ? 0 : ODS_GRAYED | ODS_DISABLED;
    if (opened_ == position)
        state |= ODS_SELECTED;
    else if (hot_ == position && !opened_)
        state |= ODS_HOTLIGHT;
    return state;
}

void drawn_menu_bar::paint_bar(cairo_t* cr)
{
    show_picture(cr, bar_picture());
}

gfx::bitmap drawn_menu_bar::bar_picture()
{
    const int width = gtk_widget_get_allocated_width(area_);
    const int height = gtk_widget_get_allocated_height(area_);
    auto picture = gfx::bitmap::blank(width, height);
    fill_picture(picture, screen_.paint().colors.GetSysColor(COLOR_BTNFACE));
    if (menu_) {
        const auto corner = screen_corner(area_);
        guarded("menu bar paint", [&] {
            // Bounded by both the places and the item count, so a menu that grew since it was
            // measured never indexes past places_.
            for (std::size_t i = 0; i < places_.size() && i < menu_->count(); ++i) {
                const MenuItem& item = menu_->items()[i];
                DRAWITEMSTRUCT request;
                request.menu = menu_;
                request.position = i;
                request.itemID = item.id;
                request.itemData = item.data;
                request.itemState = bar_item_state(i);
                request.rcItem = places_[i];
                request.picture = &picture;
                request.resources = &screen_.paint();
                request.screen_origin = corner;
                frame_.send(WM_DRAWITEM, 0, reinterpret_cast<std::intptr_t>(&request));
            }
        });
    }
    return picture;
}

rect drawn_menu_bar::bar_item_on_screen(std::size_t position) const
{
    const auto [x, y] = screen_corner(area_);
    const rect& place = places_.at(position);
    return {x + place.left, y + place.top, x + place.right, y + place.bottom};
}

std::optional<std::size_t> drawn_menu_bar::bar_item_at(double root_x, double root_y) const
{
    // An unmapped bar has no items under any point.
    if (!menu_ || !gtk_widget_get_mapped(area_))
        return std::nullopt;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (inside(bar_item_on_screen(i), root_x, root_y))
            return i;
    }
    return std::nullopt;
}

void drawn_menu_bar::open_bar_item(std::size_t position)
{
    // Whatever is open closes first; a disabled item or one without a sub-menu then leaves nothing
    // open and opened_ unset.
    close_menus();
    keyboard_ = false;
    const MenuItem& item = menu_->items().at(position);
    if (!item.enabled || !item.submenu)
        return;
    opened_ = position;
    hot_ = position;
    // The item is painted open first: the pop-up's border joins the item the painting placed.
    (void)bar_picture();
    gtk_widget_queue_draw(area_);
    const rect place = bar_item_on_screen(position);
    auto submenu = item.submenu; // kept while the pop-up shows, whatever the bar's owner does
    // The pop-up opens below the item's left edge, with the item as its anchor.
    open_popup_at(*submenu, place.left, place.bottom, static_cast<int>(position), popup_side::below, place);
}

void drawn_menu_bar::open_bar_item_by_keys(std::size_t position)
{
    open_bar_item(position);
    // Opening by keys also marks the first item that is not a separator.
    if (!popups_.empty())
        mark_first_item(0);
}

void drawn_menu_bar::open_popup_at(MenuModel& menu, int x, int y, int index, popup_side side, const rect& anchor)
{
    auto& queue = frame_.queue();
    auto popup = std::make_unique<open_popup>();
    popup->menu = std::make_unique<PopupMenu>(queue, frame_.window(), menu, screen_.paint());
    guarded("menu opening", [&] {
        // OnInitMenuPopup runs before the model opens, so the owner can update the items the
        // pop-up will show.
        frame_.OnInitMenuPopup(menu);
        popup->menu->open(x, y, index, false, side, anchor);
    });
    // When the model menu did not open, the entry is dropped and nothing is pushed onto the stack.
    if (!popup->menu->is_open())
        return;
    popup->place = queue.bounds(popup->menu->window());
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    popup->window = window;
    gtk_widget_set_name(window, "drawn-menu");
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(gtk_widget_get_toplevel(area_)));
    gtk_widget_add_events(window, pointer_events | GDK_KEY_PRESS_MASK);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, std::max(popup->place.width(), 1), std::max(popup->place.height(), 1));
    gtk_container_add(GTK_CONTAINER(window), area);
    // The draw handler keeps a raw pointer; the entry destroys its window before its menu, so the
    // handler never sees a released menu.
    open_popup* shown = popup.get();
    on<gboolean(GtkWidget*, cairo_t*)>(area, "draw", [shown](GtkWidget*, cairo_t* cr) -> gboolean {
        std::optional<gfx::bitmap> picture;
        guarded("menu paint", [&] { picture = shown->menu->print(); });
        if (picture)
            show_picture(cr, *picture);
        return TRUE;
    });
    // Pointer and keys reach the pop-up's window, grabbed or not; they go where the point is.
    on<gboolean(GtkWidget*, GdkEventMotion*)>(window, "motion-notify-event", [this](GtkWidget*, GdkEventMotion* event) {
        pointer_moved(event->x_root, event->y_root);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(window, "button-press-event", [this](GtkWidget*, GdkEventButton* event) {
        if (event->type == GDK_BUTTON_PRESS)
            pressed(event->x_root, event->y_root);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventButton*)>(window, "button-release-event", [this](GtkWidget*, GdkEventButton* event) {
        released(event->x_root, event->y_root);
        return TRUE;
    });
    on<gboolean(GtkWidget*, GdkEventKey*)>(window, "key-press-event", [this](GtkWidget*, GdkEventKey* key) -> gboolean {
        return key_pressed(key) ? TRUE : FALSE;
    });
    // Only the outermost pop-up grabs, and only once mapped, because a window must be shown before
    // the seat can be grabbed to it.
    const bool outermost = popups_.empty();
    if (outermost) {
        on<gboolean(GtkWidget*, GdkEvent*)>(window, "map-event", [this, window](GtkWidget*, GdkEvent*) {
            grab(window);
            return FALSE;
        });
        // Another window took the pointer: the menus stay open for the pointer and keys that
        // still reach them, so a grab of another program never closes them under the user.
        on<gboolean(GtkWidget*, GdkEvent*)>(window, "grab-broken-event", [this](GtkWidget*, GdkEvent*) {
            grabbed_ = false;
            return TRUE;
        });
    }
    gtk_window_move(GTK_WINDOW(window), popup->place.left, popup->place.top);
    popups_.push_back(std::move(popup));
    gtk_widget_show_all(window);
}

void drawn_menu_bar::grab(GtkWidget* window)
{
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window));
    // With owner events off, every pointer and key event goes to the outermost pop-up's window;
    // that is why every handler works in screen coordinates and popup_at sorts out where the point
    // is.
    grabbed_ = gdk_seat_grab(seat, gtk_widget_get_window(window), GDK_SEAT_CAPABILITY_ALL, FALSE, nullptr, nullptr,
                   nullptr, nullptr)
        == GDK_GRAB_SUCCESS;
}

void drawn_menu_bar::ungrab()
{
    if (!grabbed_)
        return;
    grabbed_ = false;
    gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(area_)));
}

void drawn_menu_bar::close_from(std::size_t depth)
{
    // Pops deepest first; each entry destroys its window, then its model menu.
    while (popups_.size() > depth)
        popups_.pop_back();
}

void drawn_menu_bar::show_prompt(int command)
{
    // Posted: the status bar shows it once the queue has run dry, as every change of the model.
    frame_.queue().post(frame_.window(), WM_SETMESSAGESTRING, static_cast<std::uintptr_t>(command));
}

void drawn_menu_bar::close_menus()
{
    ungrab();
    const bool closing = !popups_.empty();
    close_from(0);
    if (closing)
        show_prompt(0);
    // A tracked menu's wait looks again.
    if (closing && tracked_)
        screen_.wake();
    // The open title loses its selected look and is painted again.
    if (opened_) {
        opened_.reset();
        gtk_widget_queue_draw(area_);
    }
}

int drawn_menu_bar::track(std::shared_ptr<MenuModel> menu, int x, int y)
{
    close_menus();
    int chosen = 0;
    // chosen lives on this call's stack; choose writes a command into it through tracked_ instead
    // of posting WM_COMMAND.
    tracked_ = &chosen;
    open_popup_at(*menu, x, y, 0, popup_side::point, {x, y, x, y});
    auto alive = alive_;
    auto& queue = frame_.queue();
    // Nested dispatch runs until every pop-up has closed or the bar is destroyed; a menu that
    // never opened skips the wait and returns 0.
    if (!popups_.empty())
        queue.run_until([this, alive] { return !*alive || popups_.empty(); });
    if (!*alive)
        return 0;
    // tracked_ is cleared before close_menus, so that close neither wakes the screen nor leaves a
    // pointer to this finished call.
    tracked_ = nullptr;
    close_menus();
    return chosen;
}

bool drawn_menu_bar::open_by_mnemonic(char character)
{
    if (!menu_ || !gtk_widget_get_visible(area_))
        return false;
    std::intptr_t answer = 0;
    guarded("menu character", [&] {
        answer = frame_.send(WM_MENUCHAR, static_cast<unsigned char>(character), reinterpret_cast<std::intptr_t>(menu_));
    });
    // The answer carries its action in the high word and the item's position in the low word; only
    // an execute answer naming a real bar item opens it.
    const auto position = static_cast<std::size_t>(answer & 0xFFFF);
    if (((answer >> 16) & 0xFFFF) != MNC_EXECUTE || position >= menu_->count())
        return false;
    open_bar_item_by_keys(position);
    return !popups_.empty();
}

PopupMenu& drawn_menu_bar::popup_menu(std::size_t depth) const
{
    return *popups_.at(depth)->menu;
}

std::vector<GtkWidget*> drawn_menu_bar::popup_windows() const
{
    std::vector<GtkWidget*> windows;
    for (const auto& popup : popups_)
        windows.push_back(popup->window);
    return windows;
}

std::optional<std::pair<std::size_t, std::optional<std::size_t>>> drawn_menu_bar::popup_at(double root_x, double root_y) const
{
    // Searched from the deepest pop-up out, since a child may overlap its parent; the result is
    // the depth and the item under the point, if any.
    for (std::size_t depth = popups_.size(); depth-- > 0;) {
        if (inside(popups_[depth]->place, root_x, root_y))
            return std::pair {depth, popups_[depth]->item_at(root_x, root_y)};
    }
    return std::nullopt;
}

void drawn_menu_bar::hover_popup(std::size_t depth, std::optional<std::size_t> position, bool open_submenu)
{
    auto& popup = *popups_.at(depth);
    const auto& items = popup.menu->menu().items();
    const bool wants_child = open_submenu && position && items.at(*position).submenu && items.at(*position).enabled;
    // Nothing changes when the item and the presence of a child already match, so repeated motion
    // over one item never closes and reopens its sub-menu.
    if (popup.hot == position && (popups_.size() > depth + 1) == wants_child)
        return;
    close_from(depth + 1);
    popup.hot = position;
    popup.menu->hover(position);
    gtk_widget_queue_draw(popup.window);
    // The status bar names the command under the pointer (a separator or sub-menu has none).
    show_prompt(position ? items.at(*position).id : 0);
    if (!wants_child)
        return;
    const rect place = popup.item_on_screen(*position);
    auto submenu = items.at(*position).submenu;
    constexpr int border = PopupMenu::border;
    // The child opens at the parent's right edge less the border, so the two borders overlap; its
    // anchor spans the parent's inside at the item's rows.
    open_popup_at(*submenu, popup.place.right - border, place.top - border, static_cast<int>(*position),
        popup_side::right_of, {popup.place.left + border, place.top, popup.place.right - border, place.bottom});
}

void drawn_menu_bar::choose(std::size_t depth, std::size_t position)
{
    auto& popup = *popups_.at(depth);
    const MenuItem& item = popup.menu->menu().items().at(position);
    // An item with a sub-menu opens it instead of being chosen.
    if (item.submenu) {
        hover_popup(depth, position, true);
        return;
    }
    // An item the model refuses to choose does nothing, and the menus stay open.
    if (!popup.menu->can_choose(position))
        return;
    const int command = item.id;
    if (tracked_)
        *tracked_ = command;
    else
        frame_.queue().post(frame_.window(), WM_COMMAND, static_cast<std::uintptr_t>(command));
    close_menus();
    // The bar's mark is cleared too, so no title stays lit after a choice.
    hot_.reset();
}

void drawn_menu_bar::pointer_moved(double root_x, double root_y)
{
    if (auto over = popup_at(root_x, root_y)) {
        // Over a parent pop-up the mark moves only onto an item, so crossing a separator or a gap
        // on the way to an open child never closes it; the deepest pop-up follows the pointer
        // everywhere.
        if (over->second || over->first + 1 == popups_.size())
            hover_popup(over->first, over->second, true);
        return;
    }
    const auto item = bar_item_at(root_x, root_y);
    if (!popups_.empty()) {
        // Moving along the bar with a menu open opens the menu under the pointer.
        if (item && opened_ && item != opened_ && menu_->items()[*item].submenu && menu_->items()[*item].enabled)
            open_bar_item(*item);
        return;
    }
    // With nothing open the hot title follows the pointer, except that moving off the bar keeps a
    // mark the keys set.
    if (item != hot_ && (item || !keyboard_)) {
        hot_ = item;
        gtk_widget_queue_draw(area_);
    }
}

void drawn_menu_bar::pressed(double root_x, double root_y)
{
    // A press inside a pop-up does nothing; its item is chosen on release.
    if (popup_at(root_x, root_y))
        return;
    if (const auto item = bar_item_at(root_x, root_y)) {
        // A press on the open title closes its menu; a press on another title opens that one.
        if (item == opened_)
            close_menus();
        else
            open_bar_item(*item);
        return;
    }
    close_menus();
    hot_.reset();
}

void drawn_menu_bar::released(double root_x, double root_y)
{
    // A release over the bar or outside every pop-up does nothing, so a press on a title, a drag
    // and a release on an item chooses that item.
    if (auto over = popup_at(root_x, root_y); over && over->second)
        choose(over->first, *over->second);
}

bool drawn_menu_bar::toggle_keyboard_entry()
{
    // Entering and leaving by key is one toggle: an open menu or a keyboard mark ends it,
    // otherwise the first title is marked; false means there is no bar to enter.
    if (!popups_.empty() || keyboard_) {
        close_menus();
        leave_keyboard_entry();
        return true;
    }
    if (!menu_ || menu_->count() == 0 || !gtk_widget_get_visible(area_))
        return false;
    keyboard_ = true;
    hot_ = 0;
    gtk_widget_queue_draw(area_);
    return true;
}

void drawn_menu_bar::leave_keyboard_entry()
{
    keyboard_ = false;
    hot_.reset();
    gtk_widget_queue_draw(area_);
}

bool drawn_menu_bar::bar_key_pressed(const GdkEventKey* key)
{
    const std::size_t count = menu_ ? menu_->count() : 0;
    // A missing or out-of-range mark ends keyboard entry and lets the key go elsewhere.
    if (count == 0 || !hot_ || *hot_ >= count) {
        leave_keyboard_entry();
        return false;
    }
    switch (key->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_Right:
        // Adding count - 1 modulo count steps left without going below zero: with 4 items, left
        // from 0 gives 3.
        hot_ = (*hot_ + (key->keyval == GDK_KEY_Right ? 1 : count - 1)) % count;
        gtk_widget_queue_draw(area_);
        return true;
    case GDK_KEY_Down:
    case GDK_KEY_Up:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        if (const MenuItem& item = menu_->items()[*hot_]; item.enabled && item.submenu)
            open_bar_item_by_keys(*hot_);
        return true;
    case GDK_KEY_Escape:
        leave_keyboard_entry();
        return true;
    default:
        break;
    }
    // A letter opens the menu of its mnemonic; other keys wait, held by the bar.
    const gunichar character = gdk_keyval_to_unicode(key->keyval);
    // Only printable ASCII characters try a mnemonic.
    if (character > 0x20 && character <= 0x7E)
        open_by_mnemonic(static_cast<char>(character));
    return true;
}

void drawn_menu_bar::mark_first_item(std::size_t depth)
{
    const auto& items = popups_.at(depth)->menu->menu().items();
    const auto first = std::find_if(items.begin(), items.end(), [](const MenuItem& item) { return !item.separator(); });
    if (first != items.end())
        hover_popup(depth, static_cast<std::size_t>(first - items.begin()), false);
}

void drawn_menu_bar::open_bar_neighbour(int direction)
{
    // A context menu has no bar beside it.
    if (tracked_ || !opened_ || !menu_ || menu_->count() == 0)
        return;
    const std::size_t count = menu_->count();
    // The same wrap as the bar keys; with one title, next is the open title and nothing happens.
    const std::size_t next = (*opened_ + (direction > 0 ? 1 : count - 1)) % count;
    if (next == *opened_)
        return;
    if (const MenuItem& item = menu_->items()[next]; item.enabled && item.submenu) {
        open_bar_item_by_keys(next);
        return;
    }
    // An item without a menu of its own is only marked, the bar keeping the keys.
    close_menus();
    keyboard_ = true;
    hot_ = next;
    gtk_widget_queue_draw(area_);
}

bool drawn_menu_bar::key_pressed(const GdkEventKey* key)
{
    if (popups_.empty())
        return keyboard_ && bar_key_pressed(key);
    const std::size_t depth = popups_.size() - 1;
    auto& popup = *popups_[depth];
    const auto& items = popup.menu->menu().items();
    auto step = [&](int direction) {
        const auto count = static_cast<int>(items.size());
        // With no mark, stepping down starts from -1 and so tries item 0 first; stepping up starts
        // from count and tries the last item. At most count tries are made, so an all-separator
        // menu marks nothing.
        int at = popup.hot ? static_cast<int>(*popup.hot) : (direction > 0 ? -1 : count);
        for (int tried = 0; tried < count; ++tried) {
            at = (at + direction + count) % count;
            if (!items[static_cast<std::size_t>(at)].separator()) {
                hover_popup(depth, static_cast<std::size_t>(at), false);
                return;
            }
        }
    };
    switch (key->keyval) {
    case GDK_KEY_F10:
        toggle_keyboard_entry();
        return true;
    case GDK_KEY_Escape:
        // The last menu takes its title's mark with it: the pointer may be far from the bar,
        // which then hears nothing that would clear it.
        if (depth == 0) {
            close_menus();
            leave_keyboard_entry();
        } else {
            close_from(depth);
        }
        return true;
    case GDK_KEY_Left:
        // A sub-menu closes; the bar's own menu gives way to its left neighbour.
        if (depth > 0)
            close_from(depth);
        else
            open_bar_neighbour(-1);
        return true;
    case GDK_KEY_Down:
        step(1);
        return true;
    case GDK_KEY_Up:
        step(-1);
        return true;
    case GDK_KEY_Right:
        // A sub-menu's item opens it, its first item marked; elsewhere the bar's right
        // neighbour opens.
        if (popup.hot && items[*popup.hot].submenu && items[*popup.hot].enabled) {
            hover_popup(depth, *popup.hot, true);
            if (popups_.size() > depth + 1)
                mark_first_item(depth + 1);
        } else {
            open_bar_neighbour(1);
        }
        return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        if (popup.hot)
            choose(depth, *popup.hot);
        return true;
    default:
        break;
    }
    const gunichar character = gdk_keyval_to_unicode(key->keyval);
    // Control and non-ASCII keys are swallowed while a menu is open.
    if (character < 0x20 || character > 0x7E)
        return true;
    std::intptr_t answer = 0;
    guarded("menu character", [&] { answer = popup.menu->type(static_cast<char>(character)); });
    // The pop-up's own type answers in the same form as WM_MENUCHAR: an execute action with a
    // valid position chooses that item.
    if (((answer >> 16) & 0xFFFF) == MNC_EXECUTE && static_cast<std::size_t>(answer & 0xFFFF) < items.size())
        choose(depth, static_cast<std::size_t>(answer & 0xFFFF));
    return true;
}

}
