/*
 * Drives the default-font dialog through a scripted host and checks what ChooseDefaultFont writes
 * back into the settings. Each test builds a font_fixture, scripts the dialog's steps, then reads
 * the returned IDOK or IDCANCEL and the settings afterwards. The fixture's stored font starts with
 * every field set away from what the dialog produces, so a written field can be told from one left
 * alone. The size list is posted to the dialog rather than filled at once, so scripts wait for it
 * with await_html_sizes before they look at sizes.
 */
#include "frame_fixture.h"
#include "shell/default_font.h"

#include <gtest/gtest.h>

#include <limits>

using namespace shell;
using namespace shell::testing;
using namespace platform::ui;
using namespace platform::ui::testing;

namespace {

// The seven sizes the size box must hold once filled; await_html_sizes compares against this list
// whole, order included.
const std::vector<std::string> html_sizes {"8", "10", "12", "14", "18", "24", "36"};

struct font_fixture : frame_fixture {
    font_fixture()
    {
        // The dialog's queued work runs through this queue; the destructor unhooks it, so the host
        // keeps no pointer to this fixture's queue.
        host.set_ui_queue(&queue);
        context.settings.current_font = "Arial";
        // 13 matches no list entry, so the tests can see which neighbour the dialog picks: the
        // first test expects "12", at index 2.
        context.settings.size = 13;
        context.settings.weight = 400;
        // Underline and strike-out start set so a test can see them cleared: the dialog disables
        // both boxes, and OK then stores 0 for each.
        context.settings.is_under_line = 1;
        context.settings.is_strike_out = 1;
        context.settings.color = 0x00336699;
    }
    ~font_fixture() { host.set_ui_queue(nullptr); }

    // Registers the script for the next IDD_FONT_DIALOG and runs the choice; the script's ok() or
    // cancel() decides the returned value.
    int choose(ScriptedHost::Script script)
    {
        host.expect_dialog(IDD_FONT_DIALOG, std::move(script));
        return ChooseDefaultFont(context.settings, dialogs, host, fonts);
    }
};

// Waits for the posted size list, as the dialog's own loop would dispatch it.
void await_html_sizes(DialogDriver& d)
{
    auto& dialog = d.current();
    // wait_until lets queued messages run until the list matches; it returns false if it never
    // does, which the expectation reports.
    EXPECT_TRUE(d.wait_until([&] { return dialog.item(IDC_FONT_SIZE).items == html_sizes; }));
}

TEST(DefaultFont, OffersTheSevenSizesStartingNearTheStoredOne)
{
    font_fixture f;
    EXPECT_EQ(f.choose([](DialogDriver& d) {
        auto& dialog = d.current();
        await_html_sizes(d);
        EXPECT_EQ(dialog.item(IDC_FONT_SIZE).text, "12");
        EXPECT_EQ(dialog.get_cur_sel(IDC_FONT_SIZE), 2);
        for (int id : {IDC_FONT_STRIKEOUT, IDC_FONT_UNDERLINE}) {
            EXPECT_FALSE(dialog.item(id).enabled) << id;
            EXPECT_FALSE(dialog.IsDlgButtonChecked(id)) << id;
        }
        // A new face refills the size list, so the wait comes again, and the selection must stay
        // on the same index, 2.
        d.select(IDC_FONT_FACE, "Verdana");
        await_html_sizes(d);
        EXPECT_EQ(dialog.get_cur_sel(IDC_FONT_SIZE), 2);
        // The underline box is disabled, so the driver refuses the click instead of toggling it.
        EXPECT_THROW(d.click(IDC_FONT_UNDERLINE), ImpossibleInteraction);
        d.ok();
    }),
        IDOK);
    EXPECT_EQ(f.context.settings.current_font, "Verdana");
    EXPECT_EQ(f.context.settings.size, 12);
    EXPECT_EQ(f.context.settings.is_under_line, 0);
    EXPECT_EQ(f.context.settings.is_strike_out, 0);
    // No choice in the dialog touches the colour, so it must come back unchanged.
    EXPECT_EQ(f.context.settings.color, 0x00336699);
}

TEST(DefaultFont, AnyStoredSizeOpensTheDialog)
{
    // A hand-edited store may hold any number.
    for (int stored : {300000000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -12}) {
        font_fixture f;
        // Each value, whether huge, negative or at an int limit, must still let the list fill;
        // cancel then returns IDCANCEL.
        f.context.settings.size = stored;
        EXPECT_EQ(f.choose([](DialogDriver& d) {
            await_html_sizes(d);
            d.cancel();
        }),
            IDCANCEL)
            << stored;
    }
}

TEST(DefaultFont, TypedHalfPointSizesAreCutToWholePoints)
{
    font_fixture f;
    f.choose([](DialogDriver& d) {
        await_html_sizes(d);
        d.type(IDC_FONT_SIZE, "10.5");
        d.ok();
    });
    // A typed "10.5" is stored as 10: the fraction is dropped, not rounded.
    EXPECT_EQ(f.context.settings.size, 10);
}

TEST(DefaultFont, BoldOnlyAtWeightSevenHundred)
{
    struct row {
        const char* style;
        int weight;
        int bold;
    };
    // Only 700 counts as bold; Semibold stores its weight, 600, but its bold flag stays 0.
    for (const row& r : {row {"Semibold", 600, 0}, row {"Bold", 700, 1}, row {"Regular", 400, 0}}) {
        const auto& [style, weight, bold] = r;
        font_fixture f;
        // The flag starts as the opposite of the expected value, so each row proves it is written
        // and not merely left alone.
        f.context.settings.is_bold = 1 - bold;
        f.choose([style = r.style](DialogDriver& d) {
            d.select(IDC_FONT_FACE, "Verdana");
            d.select(IDC_FONT_STYLE, style);
            d.ok();
        });
        EXPECT_EQ(f.context.settings.weight, weight) << style;
        EXPECT_EQ(f.context.settings.is_bold, bold) << style;
    }
}

TEST(DefaultFont, CancelLeavesTheSettingsAsTheyWere)
{
    font_fixture f;
    auto before = f.context.settings;
    EXPECT_EQ(f.choose([](DialogDriver& d) {
        d.select(IDC_FONT_FACE, "Courier New");
        d.type(IDC_FONT_SIZE, "36");
        d.cancel();
    }),
        IDCANCEL);
    // The settings are compared whole: a face and size chosen before Cancel must leave no trace.
    EXPECT_EQ(f.context.settings, before);
}

TEST(DefaultFont, TheApplicationsChoiceNeedsAFontCatalogue)
{
    font_fixture f;
    f.start();
    // With no font catalogue set in the services, the application's own call returns IDCANCEL;
    // once one is set, the dialog runs and its face is stored.
    EXPECT_EQ(f.app->ChooseDefaultFont(), IDCANCEL);
    f.context.services.fonts = &f.fonts;
    f.host.expect_dialog(IDD_FONT_DIALOG, [](DialogDriver& d) {
        d.select(IDC_FONT_FACE, "Courier New");
        d.ok();
    });
    EXPECT_EQ(f.app->ChooseDefaultFont(), IDOK);
    EXPECT_EQ(f.context.settings.current_font, "Courier New");
}

}
