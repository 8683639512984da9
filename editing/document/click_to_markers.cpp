/*
 * Builds the text markers that carry click-to-talk form and button settings, reads them back, and
 * writes them into the page inside placeholder DIVs. The make_ functions turn settings into a
 * parenthesised list of key=value words. The read_ functions parse that text back through
 * find_key, read_value and find_offer, which accept a key only where a blank stands before it. The
 * write_ functions first refuse settings a marker cannot carry. They then fill the string-table
 * placeholder with the DIV id, the comment prefix and the marker, and either replace the page's
 * placeholder DIV or paste at the text selection. The parse_ functions read the first placeholder
 * DIV's inner HTML back.
 */
#include "editing/document/click_to_markers.h"

#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/util/strings.h"
#include "platform/strings/string_table.h"

#include <climits>
#include <optional>

namespace editing {

namespace {

// These ids must equal the ones find_c2t_form_div and find_c2t_button_div search for; otherwise a
// written placeholder is not found again, later writes paste a new one at the selection, and
// parsing reads nothing.
constexpr std::string_view form_block_id = "div_c2t_form";
constexpr std::string_view form_comment_prefix = "quorbis_c2t_form";
constexpr std::string_view button_block_id = "div_c2t_button";
constexpr std::string_view button_comment_prefix = "quorbis_c2t_button";
// The key includes the opening double quote, so the offer's text starts right after the key.
constexpr std::string_view offer_key = "offer=\"";

bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Where the key stands as a word of the marker (a blank before it); npos for none.
std::size_t find_key(std::string_view text, std::string_view key)
{
    // The blank rule keeps one key from matching inside another word: in " center=A xservice=B"
    // the hit for "service=" after the x is skipped, and each later hit is tried in turn.
    for (auto at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        if (at > 0 && text[at - 1] == ' ')
            return at;
    }
    return std::string_view::npos;
}

// The value behind the key up to a blank or ")"; none when the key is not there or nothing
// ends the value.
std::optional<std::string> read_value(std::string_view text, std::string_view key)
{
    const auto at = find_key(text, key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto start = at + key.size();
    // For " center=A service=B)" and "center=" the value is "A"; "center= x" gives an empty value;
    // a value that runs to the end of the text with no blank or ")" gives none.
    const auto end = text.find_first_of(" )", start);
    if (start >= text.size() || end == std::string_view::npos)
        return std::nullopt;
    return std::string(text.substr(start, end - start));
}

// The offer's place, from its key to its closing double quote; none when either is missing.
struct offer_span {
    std::size_t key = 0;
    std::size_t end = 0; // the closing quote
};
std::optional<offer_span> find_offer(std::string_view text)
{
    const auto at = find_key(text, offer_key);
    if (at == std::string_view::npos)
        return std::nullopt;
    // The closing quote is searched only after the opening one, so the offer's text may hold
    // blanks, ")" and key-like words.
    const auto close = text.find('"', at + offer_key.size());
    if (close == std::string_view::npos)
        return std::nullopt;
    return offer_span {at, close};
}

bool has_word(std::string_view text, std::string_view word)
{
    // The word must also end the text or be followed by a blank or ")": " forceurl)" counts, "
    // forceurlx" does not.
    for (auto at = find_key(text, word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const auto end = at + word.size();
        if (at > 0 && text[at - 1] == ' '
            && (end == text.size() || text[end] == ' ' || text[end] == ')'))
            return true;
    }
    return false;
}

bool breaks_comment(std::string_view value)
{
    // "--" would end the HTML comment that holds the marker; "}" and the double quote are refused
    // as well.
    return value.find("--") != std::string_view::npos || value.find_first_of("}\"") != std::string_view::npos;
}

bool write_placeholder(const document_pair& pair, const html::element_ptr& existing, const std::string& placeholder)
{
    // An existing placeholder is replaced through its outer HTML, so the old DIV itself gives way
    // to the new placeholder text.
    if (existing)
        return html::succeeded(existing->put_outer_html(placeholder));
    // A control selection yields no text range here, so with no placeholder and a control selected
    // nothing is written.
    auto range = get_selection_text_range(pair);
    if (!range) {
        TRACE_LOG("write_c2t_object() -- no placeholder and no selection: nothing written\n");
        return false;
    }
    return html::succeeded(range->paste_html(placeholder));
}

std::string inner_html_of(const html::element_ptr& block)
{
    std::string text;
    if (!block || html::failed(block->inner_html(text)))
        return {};
    return text;
}

}

std::string make_c2t_form_marker(const c2t_form_settings& settings)
{
    // Center and service are always written, even when empty; the optional keys are left out when
    // empty.
    std::string marker = "(c2t_form center=" + settings.center + " service=" + settings.service;
    if (!settings.name.empty())
        marker += " name=" + settings.name;
    if (!settings.offer.empty())
        marker += " offer=\"" + settings.offer + "\"";
    if (settings.force_url)
        marker += " forceurl";
    return marker + ")";
}

std::string make_c2t_button_marker(const c2t_button_settings& settings)
{
    std::string marker = "(c2t_button center=" + settings.center + " service=" + settings.service;
    // Mode 0 writes CALL1 and mode 1 writes CALL2; mode 5 writes "undefined_mode", which reading
    // back ignores, leaving the caller's mode.
    marker += settings.mode == 0 ? " mode=CALL1" : settings.mode == 1 ? " mode=CALL2" : " mode=undefined_mode";
    // The URL parameter and the three URLs exclude each other: with use_url_param set, onurl,
    // offurl and saturl are never written even when filled.
    if (!settings.use_url_param) {
        if (!settings.on_url.empty())
            marker += " onurl=" + settings.on_url;
        if (!settings.off_url.empty())
            marker += " offurl=" + settings.off_url;
        if (!settings.sat_url.empty())
            marker += " saturl=" + settings.sat_url;
    } else if (!settings.url_param.empty()) {
        marker += " urlparam=" + settings.url_param;
    }
    // Any nonzero cgi_data is written as 1, so a 7 reads back as 1.
    if (settings.cgi_data != 0)
        marker += " cgidata=1";
    return marker + ")";
}

bool is_c2t_marker_value(std::string_view value)
{
    for (char c : value) {
        if (is_white(c) || c == ')')
            return false;
    }
    // An empty value passes, and the marker then holds a bare "name=" whose value reads back
    // empty.
    return !breaks_comment(value);
}

bool is_c2t_offer_value(std::string_view value) { return !breaks_comment(value); }

bool is_writable(const c2t_form_settings& settings)
{
    // Force URL is a flag and needs no check; the offer gets the looser test because it sits
    // between quotes.
    return is_c2t_marker_value(settings.center) && is_c2t_marker_value(settings.service)
        && is_c2t_marker_value(settings.name) && is_c2t_offer_value(settings.offer);
}

bool is_writable(const c2t_button_settings& settings)
{
    return is_c2t_marker_value(settings.center) && is_c2t_marker_value(settings.service)
        && is_c2t_marker_value(settings.url_param) && is_c2t_marker_value(settings.on_url)
        && is_c2t_marker_value(settings.off_url) && is_c2t_marker_value(settings.sat_url);
}

void read_c2t_form_marker(std::string_view text, c2t_form_settings& settings)
{
    // The offer may hold anything but its quote: the other keys are searched without it.
    std::string rest(text);
    if (const auto offer = find_offer(text)) {
        const auto start = offer->key + offer_key.size();
        // For `... service=B offer="a b)" forceurl)` the offer is `a b)` and the rest is `...
        // service=B  forceurl)`, so the offer's ")" cannot cut the other values short.
        settings.offer = std::string(text.substr(start, offer->end - start));
        rest = std::string(text.substr(0, offer->key)) + std::string(text.substr(offer->end + 1));
    }
    if (auto value = read_value(rest, "center="))
        settings.center = *value;
    if (auto value = read_value(rest, "service="))
        settings.service = *value;
    if (auto value = read_value(rest, "name="))
        settings.name = *value;
    // The flag is always assigned, so a marker without the word clears a force URL that was set
    // before.
    settings.force_url = has_word(rest, "forceurl");
}

void read_c2t_button_marker(std::string_view text, c2t_button_settings& settings)
{
    if (auto value = read_value(text, "center="))
        settings.center = *value;
    if (auto value = read_value(text, "service="))
        settings.service = *value;
    if (auto value = read_value(text, "mode=")) {
        if (core::equal_ignoring_case(*value, "CALL1"))
            settings.mode = 0;
        else if (core::equal_ignoring_case(*value, "CALL2"))
            settings.mode = 1;
    }
    // When the key stands there but its value has nothing after it to end it, both the flag and
    // url_param are left as they were.
    if (find_key(text, "urlparam=") == std::string_view::npos) {
        settings.use_url_param = false;
    } else if (auto value = read_value(text, "urlparam=")) {
        settings.use_url_param = true;
        settings.url_param = *value;
    }
    if (auto value = read_value(text, "onurl="))
        settings.on_url = *value;
    if (auto value = read_value(text, "offurl="))
        settings.off_url = *value;
    if (auto value = read_value(text, "saturl="))
        settings.sat_url = *value;
    if (const auto at = find_key(text, "cgidata="); at != std::string_view::npos) {
        long long number = 0;
        // 8 is the length of "cgidata=". "cgidata=42)" gives 42 and "cgidata=x" gives 0; reading
        // stops once the number passes INT_MAX, and the result is then clamped to INT_MAX.
        for (auto i = at + 8; i < text.size() && text[i] >= '0' && text[i] <= '9' && number <= INT_MAX; ++i)
            number = number * 10 + (text[i] - '0');
        settings.cgi_data = number > INT_MAX ? INT_MAX : static_cast<int>(number);
    }
}

bool write_c2t_form_object(const document_pair& pair, const platform::strings::string_table& strings,
    const c2t_form_settings& settings)
{
    // Checking before the page is touched keeps a refused value from leaving half a placeholder
    // behind.
    if (!is_writable(settings)) {
        TRACE_LOG("write_c2t_form_object() -- a value the marker cannot carry: nothing written\n");
        return false;
    }
    // The three arguments go to the string-table text in this order: block id, comment prefix,
    // marker.
    const auto placeholder = core::format_text_arguments(strings.text(IDS_C2T_FORM_PLACEHOLDER),
        {form_block_id, form_comment_prefix, make_c2t_form_marker(settings)});
    return write_placeholder(pair, find_c2t_form_div(pair), placeholder);
}

bool write_c2t_button_object(const document_pair& pair, const platform::strings::string_table& strings,
    const c2t_button_settings& settings)
{
    if (!is_writable(settings)) {
        TRACE_LOG("write_c2t_button_object() -- a value the marker cannot carry: nothing written\n");
        return false;
    }
    const auto placeholder = core::format_text_arguments(strings.text(IDS_C2T_BUTTON_PLACEHOLDER),
        {button_block_id, button_comment_prefix, make_c2t_button_marker(settings)});
    return write_placeholder(pair, find_c2t_button_div(pair), placeholder);
}

html::element_ptr enclosing_c2t_placeholder(html::element_ptr element)
{
    for (; element; element = element->parent()) {
        const auto id = element->id();
        // The tag is compared without regard to case, the id exactly; the walk starts at the
        // element itself.
        if (core::equal_ignoring_case(element->tag_name(), "DIV") && (id == form_block_id || id == button_block_id))
            return element;
    }
    return nullptr;
}

void parse_c2t_form_marker(const document_pair& pair, c2t_form_settings& settings)
{
    // When the block is found but its inner HTML cannot be read, the text is empty; reading it
    // still clears force URL, and the button reader likewise clears the URL-parameter flag.
    if (auto block = find_c2t_form_div(pair))
        read_c2t_form_marker(inner_html_of(block), settings);
}

void parse_c2t_button_marker(const document_pair& pair, c2t_button_settings& settings)
{
    if (auto block = find_c2t_button_div(pair))
        read_c2t_button_marker(inner_html_of(block), settings);
}

}
