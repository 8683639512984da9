/*
 * Builds and keeps GTK widgets for a model Dialog's controls and turns the user's input back into
 * the dialog's user_* calls. The constructor makes one control_view per template control, with a
 * null slot for an up-down shown as its edit's spin field. It lays the controls out at their
 * template places in a GtkFixed, or in the grid that plan_layout gives, and then runs reconcile.
 * reconcile writes the model's state into every widget with that control's handlers blocked, so a
 * write never reads back as input. Each handler defers its model call through later and compares
 * with the model first, so echoes of the view's own updates send nothing.
 */
#include "platform/ui/gtk/dialog_view.h"

#include "platform/ui/dialog_units.h"
#include "platform/ui/gtk/dialog_layout.h"
#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/keys.h"
#include "platform/ui/gtk/labels.h"
#include "platform/ui/messages.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace platform::ui::gtk {

// One control's widgets and cached state; only the members its kind needs are set.
struct dialog_view::control_view {
    int id = 0;
    std::size_t index = 0; // in the template
    ControlKind kind = ControlKind::static_text;
    GtkWidget* outer = nullptr;  // what is placed
    GtkWidget* main = nullptr;   // what takes the input and shows the value
    GtkWidget* entry = nullptr;  // an editable combo's entry
    GtkWidget* label = nullptr;  // a date's button label
    GtkWidget* calendar = nullptr;
    GtkWidget* hours = nullptr;
    GtkWidget* minutes = nullptr;
    GtkWidget* seconds = nullptr;
    GtkListStore* store = nullptr;
    GtkWidget* none = nullptr;   // a radio's hidden group member
    int spin = -1;               // an edit shown as a spin field: its up-down's id
    bool wrap = false;           // a check's or radio's text wraps inside its place
    // The value-changing signal handlers, which reconcile_control blocks while it writes the
    // widgets.
    handler_set handlers;
    // What the widgets were last given, where reading them back costs more than keeping it.
    std::vector<std::string> items;
    // The list view's row count last put into the store.
    std::size_t rows = 0;
    std::string tooltip;
    // The font last given to a static's label.
    std::optional<LogFont> font;
    // The pixel place last given to the fixed container.
    placement place;
    int room = 0;                // a placed static's height down to what lies below it
    // The image number last shown; -1 so that the first reconcile always loads one.
    int image = -1;
};

namespace {

// Border in pixels around grid-laid content.
constexpr int margin = 12;

// How far down the placed static may show its text: its own place, or more where nothing
// lies below it, down to the nearest control under it in its columns (or to the bottom of a
// box around it, or of the client area) less a small gap.
int room_below(const std::vector<std::optional<placement>>& places, std::size_t index,
    const std::vector<ControlTemplate>& controls, int client_height)
{
    constexpr int gap = 2;
    const auto& own = *places[index];
    int limit = client_height;
    // Only controls that overlap it horizontally count.
    for (std::size_t j = 0; j < places.size(); ++j) {
        if (j == index || !places[j])
            continue;
        const auto& other = *places[j];
        // Skips controls sharing no columns with it; touching edges, as at other.x == own.x +
        // own.width, count as apart.
        if (other.x >= own.x + own.width || own.x >= other.x + other.width)
            continue;
        // A control starting lower caps the room at its top. A group box starting at or above the
        // static but ending lower caps it at the box's bottom.
        if (other.y > own.y)
            limit = std::min(limit, other.y);
        else if (controls[j].kind == ControlKind::group_box && other.y + other.height > own.y + own.height)
            limit = std::min(limit, other.y + other.height);
    }
    // Never less than its own height. A static at y 10 with height 8 and a control below at y 40
    // gives max(8, 40 - 2 - 10) = 28.
    return std::max(own.height, limit - gap - own.y);
}

// The widest a list view grows for its columns, in dialog units.
constexpr int largest_list_width = 300;

// Where a list view's column finds its texts when a row is drawn.
struct cell_source {
    // A flag the view clears in its destructor, locked before the dialog is touched.
    std::weak_ptr<bool> alive;
    const Dialog* dialog;
    int id;
    // Which of the list view's columns this renderer shows.
    std::size_t column;

    // The list view and the index of the row that the model's row shows; null once the
    // dialog is gone or the row no longer is.
    const Control* shown_row(GtkTreeModel* model, GtkTreeIter* iter, std::size_t& row) const
    {
        guint index = 0;
        // Column 0 of the store holds the number of the model's row.
        gtk_tree_model_get(model, iter, 0, &index, -1);
        auto living = alive.lock();
        if (!living || !*living || !dialog->has_item(id) || index >= dialog->item(id).rows.size())
            return nullptr;
        row = index;
        return &dialog->item(id);
    }
};

std::string moment_text(const calendar_time& moment, bool time)
{
    char text[32];
    // Time of day as HH:MM:SS, else the date as YYYY-MM-DD; hour 9, minute 5, second 0 gives
    // "09:05:00".
    if (time)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", moment.hour, moment.minute, moment.second);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", moment.year, moment.month, moment.day);
    return text;
}

// Kinds that take focus and input; statics, images, group boxes and progress bars get no focus,
// hover or key handlers.
bool takes_input(ControlKind kind)
{
    return kind != ControlKind::static_text && kind != ControlKind::image && kind != ControlKind::group_box
        && kind != ControlKind::progress;
}

std::string text_of(GtkTextBuffer* buffer)
{
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // FALSE leaves hidden characters out of the text.
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    // Null text gives an empty string, and the toolkit's copy is freed.
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// An icon view hits no item on the padding around an item's cells, and a press there drops
// the choice: a press of the first button there goes to the item it touches.
gboolean press_beside_icon(GtkWidget* widget, GdkEventButton* event, gpointer)
{
    if (event->type != GDK_BUTTON_PRESS || event->button != 1 || event->window == gtk_widget_get_window(widget))
        return FALSE; // a press on the view's frame, not on its items
    GtkIconView* icons = GTK_ICON_VIEW(widget);
    const int x = static_cast<int>(event->x);
    const int y = static_cast<int>(event->y);
    // A press right on an item is left to the view.
    if (GtkTreePath* hit = gtk_icon_view_get_path_at_pos(icons, x, y)) {
        gtk_tree_path_free(hit);
        return FALSE;
    }
    // Probes up, down, left, right and then the four diagonals, 1 pixel away and then 2; the first
    // item found gets the press.
    static constexpr int steps[][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int reach = 1; reach <= 2; ++reach) {
        for (const auto& step : steps) {
            GtkTreePath* near = gtk_icon_view_get_path_at_pos(icons, x + step[0] * reach, y + step[1] * reach);
            if (!near)
                continue;
            gtk_widget_grab_focus(widget);
            // Control-click in a multiple-selection view toggles the item; any other press makes
            // it the only selected item.
            const bool adding = (event->state & GDK_CONTROL_MASK) != 0
                && gtk_icon_view_get_selection_mode(icons) == GTK_SELECTION_MULTIPLE;
            if (!adding)
                gtk_icon_view_unselect_all(icons);
            if (adding && gtk_icon_view_path_is_selected(icons, near))
                gtk_icon_view_unselect_path(icons, near);
            else
                gtk_icon_view_select_path(icons, near);
            // The cursor moves to the item as a press on it would move it.
            gtk_icon_view_set_cursor(icons, near, nullptr, FALSE);
            gtk_tree_path_free(near);
            return TRUE;
        }
    }
    // Nothing within 2 pixels: the view handles the press as usual.
    return FALSE;
}

// A list's widget: a tree view, or an icon view for a list view in small-icon view.
std::vector<int> selected_rows(GtkWidget* list)
{
    std::vector<int> rows;
    // Both views hand back a list of paths that is freed below.
    GList* paths = GTK_IS_ICON_VIEW(list)
        ? gtk_icon_view_get_selected_items(GTK_ICON_VIEW(list))
        : gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), nullptr);
    for (GList* path = paths; path; path = path->next)
        rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(path->data))[0]);
    g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    // Sorted, so the same rows compare equal whatever order the view gave them in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void select_rows(GtkWidget* list, const std::vector<int>& rows)
{
    // Clears first and then selects each row, so an empty vector clears the selection.
    const bool icons = GTK_IS_ICON_VIEW(list);
    GtkTreeSelection* selection = icons ? nullptr : gtk_tree_view_get_selection(GTK_TREE_VIEW(list));
    if (icons)
        gtk_icon_view_unselect_all(GTK_ICON_VIEW(list));
    else
        gtk_tree_selection_unselect_all(selection);
    for (int row : rows) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        if (icons)
            gtk_icon_view_select_path(GTK_ICON_VIEW(list), path);
        else
            gtk_tree_selection_select_path(selection, path);
        gtk_tree_path_free(path);
    }
}

