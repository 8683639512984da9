// Broadcasts of a page by runs without a screen against the stand-in, one run per case: what
// the run prints as its outcome, the Broadcast.log entry, its exit status and the jobs the
// stand-in kept, for each transport's good road, refusals, failures and unknown fates.
#include "program_run.h"

#include "platform/random/random_source.h"
#include "platform/registry/file_store.h"
#include "shell/config/registry_strings.h"
#include "shell/config/wizard_config.h"
#include "standin/fixture/quorbis_stand_in.h"
#include "standin/seed/seed.h"

#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <random>

using platform::testing::read_file;

namespace {

constexpr const char* send_and_submit = "265 8\n"
                                        "195 type 1087 June news\n"
                                        "195 type 1021 friend@example.org\n"
                                        "195 1225\n";

struct broadcast_case {
    const char* what;
    std::string service; // the stand-in's scripted service; empty: its default replies
    standin::reply_fields script;
    int exit_status;
    // The outcome's text after "Job name: june. ", as the log holds it; "{http2}" and
    // "{refused}" stand for those ports of the stand-in.
    std::string told;
    int jobs;                  // new records the stand-in judged "ok"
    std::size_t page_size = 0; // random letters in the page, for a job larger than the sockets' buffers
    std::string answers = {};  // after the Send and the settings dialog's answers
    std::vector<std::string> environment = {};
    std::string password = "secret";
    bool refused_port = false; // the transport's server is the stand-in's refused port
};

// The outcome on the one line a run prints: the head, ": ", the lines joined by blanks.
std::string one_line(std::string text)
{
    for (const char* head_end : {", \r\n", "\r\n"}) {
        if (const auto at = text.find(head_end); at != std::string::npos) {
            text.replace(at, std::string(head_end).size(), ": ");
            break;
        }
    }
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n"))
        text.replace(at, 2, " ");
    return text;
}

std::string random_letters(std::size_t size)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 random(5);
    std::string text(size, 'a');
    for (auto& c : text)
        c = letters[random() % 62];
    return text;
}

class HeadlessBroadcast : public ProgramRun {
protected:
    // Each case in a fresh home whose "Default" configuration sends by the transport.
    void run_cases(std::uint32_t transport, const std::string& word, const std::vector<broadcast_case>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            run_case(transport, word, c);
        }
    }

    std::string http2() const { return std::to_string(stand_in.port("http2")); }

    standin::QuorbisStandIn stand_in;

private:
    void run_case(std::uint32_t transport, const std::string& word, const broadcast_case& c)
    {
        for (const char* folder : {"data", "config", "home"})
            std::filesystem::remove_all(home.file(folder));
        seed(transport, c);
        const std::string page = home.file("june.htm");
        std::ofstream(page, std::ios::binary) << "<html><body><p>June news " << random_letters(c.page_size)
                                              << "</p></body></html>\n";
        if (!c.service.empty())
            stand_in.script(c.service, c.script);
        const std::size_t records_before = stand_in.records().size();

        std::vector<std::string> environment {"SSL_CERT_FILE=" + stand_in.ca_file(), "no_proxy=127.0.0.1,localhost",
            std::string("PATH=") + std::getenv("PATH")};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const run_result result = run(TALVERIN_PROGRAM, {page}, send_and_submit + c.answers, environment);

        std::string told = c.told;
        for (const auto& [name, port] : {std::pair<std::string, std::string> {"{http2}", http2()},
                 {"{refused}", std::to_string(stand_in.port("refused"))}})
            if (const auto at = told.find(name); at != std::string::npos)
                told.replace(at, name.size(), port);
        EXPECT_EQ(result.status, c.exit_status) << result.errors;
        const std::string printed = "talverin: " + word + " broadcast. Job name: june. " + one_line(told) + "\n";
        EXPECT_NE(result.errors.find(printed), std::string::npos) << printed << "is not in:\n" << result.errors;
        const std::string log = read_file(home.file("data/talverin/Broadcast.log"));
        const std::string entry = " " + word + " broadcast. Job name: june. " + told + "\r\n";
        EXPECT_EQ(log.size() > entry.size() ? log.substr(log.size() - entry.size()) : log, entry);
        EXPECT_EQ(log.find(" broadcast. Job name: "), log.rfind(" broadcast. Job name: ")) << "one entry: " << log;
        EXPECT_EQ(read_file(this->log()).find(c.password), std::string::npos) << "the password is in the trace";

        if (c.jobs > 0)
            stand_in.wait_for(static_cast<int>(records_before) + c.jobs);
        int jobs = 0;
        const auto records = stand_in.records();
        for (std::size_t i = records_before; i < records.size(); ++i) {
            jobs += records[i].verdict() == "ok\n";
            EXPECT_NE(records[i].file("port.txt"), http2() + "\n") << "the second server got a request";
        }
        EXPECT_EQ(jobs, c.jobs);
    }

