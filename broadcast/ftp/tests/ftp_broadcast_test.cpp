#include "../../tests/charset_cases.h"
#include "../../tests/status_dialog_fixture.h"
#include "broadcast/ftp/ftp_transport.h"
#include "broadcast/ftp/quorbis_broadcast_dlg.h"
#include "broadcast/ftp/quorbis_ftp_broadcaster.h"
#include "broadcast/job/quorbis_broadcast.h"
#include "broadcast/launch/broadcast_launch.h"
#include "core/files/file_path.h"
#include "broadcast/smtp/smtp_broadcast.h"
#include "core/tools/console_tool.h"
#include "platform/clock/utc_clock.h"
#include "platform/inet/inet_constants.h"
#include "platform/net/tcp_socket.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/scripted_prompt.h"
#include "platform/testing/scripted_runner.h"
#include "platform/testing/test_services.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/scripted_host.h"
#include "platform/ui/tick_clock.h"
#include "standin/fixture/quorbis_stand_in.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>

namespace ui = platform::ui;

namespace broadcast {
namespace {

using dialog_script = std::function<void(ui::testing::DialogDriver&, CQuorbisBroadcastDlg&)>;

standin::stand_in_options first_job_4711()
{
    standin::stand_in_options options;
    options.first_job = 4711;
    return options;
}

// ftp_value is read by the server setting on each broadcast, so a test may point it at a bad
// address before calling run().
class FtpBroadcast : public StatusDialogFixture {
protected:
    void SetUp() override
    {
        StatusDialogFixture::SetUp();
        ftp_value = stand_in.ftp_server();
    }
    void TearDown() override
    {
        // Clears any scripted tool runner a test installed, so the runner does not outlive the
        // test's local runner object.
        core::set_console_tool_runner(nullptr);
        StatusDialogFixture::TearDown();
    }

    // In FTP's stream mode the end of a data connection is the end of the file: a server that
    // reads an aborted upload's last bytes after the abort may answer 226 to them, but what it
    // got is never a whole package.
    void expect_no_job_taken()
    {
        for (const auto& record : stand_in.records())
            EXPECT_NE(record.verdict(), "ok\n") << "an aborted upload was taken whole";
    }

    // A push file of random bytes, which the archive cannot shrink.
    void attach_random_file(std::size_t size)
    {
        // The fixed seed 7 gives the same bytes on every run, so the upload's size and timing stay
        // the same from run to run.
        std::mt19937 random(7);
        std::string bytes(size, '\0');
        // Each byte keeps only the low 8 bits of a 32-bit draw.
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        const std::string path = root.file("data/big.bin");
        platform::testing::write_file(path, bytes);
        // Adding the file as a push file grows the archive by about size bytes, so a throttled
        // upload lasts long enough to be cancelled.
        job->add_push_file(path);
    }

