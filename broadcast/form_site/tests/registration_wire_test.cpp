/*
 * Runs whole registrations through register_form_with_service against a local form site served by
 * stand_in over a curl-backed internet layer. It then reads what stand_in recorded for each
 * request it received: the request line and headers, the body and the connection. The fixture
 * installs a trace logger on a fixed clock so traces can be searched for the password, scripts
 * chosen replies by request number, and collects the status texts the services report. Further
 * tests cover managers that refuse or record progress, redirects, dropped connections, and a
 * driller client that checks what each request result holds.
 */
#include "broadcast/form_site/form_registrator.h"
#include "core/errors/errors.h"
#include "core/log/trace_log.h"
#include "core/tasks/durable_operation.h"
#include "broadcast/form_site/tests/program_strings.h"
#include "platform/inet/curl_internet.h"
#include "platform/library/library_table.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/platform_probes.h"
#include "platform/testing/recording_sink.h"
#include "platform/testing/temporary_folder.h"
#include "standin/fixture/quorbis_stand_in.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace broadcast::form_site;

namespace {

// A manager that refuses every step: the conversation must not begin.
class refusing_manager final : public hevtools::durable_operation_manager {
public:
    // enter_step returning false stops the operation before its first step, so no request may
    // reach stand_in.
    std::unique_ptr<hevtools::durable_operation_manager> make_observer() override { return nullptr; }
    bool enter_step(hevtools::operation_step&) override { return false; }
};

// A manager that keeps every percentage it is shown.
class recording_manager final : public hevtools::durable_operation_manager {
public:
    std::unique_ptr<hevtools::durable_operation_manager> make_observer() override { return nullptr; }
    // Keeps each progress value reported so the test can check the last one.
    bool report_progress(hevtools::operation_step& step) override
    {
        percentages.push_back(step.progress());
        return true;
    }
    std::vector<std::int32_t> percentages;
};

class RegistrationWire : public ::testing::Test {
protected:
    // The options carry the account stand_in accepts; derived fixtures pass their own.
    explicit RegistrationWire(standin::stand_in_options options = {}) : stand_in(std::move(options)) { }

    void SetUp() override
    {
        // Tracing is switched on so traced() sees every line the registration writes, including
        // form dumps.
        core::install_trace_logger(&logger);
        core::trace_enabled = 1;
        platform::inet::internet_options options;
        // The curl layer gets stand_in's CA file and is then registered in the table the services
        // use.
        options.ca_file = stand_in.ca_file();
        platform::inet::wininet::register_wininet(table, platform::inet::make_curl_internet(options));
    }
    void TearDown() override
    {
        // Global trace state is reset so the logger, a fixture member, is not left installed.
        core::trace_enabled = 0;
        core::install_trace_logger(nullptr);
    }

    form_site_services services()
    {
        // The callback appends each reported status text, in order.
        return form_site_services {table, random, folder.path(), stand_in.form_site(),
            [this](const std::string& text) { status_texts.push_back(text); }, {}, &log};
    }

    std::int32_t register_form(const std::string& form_text, std::string& message,
        hevtools::durable_operation_manager* manager = nullptr)
    {
        auto s = services();
        // When no manager is given, the null manager runs the operation.
        hevtools::null_operation_manager null_manager;
        return register_form_with_service(s, {stand_in.options().user, stand_in.options().password}, form_text,
            manager ? *manager : null_manager, message);
    }

    // Every trace line and call-scope line written.
    std::string traced()
    {
        std::string all;
        // Sink lines come first, then the log stream's text when that stream is an ostringstream.
        for (const auto& text : sink.texts())
            all += text;
        if (auto* text = dynamic_cast<std::ostringstream*>(&log.get_stream()))
            all += text->str();
        return all;
    }

    std::vector<standin::record> form_records() { return stand_in.records(); }

