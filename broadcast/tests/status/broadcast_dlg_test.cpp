/*
 * Drives the broadcast status dialog through a scripted host while status changes arrive from
 * worker threads. The tests check what the dialog's items show, what a Cancel does to the worker
 * and to the broadcast log, and which message box follows. Each test builds a dialog over a shared
 * broadcast_status and a job named June news, scripts dialog 177 with expect_dialog, and runs
 * DoModal. The script sets states, waits for the dialog to catch up with wait_until, then closes
 * the dialog with a click or a cancel. Any box expected after the dialog closes is registered with
 * expect_message before DoModal.
 */
#include "../program_folders.h"
#include "broadcast/status/broadcast_dlg.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/test_services.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/scripted_host.h"
#include "platform/ui/tick_clock.h"

#include <gtest/gtest.h>
#include <future>
#include <thread>

namespace ui = platform::ui;
using broadcast::broadcast_status;
using broadcast::CBroadcastDlg;

namespace {

// The box a Cancel before any outcome must show once the dialog has closed; three tests expect it
// word for word.
const std::string interrupted_box = "An attempt was made to interrupt the broadcast,\nbut timing issues may have "
                                    "prevented the cancellation from taking place.\nTo confirm cancellation, you "
                                    "should visit the Quorbis website and check status.";

class StatusDialog : public BroadcastFolders {
protected:
    void SetUp() override
    {
        BroadcastFolders::SetUp();
        // The host is tied to this fixture's queue, which is the same queue
        // WorkerOutlivesTheDialog pumps after its dialog is destroyed.
        host.set_ui_queue(&queue);
        auto made = std::make_unique<broadcast::quorbis_broadcast>();
        // The job's name appears in every log entry these tests compare, as "Job name: June news".
        made->name = "June news";
        job = broadcast::broadcast_ref::make(std::move(made));
    }
    std::unique_ptr<CBroadcastDlg> make_dialog()
    {
        // Each call makes a fresh dialog over the current status pointer, so a test that replaces
        // status must do so before calling this.
        return std::make_unique<CBroadcastDlg>(1178, "HTTP", job, status, services);
    }
    // Reads the log the dialog services write to; an empty string means nothing was logged.
    std::string log_text() const { return platform::testing::read_file(log_path); }

    platform::testing::test_services test_services;
    ui::steady_tick_clock ticks;
    ui::MessageQueue queue {ticks};
    ui::testing::ScriptedHost host {test_services.services.strings};
    ui::DialogTemplates dialogs = ui::DialogTemplates::load(TALVERIN_DIALOGS);
    // A fixed clock gives every log entry the same time, so whole lines can be compared.
    platform::testing::fixed_clock clock;
    std::string log_path = root.file("data/Broadcast.log");
    broadcast::broadcast_dialog_services services {host, dialogs, clock, log_path};
    // Shared with worker threads; in WorkerOutlivesTheDialog the worker's own copy keeps it alive
    // after the dialog is gone.
    std::shared_ptr<broadcast_status> status = std::make_shared<broadcast_status>();
    broadcast::broadcast_ref job;
};

}