void set_list_model(GtkWidget* list, GtkTreeModel* model)
{
    if (GTK_IS_ICON_VIEW(list))
        gtk_icon_view_set_model(GTK_ICON_VIEW(list), model);
    else
        gtk_tree_view_set_model(GTK_TREE_VIEW(list), model);
}

// A tree view that gets the focus without a cursor puts one on its first row and, when it
// selects one row at a time, selects that row, which no user chose: the cursor is placed
// beforehand and the selection that makes is taken back before anyone hears of it.
void place_cursor_unselected(GtkWidget* list)
{
    // Icon views are left alone.
    if (!GTK_IS_TREE_VIEW(list))
        return;
    GtkTreeView* tree = GTK_TREE_VIEW(list);
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(tree, &cursor, nullptr);
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    GtkTreeIter first;
    // Nothing to do when a cursor exists or the list is empty; the cursor path is freed in both
    // cases.
    if (cursor || !model || !gtk_tree_model_get_iter_first(model, &first)) {
        gtk_tree_path_free(cursor);
        return;
    }
    // The selection is saved because placing the cursor selects its row in single mode;
    // select_rows puts the saved selection back.
    const auto kept = selected_rows(list);
    GtkTreePath* path = gtk_tree_path_new_first();
    gtk_tree_view_set_cursor(tree, path, nullptr, FALSE);
    gtk_tree_path_free(path);
    select_rows(list, kept);
}

PangoAttrList* font_attributes(const LogFont& font)
{
    PangoAttrList* list = pango_attr_list_new();
    if (!font.face.empty())
        pango_attr_list_insert(list, pango_attr_family_new(font.face.c_str()));
    // point_tenths counts tenths of a point: 95 gives 9.5 points, scaled by PANGO_SCALE.
    if (font.point_tenths > 0)
        pango_attr_list_insert(list, pango_attr_size_new(font.point_tenths * PANGO_SCALE / 10));
    // weight goes in unchanged as a Pango weight, on which 400 is normal and 700 bold.
    pango_attr_list_insert(list, pango_attr_weight_new(static_cast<PangoWeight>(font.weight)));
    if (font.italic)
        pango_attr_list_insert(list, pango_attr_style_new(PANGO_STYLE_ITALIC));
    if (font.underline)
        pango_attr_list_insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.strike_out)
        pango_attr_list_insert(list, pango_attr_strikethrough_new(TRUE));
    return list;
}

// An owner-drawn item painted into a pixbuf of its measured size.
GdkPixbuf* drawn_item(const gtk_screen& screen, const Control& control, int item, int width, int height, unsigned state)
{
    // Starts at the given width and height; the program's measure callback may change them.
    measure_item size {control.declared.id, item, width, height};
    if (control.drawing.measure)
        guarded("owner measure", [&] { control.drawing.measure(screen.paint(), size); });
    // Floored at 1x1, so a measured size of zero still yields a picture.
    auto picture = gfx::bitmap::blank(std::max(size.width, 1), std::max(size.height, 1));
    if (control.drawing.draw)
        guarded("owner draw", [&] {
            control.drawing.draw(picture, screen.paint(), {control.declared.id, item, {0, 0, picture.width(), picture.height()}, state});
        });
    // The callers unref the pixbuf once the store holds it.
    return pixbuf_of(picture);
}

}

void install_dialog_style()
{
    // The CSS is added once per process, by the first dialog view built.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The theme's entries and buttons ask for more height than a template's 14 units give:
    // in a template dialog they take the height of their text.
    static const char* css = R"(
        .template-dialog entry, .template-dialog button, .template-dialog combobox button,
        .template-dialog spinbutton, .template-dialog spinbutton entry, .template-dialog spinbutton button {
            min-height: 0; padding-top: 0; padding-bottom: 0;
        }
        .template-dialog button { padding-left: 4px; padding-right: 4px; }
        .template-dialog checkbutton, .template-dialog radiobutton { min-height: 0; padding-top: 0; padding-bottom: 0; }
        .template-dialog spinbutton button { padding-left: 2px; padding-right: 2px; }
        .template-dialog frame > label { font-weight: bold; }
    )";
    add_screen_style(css);
}

dialog_view::dialog_view(gtk_screen& screen, Dialog& dialog) : screen_(screen), dialog_(dialog)
{
    // The style comes first, then the widgets, then reconcile fills them from the model.
    install_dialog_style();
    build();
    reconcile();
}

dialog_view::~dialog_view()
{
    *alive_ = false;
    // alive is cleared first, so queued later() actions and the cell data functions stop touching
    // the dialog. Then the references taken with ref_sink are dropped: each group's hidden radio,
    // each store, and the content.
    for (GtkWidget* none : nones_)
        g_object_unref(none);
    for (auto& view : views_) {
        if (view && view->store)
            g_object_unref(view->store);
    }
    if (content_)
        g_object_unref(content_);
}

dialog_view::control_view* dialog_view::view_of(int id) const
{
    auto found = by_id_.find(id);
    return found == by_id_.end() ? nullptr : found->second;
}

GtkWidget* dialog_view::control_widget(int id) const
{
    auto* view = view_of(id);
    // An up-down shown as a spin field maps to its edit's view, so its id gives the spin button.
    return view ? view->main : nullptr;
}

void dialog_view::typed(int id, std::string text)
{
    // Deferred, and only a text that differs from the model's reaches user_type, so text that
    // reconcile put there is not reported back.
    later([this, id, text = std::move(text)] {
        if (text != dialog_.item(id).text)
            dialog_.user_type(id, text);
    });
}

GtkWidget* dialog_view::control_widget_at(std::size_t index) const
{
    // Null for an index out of range and for an up-down without a widget.
    return index < views_.size() && views_[index] ? views_[index]->main : nullptr;
}

void dialog_view::later(std::function<void()> action)
{
    // Only a weak reference is captured: an action run after destruction finds alive expired or
    // false and does nothing.
    std::weak_ptr<bool> alive = alive_;
    screen_.post_action([alive, this, action = std::move(action)] {
        auto held = alive.lock();
        if (held && *held && !dialog_.ended())
            action();
    });
}

