#include "../program_folders.h"
#include "broadcast/http/http_reply.h"
#include "broadcast/http/http_request.h"
#include "broadcast/mime/mime_msg.h"
#include "platform/inet/curl_internet.h"
#include "platform/testing/scoped_environment.h"
#include "standin/fixture/quorbis_stand_in.h"

#include <cstdlib>
#include <optional>
#include <gtest/gtest.h>

using broadcast::http_request_result;
using broadcast::http_request_settings;
namespace inet = platform::inet;

namespace {

// Every test starts with a request file built from a 300000-byte archive. A test may rebuild it at
// another size.
class PostRequest : public BroadcastFolders {
protected:
    void SetUp() override
    {
        BroadcastFolders::SetUp();
        write_request_file(300000);
    }

    // The request file of an archive of that many bytes.
    void write_request_file(std::size_t archive_size)
    {
        archive = root.file("job.tar.gz");
        // The bytes follow the pattern (i * 97) >> 2 cut to a char. For example, i = 3 gives 291
        // >> 2 = 72, so the content is fixed from run to run without being all zeros.
        std::string bytes(archive_size, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 97 >> 2);
        write_file(archive, bytes);
        // emplace replaces any earlier message, so calling this helper a second time builds a
        // fresh request file under root's tmp folder.
        message.emplace(clock, root.file("tmp"));
        message->AddFile(archive);
        // Expects 1 on success. If it fails, last_error is printed, and the ASSERT leaves this
        // helper without updating request_file.
        ASSERT_EQ(message->CreateHTTPRequestFile({"demo", "secret", "3.4.0.1"}), 1) << message->last_error();
        // The temporary file the message wrote is the exact body that processHTTPRequest posts.
        request_file = message->GetTmpMessageFile();
    }

    // Waits as long as a loaded machine needs; a case that wants the time-out shortens its own.
    std::shared_ptr<inet::internet> layer(const standin::QuorbisStandIn& stand_in, inet::proxy_credentials_prompt prompt = {},
        std::chrono::milliseconds idle_timeout = std::chrono::seconds(60))
    {
        inet::internet_options options;
        options.ca_file = stand_in.ca_file();
        options.idle_timeout = idle_timeout;
        options.connect_timeout = std::chrono::seconds(30);
        options.prompt = std::move(prompt);
        return inet::make_curl_internet(options);
    }
    http_request_settings settings(const std::string& url, bool secure = false)
    {
        http_request_settings s;
        s.url = url;
        s.secure = secure;
        s.agent = "Quorbis Veltrane Wizard 3.4";
        // Every request in this file uses access type 0.
        s.access_type = 0;
        return s;
    }

    // Declared before message, because the message is built with this clock.
    platform::system_utc_clock clock;
    std::optional<broadcast::CMIMEMsg> message;
    std::string archive;
    std::string request_file;
};

}

