/*
 * Tests three dialog helpers: range-checked integer text exchange, reading the text of controls
 * and list or combo items, and loading bitmaps whose button colours are replaced from a system
 * colour table. A small dialog built from test template 430 exchanges two strings through
 * range-checked DDX calls. Each test drives that dialog through a host fixture, which scripts the
 * modal loop, answers message boxes and records trace lines. The bitmap tests write PNGs into a
 * temporary folder with cairo and compare each loaded pixel with the colour table.
 */
#include "platform/testing/temporary_folder.h"
#include "platform/ui/control_text.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/tests/dialog_fixture.h"
#include "platform/ui/text_int_range.h"

#include <cairo.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform::ui;
using platform::gfx::color;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::host_fixture;
using platform::ui::testing::test_templates;

namespace {

// Template 430 holds edits 431 and 432, list 433, combo 434 and the captioned control 435 that the
// tests below read.
class sizes_dialog final : public Dialog {
public:
    explicit sizes_dialog(UiHost& host) : Dialog(test_templates().get(430), host) { }

    std::string border;
    // Height starts non-empty and border starts empty, so the first test's rows decide every value
    // that is saved.
    std::string height = "10";

    void DoDataExchange(DataExchange& exchange) override
    {
        // Only the leading number is checked, and an empty field passes: "12x" counts as 12, and
        // "x" or "" counts as 0, inside 0..100.
        DDX_TextIntRange(exchange, 431, border, 0, 100);
        // The required variant also rejects an empty field, with the same range message as an
        // out-of-range value.
        DDX_RequiredTextIntRange(exchange, 432, height, 0, 999);
    }
};

}

TEST(DialogUtilities, TextRangesCheckTheLeadingNumberAndRequireWhatIsRequired)
{
    // A row with an empty message expects the values to be accepted. Otherwise it names the
    // control that must hold focus after the rejection; focus is unused for accepted rows.
    const struct {
        const char* border;
        const char* height;
        const char* message; // empty: accepted
        int focus;
    } rows[] = {
        {"", "0", "", 0},
        {"100", "999", "", 0},
        {" 7", "5 px", "", 0},
        {"12x", "1", "", 0},
        {"x", "1", "", 0}, // starts with no number: 0, in range
        {"101", "1", "Please enter an integer between 0 and 100.", 431},
        {"-1", "1", "Please enter an integer between 0 and 100.", 431},
        {"4294967296", "1", "Please enter an integer between 0 and 100.", 431}, // never wraps into the range
        {"1", "", "Please enter an integer between 0 and 999.", 432},
        {"1", "1000", "Please enter an integer between 0 and 999.", 432},
        {"1", "-1", "Please enter an integer between 0 and 999.", 432},
    };
    for (const auto& row : rows) {
        // A fresh fixture and dialog for each row, so no scripted expectation or saved value
        // carries over to the next row.
        host_fixture f;
        sizes_dialog dialog(f.host);
        f.host.expect_dialog(430, [&](DialogDriver& driver) {
            driver.type(431, row.border);
            driver.type(432, row.height);
            // When a value is rejected, an exclamation box appears, the dialog stays open with
            // focus on the offending edit, and valid values are then typed so the second OK closes
            // it.
            if (*row.message) {
                f.host.expect_message(row.message, MB_OK | MB_ICONEXCLAMATION, IDOK);
                driver.ok();
                EXPECT_FALSE(dialog.ended()) << row.border << "/" << row.height;
                EXPECT_EQ(dialog.focus(), row.focus) << row.border << "/" << row.height;
                driver.type(431, "3");
                driver.type(432, "4");
            }
            driver.ok();
        });
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.border << "/" << row.height;
        // Accepted text is stored as typed, not normalised: " 7" and "5 px" come back unchanged.
        // Rejected rows end with the replacement "3" and "4".
        EXPECT_EQ(dialog.border, *row.message ? "3" : row.border);
        EXPECT_EQ(dialog.height, *row.message ? "4" : row.height);
    }
}

