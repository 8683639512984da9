/*
 * Drives a whole SMTP broadcast through its status dialog against the test server in stand_in.
 * Each test checks the dialog's texts and images, the log and what the server recorded. run()
 * builds the dialog on a fresh shared status and lets the scripted host play the dialog script and
 * answer the expected boxes. The worker thread the dialog was handed is joined only after the
 * dialog is destroyed.
 */
#include "../../tests/charset_cases.h"
#include "../../tests/status_dialog_fixture.h"
#include "broadcast/job/quorbis_broadcast.h"
#include "broadcast/smtp/smtp_broadcast.h"
#include "broadcast/smtp/smtp_context.h"
#include "core/files/file_path.h"
#include "platform/clock/utc_clock.h"
#include "platform/net/tcp_socket.h"
#include "platform/prompts/message_box.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/scripted_prompt.h"
#include "platform/testing/test_services.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/scripted_host.h"
#include "platform/ui/tick_clock.h"
#include "standin/fixture/quorbis_stand_in.h"

#include <gtest/gtest.h>

namespace ui = platform::ui;

namespace broadcast {
namespace {

// A fixed local name keeps the client's greeting the same on every machine.
class fixed_host_name final : public platform::net::host_names {
public:
    std::string local_host_name() const override { return "client.example"; }
};

class SmtpBroadcast : public StatusDialogFixture {
protected:

    // Only the destination varies between tests; the rest points at the test server and the
    // fixture's greetings file.
    smtp_broadcast_settings settings(const std::string& destination = "submit@standin.test") const
    {
        smtp_broadcast_settings result;
        result.server = stand_in.smtp_server();
        result.wait_timeout = 30000;
        result.destination = destination;
        result.command_inputs = {{}, service_account {"demo", "secret"}, "3.4.0.1", false};
        result.greetings_file = root.file("data/html_form_pull.greetings");
        return result;
    }
    // Runs the dialog with the script, then waits for the worker.
    void run(const smtp_broadcast_settings& settings,
        const std::function<void(ui::testing::DialogDriver&, CSMTPBroadcastDlg&)>& script,
        std::vector<unsigned> messages = {})
    {
        auto status = std::make_shared<broadcast_status>();
        // The dialog is handed this thread; declaring it here lets it outlive the dialog, so the
        // join below ends the send before the test reads the log and the records.
        std::jthread worker;
        {
            CSMTPBroadcastDlg dialog(job, status, dialog_services, settings, services, worker);
            host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) { script(driver, dialog); });
            // Each id given becomes one expected OK information box, in the order given.
            for (unsigned id : messages)
                host.expect_message(strings().text(id), ui::MB_OK | ui::MB_ICONINFORMATION, ui::IDOK);
            EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
        }
        worker.join();
    }
    static void close_at(ui::testing::DialogDriver& driver, CSMTPBroadcastDlg& dialog, int outcome)
    {
        EXPECT_EQ(dialog.title(), "Quorbis SMTP Broadcast Status");
        // Waits for the given state before closing, so the texts checked next are final.
        ASSERT_TRUE(driver.wait_until([&] { return dialog.GetState() == outcome; }));
        driver.click(2);
    }
    const platform::strings::string_table& strings() const { return test_services.services.strings; }

    standin::QuorbisStandIn stand_in;
    platform::system_utc_clock utc;
    // Holds the boxes the mail thread may raise; tests check that none is left pending.
    platform::testing::scripted_prompt prompt;
    fixed_host_name names;
    smtp_broadcast_services services {prompt, test_services.services.strings, names, std::chrono::milliseconds(1), zone,
        utc, clock, log_path, core::standard_folder_path(0)};
};

TEST_F(SmtpBroadcast, ThePackageGoesAsAttachmentsAndTheSuccessIsLogged)
{
    run(settings(), [](ui::testing::DialogDriver& driver, CSMTPBroadcastDlg& dialog) {
        close_at(driver, dialog, state_succeeded);
        EXPECT_EQ(dialog.GetDlgItemText(1031), "Broadcasting completed successfully");
        EXPECT_EQ(dialog.GetDlgItemText(1181).rfind("File size: ", 0), 0u) << dialog.GetDlgItemText(1181);
        EXPECT_EQ(dialog.item(1083).image, 188);
    });
    EXPECT_EQ(log(), "12/10/26 14:03:05 Native SMTP broadcast. Job name: June news. Broadcasting completed "
                     "successfully\r\n");
    // The server may record the message after the dialog has closed, so the test waits for the
    // first record.
    stand_in.wait_for(1);
    const auto records = stand_in.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict(), "ok\n");
}