    // The form service's first requests take the default replies, the next the given one.
    void script_request(int number, const standin::reply_fields& fields)
    {
        // number counts the form service's requests from 1: in a full conversation 2 is the login
        // POST and 5 the form validation POST, so the requests before it get empty scripts.
        for (int i = 1; i < number; ++i)
            stand_in.script("form", {});
        stand_in.script("form", fields);
    }

    installed_program_strings strings;
    platform::testing::fixed_clock clock;
    platform::testing::recording_sink sink;
    // A fixed clock and a fixed platform name keep the trace lines stable.
    core::trace_logger logger {{"", &clock, &sink, [] { return std::optional<std::string>("Linux"); }}};
    core::log_stream_provider log;
    platform::testing::temporary_folder folder;
    platform::testing::scripted_random random {std::vector<std::uint8_t>(64, 7)};
    platform::library::library_table table;
    standin::QuorbisStandIn stand_in;
    std::vector<std::string> status_texts;
};

class OddPassword : public RegistrationWire {
protected:
    // The password holds &, =, +, space, % and #, which must be percent-encoded in the login body
    // and must not appear in traces in either form.
    OddPassword() : RegistrationWire(odd_account()) { }
    static standin::stand_in_options odd_account()
    {
        standin::stand_in_options options;
        options.password = "p&s=w+d %#";
        return options;
    }
};

}

TEST_F(RegistrationWire, AFullConversationRegistersTheForm)
{
    // "old" checks that a successful registration clears the message.
    std::string message = "old";
    recording_manager manager;
    EXPECT_EQ(register_form("<form><input name=\"a\"></form>", message, &manager), registration_done);
    EXPECT_EQ(message, "");
    // The registration screen request has an empty status text, so four conversation requests
    // report only three texts.
    EXPECT_EQ(status_texts,
        (std::vector<std::string> {"Connecting to server...", "Verifying UserID & Password...", "Submitting form..."}));
    // Waits until five records exist before reading them.
    stand_in.wait_for(5);
    auto records = form_records();
    ASSERT_EQ(records.size(), 5u);
    // The redirect after the login adds the GET of /cgi-bin/welcome, so the conversation's four
    // requests become five on the wire.
    const char* paths[] = {"GET / HTTP/1.0", "POST /cgi-bin/form_login HTTP/1.0", "GET /cgi-bin/welcome HTTP/1.0",
        "GET /cgi-bin/registration_screen?userid=demo HTTP/1.0", "POST /cgi-bin/form_validation HTTP/1.0"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto request = records[i].file("request.txt");
        EXPECT_EQ(records[i].verdict(), "ok\n") << request;
        EXPECT_EQ(request.rfind(paths[i], 0), 0u) << request;
        EXPECT_NE(request.find("User-Agent: Veltrane Wizard\r\n"), std::string::npos) << request;
        EXPECT_NE(request.find("Connection: Keep-Alive\r\n"), std::string::npos) << request;
    }
    // The redirect after the login is a GET without the login's body.
    EXPECT_EQ(records[2].file("body.bin"), "");
    // The login body is sent exactly as built, with the account percent-encoded.
    EXPECT_EQ(records[1].file("body.bin"), "userid=demo&password=secret");
    // The second request names the first as its referrer; the site's path cookie comes back.
    EXPECT_NE(records[1].file("request.txt").find("Referer: " + stand_in.form_site()), std::string::npos);
    // "$Path=/" is the form in which response_cookies writes the site's path cookie.
    EXPECT_NE(records[1].file("request.txt").find("$Path=/"), std::string::npos);
    // The session cookie of the redirected login reaches the screen and the validation.
    EXPECT_NE(records[3].file("request.txt").find("session="), std::string::npos);
    EXPECT_NE(records[4].file("request.txt").find("session="), std::string::npos);
    // The form page is the value of one field: url-encoded, as the site reads the body.
    EXPECT_EQ(records[4].file("body.bin"), "demo=%3Cform%3E%3Cinput%20name%3D%22a%22%3E%3C%2Fform%3E");
    // One connection for the host and port.
    for (const auto& record : records)
        EXPECT_EQ(record.file("connection.txt"), records[0].file("connection.txt"));
    // The last progress report must reach 100.
    EXPECT_FALSE(manager.percentages.empty());
    EXPECT_EQ(manager.percentages.back(), 100);
    // The password must appear in no trace line and no form dump.
    EXPECT_EQ(traced().find("secret"), std::string::npos);
}

