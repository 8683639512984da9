#include "broadcast/http/http_request.h"

#include "broadcast/http/http_reply.h"
#include "broadcast/http/wizard_session.h"
#include "broadcast/outcome/network_cause.h"
#include "core/log/trace_log.h"
#include "core/markup/escape.h"
#include "core/util/strings.h"
#include "platform/inet/inet_constants.h"

#include <atomic>

namespace broadcast {

namespace {

namespace inet = platform::inet;

#define HTTP_TRACE(format, ...) TRACE_LOG("CHTTPBroadcastDlg::processHTTPRequest() - " format __VA_OPT__(, ) __VA_ARGS__)

constexpr const char* request_headers = "Content-Type: application/x-www-form-urlencoded";

constexpr unsigned IDS_UNUSABLE_ADDRESS = 3140;    // "The gateway address \"%s\" cannot be used."
constexpr unsigned IDS_NOT_SENT = 3141;            // "The job could not be sent to the gateway (%s)."
constexpr unsigned IDS_NO_REQUEST = 3142;          // "No request could be opened (%s)."
constexpr unsigned IDS_PROXY_LOGIN = 3143;         // "The proxy asked for a login that was not given."
constexpr unsigned IDS_HTTP_REFUSED = 3144;        // "The service refused the job: HTTP %s"
constexpr unsigned IDS_SERVICE_REFUSED = 3145;     // "The service refused the job (status %d)."
constexpr unsigned IDS_UNREADABLE_REPLY = 3146;    // cut off or unreadable; the job may have arrived
constexpr unsigned IDS_NO_ANSWER_AFTER_SENDING = 3148; // the whole job went out, no answer followed
constexpr unsigned IDS_NO_JOB_NUMBER = 3172;       // "The service accepted the job but gave no job number."
constexpr unsigned IDS_REDIRECTED = 3173;          // "The gateway answered with a redirect to %s; nothing was sent there."

// The reply, at most http_reply_limit bytes; `over` tells that more came.
std::string read_reply(inet::http_file& file, bool& over)
{
    std::string reply;
    char buffer[1024];
    over = false;
    for (std::size_t got; (got = file.read(buffer, sizeof buffer - 1)) > 0;) {
        if (reply.size() + got > http_reply_limit) {
            HTTP_TRACE("finish, reply over %zu bytes\n", http_reply_limit);
            over = true;
            break;
        }
        reply.append(buffer, got);
    }
    return reply;
}

http_request_result failed(int code, std::string summary)
{
    return {code, {outcome_kind::failed, {}, std::move(summary), {}}};
}

// The outcome of what the gateway answered with a 2xx status.
http_request_result outcome_of_reply(const std::string& text, bool over_limit)
{
    const http_reply reply = parse_http_reply(text);
    const outcome unreadable {outcome_kind::may_have_arrived, {}, core::load_string_resource(IDS_UNREADABLE_REPLY),
        quote_server_text(text)};
    if (over_limit || !reply.recognised) {
        HTTP_TRACE("finish, unrecognised reply\n");
        return {http_unrecognised_reply, unreadable};
    }
    if (reply.status != 0) {
        HTTP_TRACE("%s\n", reply.description.c_str());
        // The reply is XML: its description is shown with its references read.
        return {http_not_accepted, {outcome_kind::refused, {},
                                       core::format_resource_cstring(IDS_SERVICE_REFUSED, reply.status),
                                       quote_server_text(core::decode_basic_references(reply.description))}};
    }
    if (reply.job_unreadable) {
        HTTP_TRACE("finish, unreadable job number\n");
        return {http_posted, unreadable};
    }
    if (reply.job_number.empty())
        return {http_posted, {outcome_kind::sent_no_number, {}, core::load_string_resource(IDS_NO_JOB_NUMBER),
                                 quote_server_text(text)}};
    return {http_posted, {outcome_kind::sent, reply.job_number, {}, {}}};
}

// A status outside 200-299: a redirect is named and not followed, anything else is the
// service's refusal with the server's own status line.
http_request_result outcome_of_status(inet::http_file& request, std::uint32_t status)
{
    std::string location;
    if (status >= 300 && status <= 399 && request.query_info(inet::query_location, location)) {
        HTTP_TRACE("finish, redirect to %s not followed\n", location.c_str());
        return {http_bad_status, {outcome_kind::refused, {},
                                     core::format_resource_cstring(IDS_REDIRECTED, quote_server_text(location).c_str()),
                                     {}}};
    }
    HTTP_TRACE("finish, wrong status code\n");
    std::string reason;
    request.query_info(inet::query_status_text, reason);
    const std::string status_line = quote_server_text(std::to_string(status) + " " + reason);
    return {http_bad_status,
        {outcome_kind::refused, {}, core::format_resource_cstring(IDS_HTTP_REFUSED, status_line.c_str()), {}}};
}

}

http_request_result processHTTPRequest(const std::shared_ptr<inet::internet>& layer, const std::string& file,
    const http_request_settings& settings)
{
    HTTP_TRACE("start, file name: = %s\n", file.c_str());
    CWizardSession session(layer, settings.agent, settings.access_type);

    // No redirect is followed: a second server would get the whole job, account included.
    const std::uint32_t flags =
        inet::flag_existing_connect | inet::flag_no_auto_redirect | (settings.secure ? inet::flag_secure : 0u);
    HTTP_TRACE("url: = %s\n", settings.url.c_str());
    const core::url_parts url = core::url_parts_init(settings.url);
    if (!url.parsed || (url.service != "http" && url.service != "https") || url.server.empty()) {
        HTTP_TRACE("error parsing url\n");
        return failed(http_bad_url, core::format_resource_cstring(IDS_UNUSABLE_ADDRESS, settings.url.c_str()));
    }

    // The user's stop aborts the request, also while the service's answer is awaited.
    std::stop_source abort;
    std::atomic<bool> all_sent {false};
    std::stop_callback on_stop(settings.stop, [&] { abort.request_stop(); });
    const inet::request_observer observer {abort.get_token(), [&](std::uint64_t sent, std::uint64_t total) {
        if (total != 0 && sent >= total)
            all_sent = true;
        if (settings.upload_progress)
            settings.upload_progress(sent, total);
    }};

    http_request_result result; // what a CWizardException ends the steps with
    try {
        for (;;) {
            std::unique_ptr<inet::http_connection> connection;
            try {
                connection = session.get_http_connection(url.server, url.port);
            } catch (const inet::internet_exception& error) {
                HTTP_TRACE("http connection: = NULL, %s\n", error.what());
                return failed(http_no_connection,
                    core::format_resource_cstring(IDS_NOT_SENT, network_cause(error.error(), error.subject()).c_str()));
            }
            std::unique_ptr<inet::http_file> request;
            try {
                request = connection->open_request("POST", url.object, {}, "HTTP/1.0", flags);
            } catch (const inet::internet_exception& error) {
                HTTP_TRACE("http file: = NULL, %s\n", error.what());
                const std::string cause = network_cause(error.error(), error.subject());
                return failed(http_no_request, core::format_resource_cstring(IDS_NO_REQUEST, cause.c_str()));
            }
            request->set_observer(observer);
            request->send_request_file(request_headers, file);
            const std::uint32_t status = request->query_info_status_code();
            HTTP_TRACE("QueryInfoStatusCode: = %u\n", status);
            if (status == 407) {
                HTTP_TRACE("proxy authentication required\n");
                const std::uint32_t prompt = request->error_dialog(inet::error_internet_incorrect_password,
                    inet::error_ui_flags_generate_data | inet::error_ui_flags_change_options);
                HTTP_TRACE("ErrorDlg finished, dwPrompt: = %u\n", prompt);
                if (prompt == inet::error_internet_force_retry)
                    continue;
                HTTP_TRACE("finish, proxy authentication failed\n");
                result = failed(http_proxy_refused, core::load_string_resource(IDS_PROXY_LOGIN));
            } else if (status < 200 || status > 299) {
                result = outcome_of_status(*request, status);
            } else {
                bool over_limit = false;
                const std::string reply = read_reply(*request, over_limit);
                result = outcome_of_reply(reply, over_limit);
            }
            if (result.code != http_posted)
                ThrowWizardException(result.code);
            return result;
        }
    } catch (const CWizardException& error) {
        HTTP_TRACE("error: exiting with CWizardException(%d)\n", error.code());
        return result;
    } catch (const inet::internet_exception& error) {
        HTTP_TRACE("exception, error : = %.1024s\n", error.what());
        if (abort.stop_requested())
            return {http_no_connection, {outcome_kind::cancelled, {}, {}, {}}};
        const std::string cause = network_cause(error.error(), error.subject());
        if (all_sent.load())
            return {http_no_connection, {outcome_kind::may_have_arrived, {},
                                            core::format_resource_cstring(IDS_NO_ANSWER_AFTER_SENDING, cause.c_str()), {}}};
        return failed(http_no_connection, core::format_resource_cstring(IDS_NOT_SENT, cause.c_str()));
    }
}

}