// The server's refusal is told with its words, in the dialog and the log; it is no time-out.
TEST_F(SmtpBroadcast, ARefusedMessageFailsWithTheServersWords)
{
    // The server answers the end marker with 554, so the failure text is the refused-job text
    // followed by the reply line.
    stand_in.script("smtp", {{"end", "554 Not a package"}});
    run(settings(), [](ui::testing::DialogDriver& driver, CSMTPBroadcastDlg& dialog) {
        close_at(driver, dialog, state_failed);
        EXPECT_EQ(dialog.GetDlgItemText(1031),
            "Broadcasting failed or interrupted by user\r\nThe mail server refused the job.\r\n554 Not a package");
        EXPECT_EQ(dialog.item(1083).image, 189);
    });
    EXPECT_EQ(log(), "12/10/26 14:03:05 Native SMTP broadcast. Job name: June news. Broadcasting failed or "
                     "interrupted by user\r\nThe mail server refused the job.\r\n554 Not a package\r\n");
    EXPECT_EQ(prompt.pending(), 0u);
}

// The upload moves the dialog's bar through its last quarter, as the HTTP(S) upload does.
TEST_F(SmtpBroadcast, TheStatusFollowsTheMessageToItsLastByte)
{
    auto status = std::make_shared<broadcast_status>();
    // Runs the send on this thread without a dialog, so the status is final when it returns.
    sendSMTPbroadcast(job, status, settings(), services);
    const status_snapshot end = status->snapshot();
    EXPECT_EQ(end.state, state_succeeded);
    EXPECT_GT(end.total, 0u);
    EXPECT_EQ(end.sent, end.total);
}

TEST_F(SmtpBroadcast, ADestinationThatWouldInjectCommandsIsRefusedBeforeConnecting)
{
    // A CR LF that would add a command, a bare LF with a dot, angle brackets and an empty address
    // must each fail before any connection.
    for (const char* destination : {"submit@standin.test\r\nRCPT TO:<other@x>", "a@b\n.", "<a@b>", ""}) {
        // Removing the log keeps each pass's check to its own line.
        std::filesystem::remove(log_path);
        run(settings(destination), [](ui::testing::DialogDriver& driver, CSMTPBroadcastDlg& dialog) {
            close_at(driver, dialog, state_failed);
            EXPECT_NE(dialog.GetDlgItemText(1031).find("SMTPDestAddr"), std::string::npos);
        });
        EXPECT_NE(log().find("Native SMTP broadcast. Job name: June news. Broadcasting failed"), std::string::npos);
    }
    EXPECT_TRUE(stand_in.records().empty());
}

TEST_F(SmtpBroadcast, ABodyGoneBeforeTheMessageIsWrittenFailsBeforeConnecting)
{
    // With body 0 gone the message cannot be built, so the send fails without reaching the server.
    std::filesystem::remove(job->body_file_name(0, true));
    run(settings(), [](ui::testing::DialogDriver& driver, CSMTPBroadcastDlg& dialog) {
        close_at(driver, dialog, state_failed);
        EXPECT_NE(dialog.GetDlgItemText(1031).find("could not be prepared"), std::string::npos)
            << dialog.GetDlgItemText(1031);
    });
    EXPECT_TRUE(stand_in.records().empty());
}

TEST_F(SmtpBroadcast, CancelWhileTheServerIsSilentEndsTheWorkerAndIsLoggedOnce)
{
    stand_in.hold("smtp");
    run(
        settings(),
        [&](ui::testing::DialogDriver& driver, CSMTPBroadcastDlg& dialog) {
            // Cancels only once the dialog shows state 3 and the server has reported the held
            // connection, so the cancel meets a worker that is waiting.
            ASSERT_TRUE(driver.wait_until([&] { return dialog.GetState() == 3; }));
            stand_in.wait_event("held smtp");
            driver.click(2);
        },
        {20039});
    // A single interrupted line is logged, with no failure line after it.
    EXPECT_EQ(log(), "12/10/26 14:03:05 Native SMTP broadcast. Job name: June news. Broadcasting interrupted\r\n");
    // Released only after the worker ended, so the held connection carries no message and nothing
    // is recorded.
    stand_in.release("smtp");
    EXPECT_TRUE(stand_in.records().empty());
}

// Under every charset the user may choose, the bodies the mail server receives read back as
// the typed text under the label the command file gives them.
TEST_F(SmtpBroadcast, TheCharsetLineNamesTheBytesOfEveryBody)
{
    // Counts the messages sent so far, since wait_for is given the running total of records.
    int sent = 0;
    for (const auto& c : charset_cases()) {
        SCOPED_TRACE(c.charset + " " + c.typed + (c.text_body ? " with a text body" : ""));
        use_charset_case(*job, c);
        stand_in.script("smtp", {{"text", c.typed}});
        run(settings(), [](ui::testing::DialogDriver& driver, CSMTPBroadcastDlg& dialog) {
            close_at(driver, dialog, state_succeeded);
        });
        stand_in.wait_for(++sent);
        const auto record = stand_in.records().back();
        EXPECT_EQ(record.verdict(), "ok\n");
        EXPECT_TRUE(keeps_the_chosen_charset(c, record.file("package/command.txt"))) << record.file("package/command.txt");
    }
}

}
}