TEST_F(RegistrationWire, OutcomesOfTheConversation)
{
    struct outcome_case {
        const char* name;
        int request;
        standin::reply_fields fields;
        std::int32_t code;
        std::string message_start;
        std::size_t records;
    };
    // A reply scripted on request 2 (the login) ends with 2 records; one on request 5 (the
    // validation) ends with 5.
    const outcome_case cases[] = {
        {"login failed", 2, {{"login", "failed"}}, -1, "", 2},
        {"login unsuccessful", 2, {{"login", "unsuccessful"}}, -1, "", 2},
        {"refused over lines", 5, {{"outcome", "unsuccessful"}}, 0, "Reason\tSome inserts", 5},
        {"server error mid-page", 5, {{"outcome", "server_error"}}, 0, "SERVER ERROR while registering the form\r\n", 5},
        {"warning", 5, {{"outcome", "warning"}}, 1, "Reason\tSome inserts", 5},
        {"500 at validation", 5, {{"http", "500"}}, 0, "Submitting form...: HTTP 500", 5},
        {"empty outcome", 5, {{"empty", "1"}}, 0, "Submitting form...: the form site answered an empty page", 5},
        {"one-line page", 5, {{"page", "Registration UNSUCCESSFUL"}}, 0, "Registration UNSUCCESSFUL", 5},
    };
    // Records accumulate in the one stand_in across cases, so the expected count is a running
    // total.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        script_request(c.request, c.fields);
        std::string message;
        EXPECT_EQ(register_form("<form></form>", message), c.code) << c.name;
        // rfind at position 0 is a prefix test: only the start of the message is compared.
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << c.name << ": " << message;
        seen += c.records;
        stand_in.wait_for(static_cast<int>(seen));
        EXPECT_EQ(stand_in.records().size(), seen) << c.name;
    }
}

TEST_F(RegistrationWire, ARefusingManagerSendsNothing)
{
    refusing_manager manager;
    std::string message;
    // Nothing was sent, so the code is 0 and no status text was reported.
    EXPECT_EQ(register_form("<form></form>", message, &manager), registration_refused);
    EXPECT_TRUE(stand_in.records().empty());
    EXPECT_TRUE(status_texts.empty());
}

TEST_F(RegistrationWire, ARedirectToAnotherPortCarriesNoCookieLinesOrBody)
{
    // The fifth request, the form validation POST, is answered with a redirect.
    script_request(5, {{"redirect", "1"}});
    std::string message;
    register_form("<form></form>", message);
    stand_in.wait_for(6);
    auto records = stand_in.records();
    ASSERT_EQ(records.size(), 6u);
    auto moved = records[5].file("request.txt");
    // The redirect is followed with a GET, without the first host's cookie lines and without the
    // POST body.
    EXPECT_EQ(moved.rfind("GET /cgi-bin/form_validation", 0), 0u) << moved;
    EXPECT_EQ(moved.find("$Path"), std::string::npos) << moved;
    EXPECT_EQ(records[5].file("body.bin"), "");
}

TEST_F(OddPassword, APasswordWithReservedCharactersLogsIn)
{
    std::string message;
    EXPECT_EQ(register_form("<form></form>", message), registration_done) << message;
    // Neither the raw nor the percent-encoded password reaches the trace, while the five-asterisk
    // mask does.
    EXPECT_EQ(traced().find("p&s=w+d"), std::string::npos);
    EXPECT_EQ(traced().find("p%26s"), std::string::npos);
    EXPECT_NE(traced().find("*****"), std::string::npos);
}

