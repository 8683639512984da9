#include "../charset_cases.h"
#include "../program_folders.h"
#include "broadcast/http/http_broadcast_dlg.h"
#include "core/files/file_path.h"
#include "platform/inet/curl_internet.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/test_services.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/scripted_host.h"
#include "platform/ui/tick_clock.h"
#include "standin/fixture/quorbis_stand_in.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ui = platform::ui;
using broadcast::broadcast_ref;

namespace {

// The fixture keeps one job per test that every run of a loop reuses. The failure rows therefore
// reset the job's stop fields on each pass instead of relying on fresh state.
class HttpBroadcast : public BroadcastFolders {
protected:
    void SetUp() override
    {
        BroadcastFolders::SetUp();
        // The scripted host does its dialog work through this fixture's queue, and that queue is
        // driven by the steady tick clock.
        host.set_ui_queue(&queue);
        auto made = std::make_unique<broadcast::quorbis_broadcast>();
        made->name = "June news";
        // broadcast_ref takes ownership of the job. Tests then change its stop flags and bodies
        // through this shared reference.
        job = broadcast_ref::make(std::move(made));
        // Writes an HTML body under kind 0 and a plain-text body under kind 2. The body_gone row
        // deletes the kind 0 file so that building the package fails.
        platform::testing::write_file(job->body_file_name(0, true), "<html><body>Hello</body></html>");
        platform::testing::write_file(job->body_file_name(2, true), "Hello");
        job->bodies = {{0, job->body_file_name(0, true)}, {2, job->body_file_name(2, true)}};
    }

    broadcast::http_broadcast_settings settings_for(const standin::QuorbisStandIn& stand_in, bool secure) const
    {
        broadcast::http_broadcast_settings settings;
        settings.account = {"demo", "secret", "3.4.0.1"};
        settings.url = secure ? stand_in.http_broadcast_url_secure() : stand_in.http_broadcast_url();
        settings.secure = secure;
        settings.agent = "Quorbis Veltrane Wizard 3.4";
        settings.command_inputs = {{}, broadcast::service_account {"demo", "secret"}, "3.4.0.1", false};
        settings.greetings_file = root.file("data/html_form_pull.greetings");
        return settings;
    }
    std::shared_ptr<platform::inet::internet> layer_for(const standin::QuorbisStandIn& stand_in) const
    {
        platform::inet::internet_options options;
        options.ca_file = stand_in.ca_file();
        return platform::inet::make_curl_internet(options);
    }
    // Runs the dialog until the worker's outcome, then closes it.
    void run_to_outcome(broadcast::CHTTPBroadcastDlg& dialog, int outcome, bool lock_shown)
    {
        // Runs once dialog 177 is shown. It checks the title, and checks that item 1205 is visible
        // exactly when lock_shown is set. It then waits for GetState to reach outcome before
        // clicking item 2. If the wait fails, ASSERT_TRUE returns from this lambda before the
        // click happens.
        host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) {
            EXPECT_EQ(dialog.title(), "Quorbis HTTP(S) Broadcast Status");
            EXPECT_EQ(dialog.item(1205).visible, lock_shown);
            ASSERT_TRUE(driver.wait_until([&] { return dialog.GetState() == outcome; }));
            driver.click(2);
        });
        // Closing through item 2 is expected to end the modal loop with IDCANCEL.
        EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    }
    // Collects the names in folder that start with "msg" and skips last.tar.gz. An empty result
    // means the request file was removed after the send.
    std::vector<std::string> files_in(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != "last.tar.gz" && entry.path().filename().string().rfind("msg", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    platform::testing::test_services test_services;
    ui::steady_tick_clock ticks;
    ui::MessageQueue queue {ticks};
    ui::testing::ScriptedHost host {test_services.services.strings};
    // Members are initialised in declaration order. The host, dialogs, clock and log_path above
    // must therefore exist before dialog_services binds to them.
    ui::DialogTemplates dialogs = ui::DialogTemplates::load(TALVERIN_DIALOGS);
    // dialog_services gets the fixed clock, so every log line carries the same timestamp.
    platform::testing::fixed_clock clock;
    platform::system_utc_clock utc;
    broadcast::system_time_zone zone;
    std::string log_path = root.file("data/Broadcast.log");
    broadcast::broadcast_dialog_services dialog_services {host, dialogs, clock, log_path};
    broadcast_ref job;
};

}

TEST_F(HttpBroadcast, ARealPackageIsSentAndItsJobNumberShownAndLogged)
{
    for (bool secure : {false, true}) {
        standin::QuorbisStandIn stand_in;
        // Removing the log first means the comparison below sees only this run's line.
        std::filesystem::remove(log_path);
        // The same folder is handed to the services and is checked afterwards for leftover request
        // files.
        const std::string temporary = core::standard_folder_path(0);
        broadcast::http_broadcast_services services {layer_for(stand_in), zone, utc, clock, log_path, temporary};
        auto status = std::make_shared<broadcast::broadcast_status>();
        // Declared outside the dialog's scope so the thread outlives the dialog and can be joined
        // after it closes.
        std::jthread worker;
        {
            broadcast::CHTTPBroadcastDlg dialog(job, status, dialog_services, settings_for(stand_in, secure), services,
                worker);
            // Item 1205 is expected to be shown only on the secure run.
            run_to_outcome(dialog, 5, secure);
            EXPECT_EQ(dialog.GetDlgItemText(1031),
                "Broadcasting completed successfully\r\nJob Number 1001 (Please make a note of it)");
            // Only the "File size: " prefix is checked, because the number depends on the built
            // package.
            EXPECT_EQ(dialog.GetDlgItemText(1181).rfind("File size: ", 0), 0u) << dialog.GetDlgItemText(1181);
        }
        // Joining first makes sure the worker has finished before the log is read.
        worker.join();
        EXPECT_EQ(platform::testing::read_file(log_path),
            "12/10/26 14:03:05 HTTP broadcast. Job name: June news. Broadcasting completed successfully\r\n"
            "Job Number 1001 (Please make a note of it)\r\n");
        stand_in.wait_for(1);
        const auto records = stand_in.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].verdict(), "ok\n") << records[0].verdict();
        EXPECT_TRUE(files_in(temporary).empty()) << "the request file is gone";
    }
}