// Each answer of the gateway gives its code and the outcome the user is told: a job number
// only for the digits of a closed element, the service's own words for a refusal, and "may
// have arrived" wherever the whole job went out without a readable answer.
TEST_F(PostRequest, GatewayAnswersGiveTheirCodesAndOutcomes)
{
    using broadcast::outcome_kind;
    struct row {
        const char* what;
        standin::reply_fields script;
        int code;
        outcome_kind kind;
        const char* shown; // in the summary, the reply line or the job number
        bool recorded;
    };
    // 700 characters, which is longer than a quoted reply may be. The row only checks that some
    // "xxxx" survives and that the reply stays within quoted_reply_limit.
    const std::string long_reason(700, 'x');
    // Codes by outcome: 0 when the job went out and the answer was readable as XML; 5 for HTTP
    // errors and an early answer; 6 for the service's own refusal; 7 for a reply that is not a
    // gateway reply or that is too long; 2 when no usable answer came. The refusal's CR and LF
    // each become a space, so "is\r\nsuspended" reads "is  suspended".
    const row rows[] = {
        {"a job number", {{"status", "0"}, {"job", "4711"}}, 0, outcome_kind::sent, "4711", true},
        {"no job number", {{"status", "0"}, {"missing", "job"}}, 0, outcome_kind::sent_no_number, "gave no job number", true},
        {"a reply cut inside the number", {{"status", "0"}, {"job", "1001"}, {"cut", "58"}}, 0, outcome_kind::may_have_arrived,
            "<JOB_NUMBER>10", true},
        {"words in place of the number", {{"status", "0"}, {"job", "Queued for review, no number"}}, 0, outcome_kind::may_have_arrived,
            "cut off or unreadable", true},
        {"not found", {{"http", "404"}}, 5, outcome_kind::refused, "HTTP 404 Not Found", true},
        {"server error", {{"http", "500"}}, 5, outcome_kind::refused, "HTTP 500 Internal Server Error", true},
        {"refused by the service", {{"status", "3"}, {"description", "Your account is\r\nsuspended"}}, 6,
            outcome_kind::refused, "Your account is  suspended", true},
        {"a reason past the limit", {{"status", "3"}, {"description", long_reason}}, 6, outcome_kind::refused,
            "xxxx", true},
        {"a portal's page", {{"body", "<html><body>Please log in to the hotel network</body></html>"}}, 7,
            outcome_kind::may_have_arrived, "hotel network", true},
        {"an empty job number without status", {{"missing", "status"}, {"job", ""}}, 7,
            outcome_kind::may_have_arrived, "cut off or unreadable", true},
        {"garbage", {{"fault", "garbage"}}, 2, outcome_kind::may_have_arrived, "the answer was not understood", false},
        {"a reply held past the time-out", {{"fault", "silence"}}, 2, outcome_kind::may_have_arrived,
            "The whole job was sent but no answer followed (no answer came in time)", false},
        {"a job number in a reply over the limit",
            {{"status", "0"}, {"job", "4712"}, {"pad", std::to_string(broadcast::http_reply_limit)}}, 7,
            outcome_kind::may_have_arrived, "cut off or unreadable", true},
        {"an answer while the body goes out", {{"early", "413"}}, 5, outcome_kind::refused,
            "The service refused the job: HTTP 413 ", true},
    };
    standin::QuorbisStandIn stand_in;
    const auto internet = layer(stand_in);
    // Only the silence row uses this 600 ms idle timeout. The others keep 60 seconds, so a slow
    // machine does not fail them.
    const auto hasty = layer(stand_in, {}, std::chrono::milliseconds(600));
    // Counts only rows marked recorded. The garbage and silence rows are not expected to leave a
    // record.
    int served = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const bool silent = std::string(r.what) == "a reply held past the time-out";
        stand_in.script("gateway", r.script);
        const http_request_result result =
            broadcast::processHTTPRequest(silent ? hasty : internet, request_file, settings(stand_in.http_broadcast_url()));
        EXPECT_EQ(result.code, r.code) << result.result.summary;
        EXPECT_EQ(result.result.kind, r.kind) << result.result.summary;
        // The expected words may appear in the job number, the summary or the quoted reply, so all
        // three are joined with '|' and searched together.
        const std::string told = result.result.job_number + "|" + result.result.summary + "|" + result.result.reply;
        EXPECT_NE(told.find(r.shown), std::string::npos) << told;
        EXPECT_LE(result.result.reply.size(), broadcast::quoted_reply_limit) << "the server's words are cut";
        // A job number is present exactly when the kind is sent. Every unknown or refused outcome
        // leaves it empty.
        EXPECT_EQ(result.result.job_number.empty(), r.kind != outcome_kind::sent) << told;
        if (r.recorded)
            ++served;
        if (silent)
            stand_in.release("gateway");
    }
    // Waits for every recorded row, then checks the first request. It must be an HTTP/1.0 POST
    // with the agent, form content type and exact length, and its body must be byte-for-byte the
    // request file.
    stand_in.wait_for(served);
    const auto record = stand_in.records().at(0);
    const std::string request = record.file("request.txt");
    EXPECT_EQ(request.rfind("POST /cgi-bin/submit HTTP/1.0\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("User-Agent: Quorbis Veltrane Wizard 3.4\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Content-Length: " + std::to_string(read_file(request_file).size()) + "\r\n"),
        std::string::npos) << request;
    EXPECT_EQ(record.file("body.bin"), read_file(request_file));
}

// A redirect is never followed: the job, with the account in it, reaches no second server,
// and the user is told where the gateway pointed.
TEST_F(PostRequest, ARedirectIsToldAndNotFollowed)
{
    standin::QuorbisStandIn stand_in;
    const auto internet = layer(stand_in);
    const std::string second = "http://127.0.0.1:" + std::to_string(stand_in.port("http2")) + "/cgi-bin/submit";
    for (const char* code : {"301", "302", "303", "307", "308"}) {
        SCOPED_TRACE(code);
        stand_in.script("gateway", {{"redirect", code}});
        const auto result = broadcast::processHTTPRequest(internet, request_file, settings(stand_in.http_broadcast_url()));
        // Each of the five redirect codes ends as a refusal with code 5, and the summary names the
        // target.
        EXPECT_EQ(result.code, 5);
        EXPECT_EQ(result.result.kind, broadcast::outcome_kind::refused);
        EXPECT_EQ(result.result.summary,
            "The gateway answered with a redirect to " + second + "; nothing was sent there.");
    }
    stand_in.wait_for(5);
    // Every record came in on the first HTTP port, and exactly five records exist: one per
    // redirect code, none on the second port.
    for (const auto& record : stand_in.records())
        EXPECT_EQ(record.file("port.txt"), std::to_string(stand_in.port("http")) + "\n") << "the second port got nothing";
    EXPECT_EQ(stand_in.records().size(), 5u);
}