TEST_F(RegistrationWire, ADroppedLoginThrowsTheLayersErrorAndPostsNothingMore)
{
    // The second request, the login, has its connection dropped.
    script_request(2, {{"drops", "2"}});
    std::string message;
    try {
        register_form("<form></form>", message);
        FAIL() << "no exception";
    } catch (const hevtools::win32api_error& error) {
        EXPECT_NE(error.code(), 0);
        EXPECT_NE(std::string(error.what()), "");
    }
    // No request after the dropped login reached form validation.
    for (const auto& record : stand_in.records())
        EXPECT_EQ(record.file("request.txt").find("form_validation"), std::string::npos);
}

namespace {

// Opens the site, then logs in; keeps what each result said.
class login_client final : public http_driller_client {
public:
    // What one request result reported: status, raw response headers, the request headers as sent,
    // the user agent, and the cookie lines to send back.
    struct seen {
        std::uint32_t status = 0;
        std::string raw_headers;
        std::string request_headers;
        std::string user_agent;
        std::string cookies;
    };
    login_client(std::string site, std::string form_data) : site_(std::move(site)), form_data_(std::move(form_data)) { }

    std::unique_ptr<http_driller_request_action> next_action(http_driller& driller,
        const http_driller_request_result* previous) override
    {
        // previous is null on the first call; each later call records the result of the request
        // before it.
        if (previous) {
            results.push_back({previous->status_code, previous->raw_headers_crlf, previous->request_headers_crlf,
                previous->user_agent, previous->cookies()});
        }
        // After two results the client returns null, so the run makes exactly two requests.
        if (step_ == 2)
            return nullptr;
        auto action = driller.make_action("request");
        action->add_header("Connection: Keep-Alive\r\n");
        // step_ is incremented here, so the first call opens the site and the second logs in.
        if (step_++ == 0) {
            action->set_target_url(site_);
            return action;
        }
        action->set_target_url(site_ + "/cgi-bin/form_login");
        action->set_method(1);
        // The first result's cookie lines are sent back as a header on the login.
        action->add_header(results.back().cookies);
        action->add_form_data(form_data_);
        return action;
    }
    std::vector<seen> results;

private:
    std::string site_;
    std::string form_data_;
    int step_ = 0;
};

}

TEST_F(RegistrationWire, ResultsHoldTheFinalResponseAndTheRequestAsSent)
{
    auto s = services();
    hevtools::null_operation_manager manager;
    sync_wininet_interface wininet(table);
    service_binding binding(wininet, manager, s, log);
    login_client client(stand_in.form_site(), "userid=demo&password=secret");
    binding.run(client);
    // There are two results but three records, because the login's redirect is followed within one
    // request.
    ASSERT_EQ(client.results.size(), 2u);
    stand_in.wait_for(3);
    auto records = stand_in.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(client.results[0].status, 200u);
    // The site's cookie comes back already written as a Cookie line with $Path.
    EXPECT_EQ(client.results[0].cookies, "Cookie: site=standin; $Path=/\n");
    // request_headers is exactly the text stand_in received.
    EXPECT_EQ(client.results[0].request_headers, records[0].file("request.txt"));
    EXPECT_EQ(client.results[0].user_agent, "Veltrane Wizard");
    // The login's 302 was followed: the result is the page it led to, asked for by GET.
    EXPECT_EQ(client.results[1].status, 200u);
    EXPECT_EQ(client.results[1].raw_headers.rfind("HTTP/1.1 200", 0), 0u) << client.results[1].raw_headers;
    EXPECT_EQ(client.results[1].raw_headers.find("302"), std::string::npos);
    // The second result's request headers are those of the followed GET, not of the login POST.
    EXPECT_EQ(client.results[1].request_headers, records[2].file("request.txt"));
    EXPECT_EQ(records[2].file("request.txt").rfind("GET /cgi-bin/welcome", 0), 0u);
}