protected:
    void seed(std::uint32_t transport, const broadcast_case& c)
    {
        using platform::registry::hive;
        using platform::registry::status;
        std::filesystem::create_directories(std::filesystem::path(store()).parent_path());
        platform::registry::file_store settings(store());
        platform::random::engine_random_source random;
        const std::string refused = "127.0.0.1:" + std::to_string(stand_in.port("refused"));
        const standin::seed_values values {stand_in.http_broadcast_url(),
            c.refused_port ? "https://" + refused + "/cgi-bin/submit" : stand_in.http_broadcast_url_secure(),
            c.refused_port ? refused : stand_in.ftp_server(), stand_in.validator_url(),
            c.refused_port ? refused : stand_in.smtp_server(), stand_in.options().smtp_destination, "demo", c.password,
            ""};
        ASSERT_EQ(standin::seed_store(settings, values, random), "");
        const std::string key = shell::configuration_key("Default");
        ASSERT_EQ(settings.write(hive::current_user, key, "Transport Protocol", transport), status::ok);
        ASSERT_EQ(settings.write(hive::current_user, "Software\\Holvane\\Talverin\\Settings", "Logging",
                      std::uint32_t {1}),
            status::ok);
    }
};

const std::string unknown_head = "The outcome of the broadcast is not known";
const std::string check_advice = "Check with the Quorbis service (its website) before sending this job again.";
const std::string failed_head = "Broadcasting failed or interrupted by user";
const std::string succeeded_head = "Broadcasting completed successfully";

}

TEST_F(HeadlessBroadcast, HttpsTellsEachOutcomeOfTheGateway)
{
    run_cases(3, "HTTP",
        {
            {"a job number", "", {}, 0, succeeded_head + "\r\nJob Number 1001 (Please make a note of it)", 1},
            {"no job number", "gateway", {{"missing", "job"}}, 0,
                succeeded_head + "\r\nThe service accepted the job but gave no job number.\r\n"
                                 "<HTTP_REPLY><STATUS_NUMBER>0</STATUS_NUMBER><JOB_NUMBER></JOB_NUMBER></HTTP_REPLY>",
                1},
            {"words in place of the number", "gateway", {{"job", "Queued for review, no number"}}, 3,
                unknown_head + "\r\nThe service's reply was cut off or unreadable; the job may have arrived.\r\n"
                               "<HTTP_REPLY><STATUS_NUMBER>0</STATUS_NUMBER><JOB_NUMBER>Queued for review, no "
                               "number</JOB_NUMBER></HTTP_REPLY>\r\n"
                    + check_advice,
                1},
            {"a reply cut inside the number", "gateway", {{"cut", "58"}}, 3,
                unknown_head + "\r\nThe service's reply was cut off or unreadable; the job may have arrived.\r\n"
                               "<HTTP_REPLY><STATUS_NUMBER>0</STATUS_NUMBER><JOB_NUMBER>10\r\n"
                    + check_advice,
                1},
            {"a redirect to a second server", "gateway", {{"redirect", "307"}}, 3,
                failed_head + "\r\nThe gateway answered with a redirect to http://127.0.0.1:{http2}/cgi-bin/submit; "
                              "nothing was sent there.",
                1},
            {"an answer while the job goes out", "gateway", {{"early", "413"}}, 3,
                failed_head + "\r\nThe service refused the job: HTTP 413 Request Entity Too Large", 0},
            {"a refusal with its reason", "gateway", {{"status", "3"}, {"description", "Your account is suspended"}}, 3,
                failed_head + "\r\nThe service refused the job (status 3).\r\nYour account is suspended", 1},
            {"no gateway listening", "", {}, 3,
                failed_head + "\r\nThe job could not be sent to the gateway (the connection was refused).", 0, 0, "", {},
                "secret", true},
        });
}

