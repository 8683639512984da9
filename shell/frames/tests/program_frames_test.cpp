#include "frame_fixture.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/frames/frame_install.h"

#include <gtest/gtest.h>

#include <memory>

using namespace shell;
using namespace shell::testing;
using namespace platform::ui;

namespace {

// A started application whose HTML message shows in the main frame.
struct program_fixture : frame_fixture {
    program_fixture()
    {
        set_logging(1);
        with_documents();
        install_frames(context, services, [this] { return app ? app->doc_manager() : nullptr; });
    }
    CWizardFrame* frame() { return dynamic_cast<CWizardFrame*>(app->doc_manager()->frame()); }
};

TEST(ProgramFrames, StartUpMakesTheMainFrameAndShowsTheConfigurationName)
{
    program_fixture f;
    ASSERT_TRUE(f.start().runs());
    auto* main = dynamic_cast<CMainFrame*>(f.frame());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(f.queue.main_window(), main->window());
    EXPECT_TRUE(f.queue.is_visible(main->window()));
    EXPECT_EQ(main->status().GetPaneText(main->status().CommandToIndex(3094)), "Default");
    auto trace = f.trace();
    EXPECT_NE(trace.find("CMainFrame::ShowConfigurationName() - Default\n"), std::string::npos);
    EXPECT_NE(trace.find("CWizardFrame::OnCreate() -- status bar of 6 panes, main toolbar 128"), std::string::npos);
    EXPECT_NE(trace.find("CMainFrame::CreateFrameToolbars() -- formatting toolbar 138"), std::string::npos);
    EXPECT_LT(trace.find("CMainFrame::ShowConfigurationName()"), trace.find("InitInstance() return TRUE"));
}

TEST(ProgramFrames, IdleEndClosesTheMainFrameAndTheRunEnds)
{
    program_fixture f;
    ASSERT_TRUE(f.start().runs());
    f.queue.set_idle_handler([&] { return f.app->CloseWhenIdle(); });
    EXPECT_EQ(f.app->Run(), 0);
    EXPECT_EQ(f.frame()->window(), 0u);
    EXPECT_EQ(f.queue.window_count(), 0u);
    EXPECT_TRUE(f.warnings.empty());
    f.queue.set_idle_handler(nullptr);
}

TEST(ProgramFrames, IdleEndWaitsForRunningDownloads)
{
    program_fixture f;
    ASSERT_TRUE(f.start().runs());
    auto* frame = f.frame();
    frame->send(WM_DOWNLOAD_STATUS, 3103);
    EXPECT_FALSE(f.app->CloseWhenIdle());
    EXPECT_NE(frame->window(), 0u);
    frame->send(WM_DOWNLOAD_STATUS, 0);
    EXPECT_TRUE(f.app->CloseWhenIdle());
    EXPECT_EQ(frame->window(), 0u);
}

TEST(ProgramFrames, ARefusedCloseEndsTheRunWithStatusOne)
{
    program_fixture f;
    ASSERT_TRUE(f.start().runs());
    // A changed message nobody may be asked about cannot go.
    f.app->doc_manager()->current_document()->SetModifiedFlag(true);
    f.queue.set_idle_handler([&] { return f.app->CloseWhenIdle(); });
    EXPECT_EQ(f.app->Run(), 1);
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_NE(f.warnings[0].find("not closed"), std::string::npos);
    f.queue.set_idle_handler(nullptr);
}

TEST(ProgramFrames, CustomizeShowsTheNameAgainAfterOk)
{
    program_fixture f;
    ASSERT_TRUE(f.start().runs());
    auto* main = dynamic_cast<CMainFrame*>(f.frame());
    ASSERT_NE(main, nullptr);
    auto before = f.trace();
    f.host.expect_dialog(1159, [](platform::ui::testing::DialogDriver& d) { d.cancel(); });
    EXPECT_TRUE(main->OnCommand(ID_CUSTOMIZE));
    EXPECT_EQ(f.trace(), before);
    f.host.expect_dialog(1159, [](platform::ui::testing::DialogDriver& d) { d.ok(); });
    main->OnCommand(ID_CUSTOMIZE);
    EXPECT_NE(f.trace().find("CMainFrame::ShowConfigurationName() - Default\n", before.size()), std::string::npos);
}

}