// Every end but a job number is told with what caused it, in the dialog and in the log: the
// service's own reason for a refusal, and "may have arrived" for an answer that cannot be read.
TEST_F(HttpBroadcast, FailuresEndInStateSixWithTheirCause)
{
    // For the body_gone row, lines is only a prefix, because the error text after the colon comes
    // from the failed file access.
    struct row {
        const char* what;
        bool stop_job;
        standin::reply_fields script;
        const char* lines; // the lines after the head, or their start
        bool body_gone = false;
        const char* stop_reason = "";
    };
    const row rows[] = {
        {"a stopped job", true, {}, "Broadcasting failed or interrupted by user\r\n"
                                    "The broadcast was stopped before anything was sent."},
        {"a job whose form could not be prepared", true, {},
            "Broadcasting failed or interrupted by user\r\n"
            "The broadcast was stopped before anything was sent. The greetings editor ended with status 1.",
            false, "The greetings editor ended with status 1."},
        // The reply is XML: its references are read ("&amp;" was shown as it came).
        {"the service refuses", false, {{"status", "3"}, {"description", "Your account is suspended & <closed>"}},
            "Broadcasting failed or interrupted by user\r\nThe service refused the job (status 3).\r\n"
            "Your account is suspended & <closed>"},
        {"a portal's page", false, {{"body", "<html>Welcome</html>"}},
            "The outcome of the broadcast is not known\r\n"
            "The service's reply was cut off or unreadable; the job may have arrived.\r\n<html>Welcome</html>\r\n"
            "Check with the Quorbis service (its website) before sending this job again."},
        {"a body gone before the package is built", false, {},
            "Broadcasting failed or interrupted by user\r\nThe broadcast could not be prepared: ", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        standin::QuorbisStandIn stand_in;
        std::filesystem::remove(log_path);
        if (!r.script.empty())
            stand_in.script("gateway", r.script);
        // Set on every row, so a row with stop_job false clears the stop left by an earlier row.
        job->stop_immediately_ = r.stop_job;
        job->stop_reason_ = r.stop_reason;
        // Only the last row removes the body, so no later row in this loop sees the missing file.
        if (r.body_gone)
            std::filesystem::remove(job->body_file_name(0, true));
        broadcast::http_broadcast_services services {layer_for(stand_in), zone, utc, clock, log_path,
            core::standard_folder_path(0)};
        auto status = std::make_shared<broadcast::broadcast_status>();
        std::jthread worker;
        {
            broadcast::CHTTPBroadcastDlg dialog(job, status, dialog_services, settings_for(stand_in, false), services,
                worker);
            run_to_outcome(dialog, 6, false);
            const std::string shown = dialog.GetDlgItemText(1031);
            // For body_gone, the comparison is cut to the length of lines; otherwise npos compares
            // the whole text.
            EXPECT_EQ(shown.substr(0, r.body_gone ? std::string(r.lines).size() : std::string::npos), r.lines);
            // Every failure row expects item 1083 to show image 189.
            EXPECT_EQ(dialog.item(1083).image, 189);
        }
        worker.join();
        const std::string log = platform::testing::read_file(log_path);
        // The log must begin with the fixed timestamp, the transport and job name, and then the
        // row's lines, and it must end with CRLF.
        EXPECT_EQ(log.rfind("12/10/26 14:03:05 HTTP broadcast. Job name: June news. " + std::string(r.lines), 0), 0u)
            << log;
        EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
        if (r.stop_job || r.body_gone)
            EXPECT_TRUE(stand_in.records().empty()) << "a stopped job makes no connection";
    }
}

// Under every charset the user may choose, the bodies the gateway receives read back as the
// typed text under the label the command file gives them (the stand-in reads them with
// Python's own decoders).
TEST_F(HttpBroadcast, TheCharsetLineNamesTheBytesOfEveryBody)
{
    standin::QuorbisStandIn stand_in;
    broadcast::http_broadcast_services services {layer_for(stand_in), zone, utc, clock, log_path,
        core::standard_folder_path(0)};
    int sent = 0;
    for (const auto& c : charset_cases()) {
        SCOPED_TRACE(c.charset + " " + c.typed + (c.text_body ? " with a text body" : ""));
        // use_charset_case rewrites the shared job for case c.
        use_charset_case(*job, c);
        stand_in.script("gateway", {{"text", c.typed}});
        auto status = std::make_shared<broadcast::broadcast_status>();
        std::jthread worker;
        {
            broadcast::CHTTPBroadcastDlg dialog(job, status, dialog_services, settings_for(stand_in, false), services,
                worker);
            run_to_outcome(dialog, 5, false);
        }
        worker.join();
        // After the third case, for example, this waits for three records, and back() is then that
        // case's record.
        stand_in.wait_for(++sent);
        const auto record = stand_in.records().back();
        EXPECT_EQ(record.verdict(), "ok\n");
        // keeps_the_chosen_charset checks the command file the gateway received against case c.
        EXPECT_TRUE(keeps_the_chosen_charset(c, record.file("package/command.txt"))) << record.file("package/command.txt");
    }
}