TEST(DialogUtilities, TextRangesPutTheTextInWithoutChecking)
{
    host_fixture f;
    sizes_dialog dialog(f.host);
    // Both values would fail on saving, since 500 is over 100 and height is required, yet loading
    // them into the controls must not complain.
    dialog.border = "500";
    dialog.height.clear();
    f.host.expect_dialog(430, [&](DialogDriver& driver) {
        EXPECT_EQ(dialog.GetDlgItemText(431), "500");
        EXPECT_EQ(dialog.GetDlgItemText(432), "");
        // Cancel ends the dialog without the saving direction of the exchange.
        driver.cancel();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(DialogUtilities, ControlTextsAndListItems)
{
    host_fixture f;
    sizes_dialog dialog(f.host);
    // A modeless create gives live controls without entering a modal loop.
    ASSERT_TRUE(dialog.create());
    const Control& list = dialog.item(433);
    const Control& combo = dialog.item(434);
    dialog.user_type(431, "typed");
    EXPECT_EQ(get_window_text(dialog.item(431)), "typed");
    EXPECT_EQ(get_window_text(dialog.item(435)), "Caption");

    // Index -1 asks for the current selection; with none, the answer is empty text.
    EXPECT_EQ(get_list_item_text(list, -1, true), "") << "no selection yet";
    // The list now selects index 2 ("Three") and the combo selects index 1 ("Green"). The rows
    // below check these.
    dialog.user_select(433, 2);
    dialog.set_cur_sel(434, 1);
    // Indexes past the end (3) or below -1 (-2) give empty text, and so does a kind flag that does
    // not match the control.
    const struct {
        const Control& control;
        int index;
        bool is_list_box;
        const char* text;
    } rows[] = {
        {list, 0, true, "One"},
        {list, -1, true, "Three"},
        {list, 3, true, ""},
        {list, -2, true, ""},
        {list, 0, false, ""}, // not a combo box
        {combo, -1, false, "Green"},
        {combo, 0, false, "Red"},
        {combo, 2, false, ""},
        {combo, 0, true, ""}, // not a list box
    };
    for (const auto& row : rows)
        EXPECT_EQ(get_list_item_text(row.control, row.index, row.is_list_box), row.text)
            << row.control.declared.id << " " << row.index << " " << row.is_list_box;
    EXPECT_EQ(get_window_text(combo), "Green") << "a combo box shows its selected item";
    EXPECT_EQ(get_window_text(list), "") << "a list box keeps its caption";
}

namespace {

// The first four are the source colours that are replaced by the button colours. Black becomes
// COLOR_BTNTEXT, dark grey becomes shadow, light grey becomes face and white becomes highlight.
// other is left alone.
const color black {0, 0, 0}, dark_grey {0x80, 0x80, 0x80}, light_grey {0xC0, 0xC0, 0xC0}, white {0xFF, 0xFF, 0xFF},
    other {10, 20, 30};

// One row of pixels in the four button colours and one other, then a half-transparent black.
void write_button_png(const std::string& path)
{
    // A 6x1 image: five opaque pixels, then one half-transparent pixel.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 1);
    // Cairo requires a flush before its pixel memory is written directly, and mark_dirty
    // afterwards.
    cairo_surface_flush(surface);
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const color opaque[] = {black, dark_grey, light_grey, white, other};
    for (int x = 0; x < 5; ++x)
        row[x] = 0xFF000000u | (std::uint32_t {opaque[x].red} << 16) | (std::uint32_t {opaque[x].green} << 8) | opaque[x].blue;
    // Alpha 0x80 with zero colour bytes; after loading, this pixel reads as no colour (nullopt).
    row[5] = 0x80000000u;
    cairo_surface_mark_dirty(surface);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// Reads only row 0, which is the whole image that write_button_png makes.
std::vector<std::optional<color>> pixels_of(const platform::gfx::bitmap& picture)
{
    std::vector<std::optional<color>> pixels;
    for (int x = 0; x < picture.width(); ++x)
        pixels.push_back(picture.pixel(x, 0));
    return pixels;
}

}

TEST(DialogUtilities, SysColorBitmapsTakeTheTablesButtonColoursOnce)
{
    host_fixture f;
    platform::testing::temporary_folder folder;
    write_button_png(folder.file("77.png"));

    system_colors colors;
    // The bitmap is found as "<id>.png" inside the given folder, as the trace lines in the next
    // test show.
    auto standard = LoadSysColorBitmap(folder.path(), 77, colors);
    ASSERT_TRUE(standard);
    EXPECT_EQ(pixels_of(*standard),
        (std::vector<std::optional<color>> {colors.GetSysColor(COLOR_BTNTEXT), colors.GetSysColor(COLOR_BTNSHADOW),
            colors.GetSysColor(COLOR_BTNFACE), colors.GetSysColor(COLOR_BTNHIGHLIGHT), other, std::nullopt}));
    // Pins the default face colour of a fresh table.
    EXPECT_EQ(colors.GetSysColor(COLOR_BTNFACE), (color {0xEC, 0xE9, 0xD8}));

    // Each pixel is judged by its own colour: black made dark grey is not then made the shadow.
    ASSERT_TRUE(colors.set(COLOR_BTNTEXT, dark_grey));
    ASSERT_TRUE(colors.set(COLOR_BTNSHADOW, light_grey));
    ASSERT_TRUE(colors.set(COLOR_BTNFACE, white));
    ASSERT_TRUE(colors.set(COLOR_BTNHIGHLIGHT, black));
    // Index 1 is refused, and reading it afterwards gives black rather than other.
    EXPECT_FALSE(colors.set(1, other)); // the desktop colour is not kept
    EXPECT_EQ(colors.GetSysColor(1), black);
    auto chained = LoadSysColorBitmap(folder.path(), 77, colors);
    ASSERT_TRUE(chained);
    EXPECT_EQ(pixels_of(*chained),
        (std::vector<std::optional<color>> {dark_grey, light_grey, white, black, other, std::nullopt}));
    // Successful loads write no trace lines.
    EXPECT_TRUE(f.traced.empty());
}

TEST(DialogUtilities, AMissingOrBrokenBitmapGivesAnEmptyPictureAndATraceLine)
{
    host_fixture f;
    platform::testing::temporary_folder folder;
    { std::ofstream(folder.file("1.png"), std::ios::binary) << "\x89PNG\r\n"; }
    { std::ofstream(folder.file("2.png"), std::ios::binary) << "not a picture at all"; }
    // A directory named 3.png cannot be read as a file, and id 4 has nothing at its path.
    std::filesystem::create_directory(folder.file("3.png"));
    system_colors colors;
    for (int id : {1, 2, 3, 4}) {
        // Cleared for each id, so every failing load must add exactly one line.
        f.traced.clear();
        EXPECT_FALSE(LoadSysColorBitmap(folder.path(), id, colors)) << id;
        const std::string path = folder.path() + "/" + std::to_string(id) + ".png";
        // The message names the id and the full path, built as folder + "/" + id + ".png".
        EXPECT_EQ(f.traced, std::vector<std::string> {"LoadSysColorBitmap() -- bitmap " + std::to_string(id)
                                + " cannot be read from " + path + "\n"});
    }
    // The program's shipped bitmap 203 must load and have some width.
    auto shipped = LoadSysColorBitmap(platform::testing::share_folder() + "/talverin/bitmaps", 203, colors);
    ASSERT_TRUE(shipped);
    EXPECT_GT(shipped->width(), 0);
}
