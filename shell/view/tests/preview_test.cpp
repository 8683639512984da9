/*
 * Tests how preview pages are built and shown. The free functions build the page text: a text
 * preview with its font as body style, a title set or inserted, a point size mapped to an HTML
 * font size, and a default font wrapped around body content. preview_fixture runs a scripted host
 * over a manual clock and queue, with a 1600 by 1200 screen. The special_*_preview classes write
 * their page to a file and hand it to the host. Afterwards they either delete the file or, when
 * the host reports it handed over, leave it in the TemporaryPaths list until delete_all.
 */
#include "shell/view/preview/preview_page.h"
#include "shell/view/preview/shown_preview.h"

#include "core/files/file_path.h"
#include "platform/testing/test_services.h"
#include "platform/ui/testing/manual_clock.h"
#include "platform/ui/testing/scripted_host.h"
#include "shell/temporary_paths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace shell::testing {
namespace {

namespace fs = std::filesystem;
using platform::ui::page_shown;
using platform::ui::rect;

// Point sizes for HTML font sizes 1 to 7; font_size_index gives a 1-based position in this table,
// with 0 for none.
const std::vector<int> html_sizes {8, 10, 12, 14, 18, 24, 36};

TEST(PreviewPage, TextPageCarriesTheDefaultFontAsBodyStyle)
{
    // With no title and no font the page has no head and no style attribute, only the white
    // background.
    EXPECT_EQ(text_preview_page("a<br>b", "", {}), R"(<html><body bgcolor="#ffffff">a<br>b</body></html>)");
    EXPECT_EQ(text_preview_page("x", "Text Document Preview", {"Arial", 10}),
        R"(<html><head><title>Text Document Preview</title></head><body style="FONT-FAMILY: 'Arial'; FONT-SIZE: 10pt" bgcolor="#ffffff">x</body></html>)");
    EXPECT_EQ(text_preview_page("x", "", {"", 12}), R"(<html><body style="FONT-SIZE: 12pt" bgcolor="#ffffff">x</body></html>)");
    // A face with quotes stays inside its CSS string and the attribute.
    EXPECT_EQ(text_preview_page("x", "", {"O'Brien \"Sans\" <b>", 0}),
        R"(<html><body style="FONT-FAMILY: 'O\'Brien &quot;Sans&quot; &lt;b&gt;'" bgcolor="#ffffff">x</body></html>)");
}

TEST(PreviewPage, TitleIsSetWhereverThePageKeepsIt)
{
    // An existing title is replaced in either letter case, and a head lacking one gets it first. A
    // page with html but no head gets a head inside html. A page with neither, or an empty page,
    // gets both added in front. The new title is escaped in every case.
    const std::pair<std::string, std::string> cases[] = {
        {"<html><head><title>Old</title></head></html>", "<html><head><title>New &amp; &lt;b&gt;</title></head></html>"},
        {"<HTML><HEAD><TITLE>Old</TITLE></HEAD><BODY>x</BODY></HTML>", "<HTML><HEAD><TITLE>New &amp; &lt;b&gt;</TITLE></HEAD><BODY>x</BODY></HTML>"},
        {"<html><head lang=en><meta x></head><body></body></html>", "<html><head lang=en><title>New &amp; &lt;b&gt;</title><meta x></head><body></body></html>"},
        {"<HTML lang=\"en\"><BODY>x</BODY></HTML>", "<HTML lang=\"en\"><head><title>New &amp; &lt;b&gt;</title></head><BODY>x</BODY></HTML>"},
        {"<header>x</header>", "<html><head><title>New &amp; &lt;b&gt;</title></head><header>x</header>"},
        {"", "<html><head><title>New &amp; &lt;b&gt;</title></head>"},
    };
    for (const auto& [page, titled] : cases)
        EXPECT_EQ(set_page_title(page, "New & <b>"), titled) << page;
    // An empty title leaves the page exactly as it was.
    EXPECT_EQ(set_page_title("<HTML><TITLE>x</TITLE></HTML>", ""), "<HTML><TITLE>x</TITLE></HTML>");
}

TEST(PreviewPage, FontSizeIndexTakesAnEqualEntryElseTheNearest)
{
    // 2 is nearest 8, giving 1. 20 lies 2 from 18 and 4 from 24, giving 5. 11 lies 1 from both 10
    // and 12 and takes the lower, 2. 135 is 99 past 36 and still gives 7, but 136, 100 past, gives
    // 0, and so does -100.
    const std::pair<int, int> cases[] = {{2, 1}, {24, 6}, {8, 1}, {36, 7}, {20, 5}, {11, 2}, {135, 7}, {136, 0}, {-100, 0}};
    for (const auto& [points, index] : cases)
        EXPECT_EQ(font_size_index(points, html_sizes), index) << points;
    // An empty table gives 0.
    EXPECT_EQ(font_size_index(10, {}), 0);
}

TEST(PreviewPage, DefaultFontWrapsTheBodyContentAndNothingElseChanges)
{
    const std::string page = "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY bgColor=#ffffff>"
                             "<P class=x>Hello<BR></P><!-- <body> --></BODY></HTML>";
    // Arial 10 becomes size 2. The font opens right after the BODY start tag and closes before
    // </BODY>, and the content between, including the comment naming a body tag, is left as it
    // was.
    EXPECT_EQ(apply_default_font(page, {"Arial", 10}, html_sizes),
        "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY bgColor=#ffffff><font face='Arial' size='2' >"
        "<P class=x>Hello<BR></P><!-- <body> --></font></BODY></HTML>");
    // No face and no size leave the page untouched.
    EXPECT_EQ(apply_default_font(page, {"", 0}, html_sizes), page);
    // Without a body tag nothing is wrapped.
    EXPECT_EQ(apply_default_font("<p>no body</p>", {"Arial", 10}, html_sizes), "<p>no body</p>");
    // No size attribute when no entry qualifies; the face escaped for its quotes.
    EXPECT_EQ(apply_default_font("<body>x</body>", {"It's", 500}, html_sizes), "<body><font face='It&#39;s' >x</font></body>");
    // Without a closing body tag the font is opened but not closed. With no face only the size is
    // written: 12 is the third entry, so 3.
    EXPECT_EQ(apply_default_font("<body>x", {"", 12}, html_sizes), "<body><font size='3' >x");
}

struct preview_fixture : ::testing::Test {
    preview_fixture()
    {
        // The screen a preview with no view area is centred on.
        queue.set_screen({0, 0, 1600, 1200});
        host.set_ui_queue(&queue);
    }
    // The host drops its queue pointer in the destructor body, before the members are destroyed.
    ~preview_fixture() override { host.set_ui_queue(nullptr); }

    // With no view area the placement is left to the preview.
    preview_window window(std::optional<rect> view_area = std::nullopt)
    {
        return make_preview_window(host, paths, view_area);
    }

    platform::testing::test_services services;
    platform::ui::testing::ManualClock clock;
    platform::ui::MessageQueue queue {clock};
    platform::ui::testing::ScriptedHost host {services.services.strings};
    TemporaryPaths paths;
    // A folder under the test root; tests create it when they need it, and the failure test uses a
    // path that is never created.
    std::string folder = services.root.file("working");
};

TEST_F(preview_fixture, AClosedPreviewTakesItsPrivateFileAlong)
{
    fs::create_directories(folder);
    special_html_preview preview("<html><body><img src=\"pic.gif\"></body></html>", folder, "HTML Document Preview");
    preview.show(window());
    ASSERT_EQ(host.pages_shown.size(), 1u);
    const auto& shown = host.pages_shown[0];
    EXPECT_EQ(fs::path(shown.file).parent_path(), fs::path(folder));
    EXPECT_EQ(fs::path(shown.file).extension(), ".html");
    EXPECT_EQ(shown.url, "file://" + shown.file);
    EXPECT_EQ(shown.title, "HTML Document Preview");
    // A 400 by 300 area centred on the 1600 by 1200 screen: 600 = (1600 - 400) / 2 and 450 = (1200
    // - 300) / 2.
    EXPECT_EQ(shown.area, (rect {600, 450, 1000, 750}));
    EXPECT_TRUE(shown.centred);
    EXPECT_TRUE(shown.resizable);
    // The preview title is put into the page before it is written.
    EXPECT_EQ(host.page_texts[0],
        "<html><head><title>HTML Document Preview</title></head><body><img src=\"pic.gif\"></body></html>");
    // With the host's default answer the page was not handed over, so the file is gone after show
    // and the paths list stays empty.
    EXPECT_FALSE(fs::exists(shown.file));
    EXPECT_TRUE(paths.paths().empty());
}

// A browser reads a page that names no charset in a Western one: a UTF-8 preview past ASCII
// that names none starts with the byte-order mark. A page that names its charset is written
// in it (the document's page is), and one in a Western charset is not valid UTF-8: both go
// as they are, and so does plain ASCII.
TEST_F(preview_fixture, AnUndeclaredUtf8PreviewStartsWithTheByteOrderMark)
{
    fs::create_directories(folder);
    // The UTF-8 byte-order mark.
    const std::string mark = "\xEF\xBB\xBF";
    struct row {
        const char* name;
        std::string page;
        bool marked;
    };
    const row rows[] = {
        {"UTF-8 naming no charset", "<html><body><p>Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC</p></body></html>", true},
        {"Shift-JIS naming its charset",
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\"></head>"
            "<body><p>\x93\xFA\x96\x7B</p></body></html>",
            false},
        {"Western bytes naming no charset", "<html><body><p>Gr\xFC\xDF" "e</p></body></html>", false},
        {"plain ASCII", "<html><body><p>plain</p></body></html>", false},
    };
    for (const auto& r : rows) {
        special_html_preview preview(r.page, folder, "HTML Document Preview");
        preview.show(window());
        // Only the UTF-8 page naming no charset gets the mark ahead of its page text.
        EXPECT_EQ(host.page_texts.back(), (r.marked ? mark : "") + preview.page()) << r.name;
    }
    special_text_preview text("Gr\xC3\xBC\xC3\x9F" "e", "Text Document Preview", {"Arial", 10});
    text.show(window());
    // A text preview holding non-ASCII UTF-8 text is marked too.
    EXPECT_EQ(host.page_texts.back(), mark + text.page());
}

TEST_F(preview_fixture, APageHandedOverStaysUntilExitAndOneNotShownIsSaid)
{
    // The host reports the page as handed over, so its file must outlive show.
    host.page_answer = page_shown::handed_over;
    special_text_preview text("a<br>b", "Text Document Preview", {"Arial", 10});
    text.show(window(rect {10, 20, 810, 620}));
    const auto kept = host.pages_shown.at(0).file;
    EXPECT_EQ(host.pages_shown[0].area, (rect {10, 20, 810, 620}));
    // A handed-over page is written under core::standard_folder_path(0), not in a document's
    // folder.
    EXPECT_EQ(fs::path(kept).parent_path(), fs::path(core::standard_folder_path(0)));
    struct stat status {};
    ASSERT_EQ(::stat(kept.c_str(), &status), 0);
    // Only the owner may read and write the kept file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The kept file is recorded in paths, and delete_all removes it.
    EXPECT_EQ(paths.paths(), std::vector<std::string> {kept});
    paths.delete_all();
    EXPECT_FALSE(fs::exists(kept));

    // A failed showing raises this message, and the file is still removed and not recorded.
    host.page_answer = page_shown::failed;
    host.expect_message("The preview could not be shown: no program opens web pages. Install xdg-utils (xdg-open) and a web browser.",
        platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
    text.show(window());
    EXPECT_FALSE(fs::exists(host.pages_shown.at(1).file));
    EXPECT_TRUE(paths.paths().empty());
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(preview_fixture, APreviewThatCannotBeWrittenSaysWhere)
{
    // The folder is never created, so writing the page throws runtime_error and nothing reaches
    // the host.
    special_html_preview preview("<p>x</p>", services.root.file("missing"), "t");
    EXPECT_THROW(preview.show(window()), std::runtime_error);
    EXPECT_TRUE(host.pages_shown.empty());
}

TEST_F(preview_fixture, TheLitePreviewShowsTheBodyInTheDefaultFont)
{
    // Verdana 14 maps to size 4, the fourth entry in the table.
    special_litehtml_preview preview("<html><body>x</body></html>", {}, "HTML-Lite Document Preview", {"Verdana", 14},
        html_sizes);
    EXPECT_EQ(preview.page(), "<html><head><title>HTML-Lite Document Preview</title></head><body>"
                              "<font face='Verdana' size='4' >x</font></body></html>");
}

}
}
