/*
 * Maps each conversation state to the next request or to the end, with no I/O: the caller sends
 * the returned request, then calls again with its `next` state and the reply it got. The first
 * call opens the site; each later call first checks that a reply came with a 2xx status, then
 * builds the login POST, the registration screen GET and the form validation POST, and finally
 * reads the outcome page into a code and a CR LF message.
 */
#include "broadcast/form_site/registration_conversation.h"

#include "broadcast/form_site/form_data.h"
#include "core/url/mailto.h"

namespace broadcast::form_site {

namespace {

constexpr unsigned IDS_LOOKING_FOR_SITE = 160;
constexpr unsigned IDS_LOGGING_IN = 232;
constexpr unsigned IDS_LOGGING_OUT = 133;

std::string joined(const std::string& server, const char* path)
{
    if (!server.empty() && server.back() == '/')
        return server.substr(0, server.size() - 1) + path;
    return server + path;
}

// True when any byte is other than space, tab, CR or LF, so a page of blank lines counts as empty.
bool has_text(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

}

// none and start share the site-search title; every state other than these, login and logout gives
// 0.
unsigned progress_title_id(conversation_state state)
{
    switch (state) {
    case conversation_state::none:
    case conversation_state::start:
        return IDS_LOOKING_FOR_SITE;
    case conversation_state::login:
        return IDS_LOGGING_IN;
    case conversation_state::logout:
        return IDS_LOGGING_OUT;
    default:
        return 0;
    }
}

// Each name is that of the request whose reply is read in the state: a reply checked in validation
// answered the registration screen request, so a failure there is reported as "Opening the
// registration screen...".
std::string request_name(conversation_state state)
{
    switch (state) {
    case conversation_state::login:
        return "Connecting to server...";
    case conversation_state::registration_screen:
        return "Verifying UserID & Password...";
    case conversation_state::validation:
        return "Opening the registration screen...";
    case conversation_state::outcome:
        return "Submitting form...";
    default:
        return {};
    }
}

// Only a-z change, one byte for one, so an index found in the result is the same index in the
// input; registration_outcome relies on this to cut the original text.
std::string upper_ascii(std::string text)
{
    for (auto& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string with_crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR goes only before an LF not already preceded by one, so "a\nb\r\n" becomes
        // "a\r\nb\r\n"; an LF at index 0 always gets one.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string outcome_message(const std::string& text)
{
    // The reasons after the heading are used when any non-blank text follows the first LF:
    // "Title\nReason\n" gives "Reason\n".
    const auto first_line_feed = text.find('\n');
    if (first_line_feed != std::string::npos && has_text(text.substr(first_line_feed + 1)))
        return text.substr(first_line_feed + 1);
    // Otherwise the whole text loses only its trailing LFs: "Title UNSUCCESSFUL\n\n" gives "Title
    // UNSUCCESSFUL"; a text of LFs alone gives an empty string.
    const auto end = text.find_last_not_of('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

conversation_end registration_outcome(const std::string& text)
{
    if (!has_text(text))
        return {registration_refused, with_crlf("Submitting form...: the form site answered an empty page")};
    auto upper = upper_ascii(text);
    // The checks run in this order, so a page holding both UNSUCCESSFUL and WARNING is refused
    // rather than warned.
    if (upper.find("UNSUCCESSFUL") != std::string::npos)
        return {registration_refused, with_crlf(outcome_message(text))};
    // at comes from upper but indexes text, which works because upper_ascii keeps every position;
    // the message starts at the words SERVER ERROR rather than after a heading.
    if (auto at = upper.find("SERVER ERROR"); at != std::string::npos)
        return {registration_refused, with_crlf(text.substr(at))};
    if (upper.find("WARNING") != std::string::npos)
        return {registration_warning, with_crlf(outcome_message(text))};
    return {registration_done, {}};
}

conversation_step next_conversation_step(conversation_state state, const std::optional<previous_reply>& previous,
    const registration_login& login, const std::string& form_text, const std::string& server)
{
    // previous is not read here, so the first call may pass an empty optional.
    if (state == conversation_state::none || state == conversation_state::start)
        return conversation_request {false, server, {}, "Connecting to server...", conversation_state::login};
    if (state == conversation_state::logout)
        return conversation_end {registration_refused, {}};

    // Every later state needs a reply; the message names the request that reply should have
    // answered.
    if (!previous)
        return conversation_end {registration_refused, request_name(state) + ": no response from the form site"};
    if (previous->status < 200 || previous->status > 299)
        return conversation_end {registration_refused,
            request_name(state) + ": HTTP " + std::to_string(previous->status)};

    switch (state) {
    case conversation_state::login:
        // The site's opening page is not inspected; both account values are percent-encoded so
        // that & or = inside them cannot split the body into extra fields.
        return conversation_request {true, joined(server, "/cgi-bin/form_login"),
            "userid=" + core::percent_encode(login.user_id) + "&password="
                + core::percent_encode(login.password),
            "Verifying UserID & Password...", conversation_state::registration_screen};
    case conversation_state::registration_screen: {
        // A login failure is recognised only from the words of the login reply,
        // case-insensitively, whatever its 2xx status.
        auto upper = upper_ascii(previous->page_text);
        if (upper.find("LOGIN FAILED") != std::string::npos || upper.find("LOGIN WAS UNSUCCESSFUL") != std::string::npos)
            return conversation_end {registration_login_failed, {}};
        // This request carries no body and an empty status text; the user id goes percent-encoded
        // in the query string.
        return conversation_request {false,
            joined(server, "/cgi-bin/registration_screen") + "?userid=" + core::percent_encode(login.user_id), {},
            {}, conversation_state::validation};
    }
    case conversation_state::validation:
        // The form page is sent as the value of a field named by the user id, both encoded:
        // "<form></form>" for "demo" gives "demo=%3Cform%3E%3C%2Fform%3E".
        return conversation_request {true, joined(server, "/cgi-bin/form_validation"),
            core::percent_encode(login.user_id) + "=" + core::percent_encode(form_text), "Submitting form...",
            conversation_state::outcome};
    case conversation_state::outcome:
        return registration_outcome(previous->page_text);
    default:
        return conversation_end {registration_refused, {}};
    }
}

}
