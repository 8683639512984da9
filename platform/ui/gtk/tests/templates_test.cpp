// Every dialog template of the programs shown on the screen: each control there by its id
// with the picture it names,
// none of the visible ones overlapping another or leaving the client area, placed ones
// where their dialog units say.

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/gtk/dialog_layout.h"
#include "platform/ui/gtk/dialog_view.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/testing/picture_compare.h"
#include "platform/ui/gtk/testing/screen_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace platform::ui::gtk {
namespace {

using testing::screen_fixture;

// Owns one template as it is shown. The members are declared in the order the constructor needs:
// the Dialog is built from the template before the view wraps it, and both exist before the window
// holds the view's widget.
struct shown_dialog {
    screen_fixture& fixture;
    Dialog dialog;
    std::unique_ptr<dialog_view> view;
    GtkWidget* window = nullptr;

    shown_dialog(screen_fixture& f, const DialogTemplate& dialog_template) : fixture(f), dialog(dialog_template, f.host())
    {
        // A failed create is recorded as a failure, but the view is still built, so the checks
        // after it still report what appears.
        EXPECT_TRUE(dialog.create());
        view = std::make_unique<dialog_view>(f.screen(), dialog);
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window), view->widget());
        gtk_widget_show(window);
        // This runs before any place_of call, so the allocations read later are those of the shown
        // window.
        f.settle(window);
    }
    // Destroying the toplevel takes the view's widget with it, so each loop pass removes its
    // window before the next template is shown.
    ~shown_dialog() { gtk_widget_destroy(window); }

    // The size comes from the allocation. The position is translated into the view widget's
    // coordinates, so (0, 0) is the client area's top-left corner whatever containers lie between.
    GdkRectangle place_of(GtkWidget* widget) const
    {
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(widget, view->widget(), 0, 0, &x, &y);
        return {x, y, allocation.width, allocation.height};
    }
};