std::unique_ptr<dialog_view::control_view> dialog_view::make_control(std::size_t index)
{
    // Builds one template control's widgets by kind, wires their signals and names main by id;
    // outer falls back to main when no wrapper is made.
    const auto& controls = dialog_.dialog_template().controls;
    const auto& declared = controls[index];
    auto view = std::make_unique<control_view>();
    view->id = declared.id;
    view->index = index;
    view->kind = declared.kind;
    // The model control at the same index supplies the owner-draw callbacks.
    const auto& control = dialog_.controls().at(index);
    switch (declared.kind) {
    case ControlKind::static_text:
        view->main = gtk_label_new(nullptr);
        gtk_label_set_xalign(GTK_LABEL(view->main), 0);
        break;
    case ControlKind::group_box:
        view->main = gtk_frame_new(nullptr);
        break;
    case ControlKind::image:
        view->main = gtk_image_new();
        break;
    case ControlKind::edit:
        if (auto up_down = spin_of(controls, index)) {
            const auto& counter = controls[*up_down];
            // Takes the up-down's range, with a high below low raised to low: low 5 and high 2
            // give 5..5.
            view->main = gtk_spin_button_new_with_range(counter.low, std::max(counter.high, counter.low), 1);
            // Not numeric, so any typed text stays in the entry; the value follows only text that
            // reads as a valid number.
            gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(view->main), FALSE);
            gtk_spin_button_set_update_policy(GTK_SPIN_BUTTON(view->main), GTK_UPDATE_IF_VALID);
            gtk_entry_set_activates_default(GTK_ENTRY(view->main), TRUE);
            view->spin = counter.id;
        } else if (declared.multiline) {
            view->main = gtk_text_view_new();
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view->main), GTK_WRAP_WORD_CHAR);
            view->outer = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(view->outer), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(view->outer), view->main);
        } else {
            view->main = gtk_entry_new();
            // 4 characters is only the minimum asked for; the layout gives the real width.
            gtk_entry_set_width_chars(GTK_ENTRY(view->main), 4);
            gtk_entry_set_visibility(GTK_ENTRY(view->main), !declared.password);
            // Enter in the field activates the dialog's default button.
            gtk_entry_set_activates_default(GTK_ENTRY(view->main), TRUE);
        }
        break;
    case ControlKind::push_button:
        if (declared.owner_draw) {
            view->main = gtk_button_new();
            GtkWidget* area = gtk_drawing_area_new();
            // Item -1 is the button itself. The measure callback may grow the 0x0 size, which is
            // floored at 16 pixels each way.
            measure_item size {declared.id, -1, 0, 0};
            if (control.drawing.measure)
                control.drawing.measure(screen_.paint(), size);
            gtk_widget_set_size_request(area, std::max(size.width, 16), std::max(size.height, 16));
            gtk_container_add(GTK_CONTAINER(view->main), area);
            GtkWidget* button = view->main;
            const int id = declared.id;
            // Each draw paints the program's picture of the button, with its state taken from the
            // button widget: pressed, disabled, focused or hovered.
            on<gboolean(GtkWidget*, cairo_t*)>(area, "draw", [this, button, id](GtkWidget* widget, cairo_t* cr) -> gboolean {
                if (!dialog_.has_item(id))
                    return FALSE;
                const auto& drawn = dialog_.item(id);
                const auto flags = gtk_widget_get_state_flags(button);
                unsigned state = 0;
                if (flags & GTK_STATE_FLAG_ACTIVE)
                    state |= ODS_SELECTED;
                if (flags & GTK_STATE_FLAG_INSENSITIVE)
                    state |= ODS_DISABLED;
                if (gtk_widget_has_focus(button))
                    state |= ODS_FOCUS;
                if (flags & GTK_STATE_FLAG_PRELIGHT)
                    state |= ODS_HOTLIGHT;
                // The picture takes the area's allocated size at the moment of drawing.
                auto picture = gfx::bitmap::blank(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
                if (drawn.drawing.draw)
                    guarded("owner draw", [&] {
                        drawn.drawing.draw(picture, screen_.paint(), {id, -1, {0, 0, picture.width(), picture.height()}, state});
                    });
                cairo_set_source_surface(cr, picture.surface(), 0, 0);
                cairo_paint(cr);
                return TRUE;
            });
        } else {
            // An empty mnemonic label, which reconcile fills with the text.
            view->main = gtk_button_new_with_mnemonic("");
        }
        break;
    case ControlKind::check_box:
        view->main = gtk_check_button_new_with_mnemonic("");
        break;
    case ControlKind::radio_button: {
        // A radio joins the group of the radio before it unless it starts one. Each group
        // has a hidden member, checked while the model checks none of the others.
        const bool joins = !declared.group && !views_.empty() && views_.back() && views_.back()->kind == ControlKind::radio_button;
        // A new group's hidden member is never put in a container, so nones_ holds its sunk
        // reference until the destructor.
        view->none = joins ? views_.back()->none : g_object_ref_sink(gtk_radio_button_new(nullptr));
        if (!joins)
            nones_.push_back(view->none);
        view->main = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(view->none), "");
        break;
    }
    case ControlKind::combo_box:
        if (declared.owner_draw) {
            // Owner-drawn combo items are pictures, kept in a single pixbuf column.
            view->store = gtk_list_store_new(1, GDK_TYPE_PIXBUF);
            view->main = gtk_combo_box_new_with_model(GTK_TREE_MODEL(view->store));
            GtkCellRenderer* cell = gtk_cell_renderer_pixbuf_new();
            gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(view->main), cell, TRUE);
            gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(view->main), cell, "pixbuf", 0);
        } else if (declared.editable) {
            view->main = gtk_combo_box_text_new_with_entry();
            // The entry is the combo's child; typing and focus go through it.
            view->entry = gtk_bin_get_child(GTK_BIN(view->main));
            gtk_entry_set_width_chars(GTK_ENTRY(view->entry), 4);
            gtk_entry_set_activates_default(GTK_ENTRY(view->entry), TRUE);
        } else {
            view->main = gtk_combo_box_text_new();
            // The box shows as much of a long item as fits; its list shows it whole.
            GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(view->main));
            for (GList* cell = cells; cell; cell = cell->next) {
                if (GTK_IS_CELL_RENDERER_TEXT(cell->data))
                    g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
            }
            g_list_free(cells);
        }
        break;
    case ControlKind::list_view:
        if (declared.small_icons) {
            // Small icons: each item its picture with its text beside it, in rows across.
            view->store = gtk_list_store_new(1, G_TYPE_UINT);
            view->main = gtk_icon_view_new_with_model(GTK_TREE_MODEL(view->store));
            GtkIconView* icons = GTK_ICON_VIEW(view->main);
            gtk_icon_view_set_selection_mode(icons, declared.multi ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE);
            gtk_icon_view_set_item_orientation(icons, GTK_ORIENTATION_HORIZONTAL);
            gtk_icon_view_set_item_padding(icons, 1);
            gtk_icon_view_set_margin(icons, 2);
            gtk_icon_view_set_row_spacing(icons, 0);
            gtk_icon_view_set_column_spacing(icons, 0);
            // press_beside_icon widens the area in which a press hits an item.
            g_signal_connect(icons, "button-press-event", G_CALLBACK(press_beside_icon), nullptr);
            GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
            GtkCellRenderer* text = gtk_cell_renderer_text_new();
            gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(icons), picture, FALSE);
            gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(icons), text, FALSE);
            gtk_cell_layout_set_cell_data_func(GTK_CELL_LAYOUT(icons), picture,
                [](GtkCellLayout*, GtkCellRenderer* renderer, GtkTreeModel* model, GtkTreeIter* iter, gpointer data) {
                    std::size_t row = 0;
                    GdkPixbuf* shown = nullptr;
                    if (const auto* target = static_cast<cell_source*>(data)->shown_row(model, iter, row)) {
                        // row_image gives a negative index for no image. The pixbuf made here is
                        // unreffed once it has been handed to the renderer.
                        const int index = target->row_image(row);
                        if (auto image = index >= 0 ? target->small_images->image(index) : std::nullopt)
                            shown = pixbuf_of(*image);
                    }
                    g_object_set(renderer, "pixbuf", shown, nullptr);
                    if (shown)
                        g_object_unref(shown);
                },
                new cell_source {alive_, &dialog_, declared.id, 0}, [](gpointer data) { delete static_cast<cell_source*>(data); });
            gtk_cell_layout_set_cell_data_func(GTK_CELL_LAYOUT(icons), text,
                [](GtkCellLayout*, GtkCellRenderer* renderer, GtkTreeModel* model, GtkTreeIter* iter, gpointer data) {
                    std::size_t row = 0;
                    const auto* target = static_cast<cell_source*>(data)->shown_row(model, iter, row);
                    const auto shown = target ? target->row_text(row, 0) : std::string();
                    // Empty text hides the text cell, so the picture stands alone.
                    g_object_set(renderer, "text", shown.c_str(), "visible", !shown.empty(), nullptr);
                },
                new cell_source {alive_, &dialog_, declared.id, 0}, [](gpointer data) { delete static_cast<cell_source*>(data); });
            view->outer = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(view->outer), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(view->outer), view->main);
            break;
        }
        // A list view that is not in small-icon view goes on as a tree view.
        [[fallthrough]];
    case ControlKind::list_box: {
        const bool list_view = declared.kind == ControlKind::list_view;
        // The store's column holds row numbers for a list view, pixbufs for an owner-drawn list
        // box, and strings otherwise.
        view->store = gtk_list_store_new(1, list_view ? G_TYPE_UINT : declared.owner_draw ? GDK_TYPE_PIXBUF : G_TYPE_STRING);
        view->main = gtk_tree_view_new_with_model(GTK_TREE_MODEL(view->store));
        GtkTreeView* tree = GTK_TREE_VIEW(view->main);
        gtk_tree_selection_set_mode(gtk_tree_view_get_selection(tree), declared.multi ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE);
        if (list_view) {
            // Rows show their texts only when drawn: the model is asked for what is on screen.
            const std::size_t column_count = std::max<std::size_t>(declared.columns.size(), 1);
            for (std::size_t column = 0; column < column_count; ++column) {
                GtkCellRenderer* cell = gtk_cell_renderer_text_new();
                // A text wider than its column keeps both ends (a path keeps its file name).
                g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
                GtkTreeViewColumn* shown = gtk_tree_view_column_new();
                gtk_tree_view_column_set_title(shown, column < declared.columns.size() ? declared.columns[column].title.c_str() : "");
                gtk_tree_view_column_set_sizing(shown, GTK_TREE_VIEW_COLUMN_FIXED);
                // A column without a declared width takes 100 dialog units.
                const int width = column < declared.columns.size() ? declared.columns[column].width : 100;
                // The fixed width is half the pixel width plus 20: if 100 units came to 150
                // pixels, the column would be 95.
                gtk_tree_view_column_set_fixed_width(shown, horizontal_pixels(width, screen_.base_units()) / 2 + 20);
                gtk_tree_view_column_set_resizable(shown, TRUE);
                gtk_tree_view_column_pack_start(shown, cell, TRUE);
                const int id = declared.id;
                auto* source = new cell_source {alive_, &dialog_, id, column};
                gtk_tree_view_column_set_cell_data_func(shown, cell,
                    [](GtkTreeViewColumn*, GtkCellRenderer* renderer, GtkTreeModel* model, GtkTreeIter* iter, gpointer data) {
                        const auto& from = *static_cast<cell_source*>(data);
                        std::size_t row = 0;
                        std::string text;
                        if (const auto* target = from.shown_row(model, iter, row))
                            text = target->row_text(row, from.column);
                        g_object_set(renderer, "text", text.c_str(), nullptr);
                    },
                    source, [](gpointer data) { delete static_cast<cell_source*>(data); });
                gtk_tree_view_column_set_clickable(shown, TRUE);
                const int column_index = static_cast<int>(column);
                // A header click reports its column index to the model.
                on<void(GtkTreeViewColumn*)>(shown, "clicked", [this, id, column_index](GtkTreeViewColumn*) {
                    later([this, id, column_index] { dialog_.user_click_column(id, column_index); });
                });
                gtk_tree_view_append_column(tree, shown);
            }
            // Fixed height mode needs fixed-sized columns, which each column above is; it lets the
            // view skip measuring every row.
            gtk_tree_view_set_fixed_height_mode(tree, TRUE);
        } else {
            GtkCellRenderer* cell = declared.owner_draw ? gtk_cell_renderer_pixbuf_new() : gtk_cell_renderer_text_new();
            // Binds the store's column 0 to the cell's text or pixbuf.
            gtk_tree_view_insert_column_with_attributes(tree, -1, "", cell, declared.owner_draw ? "pixbuf" : "text", 0, nullptr);
            gtk_tree_view_set_headers_visible(tree, FALSE);
        }
        view->outer = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(view->outer), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(view->outer), view->main);
        break;
    }
    case ControlKind::up_down:
        // A stand-alone up-down, with the same repair of a high below low.
        view->main = gtk_spin_button_new_with_range(declared.low, std::max(declared.high, declared.low), 1);
        break;
    case ControlKind::date_time: {
        view->main = gtk_menu_button_new();
        view->label = gtk_label_new("");
        gtk_container_add(GTK_CONTAINER(view->main), view->label);
        // A menu button whose popover holds the time spins or a calendar; the label on the button
        // shows the value.
        GtkWidget* popover = gtk_popover_new(view->main);
        gtk_menu_button_set_popover(GTK_MENU_BUTTON(view->main), popover);
        if (declared.time_of_day) {
            GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
            view->hours = gtk_spin_button_new_with_range(0, 23, 1);
            view->minutes = gtk_spin_button_new_with_range(0, 59, 1);
            view->seconds = gtk_spin_button_new_with_range(0, 59, 1);
            const std::array<GtkWidget*, 3> fields {view->hours, view->minutes, view->seconds};
            for (std::size_t i = 0; i < fields.size(); ++i) {
                GtkWidget* spin = fields[i];
                // Vertical spins put their arrows above and below each field.
                gtk_orientable_set_orientation(GTK_ORIENTABLE(spin), GTK_ORIENTATION_VERTICAL);
                gtk_box_pack_start(GTK_BOX(box), spin, FALSE, FALSE, 0);
                // Tab and Shift+Tab go from field to field, Enter takes the time and closes.
                on<gboolean(GtkWidget*, GdkEventKey*)>(spin, "key-press-event", [fields, i, popover](GtkWidget* field, GdkEventKey* key) -> gboolean {
                    switch (key->keyval) {
                    case GDK_KEY_Tab:
                    case GDK_KEY_ISO_Left_Tab: {
                        const bool back = key->keyval == GDK_KEY_ISO_Left_Tab || (key->state & GDK_SHIFT_MASK);
                        // update commits the typed value first, so its value-changed comes before
                        // the focus moves.
                        gtk_spin_button_update(GTK_SPIN_BUTTON(field));
                        // Wraps around: forward from seconds goes to hours, and backward adds 2
                        // modulo 3, so from hours it goes to seconds.
                        gtk_widget_grab_focus(fields[(i + (back ? fields.size() - 1 : 1)) % fields.size()]);
                        return TRUE;
                    }
                    case GDK_KEY_Return:
                    case GDK_KEY_KP_Enter:
                        gtk_spin_button_update(GTK_SPIN_BUTTON(field));
                        gtk_popover_popdown(GTK_POPOVER(popover));
                        return TRUE;
                    default:
                        return FALSE;
                    }
                });
            }
            gtk_container_set_border_width(GTK_CONTAINER(box), 6);
            gtk_container_add(GTK_CONTAINER(popover), box);
            gtk_widget_show_all(box);
        } else {
            view->calendar = gtk_calendar_new();
            gtk_container_add(GTK_CONTAINER(popover), view->calendar);
            gtk_widget_show(view->calendar);
        }
        break;
    }
    case ControlKind::progress:
        view->main = gtk_progress_bar_new();
        // Centred, so the bar does not stretch to a tall place.
        gtk_widget_set_valign(view->main, GTK_ALIGN_CENTER);
        break;
    }
    if (!view->outer)
        view->outer = view->main;
    // The widget is named by the control's id.
    name_widget(view->main, declared.id);
    connect(*view);
    return view;
}