TEST_F(StatusDialog, FollowsTheWorkersStatesFromAnotherThread)
{
    struct row {
        int state;
        const char* detail;
        const char* text;
        int bar;        // -1: hidden
        int picture;
        const char* button;
    };
    // One row per state the worker sets, in order, with the text, bar position, picture and button
    // the dialog must show after it. State 9 blanks the text but leaves the bar at 400. State 5
    // hides the bar, changes the picture from 281 to 188 and turns the button into Close.
    const row rows[] = {
        {1, "", "Preparing broadcast files...", 100, 281, "Cancel"},
        {2, "", "Composing the message to send ...", 200, 281, "Cancel"},
        {3, "", "Sending the message...", 300, 281, "Cancel"},
        {4, "", "Sending the message...", 400, 281, "Cancel"},
        {9, "", "", 400, 281, "Cancel"},
        {5, "Job Number 4711 (Please make a note of it)",
            "Broadcasting completed successfully\r\nJob Number 4711 (Please make a note of it)", -1, 188, "Close"},
    };
    auto dialog = make_dialog();
    host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) {
        EXPECT_EQ(dialog->title(), "Quorbis HTTP(S) Broadcast Status");
        // Before any state arrives, the dialog shows its initial text and keeps item 1205 hidden.
        EXPECT_EQ(dialog->GetDlgItemText(1031), "Initializing...");
        EXPECT_FALSE(dialog->item(1205).visible);
        for (const auto& r : rows) {
            // The worker is joined before the wait, so each change is made off the dialog's thread
            // and the dialog must pick it up on its own; wait_until fails the row if the state
            // never shows.
            std::thread worker([&] { status->set_state(r.state, r.detail); });
            worker.join();
            ASSERT_TRUE(driver.wait_until([&] { return dialog->GetState() == r.state; })) << r.state;
            EXPECT_EQ(dialog->GetDlgItemText(1031), r.text) << r.state;
            EXPECT_EQ(dialog->item(1030).visible ? dialog->item(1030).position : -1, r.bar) << r.state;
            EXPECT_EQ(dialog->item(1083).image, r.picture) << r.state;
            EXPECT_EQ(dialog->GetDlgItemText(2), r.button) << r.state;
        }
        // Clicking button 2 after the outcome closes the dialog; the checks below show this logs
        // nothing, shows no box and requests no stop.
        driver.click(2);
    });
    EXPECT_EQ(dialog->DoModal(), ui::IDCANCEL);
    EXPECT_EQ(log_text(), "") << "Close after the outcome logs nothing and shows no box";
    EXPECT_FALSE(status->stop_requested());
}

TEST_F(StatusDialog, FailureShowsItsPictureAndTheBarFollowsTheUpload)
{
    auto dialog = make_dialog();
    host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) {
        std::thread worker([&] {
            status->set_state(3);
            status->set_file_size_text("File size: 1,234 Kb");
            status->set_sent(500, 1000);
        });
        worker.join();
        // Half of 1000 bytes sent in state 3 must put the bar at 350, between the 300 and 400 the
        // first test shows for states 3 and 4.
        ASSERT_TRUE(driver.wait_until([&] { return dialog->item(1030).position == 350; }));
        EXPECT_EQ(dialog->GetDlgItemText(1181), "File size: 1,234 Kb");
        // Set from the test's own thread. The failure text joins the head and the detail with
        // CRLF, and picture 189 replaces the bar.
        status->set_state(6, "The service refused the login");
        ASSERT_TRUE(driver.wait_until([&] { return dialog->GetState() == 6; }));
        EXPECT_EQ(dialog->GetDlgItemText(1031),
            "Broadcasting failed or interrupted by user\r\nThe service refused the login");
        EXPECT_EQ(dialog->item(1083).image, 189);
        EXPECT_FALSE(dialog->item(1030).visible);
        driver.cancel();
    });
    EXPECT_EQ(dialog->DoModal(), ui::IDCANCEL);
    EXPECT_EQ(log_text(), "");
}

TEST_F(StatusDialog, CancelBeforeTheOutcomeStopsTheWorkerLogsAndWarns)
{
    auto dialog = make_dialog();
    host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) {
        status->set_state(1);
        ASSERT_TRUE(driver.wait_until([&] { return dialog->GetState() == 1; }));
        driver.cancel();
        // The warning box must not appear while the dialog is still up; the host records it only
        // after DoModal returns.
        EXPECT_TRUE(host.messages_shown.empty()) << "the warning comes once the dialog is gone, not over it";
    });
    host.expect_message(interrupted_box, ui::MB_OK | ui::MB_ICONINFORMATION, ui::IDOK);
    EXPECT_EQ(dialog->DoModal(), ui::IDCANCEL);
    EXPECT_EQ(host.messages_shown.size(), 1u);
    // A Cancel before any outcome asks the worker to stop and logs one interrupted entry at the
    // fixed clock's time.
    EXPECT_TRUE(status->stop_requested());
    EXPECT_EQ(log_text(), "12/10/26 14:03:05 HTTP broadcast. Job name: June news. Broadcasting interrupted\r\n");
    EXPECT_FALSE(dialog->post(broadcast_status::changed_message)) << "an ended dialog takes no posts";
}

