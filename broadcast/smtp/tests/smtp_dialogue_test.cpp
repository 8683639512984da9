/*
 * Tests SendViaSMTP byte for byte against a loopback peer that plays a script of sends, expects,
 * closes and stalls and records what it received. The fixture writes each message to a temporary
 * file and aims the mail at a peer port on 127.0.0.1. It uses 1 ms ticks and a scripted prompt
 * that must be told each message box in order. A taken message gives 1, a failure 0, and a quit or
 * an abandoned question -1. The optional smtp_dialogue_end tells the step, code, reply and cause.
 */
#include "broadcast/smtp/mail_thread.h"
#include "broadcast/smtp/smtp_settings.h"
#include "platform/com/com_error.h"
#include "platform/inet/inet_constants.h"
#include "platform/net/tcp_socket.h"
#include "platform/prompts/message_box.h"
#include "platform/strings/string_table.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/loopback_peer.h"
#include "platform/testing/scripted_prompt.h"
#include "platform/testing/temporary_folder.h"
#include "platform/threads/thread_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace broadcast::smtp {
namespace {

using peer = platform::testing::loopback_peer;
namespace prompts = platform::prompts;

// Lets a test choose the name the client greets with.
class named_host final : public platform::net::host_names {
public:
    explicit named_host(std::string name) : name_(std::move(name)) { }
    std::string local_host_name() const override { return name_; }

private:
    std::string name_;
};

// The last body line begins with a dot, so every accepted dialogue also checks dot doubling.
const std::string message = "Subject: job\r\n\r\nQUJD\r\n.hidden\r\n";
// The client's bytes from HELO to the end marker, with the body's leading "." doubled.
const std::string client_bytes = "HELO client.example\r\n"
                                 "MAIL FROM:<>\r\n"
                                 "RCPT TO:<jobs@submit.example>\r\n"
                                 "DATA\r\n"
                                 "Subject: job\r\n\r\nQUJD\r\n..hidden\r\n"
                                 "\r\n.\r\n";

struct smtp_fixture : ::testing::Test {
    platform::strings::string_table strings = platform::strings::string_table::load(TALVERIN_STRINGS);
    platform::testing::scripted_prompt prompt;
    named_host names {"client.example"};
    platform::testing::temporary_folder folder;
    // Generous: only the silence tests ever reach the question.
    smtp_context context {prompt, strings, names, 20000, std::chrono::milliseconds(1)};