    // One broadcast under the program's dialog, driven by the script; returns once the
    // task has ended.
    void run(const dialog_script& script, ftp_credentials account = {"demo", "secret"},
        std::vector<std::pair<unsigned, unsigned>> messages = {})
    {
        // The setting reads ftp_value through the lambda, so a value a test sets before run() is
        // the one used.
        ftp_server_setting server([this] { return ftp_value; }, "unused.test");
        ftp_broadcast_services services {server,
            [this](const platform::ftp::ftp_endpoint& endpoint) {
                platform::ftp::ftp_options options;
                options.idle_timeout = std::chrono::seconds(20);
                options.reply_timeout = reply_timeout;
                return platform::ftp::make_curl_ftp_session(endpoint, options);
            },
            zone, [] { return command_file_inputs {{}, std::nullopt, "3.4.0.1", false}; },
            [](const quorbis_broadcast& job) { return form_greetings_file(job.send_form_as_attachment_); }};
        // The broadcaster is made shared because its task keeps a reference to it; that lets the
        // dialog below go out of scope before the task ends.
        auto broadcaster = std::make_shared<quorbis_ftp_broadcaster>(std::move(services), &preparation);
        {
            // The dialog lives only in this block; the account lambda hands the given credentials
            // to the broadcast.
            CTalverinBroadcastDlg dialog(dialog_services, std::make_shared<ftp_status_channel>(),
                [account] { return account; }, register_dialog);
            // The script runs against dialog 177 while DoBroadcast shows it.
            host.expect_dialog(177, [&](ui::testing::DialogDriver& driver) { script(driver, dialog); });
            // Each expected message box is matched by its string-table text and style, and is
            // answered OK.
            for (const auto& [id, type] : messages)
                host.expect_message(test_services.services.strings.text(id), type, ui::IDOK);
            dialog.DoBroadcast(broadcaster, job);
        }
        // Waits up to 60000 ms for the end signal, which the broadcaster raises on every run,
        // whether it succeeded or failed.
        EXPECT_EQ(broadcaster->wait_until_ended(60000), core::wait_result::signalled);
    }
    // Waits for the end and checks the failure shown, then closes the dialog.
    static dialog_script expect_failure(std::string shown)
    {
        // The returned script checks only three things: the text starts with the failure heading,
        // it carries no job number, and it contains shown.
        return [shown](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
            ASSERT_TRUE(driver.wait_until([&] { return dialog.finished(); }));
            const std::string text = dialog.GetDlgItemText(1031);
            EXPECT_EQ(text.rfind("Broadcasting failed or interrupted by user, \r\n", 0), 0u) << text;
            EXPECT_EQ(text.find("Job Number"), std::string::npos) << "a failure has no job number: " << text;
            EXPECT_NE(text.find(shown), std::string::npos) << text;
            // Failures show image 189; the success test expects 188.
            EXPECT_EQ(dialog.item(1083).image, 189);
            EXPECT_EQ(dialog.GetDlgItemText(2), "Close");
            driver.click(2);
        };
    }
    // Counts log entries by their heading, searching again from one past each hit; tests use it to
    // prove an outcome was logged exactly once.
    std::size_t log_entries() const
    {
        const std::string text = log();
        std::size_t n = 0;
        for (auto at = text.find("FTP broadcast. Job name:"); at != std::string::npos;
             at = text.find("FTP broadcast. Job name:", at + 1))
            ++n;
        return n;
    }
    static bool waits_for_step_three(ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog)
    {
        // Step three's status begins "Sending archive ", so a true result means the upload has
        // started and a click will land mid-transfer.
        return driver.wait_until([&] { return dialog.GetDlgItemText(1031).rfind("Sending archive ", 0) == 0; });
    }

    standin::QuorbisStandIn stand_in {first_job_4711()};
    std::string ftp_value;
    // How long a reply is waited for (the program waits 120 s).
    std::chrono::milliseconds reply_timeout {20000};
    // Where the program's dialog registers itself; absent in most cases.
    std::function<void(registered_broadcast_dialog*)> register_dialog;
    // Each broadcaster takes this member by address, so it lives as long as the fixture.
    form_preparation preparation {false, host, dialogs, "", {}, {}};
};

TEST_F(FtpBroadcast, TheJobNumberIsShownAndLoggedOnceAndCloseAddsNothing)
{
    run([](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
        EXPECT_EQ(dialog.GetWindowText(), "Quorbis FTP Broadcast Status");
        ASSERT_TRUE(driver.wait_until([&] { return dialog.finished(); }));
        EXPECT_EQ(dialog.GetDlgItemText(1031),
            "Broadcasting completed successfully, \r\nJob Number 4711 (Please make a note of it)");
        EXPECT_EQ(dialog.last_status_text(), "226 Transfer complete. JOB = 4711");
        EXPECT_EQ(dialog.item(1083).image, 188);
        EXPECT_FALSE(dialog.item(1030).visible);
        EXPECT_EQ(dialog.GetDlgItemText(2), "Close");
        EXPECT_EQ(dialog.GetDlgItemText(1181).rfind("File size: ", 0), 0u) << dialog.GetDlgItemText(1181);
        EXPECT_FALSE(dialog.is_busy());
        driver.click(2);
    });
    EXPECT_EQ(log(), "12/10/26 14:03:05 FTP broadcast. Job name: June news. Broadcasting completed successfully, \r\n"
                     "Job Number 4711 (Please make a note of it)\r\n");
    stand_in.wait_for(1);
    const auto records = stand_in.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].verdict(), "ok\n");
    const std::string commands = records[0].file("request.txt");
    // find and rfind agree when "USER demo" occurs exactly once, which shows the broadcast logged
    // in a single time.
    EXPECT_EQ(commands.find("USER demo"), commands.rfind("USER demo")) << "one login: " << commands;
}