TEST_F(HeadlessBroadcast, FtpTellsEachOutcomeOfTheServer)
{
    run_cases(0, "FTP",
        {
            {"a job number", "", {}, 0, succeeded_head + ", \r\nJob Number 1001 (Please make a note of it)", 1},
            {"a full disk", "ftp", {{"reply", "452 Disk full"}}, 3,
                failed_head + ", \r\nThe FTP server did not take the job.\r\n452 Disk full", 1},
            {"a refused login", "", {}, 3,
                failed_head + ", \r\nConnection to the 127.0.0.1 server failed. Could not complete broadcast.\r\n"
                              "530 Authentication failed.",
                0, 0, "", {}, "wrong"},
            {"a cut data connection", "ftp", {{"cut", "100"}}, 3,
                failed_head + ", \r\nThe FTP server did not take the job.\r\n426 Data connection cut after 100 bytes.",
                0},
            {"226 without a job number", "ftp", {{"reply", "226 Transfer complete."}}, 0,
                succeeded_head + ", \r\nThe upload finished but the service gave no job number.\r\n226 Transfer complete.",
                1},
            {"the control connection closed after the data", "ftp", {{"fault", "close"}}, 3,
                unknown_head + ", \r\nThe upload finished but the server gave no final answer (the connection was lost); "
                               "the job may have arrived.\r\n"
                    + check_advice,
                1},
            {"no server listening", "", {}, 3,
                failed_head + ", \r\nNo connection to the FTP server 127.0.0.1 (the connection was refused).", 0, 0, "",
                {}, "secret", true},
        });
}

TEST_F(HeadlessBroadcast, SmtpTellsEachOutcomeOfTheMailServer)
{
    run_cases(1, "Native SMTP",
        {
            {"taken", "", {}, 0, succeeded_head, 1},
            {"a busy server", "smtp", {{"greeting", "421 Too busy"}}, 3,
                failed_head + "\r\nThe mail server refused the connection.\r\n421 Too busy", 0},
            {"an unknown recipient", "smtp", {{"rcpt", "550 No such user"}}, 3,
                failed_head + "\r\nThe mail server refused the recipient.\r\n550 No such user", 0},
            {"a refused job", "smtp", {{"end", "554 Not a package"}}, 3,
                failed_head + "\r\nThe mail server refused the job.\r\n554 Not a package", 1},
            {"dropped during the data", "smtp", {{"fault", "drop"}, {"at", "data"}, {"after", "100"}, {"how", "rst"}}, 3,
                failed_head + "\r\nThe connection to the mail server broke while the job was being sent (the "
                              "connection was lost).",
                0, 8 << 20},
            {"dropped after the end marker", "smtp", {{"fault", "drop"}, {"at", "end"}}, 3,
                unknown_head + "\r\nThe whole job was sent to the mail server but no answer followed (the "
                               "connection was lost); the job may have arrived.\r\n"
                    + check_advice,
                1},
            {"no server listening", "", {}, 3,
                failed_head + "\r\nNo connection to the mail server 127.0.0.1:{refused} (the connection was refused).",
                0, 0, "", {}, "secret", true},
        });
}

TEST_F(HeadlessBroadcast, TheMailSystemsOutcomeIsPrintedAndLogged)
{
    const std::string taking = home.file("taking-sendmail");
    const std::string full = home.file("full-sendmail");
    std::ofstream(taking) << "#!/bin/sh\ncat > /dev/null\n";
    std::ofstream(full) << "#!/bin/sh\ncat > /dev/null\necho 'mail queue is full' >&2\nexit 75\n";
    std::filesystem::permissions(taking, std::filesystem::perms::owner_all);
    std::filesystem::permissions(full, std::filesystem::perms::owner_all);
    run_cases(2, "MAPI SMTP",
        {
            {"taken", "", {}, 0, succeeded_head + "\r\nJob was sent to the Quorbis server.", 0, 0, "",
                {"TALVERIN_SENDMAIL=" + taking}},
            {"a full queue", "", {}, 3,
                failed_head + "\r\nOne or more unspecified errors occurred. No message was sent.\r\n" + full
                    + " ended with status 75: mail queue is full",
                0, 0, "", {"TALVERIN_SENDMAIL=" + full}},
        });
}