    // Writes the body afresh on each call; the second field is left empty, which gives MAIL
    // FROM:<>, and no progress listener is set.
    smtp_mail mail_to(std::uint16_t port, const std::string& body = message)
    {
        platform::testing::write_file(folder.file("message.eml"), body);
        return {"127.0.0.1:" + std::to_string(port), "", "jobs@submit.example", folder.file("message.eml"), {}};
    }
    void expect_box(unsigned id, unsigned type, int answer) { prompt.expect(strings.text(id), type, answer); }
};

// The whole dialogue up to the end marker's reply.
std::vector<peer::step> accepted_script(const std::string& greeting = "220 ready\r\n")
{
    // The steps keep a fixed order: index 2 answers HELO and index 9 expects the data with its end
    // marker, and tests replace these by index.
    return {peer::send(greeting), peer::expect("HELO client.example\r\n"), peer::send("250 hello\r\n"),
        peer::expect("MAIL FROM:<>\r\n"), peer::send("250 ok\r\n"), peer::expect("RCPT TO:<jobs@submit.example>\r\n"),
        peer::send("250 ok\r\n"), peer::expect("DATA\r\n"), peer::send("354 go on\r\n"),
        peer::expect("Subject: job\r\n\r\nQUJD\r\n..hidden\r\n\r\n.\r\n"), peer::send("250 queued\r\n")};
}

TEST_F(smtp_fixture, sends_the_exact_dialogue_and_succeeds_on_221)
{
    auto script = accepted_script();
    script.push_back(peer::expect("QUIT\r\n"));
    script.push_back(peer::send("221 bye\r\n"));
    peer server(script);
    EXPECT_EQ(SendViaSMTP(context, mail_to(server.port())), 1);
    EXPECT_EQ(server.received(), client_bytes + "QUIT\r\n");
}

TEST_F(smtp_fixture, an_accepted_message_counts_as_sent_whatever_quit_gets)
{
    // The last one is silent: after the wait the client gives up without asking.
    context.wait_timeout = 500;
    // The endings are: closed after QUIT, an error reply to QUIT, closed before QUIT, and silence
    // after QUIT; at 500 ticks of 1 ms the silent case ends within half a second.
    const std::vector<std::vector<peer::step>> endings = {
        {peer::expect("QUIT\r\n"), peer::close()},
        {peer::expect("QUIT\r\n"), peer::send("500 what\r\n")},
        {peer::close()},
        {peer::expect("QUIT\r\n")},
    };
    for (const auto& ending : endings) {
        auto script = accepted_script();
        script.insert(script.end(), ending.begin(), ending.end());
        peer server(script);
        EXPECT_EQ(SendViaSMTP(context, mail_to(server.port())), 1);
        // Only the bytes up to the end marker are compared, since whether QUIT arrives differs
        // between endings.
        EXPECT_EQ(server.received().substr(0, client_bytes.size()), client_bytes);
    }
}

TEST_F(smtp_fixture, multi_line_replies_are_read_to_their_last_line)
{
    // Continuation lines carry a dash after the code, and a reply ends at its line with a space;
    // here both the greeting and the HELO answer take three lines.
    auto script = accepted_script("220-filter.example ESMTP\r\n220-no spam please\r\n220 ready\r\n");
    script[2] = peer::send("250-hello\r\n250-SIZE 1000000\r\n250 8BITMIME\r\n");
    script.push_back(peer::expect("QUIT\r\n"));
    script.push_back(peer::send("221 bye\r\n"));
    peer server(script);
    EXPECT_EQ(SendViaSMTP(context, mail_to(server.port())), 1);
    EXPECT_EQ(server.received(), client_bytes + "QUIT\r\n");
}

TEST_F(smtp_fixture, a_slow_reader_with_a_small_buffer_gets_the_same_bytes)
{
    std::string big = "Subject: big\r\n\r\n";
    // 20000 lines of 38 bytes make about 760,000 bytes, none beginning with a dot, so the data
    // must arrive unchanged.
    for (int i = 0; i < 20000; ++i)
        big += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\r\n";
    std::vector<peer::step> script = {peer::send("220 ready\r\n"), peer::expect("HELO client.example\r\n"),
        peer::send("250 hello\r\n"), peer::expect("MAIL FROM:<>\r\n"), peer::send("250 ok\r\n"),
        peer::expect("RCPT TO:<jobs@submit.example>\r\n"), peer::send("250 ok\r\n"), peer::expect("DATA\r\n"),
        peer::send("354 go on\r\n"), peer::expect(big + "\r\n.\r\n"), peer::send("250 queued\r\n"),
        peer::expect("QUIT\r\n"), peer::send("221 bye\r\n")};
    peer server(script, true);
    EXPECT_EQ(SendViaSMTP(context, mail_to(server.port(), big)), 1);
    std::string received = server.received();
    ASSERT_GT(received.size(), big.size());
    // Using find requires the whole data, the end marker and QUIT to arrive as one unbroken run.
    EXPECT_NE(received.find("DATA\r\n" + big + "\r\n.\r\nQUIT\r\n"), std::string::npos);
}

TEST_F(smtp_fixture, the_message_file_is_reported_as_it_goes_out)
{
    // Just over 1 MiB goes out in 64 KiB blocks, giving about 17 reports; each must exceed the one
    // before, and the last must equal the file size.
    const std::string big = "Subject: big\r\n\r\n" + std::string(1024 * 1024, 'Q') + "\r\n";
    auto script = accepted_script();
    script[9] = peer::expect(big + "\r\n.\r\n");
    script.push_back(peer::expect("QUIT\r\n"));
    script.push_back(peer::send("221 bye\r\n"));
    peer server(script);
    auto mail = mail_to(server.port(), big);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    mail.progress = [&](std::uint64_t sent, std::uint64_t total) { reports.emplace_back(sent, total); };
    EXPECT_EQ(SendViaSMTP(context, mail), 1);
    ASSERT_GT(reports.size(), 1u);
    EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t(big.size()), std::uint64_t(big.size())));
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LT(reports[i - 1].first, reports[i].first);
}

