#include "../../view/tests/view_fixture.h"
#include "shell/documents/body_twin.h"
#include "shell/lite/html_lite_wizard_doc.h"
#include "shell/lite/html_lite_wizard_view.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace shell;
using namespace shell::testing;

namespace {

constexpr unsigned error_box = platform::prompts::MB_OK | platform::prompts::MB_ICONERROR;

struct lite_document_fixture : view_fixture {
    // The body files lie in the working folder, as the program makes them.
    std::string body = manager().GetTempFolder() + "/body.quorbis_lite";
    std::string twin = manager().GetTempFolder() + "/body.htm";

    std::unique_ptr<CHTMLLiteWizardDoc> open_lite(const std::string& page)
    {
        write(body, page);
        return open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>(body);
    }
    void expect_failure(const std::string& why)
    {
        host.expect_message("The message could not be saved: " + why, error_box, platform::prompts::IDOK);
    }
};

TEST_F(lite_document_fixture, SavesTheTwinAndTheLiteBodyAndRecordsTheFileOnce)
{
    auto document = open_lite("<html><body><p id=\"p\">Hello</p></body></html>");
    EXPECT_EQ(document->GetTitle(), "HTML-lite body part");
    EXPECT_EQ(document->DocumentKind(), 1);
    EXPECT_NE(body_html().find("Hello"), std::string::npos) << "a body without its twin shows itself";
    ASSERT_FALSE(manager().DocFileExists(1));

    ASSERT_TRUE(document->DoFileSave());
    EXPECT_NE(read_file(twin).find("Hello"), std::string::npos);
    EXPECT_EQ(read_file(body).rfind("lite:", 0), 0u) << "the file holds the HTML-lite conversion";
    EXPECT_NE(read_file(body).find("Hello"), std::string::npos);
    EXPECT_EQ(manager().GetDocFileName(1, false), "body.quorbis_lite");

    // The twin is what opens next time; a second save overwrites both.
    load("<html><body><p id=\"p\">Changed</p></body></html>");
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_EQ(read_file(twin).find("Hello"), std::string::npos);
    EXPECT_NE(read_file(twin).find("Changed"), std::string::npos);
    EXPECT_NE(read_file(body).find("Changed"), std::string::npos);

    // A save elsewhere leaves the recorded file alone.
    const auto other = folder() + "/other.quorbis_lite";
    ASSERT_TRUE(document->DoSave(other));
    EXPECT_TRUE(std::filesystem::exists(folder() + "/other.htm"));
    EXPECT_EQ(manager().GetDocFileName(1, false), "body.quorbis_lite");
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(lite_document_fixture, TheTwinOpensInsteadOfTheBody)
{
    write(twin, "<html><body><p>From the twin</p></body></html>");
    auto document = open_lite("<html><body><p>lite body</p></body></html>");
    EXPECT_NE(body_html().find("From the twin"), std::string::npos);
    EXPECT_EQ(body_html().find("lite body"), std::string::npos);
}

// A page beside a file of the user's is shown in its place (an earlier version's twin has no
// mark) unless it is a twin saved for a body another program has rewritten since; opening
// writes nothing there, and a save asks before it replaces a page no save wrote. A body part
// in the working folder keeps its loaded page.
TEST_F(lite_document_fixture, AUsersFileShowsItsTwinUnlessTheBodyChangedSince)
{
    const std::string users_page = "<html><head><title>Mine</title></head><body><table><tr><td>cell</td></tr>"
                                   "</table><img src=\"x.png\"></body></html>\n";
    const auto users_file = folder() + "/news.quorbis_lite";
    const auto users_twin = folder() + "/news.htm";
    write(users_file, "<html><body><p>Lite news</p></body></html>");
    write(users_twin, users_page);
    auto document = open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>(users_file);
    EXPECT_NE(body_html().find("cell"), std::string::npos) << body_html();
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(read_file(users_twin), users_page);

    // A save asks before it puts its twin in the place of the user's page: No saves nothing.
    load("<html><body><p id=\"p\">Saved news</p></body></html>");
    const auto replace = users_twin + " already exists.\nDo you want to replace it?";
    const auto question = platform::prompts::MB_YESNO | platform::prompts::MB_ICONEXCLAMATION;
    host.expect_message(replace, question, platform::prompts::IDNO);
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(read_file(users_twin), users_page);
    EXPECT_EQ(read_file(users_file), "<html><body><p>Lite news</p></body></html>");
    host.expect_message(replace, question, platform::prompts::IDYES);
    ASSERT_TRUE(document->DoFileSave());
    // Saved, the file opens from its twin, and saves again without asking; rewritten by
    // another program, it opens from itself again.
    document = open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>(users_file);
    EXPECT_NE(body_html().find("Saved news"), std::string::npos) << body_html();
    load("<html><body><p id=\"p\">Saved news again</p></body></html>");
    ASSERT_TRUE(document->DoFileSave());
    document = open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>(users_file);
    EXPECT_NE(body_html().find("Saved news again"), std::string::npos) << body_html();
    EXPECT_EQ(host.pending(), 0u);
    write(users_file, "<html><body><p>Rewritten news</p></body></html>");
    document = open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>(users_file);
    EXPECT_NE(body_html().find("Rewritten news"), std::string::npos) << body_html();

    std::filesystem::remove(twin);
    auto part = open_lite("<html><body><p>Part</p></body></html>");
    EXPECT_NE(read_file(twin).find("Part"), std::string::npos);
}

// An HTML-lite file another program wrote, in any of its encodings: its words show right, and a
// save of the untouched file writes them in UTF-8 with the page's colour, font and link; the
// saved message opens and saves the same again.
TEST_F(lite_document_fixture, AWindowsFileKeepsItsWordsAndMarkupThroughASave)
{
    const std::string words = "Caf\xC3\xA9 \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F" "e, Preis 5 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D";
    const std::string page = "<HTML><BODY BGCOLOR=\"#FFFFCC\"><FONT FACE=\"Arial\">" + words
        + "<BR>\r\n<A HREF=\"http://example.com/\">Link</A></FONT></BODY></HTML>\r\n";
    const auto shown = [&] {
        std::string text;
        EXPECT_EQ(pair().document->body()->inner_text(text), html::S_OK);
        return text;
    };
    const auto expect_saved_page = [&](CHTMLLiteWizardDoc& document) {
        EXPECT_EQ(shown(), words + "\r\nLink");
        EXPECT_FALSE(document.IsModified());
        ASSERT_TRUE(document.DoFileSave());
        for (const auto& saved : {read_file(body), read_file(twin)}) {
            EXPECT_NE(saved.find("bgcolor=\"#FFFFCC\"><FONT face=\"Arial\">" + words + "<BR>"), std::string::npos) << saved;
            EXPECT_NE(saved.find("<A href=\"http://example.com/\">Link</A>"), std::string::npos) << saved;
        }
    };
    for (const auto& encoding : windows_encodings) {
        SCOPED_TRACE(encoding.name);
        std::filesystem::remove(twin);
        auto document = open_lite(windows_file(page, encoding));
        expect_saved_page(*document);
        auto reopened = open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>(body);
        expect_saved_page(*reopened);
        view.reset();
    }
}

TEST_F(lite_document_fixture, AFailedSaveIsToldAndLeavesBothFilesAsTheyWere)
{
    // Without a view, and with a view whose editing document could not be made.
    write(body, "kept body");
    {
        CHTMLLiteWizardDoc alone(context, &manager());
        ASSERT_TRUE(alone.OnOpenDocument(body));
        expect_failure("the HTML-lite body has no editor");
        EXPECT_FALSE(alone.DoFileSave());
    }
    factory_works = false;
    {
        host.expect_message("Failed to create empty document.", platform::prompts::MB_OK | platform::prompts::MB_ICONEXCLAMATION,
            platform::prompts::IDOK);
        auto document = open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>(body);
        ASSERT_EQ(view->site(), nullptr);
        expect_failure("the HTML-lite body could not be made from the page");
        EXPECT_FALSE(document->DoFileSave());
    }
    EXPECT_EQ(read_file(body), "kept body");
    EXPECT_FALSE(std::filesystem::exists(twin));
    EXPECT_FALSE(manager().DocFileExists(1));
    factory_works = true;

    const auto is_directory = std::make_error_code(std::errc::is_a_directory).message();
    const std::string page = "<html><body><p>Edited</p></body></html>";
    auto document = open_lite(page);
    // A twin that cannot be written (the editor's loading copy made way for it): the body stays.
    std::filesystem::remove(twin);
    std::filesystem::create_directories(twin + "/inside");
    expect_failure("\"" + twin + "\": " + is_directory);
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(read_file(body), page);
    // A body that cannot be written: its twin (an earlier save's) is as it was, or not there
    // when it was not.
    const auto old_twin = mark_twin("old twin", "old body");
    for (const bool had_twin : {true, false}) {
        const auto blocked = folder() + (had_twin ? "/blocked.quorbis_lite" : "/blocked2.quorbis_lite");
        const auto blocked_twin = path_with_extension(blocked, "htm");
        std::filesystem::create_directories(blocked + "/inside");
        if (had_twin)
            write(blocked_twin, old_twin);
        expect_failure("\"" + blocked + "\": " + is_directory);
        EXPECT_FALSE(document->DoSave(blocked));
        EXPECT_EQ(std::filesystem::exists(blocked_twin), had_twin);
        if (had_twin)
            EXPECT_EQ(read_file(blocked_twin), old_twin);
    }
    EXPECT_FALSE(manager().DocFileExists(1));
    EXPECT_EQ(host.pending(), 0u);
}

}
