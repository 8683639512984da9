/*
 * Turns how an SMTP send ended into the outcome the user sees. The cases are tried in a fixed
 * order: a taken message, then any reply code, then an ending after the end marker, then a
 * time-out, then where the connection failed. Because of this order, a reply code wins over every
 * network cause. A silence after the whole job went out reads as maybe delivered, not as no
 * response.
 */
#include "broadcast/smtp/smtp_outcome.h"

#include "broadcast/outcome/network_cause.h"
#include "broadcast/smtp/smtp_context.h"
#include "core/util/strings.h"
#include "platform/inet/inet_constants.h"

namespace broadcast::smtp {

namespace {

constexpr unsigned IDS_REFUSED_CONNECTION = 20175;
constexpr unsigned IDS_REFUSED_GREETING = 20176;
constexpr unsigned IDS_REFUSED_SENDER = 20177;
constexpr unsigned IDS_REFUSED_RECIPIENT = 20178;
constexpr unsigned IDS_REFUSED_DATA = 20179;
constexpr unsigned IDS_REFUSED_JOB = 20180;
constexpr unsigned IDS_BROKE_WHILE_SENDING = 20181; // "... broke while the job was being sent (%s)."
constexpr unsigned IDS_NO_ANSWER_AFTER_SENDING = 20182; // "The whole job was sent ... but no answer followed (%s); ..."
constexpr unsigned IDS_NO_CONNECTION = 20183;       // "No connection to the mail server %s (%s)."
constexpr unsigned IDS_BROKE = 20184;               // "The connection to the mail server broke (%s)."
constexpr unsigned IDS_NOT_SMTP = 20185;            // "The mail server's answer was not understood."

// Names the step the server refused; a refused greeting, connect or any step not listed gets the
// connection refusal text.
unsigned refusal_of(smtp_dialogue_end::step at)
{
    using step = smtp_dialogue_end::step;
    switch (at) {
    case step::helo: return IDS_REFUSED_GREETING;
    case step::mail_from: return IDS_REFUSED_SENDER;
    case step::rcpt_to: return IDS_REFUSED_RECIPIENT;
    case step::data: return IDS_REFUSED_DATA;
    case step::end_marker: return IDS_REFUSED_JOB;
    default: return IDS_REFUSED_CONNECTION;
    }
}

}

outcome smtp_outcome(int sent, const smtp_dialogue_end& end, const std::string& server)
{
    using step = smtp_dialogue_end::step;
    if (sent == 1)
        return {outcome_kind::sent_no_number, {}, {}, {}};
    // Any code read means the server answered and refused; e.g. 550 at rcpt_to gives the recipient
    // text followed by the quoted reply.
    if (end.code > 0)
        return {outcome_kind::refused, {}, core::load_string_resource(refusal_of(end.at)), quote_server_text(end.reply)};
    // A time-out has no socket error of its own, so its cause is worded as the internet layer's
    // time-out.
    const std::string cause = network_cause(end.timed_out ? platform::inet::error_internet_timeout : end.network_error);
    if (end.at == step::end_marker)
        return {outcome_kind::may_have_arrived, {},
            core::format_resource_cstring(IDS_NO_ANSWER_AFTER_SENDING, cause.c_str()), {}};
    if (end.timed_out)
        return {outcome_kind::failed, {}, core::load_string_resource(smtp_no_response), {}};
    if (end.at == step::connect) {
        if (end.network_error == platform::inet::error_internet_name_not_resolved)
            return {outcome_kind::failed, {}, core::load_string_resource(smtp_server_not_found), {}};
        return {outcome_kind::failed, {}, core::format_resource_cstring(IDS_NO_CONNECTION, server.c_str(), cause.c_str()),
            {}};
    }
    if (end.at == step::transfer)
        return {outcome_kind::failed, {}, core::format_resource_cstring(IDS_BROKE_WHILE_SENDING, cause.c_str()), {}};
    // The socket sets this code for a line longer than its buffer or a reply without a valid code,
    // so the server's words are quoted with the text.
    if (end.network_error == platform::inet::error_http_invalid_server_response)
        return {outcome_kind::failed, {}, core::load_string_resource(IDS_NOT_SMTP), quote_server_text(end.reply)};
    return {outcome_kind::failed, {}, core::format_resource_cstring(IDS_BROKE, cause.c_str()), quote_server_text(end.reply)};
}

}