// A refusal or a broken answer is no time-out: no message box, and the send tells the step,
// the reply and the cause for the status and the log.
TEST_F(smtp_fixture, wrong_or_broken_replies_fail_telling_where_and_why)
{
    using step = smtp_dialogue_end::step;
    struct failure_case {
        const char* name;
        std::vector<peer::step> script;
        std::string sent;
        step at;
        int code;
        std::string reply;
        std::uint32_t network_error;
    };
    // 3000 bytes is longer than any line a reply may have.
    const std::string long_line = "220 " + std::string(3000, 'x') + "\r\n";
    // 150 continuation lines, more than a reply may hold.
    std::string endless = "220-";
    for (int i = 0; i < 150; ++i)
        endless += "220-more\r\n";
    // Each case gives what the server must have received and the step, code, reply and cause the
    // end must carry. The 550 reply is joined by CR LF, without its last line end.
    const std::vector<failure_case> cases = {
        {"550 to MAIL FROM", {peer::send("220 ready\r\n"), peer::expect("HELO client.example\r\n"),
             peer::send("250 hello\r\n"), peer::expect("MAIL FROM:<>\r\n"), peer::send("550-no\r\n550 never\r\n")},
            "HELO client.example\r\nMAIL FROM:<>\r\n", step::mail_from, 550, "550-no\r\n550 never", 0},
        {"3000-byte greeting", {peer::send(long_line)}, "", step::greeting, 0, "",
            platform::inet::error_http_invalid_server_response},
        {"endless greeting", {peer::send(endless)}, "", step::greeting, -1, "",
            platform::inet::error_http_invalid_server_response},
        {"no code", {peer::send("hello\r\n")}, "", step::greeting, -1, "hello",
            platform::inet::error_http_invalid_server_response},
        {"dropped before the end marker's reply", {peer::send("220 ready\r\n"),
             peer::expect("HELO client.example\r\n"), peer::send("250 hello\r\n"), peer::expect("MAIL FROM:<>\r\n"),
             peer::send("250 ok\r\n"), peer::expect("RCPT TO:<jobs@submit.example>\r\n"), peer::send("250 ok\r\n"),
             peer::expect("DATA\r\n"), peer::send("354 go on\r\n"),
             peer::expect("Subject: job\r\n\r\nQUJD\r\n..hidden\r\n\r\n.\r\n"), peer::close()},
            client_bytes, step::end_marker, 0, "", platform::inet::error_internet_connection_aborted},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        peer server(each.script);
        smtp_dialogue_end end;
        EXPECT_EQ(SendViaSMTP(context, mail_to(server.port()), &end), 0);
        EXPECT_EQ(server.received(), each.sent);
        // No case may raise a message box.
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(end.at, each.at);
        EXPECT_EQ(end.code, each.code);
        // An empty expected reply leaves the reply unchecked.
        if (!each.reply.empty())
            EXPECT_EQ(end.reply, each.reply);
        EXPECT_EQ(end.network_error, each.network_error);
        EXPECT_FALSE(end.timed_out);
    }
}

// Only a server whose name cannot be found gets 1146; a refused connection is told by its cause.
TEST_F(smtp_fixture, an_unreachable_server_fails_without_a_dialogue)
{
    struct row {
        std::string server;
        bool not_found;
    };
    // A refused port fails by its cause with no box. An unknown name, port 70000 and an empty
    // setting all raise the not-found box and carry the unresolved code.
    for (const auto& r : {row {"127.0.0.1:" + std::to_string(peer::refused_port()), false},
             row {"no.such.host.invalid", true}, row {"127.0.0.1:70000", true}, row {"", true}}) {
        SCOPED_TRACE(r.server);
        if (r.not_found)
            expect_box(smtp_server_not_found, prompts::MB_OK | prompts::MB_ICONERROR, prompts::IDOK);
        // Port 0 is never used; the server setting is replaced next.
        auto mail = mail_to(0);
        mail.server = r.server;
        smtp_dialogue_end end;
        EXPECT_EQ(SendViaSMTP(context, mail, &end), 0);
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(end.at, smtp_dialogue_end::step::connect);
        EXPECT_EQ(end.network_error, r.not_found ? platform::inet::error_internet_name_not_resolved
                                                 : platform::inet::error_internet_cannot_connect);
    }
}

TEST_F(smtp_fixture, silence_asks_after_the_wait_and_retry_waits_again)
{
    // The peer says nothing after HELO, so each 500-tick wait runs out: Retry waits again, Cancel
    // ends it, and the no-response box follows.
    context.wait_timeout = 500;
    const int question = prompts::MB_RETRYCANCEL | prompts::MB_ICONEXCLAMATION;
    expect_box(smtp_time_out_question, question, prompts::IDRETRY);
    expect_box(smtp_time_out_question, question, prompts::IDCANCEL);
    expect_box(smtp_no_response, prompts::MB_OK | prompts::MB_ICONERROR, prompts::IDOK);
    peer server({peer::send("220 ready\r\n"), peer::expect("HELO client.example\r\n")});
    smtp_dialogue_end end;
    EXPECT_EQ(SendViaSMTP(context, mail_to(server.port()), &end), 0);
    EXPECT_EQ(server.received(), "HELO client.example\r\n");
    EXPECT_TRUE(end.timed_out);
    // The end names the step whose reply never came.
    EXPECT_EQ(end.at, smtp_dialogue_end::step::helo);
}