TEST_F(FtpBroadcast, TheDialogIsTheFramesBroadcastDialogWhileItExists)
{
    // Records every call: the dialog's pointer when it is shown, then nullptr when it goes.
    std::vector<registered_broadcast_dialog*> registered;
    register_dialog = [&](registered_broadcast_dialog* dialog) { registered.push_back(dialog); };
    run([&](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
        ASSERT_EQ(registered.size(), 1u);
        auto* shown = dynamic_cast<registered_broadcast_dialog*>(&dialog);
        EXPECT_EQ(registered[0], shown) << "registered before it runs";
        ASSERT_TRUE(driver.wait_until([&] { return dialog.finished(); }));
        EXPECT_TRUE(registered[0]->finished()) << "a finished broadcast no longer counts as running";
        driver.click(2);
    });
    // Two calls are expected: the registration, then the null unregistration when the dialog's
    // block ends.
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[1], nullptr) << "unregistered when it goes";
}

TEST_F(FtpBroadcast, AReplyOf552AfterTheDataIsARefusalWithTheServersWords)
{
    stand_in.script("ftp", {{"reply", "552 Not a package"}});
    run(expect_failure("The FTP server did not take the job.\r\n552 Not a package"));
    EXPECT_EQ(log(), "12/10/26 14:03:05 FTP broadcast. Job name: June news. Broadcasting failed or interrupted by user, "
                     "\r\nThe FTP server did not take the job.\r\n552 Not a package\r\n");
}

// An upload cut short is told by the server's final reply when one came; a preliminary reply
// ("125 ... Transfer starting.") is no answer to the job and is never quoted as one.
TEST_F(FtpBroadcast, AnUploadCutShortQuotesOnlyAFinalReply)
{
    struct row {
        int reply_code;
        const char* reply;
        outcome_kind kind;
        const char* quoted;
    };
    const row rows[] = {
        {426, "426 Data connection cut after 100000 bytes.", outcome_kind::refused,
            "426 Data connection cut after 100000 bytes."},
        {125, "125 Data connection already open. Transfer starting.", outcome_kind::failed, ""},
        {150, "150 Ok to send data.", outcome_kind::failed, ""},
    };
    // Each result describes curl code 55 with a connection reset after 100000 of 700000 bytes, and
    // only the reply differs. A 426 is a 4xx final reply, so the job is refused and the reply
    // quoted. A 125 or 150 is a 1xx preliminary reply on a file that was not sent whole, so the
    // job failed and nothing is quoted.
    for (const auto& r : rows) {
        platform::ftp::ftp_result result;
        result.curl_code = 55; // the send failed
        result.error_number = platform::inet::error_internet_connection_reset;
        result.reply_code = r.reply_code;
        result.reply = r.reply;
        result.sent = 100000;
        result.size = 700000;
        const outcome told = upload_outcome(result);
        EXPECT_EQ(told.kind, r.kind) << r.reply;
        EXPECT_EQ(told.reply, r.quoted) << r.reply;
    }
}

// libcurl calls any final reply but 226 and 250 a failure; a positive one to the whole file
// is the server's yes all the same, and its job number is the one to note.
TEST_F(FtpBroadcast, AnyPositiveFinalReplyToTheWholeFileTakesTheJob)
{
    // A 200 is a positive final reply to the whole file, so the job is taken and its number, 12,
    // comes from the "JOB = 12" text.
    stand_in.script("ftp", {{"reply", "200 Odd. JOB = 12"}});
    run([](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
        ASSERT_TRUE(driver.wait_until([&] { return dialog.finished(); }));
        EXPECT_EQ(dialog.GetDlgItemText(1031),
            "Broadcasting completed successfully, \r\nJob Number 12 (Please make a note of it)");
        driver.click(2);
    });
}