// The mail system's send runs on without a dialog: while it does, Broadcast is greyed, as no
// second broadcast may start; before, a click saved the message and then did nothing. The
// mail system here keeps the send going until the run has said so.
TEST_F(HeadlessBroadcast, BroadcastIsGreyedWhileTheMailSystemSends)
{
    broadcast_case c {"greyed", "", {}, 0, "", 0};
    seed(2, c);
    const std::string page = home.file("june.htm");
    std::ofstream(page, std::ios::binary) << "<html><body><p>June news</p></body></html>\n";
    const std::string waiting = home.file("waiting-sendmail");
    std::ofstream(waiting) << "#!/bin/sh\ncat > /dev/null\ni=0\n"
                              "while [ $i -lt 100 ] && ! grep -q 'is greyed here' '" << home.file("stderr.txt")
                           << "'; do sleep 0.1; i=$((i + 1)); done\n";
    std::filesystem::permissions(waiting, std::filesystem::perms::owner_all);
    const auto result = run(TALVERIN_PROGRAM, {page},
        "265 6\ncommand 33002\nfile " + home.file("june-message.htm") + "\n195 type 1087 June news\n"
        "195 type 1021 friend@example.org\n195 1225\ncommand 33002\n",
        {"TALVERIN_SENDMAIL=" + waiting, std::string("PATH=") + std::getenv("PATH")});
    EXPECT_NE(result.errors.find("command 33002 is greyed here, so the run stops"), std::string::npos) << result.errors;
    const std::string log = read_file(home.file("data/talverin/Broadcast.log"));
    EXPECT_NE(log.find("MAPI SMTP broadcast. Job name: june-message. "), std::string::npos) << log;
    EXPECT_EQ(log.find(" broadcast. Job name: "), log.rfind(" broadcast. Job name: ")) << "one entry: " << log;
}

// The answers cancel the status dialog half-way through a 30 MB upload the stand-in reads
// slowly: the run ends cancelled (status 4) and the stand-in keeps no job.
TEST_F(HeadlessBroadcast, CancelHalfWayThroughAnUploadEndsCancelled)
{
    // The upload takes three seconds: the cancel has a second and a half to reach it on a
    // machine busy with other work.
    const std::size_t thirty_megabytes = 30 << 20;
    run_cases(3, "HTTP",
        {{"HTTPS", "gateway", {{"fault", "throttle"}, {"rate", "10000000"}}, 4, "Broadcasting interrupted", 0,
            thirty_megabytes,
            // The bar's last quarter is the upload: 87 % is half of it.
            "177 cancel at 87\n"}});
    run_cases(0, "FTP",
        {{"FTP", "ftp", {{"fault", "throttle"}, {"rate", "10000000"}}, 4, "Broadcasting interrupted", 0,
            thirty_megabytes, "177 cancel at 50\n"}});
}