void dialog_view::connect(control_view& view)
{
    const int id = view.id;
    GtkWidget* main = view.main;
    auto& handlers = view.handlers;
    switch (view.kind) {
    case ControlKind::edit:
        // A spin field's value becomes steps from the up-down's position: value 7 with position 5
        // sends user_spin(counter, 2).
        if (view.spin >= 0) {
            const int counter = view.spin;
            handlers.add(main, on<void(GtkSpinButton*)>(main, "value-changed", [this, counter](GtkSpinButton* spin) {
                const int value = gtk_spin_button_get_value_as_int(spin);
                // The value is taken now and compared with the model's position when the action
                // runs.
                later([this, counter, value] {
                    const int steps = value - dialog_.counter_position(counter);
                    if (steps != 0)
                        dialog_.user_spin(counter, steps);
                });
            }));
        }
        // Each change is the user's text at that moment, so every keystroke is one change.
        if (GTK_IS_TEXT_VIEW(main)) {
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(main));
            handlers.add(buffer, on<void(GtkTextBuffer*)>(buffer, "changed", [this, id](GtkTextBuffer* changed) {
                typed(id, text_of(changed));
            }));
        } else {
            const int counter = view.spin;
            handlers.add(main, on<void(GtkEditable*)>(main, "changed", [this, id, counter](GtkEditable* changed) {
                std::string text = gtk_entry_get_text(GTK_ENTRY(changed));
                // A spin field's text that follows a step of its arrows comes with that step;
                // a typed one that only reads as the value it has ("0" typed over an empty
                // field) is the user's.
                if (counter >= 0) {
                    const int value = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(changed));
                    if (text == std::to_string(value) && value != dialog_.counter_position(counter))
                        return;
                }
                typed(id, std::move(text));
            }));
        }
        break;
    case ControlKind::push_button:
    case ControlKind::check_box:
    case ControlKind::radio_button:
        handlers.add(main, on<void(GtkButton*)>(main, "clicked", [this, id, main](GtkButton*) {
            // A radio checked by another's click is told "clicked" too: only the one now checked was the user's.
            if (GTK_IS_RADIO_BUTTON(main) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(main)))
                return;
            later([this, id] {
                const auto& control = dialog_.item(id);
                // Clicks on a control the model holds disabled or hidden are dropped.
                if (control.enabled && control.visible)
                    dialog_.user_click(id);
            });
        }));
        break;
    case ControlKind::combo_box:
        handlers.add(main, on<void(GtkComboBox*)>(main, "changed", [this, id, main](GtkComboBox*) {
            later([this, id, main] {
                // Read when the action runs; -1, no active item, is ignored.
                const int index = gtk_combo_box_get_active(GTK_COMBO_BOX(main));
                if (index >= 0 && index != dialog_.item(id).selection)
                    dialog_.user_select(id, index);
            });
        }));
        if (view.entry) {
            GtkWidget* entry = view.entry;
            handlers.add(entry, on<void(GtkEditable*)>(entry, "changed", [this, id, main](GtkEditable* changed) {
                // Text a chosen item put there is the choice, not typing.
                if (gtk_combo_box_get_active(GTK_COMBO_BOX(main)) < 0)
                    typed(id, gtk_entry_get_text(GTK_ENTRY(changed)));
            }));
        }
        handlers.add(main, on<void(GObject*, GParamSpec*)>(main, "notify::popup-shown", [this, id, main](GObject*, GParamSpec*) {
            later([this, id, main] {
                gboolean shown = FALSE;
                g_object_get(main, "popup-shown", &shown, nullptr);
                // Compared with the model's dropped flag, so reconcile's own popup or popdown
                // sends nothing.
                if (static_cast<bool>(shown) != dialog_.item(id).dropped)
                    dialog_.user_drop_down(id, shown);
            });
        }));
        break;
    case ControlKind::list_box:
    case ControlKind::list_view: {
        const bool icons = GTK_IS_ICON_VIEW(main);
        // Icon views report selection changes on themselves, tree views through their selection
        // object.
        GObject* selection = icons ? G_OBJECT(main) : G_OBJECT(gtk_tree_view_get_selection(GTK_TREE_VIEW(main)));
        handlers.add(selection, on<void(GObject*)>(selection, icons ? "selection-changed" : "changed", [this, id, main](GObject*) {
            later([this, id, main] {
                const auto rows = selected_rows(main);
                const auto& control = dialog_.item(id);
                // Multi-selection lists and every list view report the whole sorted set. A
                // single-selection list reports only a new first row, so a cleared selection is
                // not reported.
                if (control.declared.multi || control.declared.kind == ControlKind::list_view) {
                    if (rows != control.selected)
                        dialog_.user_select_items(id, rows);
                } else if (!rows.empty() && rows.front() != control.selection) {
                    dialog_.user_select(id, rows.front());
                }
            });
        }));
        if (view.kind == ControlKind::list_box) {
            // A double click on an item is the list's own notification; Enter on one presses
            // the dialog's default button, as in any other control.
            handlers.add(main, on<void(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*)>(main, "row-activated",
                [this, id, main](GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*) {
                    // The view's gesture takes the second press of a double click as it.
                    GdkEvent* event = gtk_get_current_event();
                    // Any other current event, a key press or none at all, counts as Enter.
                    const bool doubled = event && (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS);
                    if (event)
                        gdk_event_free(event);
                    if (!doubled) {
                        if (GtkWidget* top = gtk_widget_get_toplevel(main); GTK_IS_WINDOW(top))
                            gtk_window_activate_default(GTK_WINDOW(top));
                        return;
                    }
                    // Flat list: the path's first index is the row.
                    const int row = gtk_tree_path_get_indices(path)[0];
                    later([this, id, row] { dialog_.user_double_click(id, row); });
                }));
        }
        break;
    }
    case ControlKind::up_down:
        handlers.add(main, on<void(GtkSpinButton*)>(main, "value-changed", [this, id, main](GtkSpinButton*) {
            later([this, id, main] {
                // Reads the value when the action runs and sends its difference from the model's
                // position; a difference of zero sends nothing.
                const int steps = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(main)) - dialog_.counter_position(id);
                if (steps != 0)
                    dialog_.user_spin(id, steps);
            });
        }));
        break;
    case ControlKind::date_time: {
        // chosen reads the date or the time from the widgets when its action runs, merges it into
        // the model's moment, and reports only a changed moment.
        auto chosen = [this, id, &view] {
            later([this, id, calendar = view.calendar, hours = view.hours, minutes = view.minutes, seconds = view.seconds] {
                calendar_time moment = dialog_.item(id).moment;
                if (calendar) {
                    guint year = 0;
                    guint month = 0;
                    guint day = 0;
                    gtk_calendar_get_date(GTK_CALENDAR(calendar), &year, &month, &day);
                    moment.year = static_cast<int>(year);
                    // GtkCalendar counts months from 0, the model from 1.
                    moment.month = static_cast<int>(month) + 1;
                    moment.day = static_cast<int>(day);
                } else {
                    moment.hour = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(hours));
                    moment.minute = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(minutes));
                    moment.second = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(seconds));
                }
                if (moment != dialog_.item(id).moment)
                    dialog_.user_set_moment(id, moment);
            });
        };
        if (view.calendar) {
            handlers.add(view.calendar, on<void(GtkCalendar*)>(view.calendar, "day-selected", [chosen](GtkCalendar*) { chosen(); }));
        } else {
            for (GtkWidget* spin : {view.hours, view.minutes, view.seconds})
                handlers.add(spin, on<void(GtkSpinButton*)>(spin, "value-changed", [chosen](GtkSpinButton*) { chosen(); }));
        }
        break;
    }
    default:
        break;
    }
    if (takes_input(view.kind)) {
        // An editable combo takes focus in its entry.
        GtkWidget* focusable = view.entry ? view.entry : main;
        on<gboolean(GtkWidget*, GdkEvent*)>(focusable, "focus-in-event", [this, id](GtkWidget*, GdkEvent*) {
            later([this, id] {
                if (dialog_.focus() != id)
                    dialog_.user_focus(id);
                // shown_focus_ records the focus the widgets show, so reconcile does not grab it
                // again.
                shown_focus_ = id;
            });
            // FALSE lets the toolkit go on handling focus.
            return FALSE;
        });
        gtk_widget_add_events(main, GDK_ENTER_NOTIFY_MASK);
        on<gboolean(GtkWidget*, GdkEventCrossing*)>(main, "enter-notify-event", [this, id](GtkWidget*, GdkEventCrossing*) {
            later([this, id] {
                if (dialog_.hot_item() != id)
                    dialog_.user_point_at(id);
            });
            return FALSE;
        });
        // A control the program has subclassed sees its keys, as a message loop's
        // pre-translation shows them; the widget still takes them.
        on<gboolean(GtkWidget*, GdkEventKey*)>(focusable, "key-press-event", [this, id](GtkWidget*, GdkEventKey* key) {
            const int code = virtual_key_of(key->keyval);
            // Return and Escape are not reported, and only controls the model marks as subclassed
            // get keys.
            if (code != 0 && code != VK_RETURN && code != VK_ESCAPE && dialog_.has_item(id) && dialog_.item(id).subclass)
                later([this, id, code] { dialog_.user_key(id, code); });
            return FALSE;
        });
    }
}