// The whole archive went out and no final reply came in the time allowed: the job may have
// arrived, which the user is told instead of a failure that invites a second upload.
TEST_F(FtpBroadcast, AFinalReplyThatNeverComesEndsTheWaitAsMayHaveArrived)
{
    reply_timeout = std::chrono::seconds(1);
    stand_in.script("ftp", {{"fault", "noreply"}});
    run([](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
        ASSERT_TRUE(driver.wait_until([&] { return dialog.finished(); }));
        EXPECT_EQ(dialog.GetDlgItemText(1031),
            "The outcome of the broadcast is not known, \r\nThe upload finished but the server gave no final answer "
            "(no answer came in time); the job may have arrived.\r\nCheck with the Quorbis service (its website) "
            "before sending this job again.");
        EXPECT_EQ(dialog.item(1083).image, 189);
        driver.click(2);
    });
    EXPECT_EQ(log_entries(), 1u);
    EXPECT_NE(log().find("the job may have arrived"), std::string::npos) << log();
    stand_in.wait_for(1);
    EXPECT_EQ(stand_in.records()[0].verdict(), "ok\n") << "the stand-in has the whole job";
}

TEST_F(FtpBroadcast, AWrongPasswordEndsTheBroadcastWithTheConnectionFailure)
{
    run(expect_failure("Connection to the 127.0.0.1 server failed. Could not complete broadcast.\r\n530 "),
        {"demo", "wrong"});
    const std::string text = log();
    EXPECT_EQ(log_entries(), 1u) << text;
    EXPECT_NE(text.find("FTP broadcast. Job name: June news. Broadcasting failed"), std::string::npos) << text;
    EXPECT_TRUE(stand_in.records().empty());
}

