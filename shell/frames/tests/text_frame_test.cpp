#include "frame_fixture.h"
#include "html/headless/headless_document.h"
#include "html/ui_queue.h"
#include "platform/inet/curl_internet.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/testing/recording_conversion.h"
#include "shell/documents/wizard_doc.h"
#include "shell/downloads/download_service.h"
#include "shell/downloads/service_download_starter.h"
#include "shell/frames/frame_install.h"
#include "shell/view/wizard_view.h"
#include "standin/fixture/quorbis_stand_in.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace shell;
using namespace shell::testing;
using namespace platform::ui;

namespace {

// The program started on a text message: its document, frame and view as the document
// manager makes them, the view editing a headless page.
struct text_frame_fixture : frame_fixture {
    // Headless pages post their work here and nothing runs until run_pending is called, so each
    // test chooses when a page has finished loading.
    html::manual_ui_queue pages;
    std::shared_ptr<html::clipboard> clip = std::make_shared<html::clipboard>();
    std::string user_file = test.root.path() + "/notes.quorbis_txt";
    // When set to false, the factory returns nullptr, so the next view cannot get a page; one test
    // uses this to reach the path of a view that cannot be made.
    bool factory_works = true;

    text_frame_fixture()
    {
        context.conversion = std::make_unique<RecordingConversion>();
        // The factory captures this and reads factory_works, pages and clip on every call, so the
        // fixture must outlive every document the app makes.
        context.services.document_factory
            = [this](html::document_host& document_host) -> std::unique_ptr<html::document> {
            if (!factory_works)
                return nullptr;
            html::headless_ports ports;
            ports.queue = &pages;
            ports.clip = clip;
            return html::make_headless_document(document_host, ports);
        };
        context.services.clipboard = clip;
        // The frames find the active view and document through the document manager.
        services.active_view = nullptr;
        // Both lambdas return nullptr until start has made app, which is what lets the installs
        // run in the constructor before any app exists.
        install_text_document(context, [this] { return app ? app->doc_manager() : nullptr; });
        install_frames(context, services, [this] { return app ? app->doc_manager() : nullptr; });
        // The text written here is what the first test expects to find in the loaded page.
        write(user_file, "Dear reader");
        // The host gets the fixture's queue here and the destructor clears it again, so the host
        // keeps no pointer to the queue once the fixture is gone.
        host.set_ui_queue(&queue);
    }
    ~text_frame_fixture() { host.set_ui_queue(nullptr); }

    // Returns false when the program does not run; otherwise it drains the page queue, so the page
    // text is loaded before the test inspects it.
    bool start_on(const std::string& path)
    {
        if (!start({path}).runs())
            return false;
        pages.run_pending();
        return true;
    }
    // The static_cast assumes the manager is a CTalverinDocManager, while frame, view and document
    // use dynamic_cast and return nullptr on any other type.
    CTalverinDocManager& manager() { return static_cast<CTalverinDocManager&>(*app->doc_manager()); }
    CWizardFrame* frame() { return dynamic_cast<CWizardFrame*>(manager().frame()); }
    CWizardView* view() { return frame() ? dynamic_cast<CWizardView*>(frame()->GetActiveView()) : nullptr; }
    CWizardDoc* document() { return frame() ? dynamic_cast<CWizardDoc*>(frame()->GetActiveDocument()) : nullptr; }