void dialog_view::build()
{
    const auto& controls = dialog_.dialog_template().controls;
    // One control with a template place switches the whole dialog to placed layout.
    placed_ = std::any_of(controls.begin(), controls.end(), [](const ControlTemplate& c) { return c.at.has_value(); });
    // Stops at the shorter of the template's and the model's control lists, so index i of views_
    // matches both.
    for (std::size_t i = 0; i < controls.size() && i < dialog_.controls().size(); ++i) {
        if (shown_as_buddy(controls, i)) {
            // Its buddy's spin field shows it; the id reaches that field.
            views_.push_back(nullptr);
            continue;
        }
        views_.push_back(make_control(i));
        // Controls sharing an id, such as the statics at -1, overwrite each other in by_id_; the
        // last one wins.
        by_id_[views_.back()->id] = views_.back().get();
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (shown_as_buddy(controls, i)) {
            for (auto& view : views_) {
                if (view && view->spin == controls[i].id)
                    by_id_.emplace(controls[i].id, view.get());
            }
        }
    }
    if (placed_)
        build_placed();
    else
        build_grid();
    // The sunk reference keeps content_ owned by the view until the destructor, wherever the
    // caller packs it.
    g_object_ref_sink(content_);
    gtk_style_context_add_class(gtk_widget_get_style_context(content_), "template-dialog");
    gtk_widget_show_all(content_);
    // Widgets of hidden controls stay hidden until the model shows them.
    for (auto& view : views_) {
        if (view)
            gtk_widget_set_no_show_all(view->outer, TRUE);
    }
}