// The service's answer to a job sent whole is awaited no longer: the user has the program
// back at once, told that the job may still arrive.
TEST_F(StatusDialog, CancelWhileTheAnswerIsAwaitedInterruptsTheWait)
{
    auto dialog = make_dialog();
    host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) {
        status->set_state(3);
        // All 4096 bytes are sent but no outcome is set, so the dialog is still awaiting the
        // answer when the Cancel comes.
        status->set_sent(4096, 4096);
        ASSERT_TRUE(driver.wait_until([&] { return dialog->GetState() == 3; }));
        driver.cancel();
    });
    host.expect_message(interrupted_box, ui::MB_OK | ui::MB_ICONINFORMATION, ui::IDOK);
    EXPECT_EQ(dialog->DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(status->stop_requested());
    EXPECT_FALSE(status->claim_outcome()) << "the worker, answered meanwhile, tells nothing more";
    EXPECT_EQ(log_text(), "12/10/26 14:03:05 HTTP broadcast. Job name: June news. Broadcasting interrupted\r\n");
}

// An outcome the worker holds already is the one told: a Cancel then only closes.
TEST_F(StatusDialog, CancelAfterTheWorkerClaimedItsOutcomeOnlyCloses)
{
    auto dialog = make_dialog();
    host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) {
        status->set_state(4);
        ASSERT_TRUE(driver.wait_until([&] { return dialog->GetState() == 4; }));
        // The worker's claim wins: once claim_outcome returns true, the Cancel that follows
        // requests no stop, logs nothing and shows no box.
        EXPECT_TRUE(status->claim_outcome());
        driver.cancel();
    });
    EXPECT_EQ(dialog->DoModal(), ui::IDCANCEL);
    EXPECT_FALSE(status->stop_requested());
    EXPECT_EQ(log_text(), "");
}

TEST_F(StatusDialog, WorkerOutlivesTheDialog)
{
    auto dialog = make_dialog();
    std::thread worker;
    host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) {
        // The worker goes on after Cancel, reporting to a dialog that is going or gone.
        worker = std::thread([status = status, job = dialog->job()] {
            std::promise<void> stopped;
            std::stop_callback on_stop(status->stop_token(), [&] { stopped.set_value(); });
            stopped.get_future().wait();
            for (int state = 1; state <= 4; ++state)
                status->set_state(state);
            for (std::uint64_t sent = 0; sent <= 4096; sent += 512)
                status->set_sent(sent, 4096);
            status->set_state(5, "Job Number 1 (Please make a note of it)");
        });
        driver.cancel();
    });
    host.expect_message(interrupted_box, ui::MB_OK | ui::MB_ICONINFORMATION, ui::IDOK);
    EXPECT_EQ(dialog->DoModal(), ui::IDCANCEL);
    // The dialog is destroyed before the worker finishes; pumping the queue afterwards handles
    // whatever was posted meanwhile, with no dialog left to receive it, and the status still ends
    // at state 5.
    dialog.reset();
    worker.join();
    queue.pump();
    EXPECT_EQ(status->state(), 5);
}

TEST_F(StatusDialog, TheWorkersOutcomeIsShownWithItsPictureAndClose)
{
    struct row {
        broadcast::outcome result;
        int state;
        int picture;
    };
    // A sent outcome with number 1001 must give state 5 and picture 188, and one that may have
    // arrived must give state 6 and picture 189. Either way the dialog shows outcome_text in the
    // status-dialog layout, hides the bar and offers Close.
    const row rows[] = {
        {{broadcast::outcome_kind::sent, "1001", {}, {}}, 5, 188},
        {{broadcast::outcome_kind::may_have_arrived, {}, "The reply was cut.", {}}, 6, 189},
    };
    for (const auto& r : rows) {
        // A fresh status for each row, so the second outcome is not set on a status that already
        // holds the first.
        status = std::make_shared<broadcast_status>();
        auto dialog = make_dialog();
        host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) {
            std::thread worker([&] { status->set_outcome(r.result); });
            worker.join();
            ASSERT_TRUE(driver.wait_until([&] { return dialog->GetState() == r.state; }));
            EXPECT_EQ(dialog->GetDlgItemText(1031), outcome_text(r.result, broadcast::outcome_layout::status_dialog));
            EXPECT_EQ(dialog->item(1083).image, r.picture);
            EXPECT_FALSE(dialog->item(1030).visible);
            EXPECT_EQ(dialog->GetDlgItemText(2), "Close");
            driver.click(2);
        });
        EXPECT_EQ(dialog->DoModal(), ui::IDCANCEL);
    }
    EXPECT_EQ(log_text(), "") << "the worker logs its outcome, the dialog only shows it";
}