namespace {

// A terminate (or Ctrl+C) while the gateway's answer is awaited ends the run as a quit: the
// broadcast is told interrupted, and no work file, the request with its password least of
// all, is left behind.
// A terminate while the server keeps the job waiting ends the run at once under every
// transport: the broadcast logged as interrupted, its worker stopped, no work files left.
TEST_F(HeadlessBroadcast, ATerminateWhileTheServerIsAwaitedEndsTheRunAndLeavesNoWorkFiles)
{
    struct row {
        std::uint32_t transport;
        const char* word;
        const char* held; // the stand-in's service that keeps the run waiting
    };
    for (const row& r : {row {3, "HTTP", "gateway"}, row {1, "Native SMTP", "smtp"}, row {0, "FTP", "ftp"}}) {
        SCOPED_TRACE(r.word);
        for (const char* folder : {"data", "config", "home"})
            std::filesystem::remove_all(home.file(folder));
        broadcast_case c {"terminated", "gateway", {{"status", "0"}, {"job", "4711"}}, 143, "", 0};
        seed(r.transport, c);
        const std::string page = home.file("june.htm");
        std::ofstream(page, std::ios::binary) << "<html><body><p>June news</p></body></html>\n";
        stand_in.script("gateway", c.script);
        stand_in.hold(r.held);
        const std::vector<std::string> environment {"SSL_CERT_FILE=" + stand_in.ca_file(),
            "no_proxy=127.0.0.1,localhost", std::string("PATH=") + std::getenv("PATH")};
        const auto result = run(TALVERIN_PROGRAM, {page}, send_and_submit, environment, [&](pid_t pid) {
            stand_in.wait_event(std::string("held ") + r.held);
            ::kill(pid, SIGTERM);
        });
        stand_in.release(r.held);
        EXPECT_EQ(result.status, 143) << result.errors;
        const std::string log = read_file(home.file("data/talverin/Broadcast.log"));
        EXPECT_NE(log.find(std::string(r.word) + " broadcast. Job name: june. Broadcasting interrupted"),
            std::string::npos) << log;
        EXPECT_EQ(log.find(" broadcast. Job name: "), log.rfind(" broadcast. Job name: ")) << "one entry: " << log;
        const auto work = home.file("talverin-" + std::to_string(::geteuid()));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work)) {
            if (entry.is_regular_file())
                EXPECT_EQ(read_file(entry.path().string()).find(c.password), std::string::npos) << entry.path();
            EXPECT_EQ(entry.path().filename().string().rfind("tfc", 0), std::string::npos) << entry.path();
            EXPECT_EQ(entry.path().filename().string().rfind("msg", 0), std::string::npos) << entry.path();
        }
    }
}

// "&Send" chosen and the broadcast settings then cancelled: the page opened well and the user
// chose not to send, so the run ends as a cancelled broadcast, not as a page it could not open.
TEST_F(HeadlessBroadcast, SendWithTheSettingsCancelledSendsNothingAndEndsCancelled)
{
    seed(3, {"settings cancelled", "", {}, 4, "", 0});
    const std::string page = home.file("june.htm");
    std::ofstream(page, std::ios::binary) << "<html><body><p>June news</p></body></html>\n";
    const std::size_t records_before = stand_in.records().size();
    const run_result result = run(TALVERIN_PROGRAM, {page}, "265 8\n",
        {"SSL_CERT_FILE=" + stand_in.ca_file(), "no_proxy=127.0.0.1,localhost", std::string("PATH=") + std::getenv("PATH")});
    EXPECT_EQ(result.status, 4) << result.errors;
    EXPECT_NE(result.errors.find("talverin: \"" + page
                  + "\" was not opened, and nothing was sent: the broadcast settings were cancelled\n"),
        std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("cannot open"), std::string::npos) << result.errors;
    EXPECT_EQ(stand_in.records().size(), records_before);
}