TEST_F(FtpBroadcast, WhatCannotBeSentIsRefusedBeforeConnecting)
{
    // Builds a run result for a tool that started and exited with the given code.
    auto failed_run = [](int code) {
        platform::process::run_result result;
        result.started = true;
        result.exit_code = code;
        return result;
    };
    struct row {
        const char* what;
        std::string server;
        ftp_credentials account;
        std::vector<platform::process::run_result> tools; // scripted tar and zip; none: the real ones
        const char* shown;
        bool empty_job = false;
    };
    const std::string port = std::to_string(stand_in.port("ftp"));
    // Every row must fail before any connection is made. A port of 70000 does not fit the 16-bit
    // port. A CR or LF in either credential is refused. In "no tar" the first tool never starts.
    // In "an empty archive" both tar and zip exit 0, yet the result is missing or empty. A job
    // with no bodies brings up message 20028.
    const row rows[] = {
        {"a port over 16 bits", "127.0.0.1:70000", {"demo", "secret"}, {}, "(FTPServer of the broadcast key) is not usable"},
        {"a port not a number", "127.0.0.1:x", {"demo", "secret"}, {}, "is not usable: \"127.0.0.1:x\""},
        {"CR LF in the password", "127.0.0.1:" + port, {"demo", "secret\r\nNOOP"}, {}, "holds a line break"},
        {"LF in the user", "127.0.0.1:" + port, {"demo\nNOOP", "secret"}, {}, "holds a line break"},
        {"no tar", "127.0.0.1:" + port, {"demo", "secret"},
            {platform::process::run_result {false, -1, 0, "", "no such program"}}, "no such program"},
        {"an empty archive", "127.0.0.1:" + port, {"demo", "secret"}, {failed_run(0), failed_run(0)},
            "missing or empty"},
        {"a job without bodies", "127.0.0.1:" + port, {"demo", "secret"}, {}, "stopped before anything was sent", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The log is removed for each row, so log_entries counts only that row's entry.
        std::filesystem::remove(log_path);
        ftp_value = r.server;
        platform::testing::scripted_runner runner;
        for (const auto& answer : r.tools)
            runner.answer(answer);
        // Rows with no scripted answers run the real tools.
        core::set_console_tool_runner(r.tools.empty() ? nullptr : &runner);
        // The bodies are saved here and restored after the row, and stop_immediately_ is reset, so
        // the next row starts from the same job.
        auto bodies = job->bodies;
        std::vector<std::pair<unsigned, unsigned>> messages;
        if (r.empty_job) {
            job->bodies.clear();
            messages.emplace_back(20028, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        }
        run(expect_failure(r.shown), r.account, messages);
        job->bodies = bodies;
        job->stop_immediately_ = false;
        EXPECT_EQ(log_entries(), 1u) << log();
    }
    core::set_console_tool_runner(nullptr);
    EXPECT_TRUE(stand_in.records().empty());
}

TEST_F(FtpBroadcast, CancelStopsTheUploadAtItsNextProgressAndIsLoggedOnce)
{
    attach_random_file(600000);
    stand_in.script("ftp", {{"fault", "throttle"}, {"rate", "20000"}});
    run(
        [](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
            ASSERT_TRUE(waits_for_step_three(driver, dialog));
            driver.click(2);
        },
        {"demo", "secret"}, {{20039, ui::MB_OK | ui::MB_ICONINFORMATION}});
    EXPECT_EQ(log(), "12/10/26 14:03:05 FTP broadcast. Job name: June news. Broadcasting interrupted\r\n");
    // A count of zero pending means every expected dialog and message was used.
    EXPECT_EQ(host.pending(), 0u);
    expect_no_job_taken();
}

// A tool that runs until the user's stop kills it, as a long tar of a large package would.
class runner_until_stopped final : public platform::process::runner {
public:
    // The wait's predicate is never true, so run returns only when options.stop is requested or
    // after 30 s. It records whether a stop came, then reports exit code 128 + 9, as a shell
    // reports a process ended by signal 9.
    platform::process::run_result run(const std::string&, const std::vector<std::string>&,
        const platform::process::spawn_options& options) override
    {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait_for(lock, options.stop, std::chrono::seconds(30), [] { return false; });
        stopped = options.stop.stop_requested();
        return {true, 128 + 9, 9, {}, {}};
    }
    std::atomic<bool> stopped {false};
};

TEST_F(FtpBroadcast, CancelWhileThePackageIsBuiltKillsTheToolAndIsLoggedOnce)
{
    runner_until_stopped tools;
    core::set_console_tool_runner(&tools);
    run(
        [](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
            // "Composing zip file" is shown while the package is built, so the click lands while
            // the tool is still running.
            ASSERT_TRUE(driver.wait_until([&] { return dialog.GetDlgItemText(1031).rfind("Composing zip file", 0) == 0; }));
            driver.click(2);
        },
        {"demo", "secret"}, {{20039, ui::MB_OK | ui::MB_ICONINFORMATION}});
    // A true value shows the cancel reached the tool through its stop token.
    EXPECT_TRUE(tools.stopped) << "the tool ran on after Cancel";
    EXPECT_EQ(log(), "12/10/26 14:03:05 FTP broadcast. Job name: June news. Broadcasting interrupted\r\n");
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_TRUE(stand_in.records().empty());
}

TEST_F(FtpBroadcast, ADialogGoneMidUploadStopsTheUploadAndLogsNothing)
{
    attach_random_file(600000);
    stand_in.script("ftp", {{"fault", "throttle"}, {"rate", "20000"}});
    run([](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
        ASSERT_TRUE(waits_for_step_three(driver, dialog));
        EXPECT_TRUE(dialog.is_busy());
        dialog.close(true);
    });
    EXPECT_EQ(log(), "");
    expect_no_job_taken();
}

}
}