// The program's end abandons a question the mail thread asks (its prompt throws): the
// dialogue ends as a quit ends it, whichever question it was.
TEST_F(smtp_fixture, an_abandoned_question_ends_the_dialogue_as_a_quit_does)
{
    class abandoning_prompt final : public prompts::prompt {
    public:
        using prompts::prompt::message_box;
        int message_box(const prompts::message_box_request&) override { throw platform::ui::command_aborted(); }
    } abandoning;
    // A 50-tick wait brings the time-out question quickly.
    smtp_context asking {abandoning, strings, names, 50, std::chrono::milliseconds(1)};
    // The time-out question after a silent HELO, then the name that cannot be found.
    peer server({peer::send("220 ready\r\n"), peer::expect("HELO client.example\r\n")});
    auto silent = mail_to(server.port());
    auto nowhere = mail_to(0);
    nowhere.server = "";
    // The time-out question and the not-found box both throw, and each send returns -1 as a quit
    // does.
    for (const auto& mail : {silent, nowhere}) {
        SCOPED_TRACE(mail.server);
        EXPECT_EQ(SendViaSMTP(asking, mail), -1);
    }
}

TEST_F(smtp_fixture, a_quit_during_the_data_sends_no_end_marker)
{
    // The reader stalls once the data began: the client's sends fill the buffers and wait.
    std::string big(32 * 1024 * 1024, 'A');
    peer server({peer::send("220 ready\r\n"), peer::expect("HELO client.example\r\n"), peer::send("250 hello\r\n"),
        peer::expect("MAIL FROM:<>\r\n"), peer::send("250 ok\r\n"), peer::expect("RCPT TO:<jobs@submit.example>\r\n"),
        peer::send("250 ok\r\n"), peer::expect("DATA\r\n"), peer::send("354 go on\r\n"), peer::expect("AAAA"),
        peer::stall()});
    auto mail = mail_to(server.port(), big);
    // The sender thread stores its id so the test can post WM_QUIT to that thread's queue.
    std::atomic<platform::threads::thread_id> worker {0};
    int result = 0;
    std::thread sender([&] {
        worker = platform::threads::current_thread_id();
        result = SendViaSMTP(context, mail);
    });
    // Posting only after the data began makes the quit land while the sends wait for room.
    ASSERT_TRUE(server.wait_received("DATA\r\nAAAA"));
    platform::threads::post_thread_message(worker, platform::threads::WM_QUIT, 0, 0);
    sender.join();
    EXPECT_EQ(result, -1);
    // The stalled reader now takes what was sent.
    std::string received = server.received();
    // No end marker went out, and less than the whole body was sent.
    EXPECT_EQ(received.find("\r\n.\r\n"), std::string::npos);
    EXPECT_LT(received.size(), big.size());
}

TEST_F(smtp_fixture, unusable_destinations_and_missing_files_fail_before_connecting)
{
    // An empty address, an injected command, a bare LF, angle brackets and an embedded NUL must
    // each fail the check and the send.
    for (std::string to : std::vector<std::string> {"", "a@b\r\nRCPT TO:<x@y>", "a@b\n", "<a@b>", std::string("a\0b", 3)}) {
        auto mail = mail_to(1);
        mail.to = to;
        EXPECT_FALSE(usable_destination_address(to));
        EXPECT_EQ(SendViaSMTP(context, mail), 0);
    }
    EXPECT_TRUE(usable_destination_address("jobs@submit.example"));
    auto vanished = mail_to(1);
    vanished.message_file = folder.file("gone.eml");
    // A missing message file also fails with 0.
    EXPECT_EQ(SendViaSMTP(context, vanished), 0);
}

TEST(smtp_server_setting, parses_host_and_port)
{
    struct row {
        const char* setting;
        bool usable;
        const char* host;
        std::uint16_t port;
    };
    // Without a port, 25 is used, and IPv6 hosts come in brackets. Ports must be digits from 1 to
    // 65535. Empty hosts, spaces, CR LF, an unclosed bracket and text after the bracket are
    // refused.
    const row rows[] = {
        {"mail.example", true, "mail.example", 25},
        {"mail.example:2525", true, "mail.example", 2525},
        {"[::1]:2525", true, "::1", 2525},
        {"[::1]", true, "::1", 25},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"", false, "", 0},
        {"mail.example:", false, "", 0},
        {"mail.example:0", false, "", 0},
        {"mail.example:70000", false, "", 0},
        {"mail.example:25x", false, "", 0},
        {":25", false, "", 0},
        {"mail example", false, "", 0},
        {"mail.example\r\n", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const auto& each : rows) {
        SCOPED_TRACE(each.setting);
        auto server = parse_smtp_server(each.setting);
        ASSERT_EQ(server.has_value(), each.usable);
        if (server) {
            EXPECT_EQ(server->host, each.host);
            EXPECT_EQ(server->port, each.port);
        }
    }
}

}
}
