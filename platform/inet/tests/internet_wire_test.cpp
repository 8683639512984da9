/*
 * Drives the curl-backed internet layer against a local server fixture over real sockets, and
 * checks what crosses the wire. It covers the request line, headers and bodies the fixture
 * records, and the error number each scripted fault becomes. It also covers certificate checks,
 * proxy credential prompts, cancellation, time-outs, redirects and proxy choice by access type.
 * Each test builds a layer with make_curl_internet, opens a session, a connection and a request
 * file, sends, then queries the status and reads the reply. The fixture's records are read only
 * after wait_for has counted the expected number.
 */
#include "platform/inet/curl_internet.h"
#include "platform/inet/inet_constants.h"
#include "platform/inet/internet_session.h"
#include "platform/inet/last_error.h"
#include "standin/fixture/quorbis_stand_in.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>
#include <gtest/gtest.h>
#include <stop_token>

using namespace platform::inet;

namespace {

// Sent as the User-Agent header; the first test looks for this exact text in the recorded request.
constexpr const char* gateway_agent = "Quorbis Veltrane Wizard 3.4";
constexpr const char* form_content_type = "Content-Type: application/x-www-form-urlencoded";

// Waits long enough for a loaded machine: a case that wants a time-out shortens its own.
internet_options patient_times(const standin::QuorbisStandIn& stand_in)
{
    internet_options options;
    // The fixture's CA file lets the https cases verify the fixture's certificate; the long idle
    // and connect limits keep slow machines from failing cases that expect no time-out.
    options.ca_file = stand_in.ca_file();
    options.idle_timeout = std::chrono::seconds(60);
    options.connect_timeout = std::chrono::seconds(30);
    return options;
}

std::string read_all(http_file& file)
{
    // Reads until read returns 0, appending exactly n bytes each time, so embedded zero bytes
    // survive.
    std::string text;
    char buffer[1000];
    while (auto n = file.read(buffer, sizeof buffer))
        text.append(buffer, n);
    return text;
}

std::string body_of(std::size_t size)
{
    // Fills with a repeating alphabet: size 28 gives "abcdefghijklmnopqrstuvwxyzab", so a dropped
    // or shifted byte changes the comparison.
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

// The status code and the whole reply text of one POST.
struct posted {
    std::uint32_t status;
    std::string reply;
};

posted post_to_gateway(const std::shared_ptr<internet>& layer, std::uint16_t port, const std::string& body,
    bool secure = false)
{
    // Opens a fresh session on each call, so no cookies or proxy credentials carry over from an
    // earlier call.
    internet_session session(layer, gateway_agent, open_type_direct);
    auto connection = session.get_http_connection("127.0.0.1", port);
    auto file = connection->open_request("POST", "/cgi-bin/submit", {}, "HTTP/1.0", secure ? flag_secure : 0);
    file->send_request(form_content_type, body);
    auto status = file->query_info_status_code();
    return {status, read_all(*file)};
}

}

TEST(InternetWire, PostsABodyInMemoryAsTheGatewayExpectsIt)
{
    standin::QuorbisStandIn stand_in;
    auto layer = make_curl_internet(patient_times(stand_in));
    auto result = post_to_gateway(layer, stand_in.port("http"), "not a package");
    EXPECT_EQ(result.status, 200u);
    EXPECT_NE(result.reply.find("<STATUS_NUMBER>1</STATUS_NUMBER>"), std::string::npos) << result.reply;
    stand_in.wait_for(1);
    auto record = stand_in.records().at(0);
    auto request = record.file("request.txt");
    EXPECT_EQ(request.rfind("POST /cgi-bin/submit HTTP/1.0\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("User-Agent: Quorbis Veltrane Wizard 3.4\r\n"), std::string::npos);
    // 13 is the length of "not a package", the body sent above.
    EXPECT_NE(request.find("Content-Length: 13\r\n"), std::string::npos);
    // No Expect header is sent, so the body follows the headers directly.
    EXPECT_EQ(request.find("Expect"), std::string::npos);
    EXPECT_EQ(record.file("body.bin"), "not a package");
}

TEST(InternetWire, StreamsAFileBodyAndAWrittenBodyByteForByte)
{
    standin::QuorbisStandIn stand_in;
    auto layer = make_curl_internet(patient_times(stand_in));
    // 3 * 4096 + 17 = 12305 bytes: three full 4096-byte writes and then a short 17-byte write.
    auto body = body_of(3 * 4096 + 17);
    platform::testing::temporary_folder folder;
    auto path = folder.path() + "/body.bin";
    std::ofstream(path, std::ios::binary) << body;

    internet_session session(layer, gateway_agent, open_type_direct);
    auto connection = session.get_http_connection("127.0.0.1", stand_in.port("http"));
    auto from_file = connection->open_request("POST", "/cgi-bin/submit", {}, "HTTP/1.0");
    std::uint64_t last_progress = 0;
    // The observer pairs a stop token (empty here) with a progress callback that receives the
    // bytes sent so far; only the latest value is kept.
    from_file->set_observer({{}, [&](std::uint64_t sent, std::uint64_t) { last_progress = sent; }});
    from_file->send_request_file(form_content_type, path);
    EXPECT_EQ(from_file->query_info_status_code(), 200u);
    read_all(*from_file);
    // After a file upload, the last progress report equals the whole file size.
    EXPECT_EQ(last_progress, body.size());

    auto written = connection->open_request("POST", "/cgi-bin/submit", {}, "HTTP/1.0");
    std::vector<std::uint64_t> reported;
    written->set_observer({{}, [&](std::uint64_t sent, std::uint64_t) { reported.push_back(sent); }});
    written->send_request_ex(body.size(), form_content_type);
    for (std::size_t at = 0; at < body.size(); at += 4096)
        written->write(body.data() + at, std::min<std::size_t>(4096, body.size() - at));
    written->end_request();
    EXPECT_EQ(written->query_info_status_code(), 200u);
    EXPECT_NE(read_all(*written).find("HTTP_REPLY"), std::string::npos);
    // Each write produces one report of the running total: 4096, 8192 and 12288, then 12305 after
    // the 17-byte tail.
    EXPECT_EQ(reported, (std::vector<std::uint64_t> {4096, 8192, 12288, body.size()}));

    // Both uploads are recorded, in the order they were sent, and must match the body byte for
    // byte.
    stand_in.wait_for(2);
    auto records = stand_in.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].file("body.bin"), body);
    EXPECT_EQ(records[1].file("body.bin"), body);
}

TEST(InternetWire, FailuresCarryTheirErrorNumbers)
{
    standin::QuorbisStandIn stand_in;
    auto layer = make_curl_internet(patient_times(stand_in));
    struct fault_case {
        const char* name;
        standin::reply_fields script;
        std::uint32_t error;
    };
    // Each case scripts a gateway fault and expects its error. A reset maps to connection_reset. A
    // close at 40 or 150 maps to connection_aborted. A close at 0 and garbage both map to
    // invalid_server_response.
    const fault_case cases[] = {
        {"garbage", {{"fault", "garbage"}}, error_http_invalid_server_response},
        {"empty", {{"fault", "drop"}, {"after", "0"}, {"how", "fin"}}, error_http_invalid_server_response},
        {"reset mid-reply", {{"fault", "drop"}, {"after", "40"}, {"how", "rst"}}, error_internet_connection_reset},
        {"closed in the headers", {{"fault", "drop"}, {"after", "40"}, {"how", "fin"}}, error_internet_connection_aborted},
        {"closed in the body", {{"fault", "drop"}, {"after", "150"}, {"how", "fin"}}, error_internet_connection_aborted},
    };
    for (const auto& c : cases) {
        // The script is replaced on each pass, so each case sees only its own fault.
        stand_in.script("gateway", c.script);
        try {
            post_to_gateway(layer, stand_in.port("http"), "x");
            ADD_FAILURE() << c.name << " succeeded";
        } catch (const internet_exception& e) {
            EXPECT_EQ(e.error(), c.error) << c.name << ": " << e.what();
        }
    }
    // A silent gateway: only the idle time-out ends the wait, however soon it comes.
    auto hasty = patient_times(stand_in);
    // The idle limit is fixed when a layer is made, so the 400 ms case needs a layer of its own.
    hasty.idle_timeout = std::chrono::milliseconds(400);
    stand_in.script("gateway", {{"fault", "silence"}});
    try {
        post_to_gateway(make_curl_internet(hasty), stand_in.port("http"), "x");
        ADD_FAILURE() << "a silent gateway answered";
    } catch (const internet_exception& e) {
        EXPECT_EQ(e.error(), error_internet_timeout) << e.what();
    }
    try {
        // A connection to the fixture's refused port must report cannot_connect, with "refused" in
        // the message.
        post_to_gateway(layer, stand_in.port("refused"), "x");
        ADD_FAILURE() << "refused port answered";
    } catch (const internet_exception& e) {
        EXPECT_EQ(e.error(), error_internet_cannot_connect) << e.what();
        EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
}

TEST(InternetWire, HttpsVerifiesTheServerWhateverTheFlags)
{
    struct tls_case {
        const char* certificate;
        std::uint32_t error; // 0: served
    };
    // Only the good certificate is served. The ignore flags passed below do not relax
    // verification, so the wrong-name and expired certificates still fail with their own error
    // numbers.
    const tls_case cases[] = {
        {"good", 0},
        {"self-signed", error_internet_sec_invalid_cert},
        {"wrong-name", error_internet_sec_cert_cn_invalid},
        {"expired", error_internet_sec_cert_date_invalid},
    };
    for (const auto& c : cases) {
        standin::stand_in_options options;
        options.certificate = c.certificate;
        options.services = "http,https";
        // The certificate is a construction option, so each case starts its own fixture.
        standin::QuorbisStandIn stand_in(options);
        auto layer = make_curl_internet(patient_times(stand_in));
        internet_session session(layer, gateway_agent, open_type_direct);
        auto connection = session.get_http_connection("127.0.0.1", stand_in.port("https"));
        auto file = connection->open_request("POST", "/cgi-bin/submit", {}, "HTTP/1.0",
            flag_secure | flag_ignore_cert_cn_invalid | flag_ignore_cert_date_invalid);
        try {
            file->send_request(form_content_type, "x");
            EXPECT_EQ(c.error, 0u) << c.certificate << " was served";
            EXPECT_EQ(file->query_info_status_code(), 200u);
        } catch (const internet_exception& e) {
            EXPECT_EQ(e.error(), c.error) << c.certificate << ": " << e.what();
        }
        if (c.error) {
            // A failed handshake must leave no record: the request never reached the server.
            EXPECT_TRUE(stand_in.records().empty()) << c.certificate;
        }
    }
}

TEST(InternetWire, AProxyAsksForCredentialsThatTheSessionKeeps)
{
    // Runs once with plain http through the proxy and once with https tunnelled through it.
    for (bool tunnel : {false, true}) {
        standin::QuorbisStandIn stand_in;
        stand_in.proxy_credentials("proxy user", "proxy:pass");
        auto options = patient_times(stand_in);
        // The first prompt returns nullopt, as a user who cancels would; the second returns the
        // credentials. at throws on a third prompt.
        std::vector<std::optional<proxy_credentials>> answers {std::nullopt, proxy_credentials {"proxy user", "proxy:pass"}};
        int asked = 0;
        options.prompt = [&](const std::string&) { return answers.at(asked++); };
        auto layer = make_curl_internet(options);
        // The fixture's http2 port acts as the proxy that asks for credentials.
        auto proxy = "http://127.0.0.1:" + std::to_string(stand_in.port("http2"));
        internet_session session(layer, gateway_agent, open_type_proxy, proxy);
        auto port = stand_in.port(tunnel ? "https" : "http");
        std::uint32_t flags = tunnel ? flag_secure : 0;

        auto attempt = [&] {
            auto connection = session.get_http_connection("127.0.0.1", port);
            auto file = connection->open_request("POST", "/cgi-bin/submit", {}, "HTTP/1.0", flags);
            file->send_request(form_content_type, "body");
            auto status = file->query_info_status_code();
            std::uint32_t dialog = 0;
            if (status == 407)
                dialog = file->error_dialog(error_internet_incorrect_password,
                    error_ui_flags_generate_data | error_ui_flags_change_options);
            return std::make_pair(status, dialog);
        };
        // First attempt: 407, and the dialog reports cancelled after the nullopt answer. Second
        // attempt: 407, and the dialog gets the credentials and asks for a retry. Third attempt:
        // the session already holds the credentials, so the reply is 200 with no further prompt,
        // and asked stays at 2.
        EXPECT_EQ(attempt(), std::make_pair(407u, error_cancelled)) << tunnel;
        EXPECT_EQ(attempt(), std::make_pair(407u, error_internet_force_retry)) << tunnel;
        EXPECT_EQ(attempt(), std::make_pair(200u, 0u)) << tunnel;
        EXPECT_EQ(asked, 2);
        stand_in.wait_for(1);
        auto records = stand_in.records();
        ASSERT_FALSE(records.empty());
        // The last record is the request that got through, carrying its body unchanged.
        EXPECT_EQ(records.back().file("body.bin"), "body");
    }
}

TEST(InternetWire, AStopAbortsAThrottledUpload)
{
    standin::QuorbisStandIn stand_in;
    auto layer = make_curl_internet(patient_times(stand_in));
    // The throttle makes the gateway read slowly, so the upload is still running when the stop is
    // requested.
    stand_in.script("gateway", {{"fault", "throttle"}, {"rate", "2000"}});
    std::stop_source stop;
    internet_session session(layer, gateway_agent, open_type_direct);
    auto connection = session.get_http_connection("127.0.0.1", stand_in.port("http"));
    auto file = connection->open_request("POST", "/cgi-bin/submit", {}, "HTTP/1.0");
    std::promise<void> moving;
    bool told = false;
    file->set_observer({stop.get_token(), [&](std::uint64_t sent, std::uint64_t) {
                            // told guards the promise, because a second set_value would throw
                            // std::future_error; only the first nonzero progress report fulfils
                            // it.
                            if (sent > 0 && !told) {
                                told = true;
                                moving.set_value();
                            }
                        }});
    // Another thread presses Cancel once bytes move, as the status dialog does.
    std::jthread canceller([&, started = moving.get_future()]() mutable {
        started.wait();
        stop.request_stop();
    });
    // 4 * 1024 * 1024 = 4194304 bytes.
    auto body = body_of(4 * 1024 * 1024);
    try {
        file->send_request(form_content_type, body);
        ADD_FAILURE() << "the upload ran to its end";
    } catch (const internet_exception& e) {
        // The stop token given to the observer ends the send with operation_cancelled instead of
        // letting it finish.
        EXPECT_EQ(e.error(), error_internet_operation_cancelled) << e.what();
    }
}

TEST(InternetWire, AHeldHandshakeTimesOut)
{
    standin::QuorbisStandIn stand_in;
    auto options = patient_times(stand_in);
    // Only the connect limit is short; the idle limit stays at 60 s, so the time-out must come
    // from the held handshake.
    options.connect_timeout = std::chrono::milliseconds(500);
    auto layer = make_curl_internet(options);
    // hold keeps the https handshake from completing until release is called.
    stand_in.hold("https");
    try {
        post_to_gateway(layer, stand_in.port("https"), "x", true);
        ADD_FAILURE() << "a held handshake completed";
    } catch (const internet_exception& e) {
        EXPECT_EQ(e.error(), error_internet_timeout) << e.what();
    }
    stand_in.release("https");
}

TEST(InternetWire, RedirectsTurnAPostIntoAGetAndKeepTheFinalHeadersAndCookies)
{
    standin::QuorbisStandIn stand_in;
    auto layer = make_curl_internet(patient_times(stand_in));
    internet_session session(layer, "Veltrane Wizard", open_type_direct);
    auto connection = session.get_http_connection("127.0.0.1", stand_in.port("http"));
    const std::string login = "userid=demo&password=secret";

    // With flag_no_auto_redirect the 302 itself is returned, and its Location header can be read.
    auto held = connection->open_request("POST", "/cgi-bin/form_login", {}, "HTTP/1.0", flag_no_auto_redirect);
    held->send_request(form_content_type, login);
    EXPECT_EQ(held->query_info_status_code(), 302u);
    std::string location;
    EXPECT_TRUE(held->query_info(query_location, location));
    EXPECT_NE(location.find("/cgi-bin/welcome"), std::string::npos);

    // Without the flag the redirect is followed. The status is 200, the raw headers belong only to
    // the final response, and the request method has turned into GET.
    auto followed = connection->open_request("POST", "/cgi-bin/form_login", {}, "HTTP/1.0");
    followed->send_request(form_content_type, login);
    EXPECT_EQ(followed->query_info_status_code(), 200u);
    std::string headers;
    ASSERT_TRUE(followed->query_info(query_raw_headers_crlf, headers));
    EXPECT_EQ(headers.rfind("HTTP/1.1 200", 0), 0u) << headers;
    EXPECT_EQ(headers.find("Location"), std::string::npos) << "only the final response's headers";
    std::string method;
    ASSERT_TRUE(followed->query_info(query_request_method | query_flag_request_headers, method));
    EXPECT_EQ(method, "GET");
    EXPECT_NE(read_all(*followed).find("Welcome"), std::string::npos);

    auto screen = connection->open_request("GET", "/cgi-bin/registration_screen", {}, "HTTP/1.0");
    screen->send_request();
    // This request carries no login body, so the 200 depends on the cookie that the earlier login
    // left in the session's store.
    EXPECT_EQ(screen->query_info_status_code(), 200u) << "the session's cookie store keeps the login";

    // Over https the same login is sent on to an http address: refused.
    auto secure = session.get_http_connection("127.0.0.1", stand_in.port("https"));
    // The login over https is redirected to an http address; following it is refused with
    // redirect_failed.
    auto downgraded = secure->open_request("POST", "/cgi-bin/form_login", {}, "HTTP/1.0", flag_secure);
    try {
        downgraded->send_request(form_content_type, login);
        ADD_FAILURE() << "followed a redirect from https to http";
    } catch (const internet_exception& e) {
        EXPECT_EQ(e.error(), error_http_redirect_failed) << e.what();
    }
}

TEST(InternetWire, AccessTypesChooseTheEnvironmentsProxyOrNone)
{
    standin::QuorbisStandIn stand_in;
    auto layer = make_curl_internet(patient_times(stand_in));
    auto proxy = "http://127.0.0.1:" + std::to_string(stand_in.port("http2"));
    // The test environment exempts loopback from proxies; this test sets its own variables.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"http_proxy", "no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    // A new session for each access type, so a result cannot depend on an earlier session's state.
    auto status_with = [&](std::uint32_t access_type) {
        internet_session session(layer, gateway_agent, access_type);
        auto connection = session.get_http_connection("127.0.0.1", stand_in.port("http"));
        auto file = connection->open_request("GET", "/", {}, "HTTP/1.0");
        file->send_request();
        return file->query_info_status_code();
    };
    // open_type_preconfig takes http_proxy from the environment and reaches the fixture's
    // credential-asking proxy, so the reply is 407. open_type_direct ignores the variable and gets
    // 200.
    EXPECT_EQ(status_with(open_type_preconfig), 407u) << "the environment's proxy asks for credentials";
    EXPECT_EQ(status_with(open_type_direct), 200u);
    for (const auto& [name, value] : saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}