void dialog_view::build_placed()
{
    const auto& dialog_template = dialog_.dialog_template();
    const auto& controls = dialog_template.controls;
    const auto base = screen_.base_units();
    // Template units become pixels through the screen's base units.
    const int width = horizontal_pixels(dialog_template.width, base);
    const int height = vertical_pixels(dialog_template.height, base);
    // The client area is the template's size: what a control would like beyond it (a long
    // text's one line) does not widen the dialog.
    content_ = gtk_scrolled_window_new(nullptr, nullptr);
    // EXTERNAL shows no scrollbars and does not size the window to its content: the box only
    // clips.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(content_), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
    gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(content_), width);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(content_), height);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(content_), FALSE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(content_), FALSE);
    fixed_ = gtk_fixed_new();
    gtk_widget_set_size_request(fixed_, width, height);
    gtk_container_add(GTK_CONTAINER(content_), fixed_);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(content_)); GTK_IS_VIEWPORT(viewport))
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    // The model learns its client size in pixels.
    dialog_.resize(width, height);
    // The pixel places of every placed control, buddies included, for room_below.
    std::vector<std::optional<placement>> template_places(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].at)
            template_places[i] = to_pixels(*controls[i].at, base);
    }
    for (std::size_t i = 0; i < views_.size(); ++i) {
        auto* view = views_[i].get();
        if (!view)
            continue;
        if (view->kind == ControlKind::static_text) {
            // The static is wrapped in its clip first, so its outer below is the clip.
            clip_to_place(*view);
            if (template_places[i])
                view->room = room_below(template_places, i, controls, height);
        }
        auto& control = dialog_.control_at(i);
        // A control with a template place takes it; the others keep the place the model already
        // holds.
        if (controls[i].at)
            control.place = to_pixels(*controls[i].at, base);
        view->place = control.place;
        // The outer widget asks for its place's size; placed_height decides the height.
        gtk_widget_set_size_request(view->outer, std::max(control.place.width, 1), placed_height(*view, control.place));
        gtk_fixed_put(GTK_FIXED(fixed_), view->outer, control.place.x, control.place.y);
        // A static's text wraps inside its width; so does a check's or radio's given two lines.
        const bool two_lines = controls[i].at && controls[i].at->height >= 16;
        view->wrap = (view->kind == ControlKind::check_box || view->kind == ControlKind::radio_button) && two_lines;
        if (view->kind == ControlKind::static_text) {
            gtk_label_set_line_wrap(GTK_LABEL(view->main), TRUE);
            gtk_label_set_yalign(GTK_LABEL(view->main), 0);
        }
        // A static's mnemonic names the control after it, as the platform's does.
        if (view->kind == ControlKind::static_text) {
            for (std::size_t j = i + 1; j < views_.size(); ++j) {
                if (views_[j] && takes_input(views_[j]->kind)) {
                    // The mnemonic targets the next view that takes input, stepping over images,
                    // group boxes and null buddy slots, but it stops at another static.
                    gtk_label_set_mnemonic_widget(GTK_LABEL(view->main), views_[j]->entry ? views_[j]->entry : views_[j]->main);
                    break;
                }
                if (views_[j] && views_[j]->kind == ControlKind::static_text)
                    break;
            }
        }
    }
    // Placed layout alone gets template-order Tab handling; the grid keeps the toolkit's order.
    follow_template_order_with_tab();
}

void dialog_view::follow_template_order_with_tab()
{
    // Tab and Shift+Tab go through the controls in the template's order, as the platform's
    // dialogs do; the toolkit would go by their places and hop between a dialog's columns.
    // The arrow keys keep the toolkit's way.
    on<gboolean(GtkWidget*, GtkDirectionType)>(fixed_, "focus", [this](GtkWidget* fixed, GtkDirectionType direction) -> gboolean {
        if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD)
            return FALSE;
        std::vector<GtkWidget*> order;
        for (const auto& view : views_) {
            if (view)
                order.push_back(view->outer);
        }
        if (direction == GTK_DIR_TAB_BACKWARD)
            std::reverse(order.begin(), order.end());
        auto next = order.begin();
        // The focus child is the outer widget that holds the focus. Asking it first lets a control
        // of several parts move within itself.
        if (GtkWidget* current = gtk_container_get_focus_child(GTK_CONTAINER(fixed))) {
            next = std::find(order.begin(), order.end(), current);
            if (next != order.end() && gtk_widget_child_focus(*next, direction))
                return TRUE; // it moved within the control (the fields of a picker)
            if (next != order.end())
                ++next;
        }
        // The first later control that accepts focus takes it.
        for (; next != order.end(); ++next) {
            if (gtk_widget_child_focus(*next, direction))
                return TRUE;
        }
        // Past the last control: the window starts again at the first.
        g_signal_stop_emission_by_name(fixed, "focus");
        return FALSE;
    });
}

void dialog_view::clip_to_place(control_view& view)
{
    // A placed static shows what fits its room and no more: a long text set later (a
    // refusal's reason) never runs over the controls below it, and a word wider than the
    // place breaks inside it.
    GtkWidget* clip = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(clip), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(clip), FALSE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(clip), FALSE);
    gtk_container_add(GTK_CONTAINER(clip), view.main);
    if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(clip)); GTK_IS_VIEWPORT(viewport))
        gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(view.main), PANGO_WRAP_WORD_CHAR);
    // The wheel does not move the text inside its place.
    g_signal_connect(clip, "scroll-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { return TRUE; }),
        nullptr);
    view.outer = clip;
}

int dialog_view::placed_height(const control_view& view, const placement& place) const
{
    // A combo box's place holds its dropped list; its box has the height of its text.
    if (view.kind == ControlKind::combo_box)
        return -1;
    // Otherwise the largest of the place's height, the static's room and 1.
    return std::max({place.height, view.room, 1});
}

void dialog_view::build_grid()
{
    const auto& dialog_template = dialog_.dialog_template();
    const auto plan = plan_layout(dialog_template.controls);
    // The grid goes on top, and the action row is packed at the end of a vertical box.
    content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(content_), margin);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_box_pack_start(GTK_BOX(content_), grid, TRUE, TRUE, 0);
    int row_number = 0;
    for (const auto& row : plan.rows) {
        for (const auto& cell : row) {
            // Buddied up-downs have null views and are skipped.
            auto* view = views_[cell.control].get();
            if (!view)
                continue;
            GtkWidget* widget = view->outer;
            // A field is wide enough for what is typed into it.
            if (cell.column == 1 && (view->kind == ControlKind::edit || view->kind == ControlKind::combo_box
                    || view->kind == ControlKind::date_time))
                gtk_widget_set_size_request(widget, horizontal_pixels(100, screen_.base_units()), -1);
            // Fields, full-row cells and lists stretch across.
            if (cell.column == 1 || cell.span == layout_columns || view->kind == ControlKind::list_box
                || view->kind == ControlKind::list_view || view->kind == ControlKind::progress)
                gtk_widget_set_hexpand(widget, TRUE);
            if (view->kind == ControlKind::list_box || view->kind == ControlKind::list_view
                || (view->kind == ControlKind::edit && GTK_IS_TEXT_VIEW(view->main))) {
                gtk_widget_set_vexpand(widget, TRUE);
                // Minimum heights in pixels: 60 for a multiline edit, 90 for a list.
                gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(widget), view->kind == ControlKind::edit ? 60 : 90);
            }
            // A list view laid out with the others is wide enough for its columns, within
            // reason: a scrolled list would show only its first column's start.
            // (A list of icons has no columns.)
            if (view->kind == ControlKind::list_view && GTK_IS_TREE_VIEW(view->main))
                gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(widget),
                    std::min(columns_width(GTK_TREE_VIEW(view->main)), horizontal_pixels(largest_list_width, screen_.base_units())));
            // A side button in column 2 fills its cell; any other single button stays at the
            // cell's start.
            if (view->kind == ControlKind::push_button && cell.span == 1 && cell.column != 1)
                gtk_widget_set_halign(widget, cell.column == 2 ? GTK_ALIGN_FILL : GTK_ALIGN_START);
            // One grid row for each plan row, each cell at its planned column and span.
            gtk_grid_attach(GTK_GRID(grid), widget, cell.column, row_number, cell.span, 1);
        }
        ++row_number;
    }
    for (std::size_t wrapped : plan.wrapped) {
        if (auto* view = views_[wrapped].get()) {
            gtk_label_set_line_wrap(GTK_LABEL(view->main), TRUE);
            // Wrapped statics stop widening at 60 characters.
            gtk_label_set_max_width_chars(GTK_LABEL(view->main), 60);
        }
    }
    for (const auto& [label, field] : plan.mnemonics) {
        auto* name = views_[label].get();
        auto* target = views_[field].get();
        if (name && target)
            gtk_label_set_mnemonic_widget(GTK_LABEL(name->main), target->entry ? target->entry : target->main);
    }
    if (!plan.actions.empty()) {
        GtkWidget* actions = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
        gtk_button_box_set_layout(GTK_BUTTON_BOX(actions), GTK_BUTTONBOX_END);
        gtk_box_set_spacing(GTK_BOX(actions), 6);
        for (std::size_t index : plan.actions) {
            if (auto* view = views_[index].get()) {
                gtk_container_add(GTK_CONTAINER(actions), view->outer);
                if (view->id == 9) // Help stands apart, at the start
                    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(actions), view->outer, TRUE);
            }
        }
        gtk_box_pack_end(GTK_BOX(content_), actions, FALSE, FALSE, 0);
    }
    const auto base = screen_.base_units();
    // A template size sets the size request and is reported to the model. With only minimum sizes,
    // min_width and min_height go in as they are, unconverted, and the model is not resized.
    if (dialog_template.width > 0 && dialog_template.height > 0) {
        const int width = horizontal_pixels(dialog_template.width, base);
        const int height = vertical_pixels(dialog_template.height, base);
        gtk_widget_set_size_request(content_, width, height);
        dialog_.resize(width, height);
    } else if (dialog_template.min_width > 0 || dialog_template.min_height > 0) {
        gtk_widget_set_size_request(content_, dialog_template.min_width, dialog_template.min_height);
    }
}