// The Broadcast command saves first: a save that fails (a folder where nothing can be made)
// stops the broadcast as a failed one, so the run's status tells a script that nothing went;
// a save the user cancels sends nothing either, and is no failure.
TEST_F(HeadlessBroadcast, ABroadcastWhoseSaveFailsSendsNothingAndEndsFailed)
{
    struct row {
        const char* what;
        std::string file_line;
        int exit_status;
    } rows[] = {
        {"the save failed", "file /proc/june-message.htm\n", 3},
        {"the save cancelled", "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        seed(3, {r.what, "", {}, r.exit_status, "", 0});
        const std::string page = home.file("june.htm");
        std::ofstream(page, std::ios::binary) << "<html><body><p>June news</p></body></html>\n";
        const std::size_t records_before = stand_in.records().size();
        const run_result result = run(TALVERIN_PROGRAM, {page},
            "265 6\ncommand 33002\n" + r.file_line + "box \"Save changes\" no\n",
            {"SSL_CERT_FILE=" + stand_in.ca_file(), "no_proxy=127.0.0.1,localhost", std::string("PATH=") + std::getenv("PATH")});
        EXPECT_EQ(result.status, r.exit_status) << result.errors;
        EXPECT_EQ(result.errors.find("The message could not be saved") != std::string::npos, r.exit_status != 0)
            << result.errors;
        EXPECT_EQ(read_file(home.file("data/talverin/Broadcast.log")).find(" broadcast. Job name: "), std::string::npos);
        EXPECT_EQ(stand_in.records().size(), records_before);
    }
}

TEST_F(HeadlessBroadcast, TheTextBodyPartIsThePagesTextSavedWithTheMessageAndSentBesideIt)
{
    seed(3, {"text body", "", {}, 0, "", 1});
    const std::string page = home.file("june.htm");
    std::ofstream(page, std::ios::binary)
        << "<html><body><p>June news</p><p>Write to <a href=\"mailto:club@example.org\">the club</a>.</p></body></html>\n";
    const std::size_t records_before = stand_in.records().size();
    // The page imported as a message; its text body part made, saved by "Save and Exit"; the
    // save panel's "Create Te&xt Message Body" ticked; the message saved and broadcast.
    const run_result result = run(TALVERIN_PROGRAM, {page},
        "265 6\ncommand 33071\ncommand 33064\n175 check 1027\ncommand 33002\nfile " + home.file("june-message.htm")
            + "\n195 type 1087 June news\n195 type 1021 friend@example.org\n195 1225\n",
        {"SSL_CERT_FILE=" + stand_in.ca_file(), "no_proxy=127.0.0.1,localhost", std::string("PATH=") + std::getenv("PATH")});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.errors.find("Job Number"), std::string::npos) << result.errors;

    const std::string saved = read_file(home.file("june-message_files/Message_Files/Message_Body.txt"));
    EXPECT_NE(saved.find("June news"), std::string::npos) << saved;
    EXPECT_NE(saved.find("club@example.org"), std::string::npos) << "the mail-to link shows its address: " << saved;
    EXPECT_EQ(saved.find('<'), std::string::npos) << "the page's text, not its markup: " << saved;

    stand_in.wait_for(static_cast<int>(records_before) + 1);
    const auto records = stand_in.records();
    ASSERT_GT(records.size(), records_before);
    const auto& job = records.back();
    EXPECT_EQ(job.verdict(), "ok\n");
    EXPECT_EQ(job.file("package/body.txt"), saved);
    EXPECT_NE(job.file("package/command.txt").find("body body.txt"), std::string::npos) << job.file("package/command.txt");
}

// The HTML-lite and text bodies ticked in the save panel and never made in their editors are
// made by the save that comes before the broadcast, and sent beside the HTML body.
TEST_F(HeadlessBroadcast, BodiesTickedButNeverMadeInTheirEditorsAreSent)
{
    seed(3, {"ticked bodies", "", {}, 0, "", 1});
    const std::string page = home.file("june.htm");
    std::ofstream(page, std::ios::binary) << "<html><body><p>June news</p></body></html>\n";
    const std::size_t records_before = stand_in.records().size();
    const run_result result = run(TALVERIN_PROGRAM, {page},
        "265 6\n175 check 1026\n175 check 1027\ncommand 33002\nfile " + home.file("june-message.htm")
            + "\n195 type 1087 June news\n195 type 1021 friend@example.org\n195 1225\n",
        {"SSL_CERT_FILE=" + stand_in.ca_file(), "no_proxy=127.0.0.1,localhost", std::string("PATH=") + std::getenv("PATH")});
    EXPECT_EQ(result.status, 0) << result.errors;
    ASSERT_NE(result.errors.find("Job Number"), std::string::npos) << result.errors;

    stand_in.wait_for(static_cast<int>(records_before) + 1);
    const auto records = stand_in.records();
    ASSERT_GT(records.size(), records_before);
    const auto& job = records.back();
    EXPECT_EQ(job.verdict(), "ok\n");
    const auto commands = job.file("package/command.txt");
    for (const char* body : {"bodylite.htm", "body.txt"}) {
        EXPECT_NE(job.file(std::string("package/") + body).find("June news"), std::string::npos) << body;
        EXPECT_NE(commands.find(std::string("body ") + body), std::string::npos) << commands;
    }
}

}