TEST_F(PostRequest, AddressesThatLeadNowhere)
{
    standin::QuorbisStandIn stand_in;
    const auto internet = layer(stand_in);
    const std::string refused = "http://127.0.0.1:" + std::to_string(stand_in.port("refused")) + "/cgi-bin/submit";
    struct row {
        std::string url;
        int code;
    } rows[] = {
        {"gateway/cgi-bin/submit without scheme", 1},
        {"ftp://127.0.0.1/cgi-bin/submit", 1},
        {"", 1},
        {refused, 2},
    };
    // A URL with no scheme, with ftp, or empty fails with code 1. A refused connection fails with
    // code 2. All of them have kind failed and a non-empty summary.
    for (const auto& r : rows) {
        const auto result = broadcast::processHTTPRequest(internet, request_file, settings(r.url));
        EXPECT_EQ(result.code, r.code) << r.url << ": " << result.result.summary;
        EXPECT_EQ(result.result.kind, broadcast::outcome_kind::failed) << r.url;
        EXPECT_FALSE(result.result.summary.empty()) << r.url;
    }
    // Sent again to compare the full summary for the refused connection.
    const auto refused_result = broadcast::processHTTPRequest(internet, request_file, settings(refused));
    EXPECT_EQ(refused_result.result.summary, "The job could not be sent to the gateway (the connection was refused).");
    EXPECT_TRUE(stand_in.records().empty());
}

// A proxy of the environment that refuses or has no address is the cause the user reads, by
// its address: the gateway was never reached. A gateway the bypass list sends to directly is
// the cause of its own refusal.
TEST_F(PostRequest, AProxyThatCannotBeReachedIsNamedAsTheCause)
{
    standin::QuorbisStandIn stand_in;
    const auto internet = layer(stand_in);
    // A proxy address on the refusing port.
    const std::string refusing = "http://127.0.0.1:" + std::to_string(stand_in.port("refused"));
    struct row {
        std::string proxy;
        std::string bypass;
        std::string url;
        std::string cause;
    };
    const row rows[] = {
        {refusing, "example.org", stand_in.http_broadcast_url(), "the proxy " + refusing + " could not be reached"},
        {"http://nowhere.invalid:8080", "example.org", stand_in.http_broadcast_url(),
            "the proxy http://nowhere.invalid:8080 could not be reached"},
        {refusing, "127.0.0.1", refusing + "/cgi-bin/submit", "the connection was refused"},
    };
    for (const auto& r : rows) {
        // The environment is set for this row's scope. Both the lower-case and upper-case bypass
        // names are set so the bypass list is found under either spelling.
        platform::testing::scoped_environment through("http_proxy", r.proxy);
        platform::testing::scoped_environment bypass("no_proxy", r.bypass);
        platform::testing::scoped_environment bypass_upper("NO_PROXY", r.bypass);
        const auto result = broadcast::processHTTPRequest(internet, request_file, settings(r.url));
        EXPECT_EQ(result.code, 2) << r.proxy;
        EXPECT_EQ(result.result.kind, broadcast::outcome_kind::failed) << r.proxy;
        EXPECT_EQ(result.result.summary, "The job could not be sent to the gateway (" + r.cause + ").");
    }
    EXPECT_TRUE(stand_in.records().empty());
}

TEST_F(PostRequest, CancelAbortsTheUploadAndTheWaitForTheOutcome)
{
    // A body of a few of the blocks the upload hands over at a time; the stand-in reads it
    // whole before it answers, which a loaded machine may take a while to do.
    write_request_file(1600000);
    // A 1600000-byte archive, several upload blocks long.
    standin::QuorbisStandIn stand_in;
    const auto internet = layer(stand_in);
    // The answer is held: only the stop can end the wait for it.
    stand_in.hold("gateway");
    // The first pass stops on the first progress report that shows sent bytes. The second stops
    // only once sent equals total, so the wait for the held answer is what gets cancelled.
    for (bool after_the_body : {false, true}) {
        stand_in.script("gateway", {{"status", "0"}, {"job", "4711"}});
        std::stop_source stop;
        auto s = settings(stand_in.http_broadcast_url());
        s.stop = stop.get_token();
        s.upload_progress = [&](std::uint64_t sent, std::uint64_t total) {
            if (after_the_body ? sent == total : sent > 0)
                stop.request_stop();
        };
        const auto result = broadcast::processHTTPRequest(internet, request_file, s);
        // Both passes must end with code 2 and kind cancelled. The held answer is never delivered.
        EXPECT_EQ(result.code, 2) << after_the_body;
        EXPECT_EQ(result.result.kind, broadcast::outcome_kind::cancelled) << after_the_body;
    }
    stand_in.release("gateway");
}

