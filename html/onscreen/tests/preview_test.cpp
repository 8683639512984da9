// A preview on the screen: the page shown in a modal window of ours until the user closes it,
// with the pictures of its folder, its scripts not run and its links going nowhere.

#include "core/url/file_url.h"
#include "html/onscreen/preview_view.h"
#include "platform/gfx/bitmap.h"
#include "platform/testing/temporary_folder.h"
#include "platform/ui/gtk/page_view.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/testing/screen_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace html::onscreen {
namespace {

namespace gtk_testing = platform::ui::gtk::testing;

// Asks the page, in a script world of the test's own, for its address, title and picture
// width until three answers in a row find it loaded, then presses Escape in the window.
struct page_reader {
    // The page window the fixture handed over; its one child is the web view asked.
    GtkWidget* window;
    std::string answer;
    // Answers in a row that were loaded and matched the one before; any other answer sets it back
    // to 0.
    int steady = 0;

    void ask()
    {
        GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
        // The function runs in its own script world, so it answers while the page's scripts do not
        // run; an answer reads, for example, "complete preview.html Shown 5,7", with -1 for a
        // picture not yet loaded.
        webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view),
            "return document.readyState + ' ' + location.pathname.split('/').pop() + ' ' + document.title + ' '"
            " + Array.from(document.images).map((i) => i.complete ? i.naturalWidth : -1).join(',');",
            -1, nullptr, "preview-test", nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* reader = static_cast<page_reader*>(data);
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                std::string text;
                if (value) {
                    char* chars = jsc_value_to_string(value);
                    text = chars;
                    g_free(chars);
                    g_object_unref(value);
                }
                const bool loaded = text.rfind("complete ", 0) == 0 && text.find("-1") == std::string::npos;
                // Starting from an empty answer, four equal loaded answers set this to 0, 1, 2 and
                // 3, and only the fourth presses Escape.
                reader->steady = loaded && text == reader->answer ? reader->steady + 1 : 0;
                reader->answer = text;
                if (reader->steady >= 3) {
                    // Escape closes the window and ends show_page, so no later ask is scheduled.
                    gtk_testing::press_key(reader->window, GDK_KEY_Escape);
                    return;
                }
                // Each answer schedules the next ask 20 ms on; the timeout is removed after it
                // fires once.
                g_timeout_add(20, [](gpointer again) -> gboolean {
                    static_cast<page_reader*>(again)->ask();
                    return G_SOURCE_REMOVE;
                }, reader);
            },
            this);
    }
};

TEST(PreviewWindow, ShowsThePageWithItsFoldersPicturesUntilEscapeRunningNothingAndGoingNowhere)
{
    gtk_testing::screen_fixture fixture;
    platform::ui::gtk::set_page_view_maker(&make_preview_view);
    platform::testing::temporary_folder folder;
    // A redirect or the script would show here: other.html's name and title "elsewhere", or the
    // title "ran".
    std::filesystem::copy_file(gtk_testing::test_resources() + "/bitmaps/188.png", folder.file("dot.png"));
    std::ofstream(folder.file("other.html")) << "<title>elsewhere</title>";
    const std::string file = folder.file("preview.html");
    std::ofstream(file) << "<html><head><title>Shown</title><meta http-equiv=refresh content='0; url=other.html'></head>"
                           "<body><img src='dot.png'><script>document.title = 'ran'</script></body></html>";

    page_reader reader {};
    // Runs once the window appears, while show_page below still waits for it.
    fixture.when_shown("page-window", [&reader](GtkWidget* window) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "HTML Document Preview");
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(window)));
        reader.window = window;
        reader.ask();
    });
    const platform::ui::PageWindow page {file, core::make_file_url(file), "HTML Document Preview", {100, 100, 500, 400}, true, true};
    // show_page returns only after the window closes, so the answer read below is the last one
    // taken.
    EXPECT_EQ(fixture.host().show_page(page), platform::ui::page_shown::closed);

    // All but the last field, the pictures' widths, must name the shown file and its own title: no
    // refresh was followed and no script ran.
    EXPECT_EQ(reader.answer.substr(0, reader.answer.rfind(' ')), "complete preview.html Shown");
    // A picture that failed to load has a natural width of 0.
    EXPECT_NE(reader.answer.substr(reader.answer.rfind(' ') + 1), "0") << "the folder's picture was not shown";
    EXPECT_EQ(fixture.shown_window("page-window"), nullptr) << "the window stayed after Escape";
    // Closing the preview leaves the file on disk.
    EXPECT_TRUE(std::filesystem::exists(file)) << "the file is its caller's to remove";
}

// With answers to play no one is at the screen: the page is shown, pictured once painted, and
// closed.
TEST(PreviewWindow, PlayedFromAnswersIsPicturedOncePaintedAndClosed)
{
    platform::testing::temporary_folder folder;
    // With these settings the fixture writes what the screen shows under "screens" instead of
    // waiting for someone to close the window.
    gtk_testing::screen_fixture fixture({{"TALVERIN_HEADLESS_ANSWERS", ""}, {"TALVERIN_SCREENS", folder.file("screens")}});
    platform::ui::gtk::set_page_view_maker(&make_preview_view);
    const std::string file = folder.file("preview.html");
    std::ofstream(file) << "<body style='background: #102030'>";
    const platform::ui::PageWindow page {file, core::make_file_url(file), "Preview", {100, 100, 400, 300}, true, true};

    EXPECT_EQ(fixture.host().show_page(page), platform::ui::page_shown::closed);
    EXPECT_EQ(fixture.shown_window("page-window"), nullptr);
    const auto picture = platform::gfx::bitmap::load_png(folder.file("screens/01-page-window.png"));
    ASSERT_TRUE(picture);
    // The middle pixel must be the page's background colour, not the blank view drawn before the
    // web process painted.
    const auto middle = picture->pixel(picture->width() / 2, picture->height() / 2);
    ASSERT_TRUE(middle);
    EXPECT_EQ(*middle, (platform::gfx::color {0x10, 0x20, 0x30})) << "pictured before the page was painted";
}

}
}