    static void write(const std::string& path, const std::string& text)
    {
        // Binary mode writes the text byte for byte, with no newline translation.
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST(TextFrame, TheViewKnowsItsFrameAndIsTheFramesActiveView)
{
    text_frame_fixture f;
    ASSERT_TRUE(f.start_on(f.user_file));
    auto* frame = f.frame();
    ASSERT_NE(frame, nullptr);
    // A text message must get the base wizard frame, not the main frame subclass.
    EXPECT_EQ(dynamic_cast<CMainFrame*>(frame), nullptr) << "the text message has the base frame";
    auto* view = f.view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetParentFrame(), static_cast<ViewFrame*>(frame));
    EXPECT_EQ(f.services.active_view(*frame), static_cast<FrameView*>(view));
    ASSERT_NE(f.document(), nullptr);
    // The view's document serial must match its document's, because the frame uses that serial to
    // drop downloads started for another document.
    EXPECT_EQ(view->document_serial(), f.document()->serial());
    EXPECT_NE(view->GetPageText(false).find("Dear reader"), std::string::npos);
}

TEST(TextFrame, CommandsGoToTheViewThenTheDocument)
{
    text_frame_fixture f;
    ASSERT_TRUE(f.start_on(f.user_file));
    auto* frame = f.frame();
    ASSERT_NE(frame, nullptr);
    // The view's own command and its state reach the view.
    CmdUI preview;
    preview.id = ID_PREVIEW_AS_TEXT;
    frame->UpdateCommand(preview);
    EXPECT_FALSE(preview.enabled) << "disabled until the preview window is bound";
    CmdUI cancel;
    cancel.id = ID_CANCEL_AND_EXIT;
    frame->UpdateCommand(cancel);
    EXPECT_TRUE(cancel.enabled);
    // "Cancel and Exit" on an unchanged message: the document closes with its frame; the
    // user's file is no scratch file and stays.
    auto* view = f.view();
    ASSERT_NE(view, nullptr);
    ViewFrame& as_view_frame = *frame;
    // Dispatching through the ViewFrame base reference checks that the base interface reaches the
    // wizard frame's routing.
    EXPECT_TRUE(as_view_frame.OnCmdMsg(ID_CANCEL_AND_EXIT));
    // A window handle of 0 means the frame's window has been destroyed.
    EXPECT_EQ(frame->window(), 0u);
    EXPECT_EQ(view->site(), nullptr) << "the view let go of its editing site with its window";
    EXPECT_TRUE(std::filesystem::exists(f.user_file));
}

// A window's bars and commands act on what that window shows, also while another
// document's window is open beside it (a body's editor beside the message).
TEST(TextFrame, AFramesCommandsReachItsOwnDocumentWhileAnotherFrameIsOpen)
{
    text_frame_fixture f;
    const std::string lite_body = "/docs/body.quorbis_lite";
    f.openable.push_back(lite_body);
    // The second document factory is replaced by one that only opens paths listed in openable, so
    // the lite body opens without a real file.
    f.context.document_factories[1].document = [&f] { return std::make_unique<named_document>(f.openable, f.saved); };
    ASSERT_TRUE(f.start_on(f.user_file));
    auto* text_frame = f.frame();
    auto* text_view = f.view();
    ASSERT_NE(text_view, nullptr);
    ASSERT_EQ(f.manager().open_document_file(lite_body), DocManager::Outcome::opened);
    // After the second open, the manager's current frame is the other document's, so the checks
    // below show that the text frame still finds its own view and command.
    ASSERT_NE(f.manager().frame(), static_cast<Frame*>(text_frame));
    ASSERT_NE(text_frame->window(), 0u);

    EXPECT_EQ(f.services.active_view(*text_frame), static_cast<FrameView*>(text_view));
    CmdUI cancel;
    cancel.id = ID_CANCEL_AND_EXIT;
    text_frame->UpdateCommand(cancel);
    EXPECT_TRUE(cancel.enabled) << "the text message's own command";
    ViewFrame& as_view_frame = *text_frame;
    EXPECT_TRUE(as_view_frame.OnCmdMsg(ID_CANCEL_AND_EXIT));
    EXPECT_EQ(text_frame->window(), 0u) << "the text message closed, not the other document";
    EXPECT_NE(f.manager().frame(), nullptr);
}

TEST(TextFrame, ClosingTheFrameOfAScratchMessageDeletesItsFilesOnly)
{
    text_frame_fixture f;
    ASSERT_TRUE(f.start_on(f.user_file));
    // A scratch message lives in the manager's temporary folder; this folder is what separates it
    // from the user's file, which must survive the close.
    const auto folder = f.manager().GetTempFolder();
    ASSERT_FALSE(folder.empty());
    const auto scratch = folder + "/scratch.quorbis_txt";
    f.write(scratch, "draft");
    f.write(folder + "/scratch.htm", "<p>draft</p>");
    // An empty .tmp file is placed beside the scratch files; the loop below expects it to be gone
    // too after the close.
    f.write(folder + "/scratch.tmp", "");
    ASSERT_EQ(f.manager().open_document_file(scratch), DocManager::Outcome::opened);
    f.pages.run_pending();
    auto* frame = f.frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(f.document()->GetPathName(), scratch);
    // WM_CLOSE goes through the queue, which takes the frame's user-close path rather than a
    // direct call.
    f.queue.send(frame->window(), WM_CLOSE);
    EXPECT_EQ(frame->window(), 0u);
    for (const char* extension : {".quorbis_txt", ".htm", ".tmp"})
        EXPECT_FALSE(std::filesystem::exists(folder + "/scratch" + extension)) << extension;
    EXPECT_TRUE(std::filesystem::exists(f.user_file));
}

TEST(TextFrame, AChangedMessageAsksBeforeTheFrameCloses)
{
    text_frame_fixture f;
    ASSERT_TRUE(f.start_on(f.user_file));
    auto* frame = f.frame();
    auto* view = f.view();
    ASSERT_NE(view, nullptr);
    auto pair = view->GetHTMLDocument();
    ASSERT_NE(pair.document, nullptr);
    // Replacing the body makes the page differ from the loaded file, which is what makes the
    // document dirty.
    ASSERT_EQ(pair.document->body()->put_inner_html("<p>changed</p>"), html::S_OK);
    ASSERT_TRUE(view->IsDocumentDirty());
    // The host answers the expected prompt with IDCANCEL, which must veto the close.
    f.host.expect_message("Save changes to Text body part?", MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDCANCEL);
    f.queue.send(frame->window(), WM_CLOSE);
    EXPECT_NE(frame->window(), 0u) << "Cancel keeps the message open";
    EXPECT_NE(view->site(), nullptr);
}

TEST(TextFrame, AViewThatCannotBeMadeAsksTheShownMessageBeforeItsFrameCloses)
{
    text_frame_fixture f;
    ASSERT_TRUE(f.start_on(f.user_file));
    auto* frame = f.frame();
    auto* shown = f.document();
    auto* view = f.view();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetHTMLDocument().document->body()->put_inner_html("<p>changed</p>"), html::S_OK);
    const auto other = f.test.root.path() + "/other.quorbis_txt";
    f.write(other, "other");
    // From here on the factory fails, so the view for the other file cannot be made.
    f.factory_works = false;
    // Asked before the other file replaces it, the user lets the changes go; the view that
    // cannot be made closes the frame, which asks again, and the user keeps the message.
    f.host.expect_message("Save changes to Text body part?", MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDNO);
    f.host.expect_message("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION, IDOK);
    f.host.expect_message("Save changes to Text body part?", MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDCANCEL);
    // The open fails and all three prompts must appear in order: the first IDNO gives up the
    // changes before the replacement, the error reports the failed page, and the final IDCANCEL
    // keeps the original message.
    EXPECT_EQ(f.manager().open_document_file(other), DocManager::Outcome::failed);
    EXPECT_EQ(f.frame(), frame);
    EXPECT_NE(frame->window(), 0u) << "the changed message stays open";
    EXPECT_EQ(f.document(), shown);
    EXPECT_EQ(f.view(), view);
    EXPECT_NE(view->site(), nullptr);
    // Zero pending messages proves the host was asked every expected prompt.
    EXPECT_EQ(f.host.pending(), 0u);
}

TEST(TextFrame, APictureFetchedFromTheServiceEndsAsItsElementsLocalSource)
{
    text_frame_fixture f;
    platform::testing::temporary_folder served;
    // The served file begins with the PNG signature and is padded to 3000 more bytes, so the
    // comparison below checks a whole multi-byte copy.
    const std::string bytes = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(3000, 'p');
    f.write(served.file("pic.png"), bytes);
    standin::QuorbisStandIn stand_in;
    stand_in.serve_files(served.path());
    const std::string address = stand_in.file_url("pic.png");
    ASSERT_TRUE(f.start_on(f.user_file));
    auto* view = f.view();
    ASSERT_NE(view, nullptr);
    auto pair = view->GetHTMLDocument();
    ASSERT_EQ(pair.document->body()->put_inner_html("<p><img quorbis_id=\"picture3\" src=\"" + address + "\"></p>"),
        html::S_OK);

    platform::inet::internet_options options;
    options.ca_file = stand_in.ca_file();
    const std::string folder = f.manager().GetTempFolder();
    // The service gets the fixture's queue and result map, the manager's temporary folder as the
    // target, and a callback that registers each downloaded path as temporary.
    DownloadService downloads({platform::inet::make_curl_internet(options), f.queue, f.context.download_results,
        [&folder] { return folder; }, [&f](const std::string& path) { f.context.temporary_paths.add(path); }});
    ServiceDownloadStarter starter(downloads);
    f.context.download_starter = &starter;
    view->StartObjectDownload(folder + "/pic.png", address, 3, 0, true); // refreshed: the file keeps its name
    ASSERT_TRUE(downloads.wait_until_idle(std::chrono::seconds(20)));
    f.queue.pump(); // the status and completion messages reach the frame
    // The starter lives on this stack frame, so the context must not keep a pointer to it after
    // this point.
    f.context.download_starter = nullptr;

    std::string body;
    pair.document->body()->inner_html(body);
    // The element's src must now name the local file instead of the service address.
    EXPECT_NE(body.find("src=\"pic.png\""), std::string::npos) << body;
    EXPECT_EQ(platform::testing::read_file(folder + "/pic.png"), bytes);
    // The completion status must have brought the frame's download count back to zero.
    EXPECT_EQ(f.frame()->running_downloads(), 0);
}

}