// Each certificate fault is told by its own cause: whom to trust, its dates or its name.
TEST_F(PostRequest, HttpsVerifiesTheGateway)
{
    struct row {
        const char* certificate;
        const char* cause; // empty: served
    };
    const row rows[] = {
        {"good", ""},
        {"self-signed", "(the server's certificate is not trusted)"},
        {"wrong-name", "(the server's certificate does not name the server)"},
        {"expired", "(the server's certificate is not valid at this date)"},
    };
    for (const auto& r : rows) {
        standin::stand_in_options options;
        options.certificate = r.certificate;
        standin::QuorbisStandIn stand_in(options);
        stand_in.script("gateway", {{"status", "0"}, {"job", "4711"}});
        const auto result = broadcast::processHTTPRequest(
            layer(stand_in), request_file, settings(stand_in.http_broadcast_url_secure(), true));
        const bool good = std::string(r.certificate) == "good";
        // Only the good certificate is served, with code 0 and job 4711. Every other one gives
        // code 2, a cause naming trust, name or date, and no record.
        EXPECT_EQ(result.code, good ? 0 : 2) << r.certificate << ": " << result.result.summary;
        if (good) {
            EXPECT_EQ(result.result.job_number, "4711");
        } else {
            EXPECT_EQ(result.result.kind, broadcast::outcome_kind::failed) << r.certificate;
            EXPECT_EQ(result.result.summary, std::string("The job could not be sent to the gateway ") + r.cause + ".")
                << r.certificate;
            EXPECT_TRUE(stand_in.records().empty()) << r.certificate;
        }
    }
}

TEST_F(PostRequest, ProxyLoginIsAskedUntilGivenOrRefused)
{
    struct saved_variable {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<saved_variable> saved;
    // Saves and clears the proxy variables so that only the proxy set below applies. They are
    // restored at the end of the test.
    for (const char* name : {"http_proxy", "no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        ::unsetenv(name);
    }
    for (bool give_up : {false, true}) {
        standin::QuorbisStandIn stand_in;
        stand_in.proxy_credentials("proxy user", "proxy:pass");
        stand_in.script("gateway", {{"status", "0"}, {"job", "4711"}});
        ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(stand_in.port("http2"))).c_str(), 1);
        // The first answer is wrong. The second is the right login, or nullopt to give up.
        std::vector<std::optional<inet::proxy_credentials>> answers {inet::proxy_credentials {"proxy user", "wrong"}};
        answers.push_back(give_up ? std::nullopt : std::optional(inet::proxy_credentials {"proxy user", "proxy:pass"}));
        std::size_t asked = 0;
        const auto result = broadcast::processHTTPRequest(layer(stand_in, [&](const std::string&) {
            // at() throws if a third prompt comes, so the count check below also covers extra
            // questions.
            return answers.at(asked++);
        }), request_file, settings(stand_in.http_broadcast_url()));
        // Both passes must be asked exactly twice: once for the wrong login and once more.
        EXPECT_EQ(asked, 2u);
        if (give_up) {
            // Giving up at the prompt ends with code 4.
            EXPECT_EQ(result.code, 4) << result.result.summary;
        } else {
            EXPECT_EQ(result.code, 0) << result.result.summary;
            EXPECT_EQ(result.result.job_number, "4711");
            stand_in.wait_for(1);
            const auto records = stand_in.records();
            ASSERT_FALSE(records.empty());
            // The last record is the gateway's, with the whole body, so the request went through
            // the proxy intact.
            EXPECT_EQ(records.back().service, "gateway");
            EXPECT_EQ(records.back().file("body.bin"), read_file(request_file));
        }
    }
    ::unsetenv("http_proxy");
    // Restores only the variables that had a value before. Variables that were unset stay cleared.
    for (const auto& variable : saved)
        if (variable.value)
            ::setenv(variable.name, variable.value->c_str(), 1);
}