GtkWidget* dialog_view::default_button() const
{
    // The template's flagged default button comes first, then the view with id IDOK if it is a
    // push button, and otherwise none.
    for (const auto& view : views_) {
        if (view && view->kind == ControlKind::push_button && dialog_.dialog_template().controls[view->index].default_button)
            return view->main;
    }
    auto* ok = view_of(IDOK);
    return ok && ok->kind == ControlKind::push_button ? ok->main : nullptr;
}

bool dialog_view::can_cancel() const
{
    // Cancel counts only if the model has an IDCANCEL control that is enabled and visible.
    if (!dialog_.has_item(IDCANCEL))
        return false;
    const auto& cancel = dialog_.item(IDCANCEL);
    return cancel.enabled && cancel.visible;
}

void dialog_view::focus_start()
{
    // Uses the model's focus if it has a view. Otherwise it takes the first enabled, visible
    // control, in model order, that takes input and is not a push button.
    int target = dialog_.focus();
    if (target == 0 || !view_of(target)) {
        for (const auto& control : dialog_.controls()) {
            if (takes_input(control.declared.kind) && control.enabled && control.visible && view_of(control.declared.id)
                && control.declared.kind != ControlKind::push_button) {
                target = control.declared.id;
                break;
            }
        }
    }
    if (auto* view = view_of(target)) {
        gtk_widget_grab_focus(view->entry ? view->entry : view->main);
        shown_focus_ = target;
    }
}

void dialog_view::reconcile()
{
    // Every control first and the focus after, so a target just shown or enabled can take it.
    for (auto& view : views_) {
        if (view)
            reconcile_control(*view);
    }
    // The focus follows the model when the program moved it.
    const int focus = dialog_.focus();
    if (focus != 0 && focus != shown_focus_) {
        if (auto* view = view_of(focus)) {
            GtkWidget* target = view->entry ? view->entry : view->main;
            // The user typing into the field the toolkit's focus is in moved the model's focus
            // there (its window may never have been told the focus came in): the caret stays.
            // So it does in the fields of a picker's pop-up, which are the control's own.
            // (A view not yet in its window has no focus to keep.)
            GtkWidget* top = gtk_widget_get_toplevel(target);
            GtkWidget* focused = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
            GtkWidget* popup = view->kind == ControlKind::date_time ? GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(view->main))) : nullptr;
            const bool already_there = focused == target || (focused && popup && gtk_widget_is_ancestor(focused, popup));
            // Taking the focus again would select a field's whole text.
            if (!already_there && gtk_widget_get_can_focus(target) && gtk_widget_is_sensitive(target)
                && gtk_widget_get_visible(target))
                gtk_widget_grab_focus(target);
            shown_focus_ = focus;
            if (GTK_IS_ENTRY(target) && !already_there) {
                const auto& control = dialog_.item(focus);
                const auto& text = control.text;
                // The model's selection is in UTF-8 bytes, and the editable wants characters: in
                // "héllo" a selection end of 3 bytes gives 2 characters. Offsets past the text's
                // end are clamped.
                auto characters = [&](std::size_t bytes) {
                    return static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(std::min(bytes, text.size()))));
                };
                gtk_editable_select_region(GTK_EDITABLE(target), characters(control.selection_start), characters(control.selection_end));
            }
        }
    }
}

