/*
 * Runs the MAPI send worker from start to finish against a recording mail sender. The tests check
 * what it hands the mail system, which boxes it shows, what it writes to the broadcast log, and
 * that each run posts its end message to the main window. The fixture builds a job with two bodies
 * and one push file, then wraps it in a send job whose sender is the shared recording_sender. run
 * starts mapi_send_thread on a jthread while this thread pumps the queue, so the boxes scripted on
 * host beforehand can be answered. Tests that run the worker more than once clear posted_to_main,
 * and replace sender where they need fresh call records.
 */
#include "broadcast_ui_fixture.h"
#include "charset_cases.h"

#include "broadcast/launch/mapi_send_thread.h"
#include "broadcast/log/broadcast_log.h"
#include "core/files/file_path.h"
#include "platform/process/process.h"
#include "platform/testing/fixed_clock.h"

#include <mutex>
#include <thread>

using namespace broadcast;
using platform::mail::mapi_entry;
using platform::testing::read_file;

namespace {

// A mail system that records what the worker asks of it and fails the call it is told to.
class recording_sender final : public mapi_mail_sender {
public:
    // Returned by loaded(); setting it false makes the worker treat the mail system as not bound.
    bool bound = true;
    // When set, the call whose step matches failure->entry throws a mapi_error instead of
    // finishing; when unset, every call succeeds.
    std::optional<core::mapi_failure> failure;
    // Call names in arrival order, so tests can see whether a logoff followed a failure.
    std::vector<std::string> calls;
    // Copy of the last mail given to send; a scripted resolve-name or send-mail failure throws
    // first and leaves it as it was.
    mapi_mail sent;
    std::string keep_folder; // where the attachments are copied as they are sent; empty: nowhere

    bool loaded() const override { return bound; }
    // The call is recorded before the failure check, so a failed logon still appears in calls.
    void logon(std::uintptr_t) override
    {
        calls.push_back("logon");
        fail_for(mapi_entry::MAPILogon);
    }
    void send(const mapi_mail& mail) override
    {
        calls.push_back("send");
        // Both send-side failure steps are raised from send, resolve-name checked first, before
        // the mail is kept.
        fail_for(mapi_entry::MAPIResolveName);
        fail_for(mapi_entry::MAPISendMail);
        sent = mail;
        // Copies each attachment as it arrives, overwriting a file with the same name; nothing is
        // copied when keep_folder is empty.
        for (const auto& path : mail.attachments)
            if (!keep_folder.empty())
                std::filesystem::copy_file(path, keep_folder + "/" + core::file_path(path).file_name(),
                    std::filesystem::copy_options::overwrite_existing);
    }
    void logoff() override { calls.push_back("logoff"); }

private:
    // The thrown diagnostic holds a tab, which the failure test expects to see in the log as a
    // space.
    void fail_for(mapi_entry entry)
    {
        if (failure && failure->entry == entry)
            throw mapi_error(*failure, "/usr/sbin/sendmail ended with status 75: queue\tfull");
    }
};

}

// Each test gets a fixed clock, so log lines carry a known time stamp, and a recording_sender
// shared with every send job it builds.
class SimpleMapiWorker : public BroadcastUi {
protected:
    platform::testing::fixed_clock clock;
    std::shared_ptr<recording_sender> sender = std::make_shared<recording_sender>();

    // send_job copies the current sender pointer when it builds the job, so a test must replace
    // sender before calling it for the new one to be used.
    std::unique_ptr<mapi_send_job> send_job(broadcast_ref job)
    {
        auto send = std::make_unique<mapi_send_job>(std::move(job));
        send->sender = sender;
        send->recipient = "bulk@example.test";
        send->inputs.login_line = service_account {"user", "secret"};
        send->inputs.version = "1.0";
        send->main_window = main_window;
        return send;
    }

    // Builds the job most tests send: bodies 0 and 2, plus report.pdf written under root and added
    // as a push file.
    broadcast_ref news_job()
    {
        auto job = broadcast_ref::make(std::make_unique<quorbis_broadcast>());
        job->name = "news";
        job->subject = "Spring news";
        write_bodies(*job, {0, 2});
        platform::testing::write_file(root.file("report.pdf"), "%PDF");
        job->add_push_file(root.file("report.pdf"));
        return job;
    }

