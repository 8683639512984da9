// What the user does on the widgets reaches the dialog as its user_* calls, once per
// change; what the program sets reaches the widgets, notifying only as the model says;
// the keys do what a dialog's keys do; message boxes answer as their type says.

#include "platform/ui/gtk/dialog_view.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/testing/picture_compare.h"
#include "platform/ui/gtk/tests/screen_test_support.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>

namespace platform::ui::gtk {
namespace {

using testing::click;
using testing::drawn_widget;
using testing::find_control;
using testing::press_key;
using testing::recording_dialog;
using testing::screen_fixture;

TEST(Exchange, TypedKeysReachTheControlWithOneNotificationPerChange)
{
    screen_fixture fixture;
    recording_dialog dialog(1, fixture.host());
    dialog.on_start = [](recording_dialog& d) { d.GotoDlgCtrl(10); };
    std::string typed;
    int updates = 0;
    int changes = 0;
    fixture.when_shown("dialog-1", [&](GtkWidget* window) {
        testing::focus_window(window);
        testing::type_text(window, "Ann");
        fixture.run_until([&] { return dialog.item(10).text == "Ann"; });
        typed = dialog.item(10).text;
        updates = dialog.count(10, EN_UPDATE);
        changes = dialog.count(10, EN_CHANGE);
        press_key(window, GDK_KEY_Escape);
    });
    // Escape pressed in the shown callback is what ends the modal loop, so DoModal gives IDCANCEL
    // here; the counts were taken inside the callback while the window still stood.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(typed, "Ann");
    // One keystroke per character of "Ann", so exactly three of each notification; a widget that
    // reported one change twice would give six.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(changes, 3);
}

// The program's setters run from the command handler while the window is up, so the widgets are
// already live when they are written.
TEST(Exchange, TextTheProgramSetsReachesTheWidgetNotifyingOnce)
{
    screen_fixture fixture;
    recording_dialog dialog(1, fixture.host());
    // Only a click on control 21 is handled (returns true); every other command falls through as
    // unhandled.
    dialog.on_command = [](recording_dialog& d, int control, int code) {
        if (control == 21 && code == BN_CLICKED) {
            d.SetDlgItemText(10, "set by the program");
            d.CheckDlgButton(12, true);
            d.set_cur_sel(15, 2);
            return true;
        }
        return false;
    };
    std::string shown;
    bool checked = false;
    int choice = -1;
    fixture.when_shown("dialog-1", [&](GtkWidget* window) {
        click(find_control(window, 21));
        // The model changes first; settle then lets the widgets catch up before they are read
        // directly.
        fixture.run_until([&] { return dialog.item(10).text == "set by the program"; });
        fixture.settle(window);
        // These read the toolkit widgets themselves, not the model, so they prove the values
        // reached the screen.
        shown = gtk_entry_get_text(GTK_ENTRY(find_control(window, 10)));
        checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(find_control(window, 12)));
        choice = gtk_combo_box_get_active(GTK_COMBO_BOX(find_control(window, 15)));
        click(find_control(window, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "set by the program");
    EXPECT_TRUE(checked);
    EXPECT_EQ(choice, 2);
    // The model's one EN_UPDATE and EN_CHANGE; writing the widget added none.
    EXPECT_EQ(dialog.count(10, EN_UPDATE), 1);
    EXPECT_EQ(dialog.count(10, EN_CHANGE), 1);
    // CheckDlgButton and set_cur_sel reach the widgets without sending BN_CLICKED or CBN_SELCHANGE
    // back to the dialog.
    EXPECT_EQ(dialog.count(12, BN_CLICKED), 0);
    EXPECT_EQ(dialog.count(15, CBN_SELCHANGE), 0);
}

// A static made to show run-time text shows its "&" and tabs as they are; a label's "&"
// marks its mnemonic. Before, a service's "Closed & gone" showed as "Closed _gone".
TEST(Exchange, AStaticWithoutPrefixShowsItsTextAsItStands)
{
    screen_fixture fixture;
    recording_dialog dialog(9, fixture.host());
    // The text is set before the window shows, so the widget is built or filled with it before the
    // first draw.
    dialog.on_start = [](recording_dialog& d) { d.SetDlgItemText(51, "Closed & gone\tnow"); };
    std::string label;
    std::string status;
    fixture.when_shown("dialog-9", [&](GtkWidget* window) {
        fixture.settle(window);
        // gtk_label_get_text gives the text as the label shows it, without mnemonic markup, so
        // both values compare what the user reads.
        label = gtk_label_get_text(GTK_LABEL(find_control(window, 50)));
        status = gtk_label_get_text(GTK_LABEL(find_control(window, 51)));
        click(find_control(window, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(label, "Label");
    EXPECT_EQ(status, "Closed & gone\tnow");
}

// A placed static shows its text down to the control below it and no further: a service's
// long refusal set as a status text ran down over the buttons under it.
TEST(Exchange, APlacedStaticKeepsALongTextAboveTheControlsBelowIt)
{
    screen_fixture fixture;
    recording_dialog dialog(3, fixture.host());
    std::string long_text;
    // Forty repeats make a text far wider than the dialog, so it has to wrap over many lines and
    // would reach the buttons if nothing stopped it.
    for (int i = 0; i < 40; ++i)
        long_text += "the named file clickto" + std::to_string(i) + ".html is not in the package; ";
    dialog.on_start = [&](recording_dialog& d) { d.SetDlgItemText(34014, long_text); };
    int marked_rows = -1;
    fixture.when_shown("dialog-3", [&](GtkWidget* window) {
        fixture.settle(window);
        GtkWidget* label = find_control(window, 34014);
        GtkWidget* yes = find_control(window, 6);
        // The static stands left of and above the buttons; under it, beside "Yes", is the
        // dialog's background only.
        int left = 0, yes_left = 0, yes_top = 0, unused = 0;
        // Only the static's left edge matters; its y offset goes into unused.
        gtk_widget_translate_coordinates(label, window, 0, 0, &left, &unused);
        gtk_widget_translate_coordinates(yes, window, 0, 0, &yes_left, &yes_top);
        const drawn_widget drawn(window);
        // The reference colour is sampled at the static's left edge on the top row of "Yes", a
        // spot the comment above takes to be plain background.
        const auto background = drawn.at(left, yes_top);
        marked_rows = 0;
        // Each pixel row over the height of "Yes" is scanned from the static's left edge to 4
        // pixels short of the button, keeping clear of the button's own edge; a row counts once,
        // at its first pixel that differs from the background, so marked_rows is the number of
        // rows the text drew into.
        for (int y = yes_top; y < yes_top + gtk_widget_get_allocated_height(yes); ++y) {
            for (int x = left; x < yes_left - 4; ++x) {
                if (drawn.at(x, y) != background) {
                    ++marked_rows;
                    break;
                }
            }
        }
        // Control 7 closes the dialog with its own id, which is what DoModal must return below.
        click(find_control(window, 7));
    });
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(marked_rows, 0);
}

// A user's action on one kind of control and what the model shows after it.
struct kind_case {
    const char* name;
    std::function<void(GtkWidget* window)> act;
    std::function<bool(const Dialog&)> reached;
    int control;
    int code;
};

TEST(Exchange, TypingIntoAFieldTheModelHadNotFocusedKeepsTheCaretWhereItIs)
{
    // The field has the toolkit's focus, but its window never heard it come in (no window
    // manager gave the window the focus): the first key moves the model's focus there.
    screen_fixture fixture;
    recording_dialog dialog(1, fixture.host());
    dialog.on_start = [](recording_dialog& d) { d.GotoDlgCtrl(11); };
    std::string typed;
    fixture.when_shown("dialog-1", [&](GtkWidget* window) {
        fixture.settle(window);
        // A synthetic focus-out (send_event set) tells the window it has lost the focus, so the
        // model has not seen the field focused when the keys arrive.
        GdkEvent* away = gdk_event_new(GDK_FOCUS_CHANGE);
        // The extra reference is needed because freeing the event releases the window it names.
        away->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        away->focus_change.send_event = TRUE;
        away->focus_change.in = FALSE;
        gtk_main_do_event(away);
        gdk_event_free(away);
        GtkWidget* name = find_control(window, 10);
        // Sets the toolkit's focus widget directly, with no focus-in reaching the model first.
        gtk_window_set_focus(GTK_WINDOW(window), name);
        // Each character is put in the way a key press would be: selection removed, character
        // inserted at the caret, caret moved past it.
        for (const char* key : {"h", "t", "t", "p"}) {
            // As a key does: what is selected goes, the character comes at the caret.
            gtk_editable_delete_selection(GTK_EDITABLE(name));
            gint at = gtk_editable_get_position(GTK_EDITABLE(name));
            gtk_editable_insert_text(GTK_EDITABLE(name), key, -1, &at);
            gtk_editable_set_position(GTK_EDITABLE(name), at);
            // The model must match the widget after each key, and settle lets its focus move land
            // before the next one; if that move reset the caret or selected the text, later
            // characters would land elsewhere or replace earlier ones, and the text would not read
            // "http".
            fixture.run_until([&] { return dialog.item(10).text == gtk_entry_get_text(GTK_ENTRY(name)); });
            fixture.settle(window);
        }
        typed = dialog.item(10).text;
        press_key(window, GDK_KEY_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(typed, "http");
}

TEST(Exchange, EveryKindOfControlTellsTheModelWhatTheUserDid)
{
    const std::vector<kind_case> cases {
        {"check", [](GtkWidget* w) { click(find_control(w, 12)); }, [](const Dialog& d) { return d.item(12).checked; }, 12, BN_CLICKED},
        {"radio", [](GtkWidget* w) { click(find_control(w, 14)); },
            [](const Dialog& d) { return d.item(14).checked && !d.item(13).checked; }, 14, BN_CLICKED},
        {"combo", [](GtkWidget* w) { gtk_combo_box_set_active(GTK_COMBO_BOX(find_control(w, 15)), 1); },
            [](const Dialog& d) { return d.item(15).selection == 1 && d.item(15).text == "beta"; }, 15, CBN_SELCHANGE},
        {"typed combo", [](GtkWidget* w) { gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(find_control(w, 16)))), "three"); },
            [](const Dialog& d) { return d.item(16).text == "three"; }, 16, CBN_EDITCHANGE},
        {"list", [](GtkWidget* w) {
             GtkTreePath* path = gtk_tree_path_new_from_indices(2, -1);
             gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(find_control(w, 17))), path);
             gtk_tree_path_free(path);
         },
            [](const Dialog& d) { return d.item(17).selection == 2; }, 17, LBN_SELCHANGE},
        {"spin", [](GtkWidget* w) { gtk_spin_button_spin(GTK_SPIN_BUTTON(find_control(w, 18)), GTK_SPIN_STEP_FORWARD, 1); },
            [](const Dialog& d) { return d.item(19).position == 1 && d.item(18).text == "1"; }, 18, EN_CHANGE},
        {"notes", [](GtkWidget* w) {
             // The multi-line field keeps its newline through to the model's text.
             gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(find_control(w, 11))), "two\nlines", -1);
         },
            [](const Dialog& d) { return d.item(11).text == "two\nlines"; }, 11, EN_CHANGE},
    };
    screen_fixture fixture;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new dialog for each row keeps the notification counts from one row out of the next,
        // while the one fixture serves them all.
        recording_dialog dialog(1, fixture.host());
        bool reached = false;
        fixture.when_shown("dialog-1", [&](GtkWidget* window) {
            row.act(window);
            // run_until returns whether the predicate became true, so a row whose model never
            // changed fails on its own line.
            reached = fixture.run_until([&] { return row.reached(dialog); });
            click(find_control(window, IDCANCEL));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(reached);
        // Exactly one notification: a widget that fires twice for one user action fails here.
        EXPECT_EQ(dialog.count(row.control, row.code), 1);
    }
}

// A 0 typed into an emptied spin field is the user's 0, though the field's value reads 0 too.
TEST(Exchange, AZeroTypedIntoASpinFieldReachesTheDialog)
{
    screen_fixture fixture;
    recording_dialog dialog(1, fixture.host());
    dialog.on_start = [](recording_dialog& d) {
        d.SetDlgItemText(18, "2");
        d.GotoDlgCtrl(18);
    };
    std::string shown;
    fixture.when_shown("dialog-1", [&](GtkWidget* window) {
        GtkWidget* field = find_control(window, 18);
        testing::focus_window(window);
        // Selecting everything and pressing Backspace empties the field; the model must see the
        // empty text before the 0 is typed.
        gtk_editable_select_region(GTK_EDITABLE(field), 0, -1);
        press_key(window, GDK_KEY_BackSpace);
        fixture.run_until([&] { return dialog.item(18).text.empty(); });
        fixture.settle(window); // the emptied field's value falls back to the counter's 0
        // The counter's value is 0 both before and after this key, so only the text shows the
        // change; the model must still get "0".
        testing::type_text(window, "0");
        fixture.run_until([&] { return dialog.item(18).text == "0"; });
        fixture.settle(window);
        shown = gtk_entry_get_text(GTK_ENTRY(field));
        click(find_control(window, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.item(18).text, "0");
    EXPECT_EQ(shown, "0");
}

// A double click on a list's item selects it and tells the dialog so (LBN_DBLCLK), which
// the bookmark list, the spelling suggestions and the address book act on.
TEST(Exchange, ADoubleClickOnAListItemSelectsItAndTellsTheDialog)
{
    screen_fixture fixture;
    recording_dialog dialog(1, fixture.host());
    bool reached = false;
    fixture.when_shown("dialog-1", [&](GtkWidget* window) {
        GtkWidget* list = find_control(window, 17);
        fixture.settle(window);
        GdkRectangle row;
        // Row 2's background area comes in the tree view's bin-window coordinates.
        GtkTreePath* path = gtk_tree_path_new_from_indices(2, -1);
        gtk_tree_view_get_background_area(GTK_TREE_VIEW(list), path, nullptr, &row);
        gtk_tree_path_free(path);
        int x = 0;
        int y = 0;
        // Converted to widget coordinates, 4 pixels in from the row's left and at half its height,
        // so the double click lands inside row 2.
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(list), row.x + 4, row.y + row.height / 2, &x, &y);
        testing::double_click(list, x, y);
        reached = fixture.run_until([&] { return dialog.count(17, LBN_DBLCLK) > 0; });
        click(find_control(window, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(reached);
    EXPECT_EQ(dialog.count(17, LBN_DBLCLK), 1);
    // The double click must select the row with one LBN_SELCHANGE as well as send one LBN_DBLCLK,
    // and the model's selection ends at 2.
    EXPECT_EQ(dialog.count(17, LBN_SELCHANGE), 1);
    EXPECT_EQ(dialog.item(17).selection, 2);
}

// The time picker's fields are typed into as the picker shows them: Tab goes on to the next
// field, Enter takes the time and closes the picker; the focus stays in the picker while the
// time it takes moves the dialog's focus to it (from the check box clicked before).
TEST(Exchange, TabGoesThroughTheTimePickersFieldsAndEnterTakesTheTime)
{
    screen_fixture fixture;
    recording_dialog dialog(7, fixture.host());
    bool tabbed = false;
    bool closed = false;
    fixture.when_shown("dialog-7", [&](GtkWidget* window) {
        fixture.settle(window);
        // Clicking check box 23 first gives the dialog's focus somewhere else, so the later move
        // to the picker is the time's doing.
        click(find_control(window, 23));
        fixture.run_until([&] { return dialog.focus() == 23; });
        GtkWidget* picker = find_control(window, 22);
        // The picker is a menu button; its fields live in the popover it opens.
        GtkWidget* popover = GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(picker)));
        click(picker);
        fixture.run_until([&] { return gtk_widget_get_visible(popover); });
        // The first two children of the popover's container are taken as hours and minutes, in the
        // order the container lists them.
        GList* fields = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(popover))));
        GtkWidget* hours = GTK_WIDGET(g_list_nth_data(fields, 0));
        GtkWidget* minutes = GTK_WIDGET(g_list_nth_data(fields, 1));
        // g_list_free frees the list only; the widgets stay owned by their container.
        g_list_free(fields);
        gtk_widget_grab_focus(hours);
        // Selecting the whole hours text makes the typed "9" replace it instead of adding to it.
        gtk_editable_select_region(GTK_EDITABLE(hours), 0, -1);
        testing::type_text(window, "9");
        press_key(window, GDK_KEY_Tab);
        fixture.settle(window);
        // Tab must stay inside the popover and land on the minutes field.
        tabbed = gtk_widget_has_focus(minutes);
        testing::type_text(window, "30");
        press_key(window, GDK_KEY_Return);
        closed = fixture.run_until([&] { return !gtk_widget_get_visible(popover); });
        // Enter takes the time; the model's minute must reach 30 before the dialog is cancelled.
        fixture.run_until([&] { return dialog.item(22).moment.minute == 30; });
        // The popover is popped down regardless of what closed reported, so the Cancel click below
        // reaches the dialog.
        gtk_popover_popdown(GTK_POPOVER(popover));
        click(find_control(window, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(tabbed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialog.item(22).moment.hour, 9);
    EXPECT_EQ(dialog.item(22).moment.minute, 30);
}

TEST(Exchange, AHundredThousandRowsOpenWithoutTheirTexts)
{
    screen_fixture fixture;
    recording_dialog dialog(4, fixture.host());
    std::size_t asked = 0;
    // The list view gets 100000 rows whose values are their own indexes, and a cell_text that
    // counts each call.
    dialog.on_start = [&asked](recording_dialog& d) {
        auto& rows = d.item(30);
        rows.rows.resize(100000);
        for (std::size_t i = 0; i < rows.rows.size(); ++i)
            rows.rows[i] = i;
        rows.cell_text = [&asked](std::size_t value, std::size_t column) {
            ++asked;
            // Column 0 shows "row N" and the other columns the bare number.
            return (column == 0 ? "row " : "") + std::to_string(value);
        };
    };
    fixture.when_shown("dialog-4", [&](GtkWidget* window) { click(find_control(window, IDOK)); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Some texts must be asked for, since rows are shown, but fewer than 2000 for 100000 rows:
    // only the rows on screen are asked for.
    EXPECT_GT(asked, 0u);
    EXPECT_LT(asked, 2000u);
}

TEST(Exchange, AListThatGetsTheFocusSelectsNothingByItself)
{
    screen_fixture fixture;
    struct row {
        int dialog;
        int list;
        int notification;
        int close;
    } rows[] = {{1, 17, LBN_SELCHANGE, IDCANCEL}, {4, 30, NM_CLICK, IDOK}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.list);
        recording_dialog dialog(r.dialog, fixture.host());
        // The list box has its items from the template; the list view gets three rows.
        dialog.on_start = [&r](recording_dialog& d) {
            auto& list = d.item(r.list);
            // Only the list view needs rows set; the list box keeps what its template gives it.
            if (list.declared.kind != ControlKind::list_view)
                return;
            list.rows = {0, 1, 2};
            list.cell_text = [](std::size_t value, std::size_t) { return "row " + std::to_string(value); };
        };
        fixture.when_shown("dialog-" + std::to_string(r.dialog), [&](GtkWidget* window) {
            testing::focus_window(window);
            // Focus alone must select nothing: no notification, no selection index and an empty
            // selected set after the dialog ends.
            gtk_widget_grab_focus(find_control(window, r.list));
            fixture.settle(window);
            click(find_control(window, r.close));
        });
        EXPECT_EQ(dialog.DoModal(), r.close);
        EXPECT_EQ(dialog.count(r.list, r.notification), 0);
        EXPECT_EQ(dialog.item(r.list).selection, -1);
        EXPECT_TRUE(dialog.item(r.list).selected.empty());
    }
}

// The program's Symbol dialog as its list shows on the screen: small icons from bitmap 272,
// 21 pixels each on magenta, one item per picture.
class symbols_dialog final : public Dialog {
public:
    // The template with id 271 is taken from the loaded templates, and the base OnInitDialog runs
    // before the list is filled.
    symbols_dialog(const DialogTemplates& templates, UiHost& host) : Dialog(templates.get(271), host) { }
    bool OnInitDialog() override
    {
        Dialog::OnInitDialog();
        auto& list = item(1200);
        // 192 items, each valued with its own index.
        list.rows.resize(192);
        for (std::size_t i = 0; i < list.rows.size(); ++i)
            list.rows[i] = i;
        // Pictures are 21 pixels wide, and magenta is passed as the colour that marks their
        // background; if loading fails, small_images stays unset, which the test below asserts
        // against.
        if (auto pictures = ImageList::load(testing::test_resources() + "/bitmaps/272.png", 21, gfx::color {255, 0, 255}))
            list.small_images = std::make_shared<const ImageList>(std::move(*pictures));
        // Each item's picture index is its value, so item i shows picture i.
        list.image_of = [](std::size_t value) { return static_cast<int>(value); };
        return true;
    }
};

TEST(Exchange, ASmallIconListShowsEachItemsPictureAndMarksTheItemClicked)
{
    screen_fixture fixture;
    const auto templates = DialogTemplates::load(testing::test_resources() + "/dialogs.txt");
    symbols_dialog dialog(templates, fixture.host());
    bool marked = false;
    std::optional<gfx::bitmap> picture;
    fixture.when_shown("dialog-271", [&](GtkWidget* window) {
        // No item is marked before anything is selected.
        EXPECT_EQ(dialog.item(1200).selection_mark, -1);
        GtkTreePath* path = gtk_tree_path_new_from_indices(5, -1);
        // Selecting item 5 in the icon view must move the model's selection_mark to 5.
        gtk_icon_view_select_path(GTK_ICON_VIEW(find_control(window, 1200)), path);
        gtk_tree_path_free(path);
        marked = fixture.run_until([&] { return dialog.item(1200).selection_mark == 5; });
        fixture.settle(window);
        picture = widget_picture(window);
        click(find_control(window, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_TRUE(dialog.item(1200).small_images);
    EXPECT_TRUE(marked);
    ASSERT_TRUE(picture);
    // The reference picture is read from the folder named by the environment variable;
    // check_picture returns a problem description only when the pictures differ.
    const auto reference = std::string(std::getenv("TALVERIN_SCREEN_REFERENCES")) + "/dialog-271.png";
    if (auto problem = testing::check_picture(*picture, reference))
        ADD_FAILURE() << *problem;
}

TEST(Exchange, EveryClickAmongASmallIconListsItemsChoosesOneAlsoWhenTheListIsScrolled)
{
    screen_fixture fixture;
    const auto templates = DialogTemplates::load(testing::test_resources() + "/dialogs.txt");
    symbols_dialog dialog(templates, fixture.host());
    std::vector<std::string> missed;
    fixture.when_shown("dialog-271", [&](GtkWidget* window) {
        GtkWidget* list = find_control(window, 1200);
        fixture.settle(window);
        // A few steps of the wheel leave the rows at an offset that is no multiple of their height.
        for (int step = 0; step < 11; ++step) {
            testing::scroll(list, 10, 10, GDK_SCROLL_DOWN);
            fixture.settle(window);
        }
        // Returns item's cell rectangle as the icon view reports it for the current scroll.
        const auto cell = [&](int item) {
            GtkTreePath* path = gtk_tree_path_new_from_indices(item, -1);
            GdkRectangle rect {};
            gtk_icon_view_get_cell_rect(GTK_ICON_VIEW(list), path, nullptr, &rect);
            gtk_tree_path_free(path);
            return rect;
        };
        // Clears the selection, clicks at (x, y) and records the point as "x,y" if nothing is
        // selected afterwards.
        const auto chosen_after_click = [&](int x, int y) {
            gtk_icon_view_unselect_all(GTK_ICON_VIEW(list));
            click(list, 1, x, y);
            fixture.settle(window);
            GList* items = gtk_icon_view_get_selected_items(GTK_ICON_VIEW(list));
            const bool chosen = items != nullptr;
            g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
            if (!chosen)
                missed.push_back(std::to_string(x) + "," + std::to_string(y));
        };
        GtkAllocation shown;
        gtk_widget_get_allocation(list, &shown);
        // Down the middle of the second column, then across a row shown whole.
        const GdkRectangle second = cell(1);
        // Every pixel row of the visible height, down the middle of item 1's column, must choose
        // an item.
        for (int y = 0; y < shown.height; ++y)
            chosen_after_click(second.x + second.width / 2, y);
        int first = 0;
        // The first item whose top is not above the shown area; 191 is the last of the 192
        // indexes.
        while (first < 191 && cell(first).y < 0)
            ++first;
        int last = first;
        // Extends along the same row for as long as the next item has the same top.
        while (last < 191 && cell(last + 1).y == cell(first).y)
            ++last;
        // The row must hold at least two items for the sweep across it to mean anything.
        EXPECT_GT(last, first);
        // Every pixel from the row's first item's left edge to its last item's right edge, at half
        // the row's height.
        for (int x = cell(first).x; x < cell(last).x + cell(last).width; ++x)
            chosen_after_click(x, cell(first).y + cell(first).height / 2);
        click(find_control(window, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(missed.empty()) << "clicks that chose no item: " << ::testing::PrintToString(missed);
}

TEST(Keys, EnterPressesTheDefaultButtonEscapeCancels)
{
    screen_fixture fixture;
    // A plain field, a number field with its arrows, a list and a closed drop-down list.
    struct row {
        int dialog;
        int field;
        int answer;
    };
    // Each row names a dialog, the control focused at start and the answer Enter must give; the
    // focused control must not keep Enter for itself.
    for (const row& keyed : {row {2, 10, 6}, row {1, 18, IDOK}, row {1, 17, IDOK}, row {1, 15, IDOK}}) {
        recording_dialog dialog(keyed.dialog, fixture.host());
        dialog.on_start = [field = keyed.field](recording_dialog& d) { d.GotoDlgCtrl(field); };
        fixture.when_shown("dialog-" + std::to_string(keyed.dialog), [](GtkWidget* window) {
            testing::focus_window(window);
            press_key(window, GDK_KEY_Return);
        });
        EXPECT_EQ(dialog.DoModal(), keyed.answer) << keyed.field;
    }
    {
        recording_dialog dialog(2, fixture.host());
        // With nothing focused by the program, Escape still cancels.
        fixture.when_shown("dialog-2", [](GtkWidget* window) { press_key(window, GDK_KEY_Escape); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

TEST(Sheets, ATabRefusedOnceIsTakenAtTheNextClick)
{
    // The first page keeps the sheet once (a value out of range), then lets it go.
    struct keeping_page final : PropertyPage {
        using PropertyPage::PropertyPage;
        int refusals = 1;
        // The first call sees 1 and refuses, leaving 0; the second sees 0 and allows the change,
        // leaving -1, which is why -1 below means exactly two calls.
        bool OnKillActive() override { return refusals-- <= 0; }
    };
    screen_fixture fixture;
    keeping_page first(testing::test_dialogs().get(2), fixture.host());
    PropertyPage second(testing::test_dialogs().get(4), fixture.host());
    PropertySheet sheet(77, "Sheet", fixture.host());
    sheet.AddPage(first);
    sheet.AddPage(second);
    // The user's steps, each once the sheet has shown its answer to the one before (the
    // sheet's own loop runs between them, as between a user's clicks).
    struct user {
        std::function<bool()> step;
        // Used as an idle source: it keeps running while step returns true and is removed once it
        // returns false.
        static gboolean next(gpointer data) { return static_cast<user*>(data)->step() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; }
    } user;
    fixture.when_shown("sheet-77", [&](GtkWidget* window) {
        testing::focus_window(window);
        GtkWidget* tabs = testing::find_named(window, "sheet-tabs");
        ASSERT_NE(tabs, nullptr);
        GtkWidget* tab = gtk_notebook_get_tab_label(GTK_NOTEBOOK(tabs), gtk_notebook_get_nth_page(GTK_NOTEBOOK(tabs), 1));
        // Tab and notebook allocations share a parent's coordinates, so subtracting gives the tab
        // label's middle relative to the notebook the click is sent to.
        const auto click_tab = [tabs, tab] {
            GtkAllocation label {};
            GtkAllocation book {};
            gtk_widget_get_allocation(tab, &label);
            gtk_widget_get_allocation(tabs, &book);
            click(tabs, 1, label.x - book.x + label.width / 2, label.y - book.y + label.height / 2);
        };
        click_tab();
        int clicks = 1;
        // Ten seconds is the limit after which the user gives up and presses Escape.
        const gint64 limit = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        // clicks is captured by value in a mutable lambda, so its count carries from one idle call
        // to the next.
        user.step = [&, window, click_tab, clicks, limit]() mutable {
            // Once the first click has been refused, the sheet must still be on page 0, and the
            // tab is clicked again.
            if (clicks == 1 && first.refusals < 1) {
                EXPECT_EQ(sheet.active_index(), 0);
                click_tab();
                ++clicks;
            } else if ((clicks == 2 && sheet.active_index() == 1) || g_get_monotonic_time() > limit) {
                press_key(window, GDK_KEY_Escape);
                return false;
            }
            return true;
        };
        // The first step runs only after the sheet's loop has handled the first click.
        g_idle_add(&user::next, &user);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(sheet.active_index(), 1);
    EXPECT_EQ(first.refusals, -1);
}

TEST(Places, ADialogOpensWhereItIsToldAndKeepsWhereItWasMoved)
{
    screen_fixture fixture;
    recording_dialog dialog(1, fixture.host());
    // The rectangle is set before DoModal, so the window opens at 200, 150.
    dialog.set_window_rect({200, 150, 400, 300});
    int x = -1;
    int y = -1;
    fixture.when_shown("dialog-1", [&](GtkWidget* window) {
        fixture.settle(window);
        gtk_window_get_position(GTK_WINDOW(window), &x, &y);
        gtk_window_move(GTK_WINDOW(window), 320, 260);
        // Moving the window must update the model's window_rect, which is kept after the dialog
        // ends.
        fixture.run_until([&] { return dialog.window_rect() && dialog.window_rect()->left == 320; });
        press_key(window, GDK_KEY_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    ASSERT_TRUE(dialog.window_rect());
    EXPECT_EQ(dialog.window_rect()->left, 320);
    EXPECT_EQ(dialog.window_rect()->top, 260);
}

TEST(Keys, TabAndShiftTabFollowTheTemplatesOrderNotThePlaces)
{
    // The list stands to the left of the two fields, its middle below the first one's.
    screen_fixture fixture;
    recording_dialog dialog(8, fixture.host());
    dialog.on_start = [](recording_dialog& d) { d.GotoDlgCtrl(30); };
    std::vector<int> forward;
    std::vector<int> back;
    fixture.when_shown("dialog-8", [&](GtkWidget* window) {
        testing::focus_window(window);
        const auto step = [&](GdkModifierType modifiers, std::vector<int>& into) {
            // Each step waits until the dialog's focus leaves the control it started on, then
            // records where it landed.
            const int from = dialog.focus();
            press_key(window, GDK_KEY_Tab, modifiers);
            fixture.run_until([&] { return dialog.focus() != from; });
            into.push_back(dialog.focus());
        };
        for (int i = 0; i < 6; ++i)
            step(GdkModifierType(0), forward);
        for (int i = 0; i < 6; ++i)
            step(GDK_SHIFT_MASK, back);
        press_key(window, GDK_KEY_Escape);
    });
    dialog.DoModal();
    // Six Tabs from 30 come back to 30, so the cycle has six stops; Shift-Tab walks the same cycle
    // backwards.
    EXPECT_EQ(forward, (std::vector<int> {31, 32, 33, 1, 2, 30}));
    EXPECT_EQ(back, (std::vector<int> {2, 1, 33, 32, 31, 30}));
}

TEST(Keys, EscapeAndTheCloseButtonCancelUnlessTheCancelButtonIsDisabled)
{
    screen_fixture fixture;
    // A dialog without a Cancel button is cancelled by either, as the system's are.
    for (const bool by_close_button : {false, true}) {
        // Dialog 3 is closed either by the window's close request or by Escape; both must give
        // IDCANCEL.
        recording_dialog dialog(3, fixture.host());
        fixture.when_shown("dialog-3", [&](GtkWidget* window) {
            if (by_close_button)
                gtk_window_close(GTK_WINDOW(window));
            else
                press_key(window, GDK_KEY_Escape);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << (by_close_button ? "close button" : "Escape");
    }
    // A disabled Cancel button stops both.
    recording_dialog dialog(2, fixture.host());
    // With Cancel disabled, neither Escape nor the close request may end the dialog.
    dialog.on_start = [](recording_dialog& d) { d.EnableItem(IDCANCEL, false); };
    bool still_open = false;
    fixture.when_shown("dialog-2", [&](GtkWidget* window) {
        press_key(window, GDK_KEY_Escape);
        gtk_window_close(GTK_WINDOW(window));
        // Lets both requests be handled before the dialog is checked as still open.
        fixture.settle();
        still_open = !dialog.ended();
        // Control 7 then ends it with its own id.
        click(find_control(window, 7));
    });
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_TRUE(still_open);
}

TEST(Keys, AltAndAMnemonicFocusTheFieldItNames)
{
    screen_fixture fixture;
    recording_dialog dialog(1, fixture.host());
    int focused = 0;
    fixture.when_shown("dialog-1", [&](GtkWidget* window) {
        testing::focus_window(window);
        // Alt with the mnemonic letter must move the dialog's focus to control 10.
        press_key(window, GDK_KEY_n, GDK_MOD1_MASK); // "&Name:"
        fixture.run_until([&] { return dialog.focus() == 10; });
        focused = dialog.focus();
        press_key(window, GDK_KEY_Escape);
    });
    dialog.DoModal();
    EXPECT_EQ(focused, 10);
}

TEST(MessageBoxes, EveryTypeShowsItsButtonsAndAnswersEnterAndEscape)
{
    struct row {
        unsigned type;
        std::vector<std::string> buttons;
        // enter is the answer of the default button the type chooses, so MB_DEFBUTTON2 gives the
        // second button's answer.
        int enter;  // the default's answer
        int escape; // 0: Escape leaves the box open
    };
    const std::vector<row> rows {
        {MB_OK, {"_OK"}, IDOK, IDOK},
        {MB_OKCANCEL, {"_OK", "_Cancel"}, IDOK, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {"_Yes", "_No"}, IDYES, 0},
        {MB_YESNO | MB_DEFBUTTON2, {"_Yes", "_No"}, IDNO, 0},
        {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, {"_Yes", "_No", "_Cancel"}, IDNO, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONHAND, {"_Retry", "_Cancel"}, IDRETRY, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {"_Abort", "_Retry", "_Ignore"}, IDRETRY, 0},
    };
    screen_fixture fixture;
    auto buttons_of = [](GtkWidget* box) {
        std::vector<std::string> labels;
        // The labels are read from the box's action area in the order its container lists them,
        // mnemonic underscores included.
        GtkWidget* area = gtk_dialog_get_action_area(GTK_DIALOG(box));
        GList* children = gtk_container_get_children(GTK_CONTAINER(area));
        for (GList* child = children; child; child = child->next)
            labels.emplace_back(gtk_button_get_label(GTK_BUTTON(child->data)));
        g_list_free(children);
        return labels;
    };
    for (const auto& [type, buttons, enter, escape] : rows) {
        SCOPED_TRACE(type);
        std::vector<std::string> shown;
        // Registered before each message_box call, so the callback runs once the box is shown.
        fixture.when_shown("message-box", [&](GtkWidget* box) {
            shown = buttons_of(box);
            press_key(box, GDK_KEY_Return);

        });
        EXPECT_EQ(fixture.host().message_box("Question?", type), enter);
        EXPECT_EQ(shown, buttons);
        // Escape answers where the box has Cancel (or OK alone); elsewhere the Enter after it does.
        fixture.when_shown("message-box", [&](GtkWidget* box) {
            press_key(box, GDK_KEY_Escape);
            // If Escape answered, the box is already closed; if not, this Enter gives the
            // default's answer.
            press_key(box, GDK_KEY_Return);
        });
        // Escape answers with its own value where the row has one, otherwise the box answers
        // Enter.
        EXPECT_EQ(fixture.host().message_box("Question?", type), escape != 0 ? escape : enter);
    }
}

}
}