void dialog_view::reconcile_control(control_view& view)
{
    // By place, not id: statics share the id -1.
    if (view.index >= dialog_.controls().size())
        return;
    const auto& control = dialog_.controls()[view.index];
    // The handlers stay blocked for the whole call, so these writes never report as user input.
    const blocked quiet(view.handlers);
    bool visible = control.visible;
    bool enabled = control.enabled;
    // A spin field also follows its up-down: it is shown or enabled only when both are.
    if (view.spin >= 0 && dialog_.has_item(view.spin)) {
        visible = visible && dialog_.item(view.spin).visible;
        enabled = enabled && dialog_.item(view.spin).enabled;
    }
    // Each property is written only when it differs from what the widget already has.
    if (gtk_widget_get_visible(view.outer) != visible)
        gtk_widget_set_visible(view.outer, visible);
    if (gtk_widget_get_sensitive(view.main) != enabled)
        gtk_widget_set_sensitive(view.main, enabled);
    // Only placed dialogs move controls, and a place with width 0 or below is ignored.
    if (placed_ && control.place != view.place && control.place.width > 0) {
        view.place = control.place;
        view.room = 0; // moved: its place alone
        gtk_widget_set_size_request(view.outer, control.place.width, placed_height(view, control.place));
        gtk_fixed_move(GTK_FIXED(fixed_), view.outer, control.place.x, control.place.y);
    }
    // Statics at -1 never get a tooltip.
    auto tip = control.declared.id == -1 ? std::string() : dialog_.tooltip_text(view.id);
    if (tip != view.tooltip) {
        view.tooltip = tip;
        gtk_widget_set_tooltip_text(view.main, tip.empty() ? nullptr : tip.c_str());
    }
    switch (view.kind) {
    case ControlKind::static_text: {
        // no_prefix text is set as it stands; any other text goes through mnemonic_label and the
        // label takes its mnemonic.
        if (control.declared.no_prefix) {
            if (control.text != gtk_label_get_label(GTK_LABEL(view.main)))
                gtk_label_set_text(GTK_LABEL(view.main), control.text.c_str());
        } else if (const auto label = mnemonic_label(control.text); label != gtk_label_get_label(GTK_LABEL(view.main))) {
            gtk_label_set_text_with_mnemonic(GTK_LABEL(view.main), label.c_str());
        }
        if (control.font != view.font) {
            view.font = control.font;
            PangoAttrList* attributes = control.font ? font_attributes(*control.font) : nullptr;
            gtk_label_set_attributes(GTK_LABEL(view.main), attributes);
            // The label takes its own reference, so this one is dropped.
            if (attributes)
                pango_attr_list_unref(attributes);
        }
        break;
    }
    case ControlKind::group_box: {
        const auto label = plain_label(control.text);
        const char* shown = gtk_frame_get_label(GTK_FRAME(view.main));
        if (label != (shown ? shown : ""))
            gtk_frame_set_label(GTK_FRAME(view.main), label.empty() ? nullptr : label.c_str());
        break;
    }
    case ControlKind::image:
        if (control.image != view.image) {
            view.image = control.image;
            const auto& own = dialog_.dialog_template().pictures;
            // Images are numbered PNG files in the template's pictures folder, or else in the
            // screen's resources' bitmaps folder: image 5 is bitmaps/5.png.
            const std::string path = (own.empty() ? screen_.resources() + "/bitmaps" : own) + "/"
                + std::to_string(control.image) + ".png";
            // Image 0 or a missing file clears the image.
            if (control.image != 0 && g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
                gtk_image_set_from_file(GTK_IMAGE(view.main), path.c_str());
            else
                gtk_image_clear(GTK_IMAGE(view.main));
        }
        break;
    case ControlKind::edit:
        if (GTK_IS_TEXT_VIEW(view.main)) {
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view.main));
            if (text_of(buffer) != control.text)
                gtk_text_buffer_set_text(buffer, control.text.c_str(), static_cast<gint>(control.text.size()));
            gtk_text_view_set_editable(GTK_TEXT_VIEW(view.main), !control.read_only);
        } else {
            if (control.text != gtk_entry_get_text(GTK_ENTRY(view.main)))
                gtk_entry_set_text(GTK_ENTRY(view.main), control.text.c_str());
            gtk_editable_set_editable(GTK_EDITABLE(view.main), !control.read_only);
            // A negative limit becomes 0, which GTK takes as no limit.
            gtk_entry_set_max_length(GTK_ENTRY(view.main), std::max(control.limit, 0));
            if (view.spin >= 0 && dialog_.has_item(view.spin)) {
                const auto& counter = dialog_.item(view.spin);
                GtkSpinButton* spin = GTK_SPIN_BUTTON(view.main);
                double low = 0;
                double high = 0;
                gtk_spin_button_get_range(spin, &low, &high);
                // The range is reset only when the up-down's declared range differs, with the same
                // repair of a high below low.
                if (low != counter.declared.low || high != std::max(counter.declared.high, counter.declared.low))
                    gtk_spin_button_set_range(spin, counter.declared.low, std::max(counter.declared.high, counter.declared.low));
                GtkAdjustment* adjustment = gtk_spin_button_get_adjustment(spin);
                const int position = dialog_.counter_position(view.spin);
                if (gtk_adjustment_get_value(adjustment) != position) {
                    gtk_adjustment_set_value(adjustment, position);
                    // Setting the value rewrites the entry with the number, so the model's text is
                    // put back afterward.
                    gtk_entry_set_text(GTK_ENTRY(view.main), control.text.c_str());
                }
            }
        }
        break;
    case ControlKind::push_button:
    case ControlKind::check_box:
    case ControlKind::radio_button:
        if (!control.declared.owner_draw) {
            const auto label = mnemonic_label(control.text);
            const char* shown = gtk_button_get_label(GTK_BUTTON(view.main));
            if (label != (shown ? shown : "")) {
                gtk_button_set_label(GTK_BUTTON(view.main), label.c_str());
                GtkWidget* text = gtk_bin_get_child(GTK_BIN(view.main));
                // Wrapping is applied each time the label text changes, to whatever label the
                // button then holds.
                if (view.wrap && GTK_IS_LABEL(text)) {
                    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
                    gtk_label_set_xalign(GTK_LABEL(text), 0);
                }
            }
        } else if (dialog_.ValidateItem(view.id)) {
            gtk_widget_queue_draw(view.main);
        }
        if (GTK_IS_TOGGLE_BUTTON(view.main) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(view.main)) != control.checked) {
            // A radio is unchecked by checking another of its group, the hidden one for none.
            GtkWidget* target = !control.checked && view.none ? view.none : view.main;
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(target), TRUE);
            // A check box has no hidden member and is set directly; for a radio, activating the
            // target is enough.
            if (!view.none)
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.main), control.checked);
        }
        break;
    case ControlKind::combo_box:
        // An owner-drawn list the program invalidated (a colour changed) is drawn anew.
        if (control.declared.owner_draw && dialog_.ValidateItem(view.id))
            view.items.clear();
        if (view.items != control.items) {
            view.items = control.items;
            if (control.declared.owner_draw) {
                gtk_list_store_clear(view.store);
                for (std::size_t i = 0; i < control.items.size(); ++i) {
                    // Each owner-drawn item starts at 120x18, which the measure callback may
                    // change.
                    GdkPixbuf* picture = drawn_item(screen_, control, static_cast<int>(i), 120, 18, 0);
                    gtk_list_store_insert_with_values(view.store, nullptr, -1, 0, picture, -1);
                    g_object_unref(picture);
                }
            } else {
                gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(view.main));
                for (const auto& text : control.items)
                    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(view.main), text.c_str());
            }
        }
        // A selection of -1 clears the active item.
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(view.main)) != control.selection)
            gtk_combo_box_set_active(GTK_COMBO_BOX(view.main), control.selection);
        if (view.entry && control.text != gtk_entry_get_text(GTK_ENTRY(view.entry)))
            gtk_entry_set_text(GTK_ENTRY(view.entry), control.text.c_str());
        {
            gboolean shown = FALSE;
            g_object_get(view.main, "popup-shown", &shown, nullptr);
            // Only a mapped combo is popped up or down; an unmapped one is left as it is.
            if (static_cast<bool>(shown) != control.dropped && gtk_widget_get_mapped(view.main)) {
                if (control.dropped)
                    gtk_combo_box_popup(GTK_COMBO_BOX(view.main));
                else
                    gtk_combo_box_popdown(GTK_COMBO_BOX(view.main));
            }
        }
        break;
    case ControlKind::list_box:
        if (view.items != control.items) {
            view.items = control.items;
            gtk_list_store_clear(view.store);
            for (std::size_t i = 0; i < control.items.size(); ++i) {
                if (control.declared.owner_draw) {
                    GdkPixbuf* picture = drawn_item(screen_, control, static_cast<int>(i), 120, 18, 0);
                    gtk_list_store_insert_with_values(view.store, nullptr, -1, 0, picture, -1);
                    g_object_unref(picture);
                } else {
                    gtk_list_store_insert_with_values(view.store, nullptr, -1, 0, control.items[i].c_str(), -1);
                }
            }
        }
        {
            const auto rows = selected_rows(view.main);
            // A single-selection list wants its one selection, or no rows for -1.
            const std::vector<int> wanted = control.declared.multi
                ? control.selected
                : (control.selection >= 0 ? std::vector<int> {control.selection} : std::vector<int> {});
            if (rows != wanted)
                select_rows(view.main, wanted);
        }
        // Run after the selection is set, so the selection it saves is the model's.
        place_cursor_unselected(view.main);
        break;
    case ControlKind::list_view:
        // Rebuilt only when the row count changes; the model is detached while the store is
        // refilled and attached again after.
        if (view.rows != control.rows.size()) {
            // The rows hold their numbers only; their texts are asked for when drawn.
            set_list_model(view.main, nullptr);
            gtk_list_store_clear(view.store);
            for (std::size_t i = 0; i < control.rows.size(); ++i)
                gtk_list_store_insert_with_values(view.store, nullptr, -1, 0, static_cast<guint>(i), -1);
            set_list_model(view.main, GTK_TREE_MODEL(view.store));
            view.rows = control.rows.size();
        } else {
            // Same count: the texts may have changed, so a redraw asks the cell functions again.
            gtk_widget_queue_draw(view.main);
        }
        if (selected_rows(view.main) != control.selected)
            select_rows(view.main, control.selected);
        place_cursor_unselected(view.main);
        break;
    case ControlKind::up_down: {
        GtkAdjustment* adjustment = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(view.main));
        if (gtk_adjustment_get_value(adjustment) != control.position)
            gtk_adjustment_set_value(adjustment, control.position);
        break;
    }
    case ControlKind::date_time: {
        const auto text = moment_text(control.moment, control.declared.time_of_day);
        if (text != gtk_label_get_text(GTK_LABEL(view.label)))
            gtk_label_set_text(GTK_LABEL(view.label), text.c_str());
        if (view.calendar) {
            guint year = 0;
            guint month = 0;
            guint day = 0;
            gtk_calendar_get_date(GTK_CALENDAR(view.calendar), &year, &month, &day);
            if (static_cast<int>(year) != control.moment.year || static_cast<int>(month) + 1 != control.moment.month) {
                // The calendar counts months from 0; the month and year are set before the day.
                gtk_calendar_select_month(GTK_CALENDAR(view.calendar), static_cast<guint>(control.moment.month - 1),
                    static_cast<guint>(control.moment.year));
            }
            if (static_cast<int>(day) != control.moment.day)
                gtk_calendar_select_day(GTK_CALENDAR(view.calendar), static_cast<guint>(control.moment.day));
        } else {
            const int values[] = {control.moment.hour, control.moment.minute, control.moment.second};
            GtkWidget* spins[] = {view.hours, view.minutes, view.seconds};
            for (int i = 0; i < 3; ++i) {
                if (gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spins[i])) != values[i])
                    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spins[i]), values[i]);
            }
        }
        break;
    }
    case ControlKind::progress: {
        // The fraction of the way from low to high: low 0, high 200 and position 50 give 0.25. An
        // empty or inverted range shows 0, and values outside the range are clamped.
        const long long span = control.declared.high - control.declared.low;
        const double fraction = span > 0 ? static_cast<double>(control.position - control.declared.low) / static_cast<double>(span) : 0;
        if (gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(view.main)) != fraction)
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(view.main), std::clamp(fraction, 0.0, 1.0));
        break;
    }
    }
}

void dialog_view::type(int control, const std::string& text)
{
    auto* view = view_of(control);
    if (!view)
        return;
    if (GTK_IS_TEXT_VIEW(view->main))
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view->main)), text.c_str(), static_cast<gint>(text.size()));
    else if (view->entry)
        gtk_entry_set_text(GTK_ENTRY(view->entry), text.c_str());
    else if (GTK_IS_ENTRY(view->main))
        gtk_entry_set_text(GTK_ENTRY(view->main), text.c_str());
}

void dialog_view::select(int control, int index, bool)
{
    auto* view = view_of(control);
    if (!view)
        return;
    if (GTK_IS_COMBO_BOX(view->main))
        gtk_combo_box_set_active(GTK_COMBO_BOX(view->main), index);
    else if (GTK_IS_TREE_VIEW(view->main) || GTK_IS_ICON_VIEW(view->main))
        select_rows(view->main, {index});
}

void dialog_view::click(int control)
{
    // Emits clicked, which runs the same handler a user's click runs.
    if (auto* view = view_of(control); view && GTK_IS_BUTTON(view->main))
        gtk_button_clicked(GTK_BUTTON(view->main));
}

}