// Edges are half-open, so touching does not count: {0,0,10,10} and {10,0,5,5} give 10 < 10, which
// is false, so they do not overlap.
bool overlap(const GdkRectangle& a, const GdkRectangle& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Copies the fields without converting them, so overlap then compares places in dialog units,
// whatever the screen's scale.
GdkRectangle units_rect(const unit_rect& place) { return {place.x, place.y, place.width, place.height}; }

// The widget that a control is placed as: its scrolled window, or itself.
GtkWidget* placed_widget(GtkWidget* widget)
{
    GtkWidget* parent = gtk_widget_get_parent(widget);
    return GTK_IS_SCROLLED_WINDOW(parent) ? parent : widget;
}

// Probes every id from 0 to 65535 in each program, keeping program order and then id order. The
// pointers refer into the loaded template sets and stay valid only while those live.
std::vector<const DialogTemplate*> every_template(std::initializer_list<const DialogTemplates*> programs)
{
    std::vector<const DialogTemplate*> all;
    for (const auto* templates : programs) {
        for (int id = 0; id < 65536; ++id) {
            if (templates->contains(id))
                all.push_back(&templates->get(id));
        }
    }
    return all;
}

TEST(Templates, EveryControlIsShownInsideItsDialogWithoutOverlapping)
{
    screen_fixture fixture;
    const auto talverin = DialogTemplates::load(testing::test_resources() + "/dialogs.txt");
    const auto dunvell = DialogTemplates::load(DUNVELL_DIALOGS);
    const auto kestrom = DialogTemplates::load(KESTROM_DIALOGS);
    const auto base = fixture.screen().base_units();
    // The expected base units depend on GDK_DPI_SCALE: exactly "1.5" expects {12, 24}, while an
    // unset variable or any other value expects {8, 17}.
    const char* scale = std::getenv("GDK_DPI_SCALE");
    if (scale && std::string(scale) == "1.5")
        EXPECT_EQ(base, (dialog_base_units {12, 24}));
    else
        EXPECT_EQ(base, (dialog_base_units {8, 17}));
    for (const auto* dialog_template : every_template({&talverin, &dunvell, &kestrom})) {
        SCOPED_TRACE("dialog " + std::to_string(dialog_template->id) + " \"" + dialog_template->caption + "\"");
        shown_dialog shown(fixture, *dialog_template);
        // The client area: the template's size where it has one.
        auto content = shown.place_of(shown.view->widget());
        // The template's own size replaces the allocated one only when the template has a width
        // and at least one control with a fixed place. Templates laid out entirely by the toolkit
        // are checked against the size the view was given.
        if (dialog_template->width > 0 && dialog_template->controls.end() != std::find_if(dialog_template->controls.begin(),
                dialog_template->controls.end(), [](const ControlTemplate& c) { return c.at.has_value(); })) {
            content.width = horizontal_pixels(dialog_template->width, base);
            content.height = vertical_pixels(dialog_template->height, base);
        }
        struct shown_control {
            int id;
            GdkRectangle place;
            std::optional<unit_rect> units;
        };
        std::vector<shown_control> visible;
        for (const auto& control : dialog_template->controls) {
            // An up-down is shown as the spin field of its buddy.
            const int shown_as = control.kind == ControlKind::up_down && control.buddy != 0 ? control.buddy : control.id;
            // Ids of zero or below name no findable control, so they are not looked up.
            if (shown_as > 0)
                EXPECT_NE(testing::find_control(shown.view->widget(), shown_as), nullptr) << "control " << control.id;
        }
        // Index i lines up the dialog's controls with the view's control_widget_at(i), so the two
        // lists must keep the same order.
        for (std::size_t i = 0; i < shown.dialog.controls().size(); ++i) {
            const auto& control = shown.dialog.controls()[i];
            if (!control.visible)
                continue;
            GtkWidget* main = shown.view->control_widget_at(i);
            GtkWidget* widget = main ? placed_widget(main) : nullptr;
            // A control that has no widget, or whose placed widget is hidden, is neither
            // bounds-checked nor counted for overlap.
            if (!widget || !gtk_widget_get_visible(widget))
                continue;
            const auto place = shown.place_of(widget);
            EXPECT_GE(place.x, 0) << "control " << control.declared.id;
            EXPECT_GE(place.y, 0) << "control " << control.declared.id;
            // The bounds are inclusive: a control whose right edge equals the content width
            // passes.
            EXPECT_LE(place.x + place.width, content.width) << "control " << control.declared.id;
            EXPECT_LE(place.y + place.height, content.height) << "control " << control.declared.id;
            if (control.declared.at) {
                // Where the units say; a text longer than the box makes it grow (a static's
                // down, others across) and a combo box is one line high.
                const auto units = to_pixels(*control.declared.at, base);
                const auto kind = control.declared.kind;
                const bool texts = kind == ControlKind::static_text || kind == ControlKind::push_button
                    || kind == ControlKind::check_box || kind == ControlKind::radio_button;
                EXPECT_EQ(place.x, units.x) << "control " << control.declared.id;
                EXPECT_EQ(place.y, units.y) << "control " << control.declared.id;
                // Push buttons, check boxes and radio buttons may be wider than their units. A
                // static must have exactly its width, and every other kind has its width checked
                // exactly.
                if (texts && kind != ControlKind::static_text)
                    EXPECT_GE(place.width, units.width) << "control " << control.declared.id;
                else
                    EXPECT_EQ(place.width, units.width) << "control " << control.declared.id;
                // A static's height may grow, a combo box's height is not checked, and every other
                // kind must match its units exactly.
                if (kind == ControlKind::static_text)
                    EXPECT_GE(place.height, units.height) << "control " << control.declared.id;
                else if (kind != ControlKind::combo_box)
                    EXPECT_EQ(place.height, units.height) << "control " << control.declared.id;
            }
            // Group boxes are left out of the overlap check because they enclose other controls by
            // design.
            if (control.declared.kind != ControlKind::group_box)
                visible.push_back({control.declared.id, place, control.declared.at});
            // A picture the template names is shipped with its program.
            if (control.declared.kind == ControlKind::image && control.image != 0)
                EXPECT_NE(gtk_image_get_storage_type(GTK_IMAGE(main)), GTK_IMAGE_EMPTY)
                    << "picture " << control.image << " of control " << control.declared.id;
            // A list view laid out with the others shows all its columns.
            if (control.declared.kind == ControlKind::list_view && !control.declared.at)
                EXPECT_GE(shown.place_of(main).width, columns_width(GTK_TREE_VIEW(main))) << "list view " << control.declared.id;
        }
        // A field's own button ("Browse", "...") shows on the field's row.
        const auto& controls = dialog_template->controls;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Only controls without a fixed place are checked here, since a placed button sits
            // wherever its units say.
            if (controls[i].at || !is_side_button(controls, i))
                continue;
            std::size_t field = i - 1;
            // Walks back past the entries shown as a buddy to reach the field that the button
            // belongs to.
            while (shown_as_buddy(controls, field))
                --field;
            GtkWidget* button = shown.view->control_widget_at(i);
            GtkWidget* beside = shown.view->control_widget_at(field);
            if (!button || !beside || !gtk_widget_get_visible(button) || !gtk_widget_get_visible(beside))
                continue;
            const auto button_place = shown.place_of(placed_widget(button));
            const auto field_place = shown.place_of(placed_widget(beside));
            // The vertical spans must intersect, and the button must start at or to the right of
            // the field's right edge.
            EXPECT_TRUE(button_place.y < field_place.y + field_place.height && field_place.y < button_place.y + button_place.height
                && button_place.x >= field_place.x + field_place.width)
                << "button " << controls[i].id << " is not beside field " << controls[field].id;
        }
        for (std::size_t a = 0; a < visible.size(); ++a) {
            for (std::size_t b = a + 1; b < visible.size(); ++b) {
                // Places the template gives overlapping are its own design.
                const auto& [first, second] = std::tie(visible[a], visible[b]);
                // The pair is skipped only when both controls are placed and their unit rectangles
                // overlap. A pair where either control is laid out by the toolkit must never
                // overlap.
                if (first.units && second.units && overlap(units_rect(*first.units), units_rect(*second.units)))
                    continue;
                EXPECT_FALSE(overlap(first.place, second.place))
                    << "controls " << first.id << " and " << second.id << " overlap";
            }
        }
        // The look of the placed templates and the save dialog's panel, at the pinned font size.
        const bool pinned = !scale || std::string(scale) == "1";
        // The reference pictures are compared only when GDK_DPI_SCALE is unset or exactly "1", so
        // scaled runs do not fail on size.
        if (pinned && (dialog_template->id == 175 || dialog_template->id == 177 || dialog_template->id == 195
                          || dialog_template->id == 265)) {
            auto picture = widget_picture(shown.window);
            ASSERT_TRUE(picture);
            const auto reference = std::string(std::getenv("TALVERIN_SCREEN_REFERENCES")) + "/dialog-"
                + std::to_string(dialog_template->id) + ".png";
            if (auto problem = testing::check_picture(*picture, reference))
                ADD_FAILURE() << *problem;
        }
        // When this variable names a folder, every template's picture is saved there as <id>.png,
        // whether or not any check failed.
        if (const char* folder = std::getenv("TALVERIN_TEMPLATE_PICTURES")) {
            if (auto picture = widget_picture(shown.window))
                picture->save_png(std::string(folder) + "/" + std::to_string(dialog_template->id) + ".png");
        }
    }
}

}
}