    // Runs the worker on its own thread while this thread dispatches, until the frame
    // hears of its end; the worker's result.
    std::uint32_t run(std::unique_ptr<mapi_send_job> send)
    {
        // The worker thread writes this and this thread reads it only after join, so no lock is
        // needed.
        std::uint32_t result = 0;
        std::jthread worker([&](std::stop_token stop) {
            result = mapi_send_thread(std::move(send), mapi_worker_services {host, queue, clock}, stop);
        });
        // Pumping the queue lets the worker's calls through it run here and its boxes be answered;
        // it returns once something has been posted to the main window.
        EXPECT_TRUE(queue.run_until([&] { return !posted_to_main.empty(); }));
        worker.join();
        // Every outcome must end in exactly one WM_USER + 1 to the frame and leave no wait cursor
        // showing.
        EXPECT_EQ(posted_to_main, (std::vector<std::uint32_t> {platform::ui::WM_USER + 1}));
        EXPECT_EQ(host.wait_cursor_count(), 0);
        return result;
    }
};

TEST_F(SimpleMapiWorker, SendsTheCommandFileThenThePackageAndLogsTheBroadcast)
{
    // The box is scripted before run, because the worker asks for it while the queue is being
    // pumped.
    host.expect_message(strings.text(20036), platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION, platform::ui::IDOK);
    auto job = news_job();
    EXPECT_EQ(run(send_job(job)), 0u);
    // One logon, one send and one logoff, with no retry.
    EXPECT_EQ(sender->calls, (std::vector<std::string> {"logon", "send", "logoff"}));
    EXPECT_EQ(sender->sent.subject, "Spring news");
    EXPECT_EQ(sender->sent.recipient, "bulk@example.test");
    std::vector<std::string> names;
    for (const auto& path : sender->sent.attachments)
        names.push_back(core::file_path(path).file_name());
    // The command file comes first, then the two bodies, then the push file.
    EXPECT_EQ(names, (std::vector<std::string> {"command.txt", "body.htm", "body.txt", "report.pdf"}));
    // Two CRLF-ended lines: a stamped summary line, then a line saying where the job went.
    EXPECT_EQ(read_file(broadcast_log_path()), "12/10/26 14:03:05 MAPI SMTP broadcast. Job name: news. Broadcasting "
                                               "completed successfully\r\nJob was sent to the Quorbis server.\r\n");
    // The package builder has ended with the send; only the test's reference is left.
    EXPECT_EQ(job.use_count(), 1);
}

// The failure is shown and logged with what the mail system said: its program's status and
// first line, control bytes blanked.
TEST_F(SimpleMapiWorker, AFailedCallIsReportedLoggedAndAnOpenedSessionClosed)
{
    // Each row gives the step to fail, the code the failure carries and the calls to expect. A
    // failed logon opens no session, so no logoff follows it, while a failure inside send still
    // logs off.
    struct row {
        mapi_entry entry;
        std::uint32_t code;
        std::vector<std::string> calls;
    } rows[] = {
        {mapi_entry::MAPILogon, 2, {"logon"}},
        {mapi_entry::MAPIResolveName, 21, {"logon", "send", "logoff"}},
        {mapi_entry::MAPISendMail, 11, {"logon", "send", "logoff"}},
    };
    for (const auto& r : rows) {
        // A fresh sender for each row, so calls start empty and the previous row's failure is
        // gone.
        sender = std::make_shared<recording_sender>();
        sender->failure = core::mapi_failure {r.entry, r.code};
        posted_to_main.clear();
        host.expect_message(strings.text(core::mapi_failure_message_id(*sender->failure)), platform::ui::MB_OK,
            platform::ui::IDOK);
        // Removing the log lets each row's read see only its own entry.
        std::filesystem::remove(broadcast_log_path());
        // A reported MAPI failure still returns 0 from the worker, unlike the stopped and unbound
        // paths, which return E_FAIL.
        EXPECT_EQ(run(send_job(news_job())), 0u);
        EXPECT_EQ(sender->calls, r.calls) << r.code;
        // The log carries the user's message passed through quote_server_text, followed by the
        // sender's diagnostic.
        const std::string message = quote_server_text(strings.text(core::mapi_failure_message_id(*sender->failure)));
        EXPECT_EQ(read_file(broadcast_log_path()), "12/10/26 14:03:05 MAPI SMTP broadcast. Job name: news. Broadcasting "
                                                   "failed or interrupted by user\r\n" + message
                + "\r\n/usr/sbin/sendmail ended with status 75: queue full\r\n")
            << r.code;
    }
}