namespace {

TEST(ProgramFrames, TheLiteEditorOpensBesideTheMessageAndClosesBackToIt)
{
    program_fixture f;
    const std::string lite_body = "/docs/body.quorbis_lite";
    f.openable.push_back(lite_body);
    ASSERT_TRUE(f.start().runs());
    auto& manager = *f.app->doc_manager();
    auto* main = dynamic_cast<CMainFrame*>(f.frame());
    ASSERT_NE(main, nullptr);
    auto* message = manager.current_document();
    ASSERT_NE(message, nullptr);
    // A changed message that nobody answers for could not let its changes go: it is not asked.
    message->SetModifiedFlag(true);

    ASSERT_EQ(manager.open_document_file(lite_body), DocManager::Outcome::opened);
    auto* lite = dynamic_cast<CHTMLLiteWizardFrame*>(manager.frame());
    ASSERT_NE(lite, nullptr);
    EXPECT_NE(static_cast<Frame*>(lite), static_cast<Frame*>(main));
    EXPECT_NE(manager.current_document(), message);
    EXPECT_EQ(manager.main_frame(), main);
    EXPECT_EQ(manager.document_of(*manager.templates()[0]), message);
    EXPECT_NE(main->window(), 0u) << "the main frame stays open beside it";
    EXPECT_EQ(f.queue.main_window(), main->window());

    EXPECT_TRUE(lite->OnClose());
    EXPECT_EQ(manager.frame(), main);
    EXPECT_EQ(manager.current_document(), message);
    EXPECT_TRUE(message->IsModified());
    EXPECT_NE(main->window(), 0u);
    // The editor opens again in a frame of its own.
    ASSERT_EQ(manager.open_document_file(lite_body), DocManager::Outcome::opened);
    EXPECT_NE(manager.frame(), main);
    EXPECT_EQ(manager.main_frame(), main);
}

// A document that notes each time it is asked to let its changes go and answers as told.
class asked_document final : public Document {
public:
    asked_document(std::string name, std::vector<std::string>& asked, const bool& lets_go)
        : name_(std::move(name)), asked_(asked), lets_go_(lets_go)
    {
    }
    bool OnOpenDocument(const std::string&) override { return true; }
    bool SaveModified() override
    {
        asked_.push_back(name_);
        return lets_go_;
    }

private:
    std::string name_;
    std::vector<std::string>& asked_;
    const bool& lets_go_;
};

// Starts the program and opens an HTML-lite body beside its message, each noting in `asked`
// when it is asked to let go: the first message and the editor answer as told, a later
// message lets go. Null when the program or the editor did not open.
CHTMLLiteWizardFrame* open_lite_beside_message(program_fixture& f, std::vector<std::string>& asked,
    const bool& message_lets_go, const bool& lite_lets_go)
{
    static const bool later_lets_go = true;
    auto messages = std::make_shared<int>(0);
    f.context.document_factories[0].document = [&asked, &message_lets_go, messages] {
        return std::make_unique<asked_document>("message", asked, ++*messages == 1 ? message_lets_go : later_lets_go);
    };
    f.context.document_factories[1].document = [&asked, &lite_lets_go] {
        return std::make_unique<asked_document>("lite", asked, lite_lets_go);
    };
    if (!f.start().runs()
        || f.app->doc_manager()->open_document_file("/docs/body.quorbis_lite") != DocManager::Outcome::opened)
        return nullptr;
    return dynamic_cast<CHTMLLiteWizardFrame*>(f.app->doc_manager()->frame());
}

TEST(ProgramFrames, ClosingTheMainFrameClosesTheLiteEditorFirstOrNothing)
{
    struct row {
        const char* what;
        bool lite_lets_go;
        bool message_lets_go;
        std::vector<std::string> asked;
        bool lite_open_after;
        bool main_open_after;
    };
    const row rows[] = {
        {"both let go: the editor, then the message is asked and the run can end", true, true, {"lite", "message"},
            false, false},
        {"the editor refuses: the message is not asked and both stay", false, true, {"lite"}, true, true},
        {"the message refuses: the editor has gone, the message stays", true, false, {"lite", "message"}, false,
            true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        program_fixture f;
        std::vector<std::string> asked;
        auto* lite = open_lite_beside_message(f, asked, r.message_lets_go, r.lite_lets_go);
        ASSERT_NE(lite, nullptr);
        auto& manager = *f.app->doc_manager();
        auto* main = dynamic_cast<CMainFrame*>(manager.main_frame());
        ASSERT_NE(main, nullptr);
        ASSERT_NE(static_cast<Frame*>(lite), static_cast<Frame*>(main));

        // The user closes the main window while the editor is still open.
        f.queue.send(main->window(), WM_CLOSE);
        EXPECT_EQ(asked, r.asked);
        EXPECT_EQ(lite->window() != 0, r.lite_open_after);
        EXPECT_EQ(main->window() != 0, r.main_open_after);
        if (!r.main_open_after)
            EXPECT_EQ(f.queue.window_count(), 0u) << "nothing is left open, so the program ends";
        else if (!r.lite_open_after)
            EXPECT_EQ(manager.frame(), main) << "the message's frame is the active one again";
    }
}

// Another message (opened or new) replaces the message only after the body editor open
// beside it has closed: left open, it would save the old message's body into the new one.
TEST(ProgramFrames, AnotherMessageClosesTheLiteEditorFirstOrNothing)
{
    struct row {
        const char* what;
        bool new_message; // File New, else Open of another message
        bool lite_lets_go;
        bool message_lets_go;
        std::vector<std::string> asked;
        bool lite_open_after;
        bool replaced;
    };
    const row rows[] = {
        {"open, both let go", false, true, true, {"lite", "message"}, false, true},
        {"new, both let go", true, true, true, {"lite", "message"}, false, true},
        {"the editor refuses: nothing changes", false, false, true, {"lite"}, true, false},
        {"the message refuses: the editor has gone, the message stays", true, true, false, {"lite", "message"},
            false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        program_fixture f;
        std::vector<std::string> asked;
        ASSERT_NE(open_lite_beside_message(f, asked, r.message_lets_go, r.lite_lets_go), nullptr);
        auto& manager = *f.app->doc_manager();
        auto* first = manager.document_of(*manager.templates()[0]);

        const auto outcome = r.new_message ? manager.on_file_new() : manager.open_document_file("/docs/other.htm");
        EXPECT_EQ(asked, r.asked);
        EXPECT_EQ(manager.document_of(*manager.templates()[1]) != nullptr, r.lite_open_after);
        EXPECT_EQ(outcome == DocManager::Outcome::opened, r.replaced);
        EXPECT_EQ(manager.document_of(*manager.templates()[0]) != first, r.replaced);
    }
}

// The greetings editor's Broadcast button ("Save and Send") saves what was edited and ends
// the program, so its caller takes the greetings; a save that fails keeps it open.
TEST(ProgramFrames, SaveAndSendSavesTheGreetingsAndEndsTheChild)
{
    for (const bool saves : {true, false}) {
        SCOPED_TRACE(saves);
        program_fixture f;
        f.openable = {"/f/a.greetings"};
        ASSERT_TRUE(f.start({"-FormGreetingsEditMode", "/f/a.greetings"}).runs());
        auto* document = f.app->doc_manager()->current_document();
        ASSERT_NE(document, nullptr);
        document->SetModifiedFlag(true);
        // Without a name, and nobody here to ask for one, the save fails.
        document->SetPathName(saves ? "/f/a.greetings" : "", false);
        auto* main = f.frame();
        ASSERT_NE(main, nullptr);
        auto route = f.services.route; // the program's own route ends at the application
        route.application = &f.app->commands();
        main->set_route(route);
        main->send(WM_COMMAND, ID_SAVE_AND_SEND); // as the button sends it
        f.queue.pump();
        EXPECT_EQ(f.saved, saves ? std::vector<std::string> {"/f/a.greetings"} : std::vector<std::string> {});
        EXPECT_EQ(f.queue.window_count() == 0, saves) << "the program ends after a save only";
        // Saved with its body parts; a failed save leaves a later close discarding them.
        EXPECT_EQ(f.context.discard_on_close, saves ? 0 : 1);
    }
}

TEST(ProgramFrames, CleanUpKeepsToTheWorkingFolder)
{
    program_fixture f;
    ASSERT_TRUE(f.start().runs());
    auto* documents = dynamic_cast<CTalverinDocManager*>(f.app->doc_manager());
    ASSERT_NE(documents, nullptr);
    const auto& folder = documents->GetTempFolder();
    ASSERT_FALSE(folder.empty());
    struct row {
        std::string path;
        bool inside;
    };
    // A link inside the folder leads out of it: what lies behind it is not the folder's.
    std::filesystem::create_directory(folder + "/sub");
    std::filesystem::create_directory_symlink(f.test.services.locations.data, folder + "/out");
    for (const auto& [path, inside] : {row {folder + "/body.txt", true}, row {folder + "/sub/../body.htm", true},
             row {folder, false}, row {folder + "/..", false}, row {folder + "/../other/body.txt", false},
             row {"body.txt", false}, row {folder + "x/body.txt", false}, row {folder + "/out/body.txt", false}}) {
        EXPECT_EQ(f.services.in_working_folder(path), inside) << path;
    }
    EXPECT_FALSE(f.services.doc_file_exists(2));
}

}
