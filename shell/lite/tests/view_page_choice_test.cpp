#include "../../documents/tests/doc_manager_fixture.h"
#include "shell/lite/view_page_choice.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace shell;
using namespace shell::testing;

namespace {

struct page_choice_fixture : doc_manager_fixture, ::testing::Test {
    std::string folder = manager().GetTempFolder();
    std::string body = folder + "/qbw1.quorbis_lite";
    std::string twin = folder + "/qbw1.htm";

    std::string chosen(int edit_mode, core::file_path& derived)
    {
        program_view_page_source source(edit_mode, &manager(), body, 1, conversion().passes);
        return initial_page_file(source, derived);
    }
};

TEST_F(page_choice_fixture, TheLiteViewShowsItsStoredBodyElseTheBodyDerivedElseItsOwnFile)
{
    write(body, "<html><body><p>own</p></body></html>");
    core::file_path derived;

    // Not stored, no page to derive from: the file's own content, never the default page.
    EXPECT_EQ(chosen(0, derived), body);
    // Not stored, its ".htm" page there: the HTML-lite body made from it, kept while shown.
    write(twin, "<html><body><p>from the page</p></body></html>");
    const auto made = chosen(0, derived);
    EXPECT_NE(made, body);
    EXPECT_NE(made, twin);
    EXPECT_TRUE(derived.remove_on_release());
    EXPECT_NE(read_file(made).find("from the page"), std::string::npos);
    derived = core::file_path();
    EXPECT_FALSE(std::filesystem::exists(made)) << "the derived page goes when the view lets it go";

    // Stored: its twin, the page last edited; a stored body without its twin shows itself.
    ASSERT_TRUE(manager().SetDocFileName(1, body));
    EXPECT_EQ(chosen(0, derived), twin);
    std::filesystem::remove(twin);
    EXPECT_EQ(chosen(0, derived), body);
    // Edit mode 2 edits the document itself.
    write(twin, "twin");
    EXPECT_EQ(chosen(2, derived), body);
    // Nothing to show: the default page.
    std::filesystem::remove(body);
    std::filesystem::remove(twin);
    EXPECT_EQ(chosen(0, derived), "");
}

}