TEST_F(SimpleMapiWorker, EveryOtherEndStillTellsTheFrame)
{
    // Stopped: nothing is shown or sent; the log says so.
    auto stopped = news_job();
    // With the flag set before the worker starts, no box is scripted and the worker returns
    // E_FAIL.
    stopped->stop_immediately_ = true;
    EXPECT_EQ(run(send_job(stopped)), E_FAIL);
    EXPECT_NE(read_file(broadcast_log_path()).find("stopped before anything was sent"), std::string::npos);

    // The mail system is not bound.
    posted_to_main.clear();
    // The same sender serves all three runs, so clearing bound here reaches the next send job.
    sender->bound = false;
    host.expect_message(strings.text(1149), platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
    EXPECT_EQ(run(send_job(news_job())), E_FAIL);

    // The package cannot be made: its reason is shown.
    posted_to_main.clear();
    sender->bound = true;
    auto broken = news_job();
    // A line break in the subject stops the command file from being built; the worker returns 0
    // without logging on.
    broken->subject = "two\nlines";
    host.expect_message("The broadcast's subject holds a line break or NUL character, which the command file cannot carry",
        platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
    EXPECT_EQ(run(send_job(broken)), 0u);
    // calls has stayed empty across all three runs on this one sender, so neither the stopped nor
    // the unbound path touched the mail system.
    EXPECT_TRUE(sender->calls.empty());
}

TEST_F(SimpleMapiWorker, AWorkerToldToStopWhileAskingEndsWithoutAnAnswer)
{
    auto job = news_job();
    std::uint32_t result = 1;
    {
        // The job is sent exactly as in the success test, but this thread does not pump the queue
        // while the worker runs.
        std::jthread worker([&](std::stop_token stop) {
            result = mapi_send_thread(send_job(job), mapi_worker_services {host, queue, clock}, stop);
        });
        // The worker's closing box waits for this thread, which stops it instead.
        ASSERT_TRUE(platform::threads::wait(platform::threads::INFINITE_WAIT));
        // Stopping the token ends the worker's wait for its closing box; leaving the block then
        // joins the thread.
        worker.request_stop();
    }
    // Stopped while asking, the worker still returns 0, and the mail had already gone out.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(sender->calls, (std::vector<std::string> {"logon", "send", "logoff"}));
    // The end message was posted while nothing was dispatching, so it shows only after this pump.
    queue.pump();
    EXPECT_EQ(posted_to_main, (std::vector<std::uint32_t> {platform::ui::WM_USER + 1}));
    EXPECT_EQ(host.wait_cursor_count(), 0);
}

// Under every charset the user may choose, the attachments the mail system gets read back as
// the typed text under the label the command file gives them (the stand-in's own check, with
// Python's decoders).
TEST_F(SimpleMapiWorker, TheCharsetLineNamesTheBytesOfEveryBody)
{
    // Numbers a fresh folder for each case, so one case's copies cannot be checked as another's.
    int sent = 0;
    for (const auto& c : charset_cases()) {
        SCOPED_TRACE(c.charset + " " + c.typed + (c.text_body ? " with a text body" : ""));
        const std::string kept = root.file("sent-" + std::to_string(++sent));
        std::filesystem::remove_all(kept);
        std::filesystem::create_directories(kept);
        sender = std::make_shared<recording_sender>();
        sender->keep_folder = kept;
        auto job = news_job();
        use_charset_case(*job, c);
        posted_to_main.clear();
        host.expect_message(strings.text(20036), platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION,
            platform::ui::IDOK);
        EXPECT_EQ(run(send_job(job)), 0u);
        std::string error;
        // The script gets the kept folder and the typed text, and must exit 0; its output is
        // printed when it does not.
        auto check = platform::process::child::spawn("/usr/bin/python3", {CHECK_BODIES, kept, c.typed}, {}, error);
        ASSERT_TRUE(check) << error;
        const auto result = check->wait(60000);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->exit_code, 0) << result->output;
        // The command file itself must also carry the charset the case chose.
        EXPECT_TRUE(keeps_the_chosen_charset(c, read_file(kept + "/command.txt"))) << read_file(kept + "/command.txt");
    }
}