namespace broadcast {
namespace {

// A dialup connection whose every call returns 0, handed to the launch as its dialup service.
class no_dialup final : public dialup_connection {
public:
    int RASDllOK() override { return 0; }
    long SetCurrentConfig(const std::string&) override { return 0; }
    int Dial(std::uintptr_t) override { return 0; }
    int State() override { return 0; }
};

// Gives the SMTP transport a fixed local host name.
class fixed_host_name final : public platform::net::host_names {
public:
    std::string local_host_name() const override { return "client.example"; }
};

TEST_F(FtpBroadcast, TheLaunchRunsTheFtpAndSmtpSlotsTheProgramBinds)
{
    ftp_server_setting server([this] { return ftp_value; }, default_ftp_host());
    no_dialup dialup;
    platform::testing::scripted_prompt prompt;
    fixed_host_name names;
    platform::system_utc_clock utc;
    launch_account account {"Default", 0, 0, {"demo", "secret"}, stand_in.smtp_server(), 30000};
    auto settings = [] { return service_settings {"submit@standin.test", {}}; };
    transport_set transports;
    transports.ftp = make_ftp_transport({host, dialogs, clock, log_path, server,
        [](const platform::ftp::ftp_endpoint& endpoint) { return platform::ftp::make_curl_ftp_session(endpoint); },
        zone, [&] { return account; }, settings});
    transports.smtp = make_smtp_transport({dialog_services,
        {prompt, test_services.services.strings, names, std::chrono::milliseconds(1), zone, utc, clock, log_path,
            core::standard_folder_path(0)},
        [&] { return account; }, settings});
    {
        broadcast_launch launch(launch_services {host, queue, ticks, clock, dialogs, [&] { return account; }, settings,
            dialup, transports, [](broadcast_ref) { }, "", {}, {}});
        auto close_when_done = [](ui::testing::DialogDriver& driver) {
            ASSERT_TRUE(driver.wait_until([&] { return driver.current().work_done(); }));
            driver.click(2);
        };
        host.expect_dialog(177, close_when_done);
        launch.DispatchBroadcast(job);
        // The account lambdas return this object by reference, so changing its transport switches
        // the next dispatch to the other slot.
        account.transport = 1;
        host.expect_dialog(177, close_when_done);
        launch.DispatchBroadcast(job);
    }
    // Drops both transports after the launch has gone and before the log is checked.
    transports = {};
    EXPECT_EQ(log(), "12/10/26 14:03:05 FTP broadcast. Job name: June news. Broadcasting completed successfully, \r\n"
                     "Job Number 4711 (Please make a note of it)\r\n"
                     "12/10/26 14:03:05 Native SMTP broadcast. Job name: June news. Broadcasting completed "
                     "successfully\r\n");
    // Waits for two records, one from each service.
    stand_in.wait_for(2);
    for (const auto& record : stand_in.records())
        EXPECT_EQ(record.verdict(), "ok\n") << record.service;
}

}
}

namespace broadcast {
namespace {

// Under every charset the user may choose, the bodies the FTP server receives read back as
// the typed text under the label the command file gives them.
TEST_F(FtpBroadcast, TheCharsetLineNamesTheBytesOfEveryBody)
{
    // sent counts the broadcasts made so far, so wait_for(++sent) waits for this case's record and
    // records().back() is that record.
    int sent = 0;
    for (const auto& c : charset_cases()) {
        SCOPED_TRACE(c.charset + " " + c.typed + (c.text_body ? " with a text body" : ""));
        use_charset_case(*job, c);
        stand_in.script("ftp", {{"text", c.typed}});
        run([](ui::testing::DialogDriver& driver, CQuorbisBroadcastDlg& dialog) {
            ASSERT_TRUE(driver.wait_until([&] { return dialog.finished(); }));
            driver.click(2);
        });
        stand_in.wait_for(++sent);
        const auto record = stand_in.records().back();
        EXPECT_EQ(record.verdict(), "ok\n");
        // Checks the command file stored in the package against the charset this case chose.
        EXPECT_TRUE(keeps_the_chosen_charset(c, record.file("package/command.txt"))) << record.file("package/command.txt");
    }
}

}
}
