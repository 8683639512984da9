/*
 * Checks the HTML page that lists where a save put a message's files, and the recent-forms lookup
 * in the profile. format_save_results_page builds the page as one string from a string table and a
 * save_results record. write_save_results_page hands the same text to a callback in pieces. The
 * tests compare a golden page, feed in names full of markup and URL characters, and stream a long
 * file list.
 */
#include "shell/documents/recent_forms.h"
#include "shell/documents/save_results_page.h"

#include "platform/strings/string_table.h"
#include "platform/testing/memory_store.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace shell {
namespace {

// Loads the strings from the installed share folder, so the golden text follows the shipped
// strings file.
platform::strings::string_table strings()
{
    return platform::strings::string_table::load(std::string(TALVERIN_SHARE_DIR) + "/talverin/strings.txt");
}

TEST(save_results_page, golden_for_news)
{
    save_results results {"news", "Quorbis Veltrane Wizard", "news", "news_files",
        {{"HTML", "/home/u/news_files/Message_Files/Message_Body.htm"}}, {"logo.gif"}, {}};
    EXPECT_EQ(format_save_results_page(strings(), results),
        "<html>\n<head>\n<title>Quorbis Save Results for project 'news'</title>\n"
        "<meta name=GENERATOR content='Quorbis Veltrane Wizard'>\n"
        "<meta name=ProgId content='Veltrane_Wizard.Editor.Document'>\n"
        " <meta name=QBBFile content='news'>\n</head>\n\n<body>\n"
        "<p><h1 align='center'>Quorbis Save Results for project &quot;news&quot;</h1></p>\n<br>\n"
        "Message Body files are located at <a href='news_files/Message_Files'>Message_Files</a> subfolder<br>\n"
        "Pull files are located at <a href='news_files/Pull_Files'>Pull_Files</a> subfolder<br>\n"
        "Attachment are located at <a href='news_files/Push_Files'>Push_Files</a> subfolder<br>\n<br>\n"
        "<table>\n<tr>\n<td>The content of HTML Message Body has been saved into the file</td>\n"
        "<td><a href='file:///home/u/news_files/Message_Files/Message_Body.htm'>"
        "/home/u/news_files/Message_Files/Message_Body.htm</a></td>\n</tr>\n</table>\n"
        "<h2>Message Body pull files:</h2>\n<a href='news_files/Pull_Files/logo.gif'>logo.gif</a><br>\n"
        "<h2>Message Body push files:</h2>\n</body>\n</html>\n");
}

// Text is HTML-escaped (' becomes &#39;) and link targets are percent-encoded, so a quote can't
// end an attribute and <b> never reaches the page as a tag.
TEST(save_results_page, hostile_names_stay_text_and_links_stay_links)
{
    const std::string name = "a'b<c>&d #%";
    save_results results {name, "G'en", name, name + "_files", {{"HTML", "/d/" + name + "/x y.htm"}},
        {"it's <b>.gif"}, {"\" onload=\"x.txt"}};
    const auto page = format_save_results_page(strings(), results);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // The push file's quotes, spaces and = are encoded inside the href, so no onload attribute is
    // formed.
    EXPECT_NE(page.find("Push_Files/%22%20onload%3D%22x.txt'>"), std::string::npos) << page;
    EXPECT_NE(page.find("content='G&#39;en'"), std::string::npos);
    EXPECT_NE(page.find("href='file:///d/a%27b%3Cc%3E%26d%20%23%25/x%20y.htm'"), std::string::npos) << page;
    EXPECT_NE(page.find("href='a%27b%3Cc%3E%26d%20%23%25_files/Pull_Files/it%27s%20%3Cb%3E.gif'"), std::string::npos);
    // One title, one head, one body.
    for (const char* tag : {"<title>", "<head>", "<body>"})
        EXPECT_EQ(page.find(tag, page.find(tag) + 1), std::string::npos) << tag;
}

// With 5000 pull files the writer calls back more than twice and no piece reaches half the page,
// yet the pieces join to exactly the formatted page.
TEST(save_results_page, a_long_list_of_files_is_handed_on_in_pieces)
{
    save_results results {"news", "Gen", "news", "news_files", {}, {}, {}};
    for (int i = 0; i < 5000; ++i)
        results.pull_files.push_back("file" + std::to_string(i) + ".gif");
    std::vector<std::size_t> pieces;
    std::string joined;
    write_save_results_page(strings(), results, [&](std::string_view piece) {
        pieces.push_back(piece.size());
        joined += piece;
    });
    EXPECT_EQ(joined, format_save_results_page(strings(), results));
    EXPECT_GT(pieces.size(), 2u);
    EXPECT_LT(*std::max_element(pieces.begin(), pieces.end()), joined.size() / 2);
}

// The lookup ignores case and takes value names of 300 characters; MyForm2 doesn't match MyForm,
// so the whole name must match.
TEST(recent_forms, any_length_of_name_and_any_case)
{
    platform::testing::memory_store store;
    platform::registry::profile profile(store, "Software\\Holvane\\Talverin");
    // Form names are value names under the key, each with an empty value.
    ASSERT_EQ(profile.write_string("SaveSettings\\Resent Forms", std::string(300, 'x'), ""),
        platform::registry::status::ok);
    ASSERT_EQ(profile.write_string("SaveSettings\\Resent Forms", "MyForm", ""), platform::registry::status::ok);
    EXPECT_TRUE(is_recent_form(profile, "myform"));
    EXPECT_TRUE(is_recent_form(profile, std::string(300, 'X')));
    EXPECT_FALSE(is_recent_form(profile, "MyForm2"));

    // A store without the key gives false rather than an error.
    platform::testing::memory_store empty;
    platform::registry::profile none(empty, "Software\\Holvane\\Talverin");
    EXPECT_FALSE(is_recent_form(none, "MyForm"));
}

}
}
