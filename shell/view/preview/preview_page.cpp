/*
 * Builds the pages that previews show, by splicing text into HTML strings rather than rebuilding
 * them. set_page_title finds TITLE, HEAD and HTML tags through find_tag and after_tag, a
 * case-blind search with no parse, and puts the escaped title into the first place that fits.
 * text_preview_page builds a white BODY whose style is made with css_quoted, then titles it.
 * apply_default_font differs: it runs the markup parser with a deffont_adjuster to collect offsets
 * around each BODY's content, then copies the page in order, putting FONT tags at those offsets.
 */
#include "shell/view/preview/preview_page.h"

#include "core/markup/ascii.h"
#include "core/markup/dtd.h"
#include "core/markup/escape.h"
#include "core/markup/markup_parser.h"

#include <cstdlib>

namespace shell {

namespace {

namespace html_dtd = hevtools::markup::html;

// Where the tag of that name opens ("<name" then ">" or white space), from `from`,
// whatever its case; npos when there is none.
std::size_t find_tag(std::string_view html, std::string_view name, std::size_t from = 0)
{
    // A match needs '>' or white space after the name, so searching for "head" skips "<header".
    // For "<TITLE>x", "<title" is found at 0, and offset 6 holds '>', so 0 is returned.
    const std::string open = "<" + std::string(name);
    // Each miss resumes at the next byte, so a longer tag sharing the prefix does not end the
    // search.
    for (auto at = core::find_ignoring_case(html, open, from); at != std::string_view::npos;
         at = core::find_ignoring_case(html, open, at + 1)) {
        const auto after = at + open.size();
        // A "<name" at the very end of the text is no match, because nothing follows it to check.
        if (after < html.size() && (html[after] == '>' || html[after] == ' ' || html[after] == '\t'
                || html[after] == '\r' || html[after] == '\n'))
            return at;
    }
    return std::string_view::npos;
}

// Just past the ">" of the tag that opens at `at`; npos when it does not close.
std::size_t after_tag(std::string_view html, std::size_t at)
{
    const auto close = html.find('>', at);
    return close == std::string_view::npos ? close : close + 1;
}

// CSS text inside single quotes: a quote or backslash escaped, line breaks dropped.
std::string css_quoted(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Each quote or backslash gets a backslash before it, so "O'Neil" becomes "O\'Neil". CR
        // and LF are dropped, never escaped.
        if (c == '\'' || c == '\\')
            out += '\\';
        if (c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

// Finds where a FONT element goes into the page: right after each BODY start tag and right
// before each BODY end tag that follows one.
class deffont_adjuster final : public core::parser_callback {
public:
    bool on_comment(std::string&, std::size_t) override { return true; }
    bool on_empty_tag(core::markup_tag&, std::size_t) override { return true; }
    bool on_start_tag(core::markup_tag& tag, std::size_t position) override
    {
        // Each BODY start records an opening insertion and counts one more open BODY.
        if (html_dtd::is(tag, html_dtd::el::BODY)) {
            insertions.push_back({position + 1, true});
            ++open_;
        }
        return true;
    }
    bool on_end_tag(core::markup_tag& tag, std::size_t) override
    {
        // A BODY end tag with no BODY open records nothing, so every closing FONT pairs with an
        // opening one. It goes at tag.start, in front of the end tag.
        if (html_dtd::is(tag, html_dtd::el::BODY) && open_ > 0) {
            insertions.push_back({tag.start, false});
            --open_;
        }
        return true;
    }
    bool on_text(std::string&, bool, std::size_t) override { return true; }
    bool on_error(int, std::size_t, int&) override { return true; }

    // Insertions stay in the order the parser reports them, and apply_default_font copies them in
    // that order.
    struct insertion {
        std::size_t at;
        bool opening;
    };
    std::vector<insertion> insertions;

private:
    int open_ = 0;
};

}

std::string set_page_title(std::string_view html, std::string_view title)
{
    // An empty title returns a copy of the page unchanged.
    if (title.empty())
        return std::string(html);
    // The title goes in escaped as text, so any "<" in it cannot open a tag.
    const auto text = core::escape_text(title, core::escape_mode::exact);
    std::string page(html);
    // The old text is replaced only when both the tag's '>' and a later "</title>" are found;
    // otherwise a new TITLE is added after HEAD. For example, "<title>Old</title>" with "New"
    // becomes "<title>New</title>".
    if (const auto open = find_tag(html, "title"); open != std::string_view::npos) {
        const auto inside = after_tag(html, open);
        const auto close = inside == std::string_view::npos ? inside : core::find_ignoring_case(html, "</title>", inside);
        if (close != std::string_view::npos)
            return page.replace(inside, close - inside, text);
    }
    if (const auto head = find_tag(html, "head"); head != std::string_view::npos) {
        if (const auto inside = after_tag(html, head); inside != std::string_view::npos)
            return page.insert(inside, "<title>" + text + "</title>");
    }
    if (const auto root = find_tag(html, "html"); root != std::string_view::npos) {
        if (const auto inside = after_tag(html, root); inside != std::string_view::npos)
            return page.insert(inside, "<head><title>" + text + "</title></head>");
    }
    // With no HTML tag at all, the head goes in front of the page, and the page is kept whole
    // behind it.
    return "<html><head><title>" + text + "</title></head>" + page;
}

std::string text_preview_page(std::string_view text, std::string_view title, const preview_font& font)
{
    std::string style;
    // The face Arial with 12 points gives "FONT-FAMILY: 'Arial'; FONT-SIZE: 12pt". Zero points
    // leaves the size out.
    if (!font.face.empty())
        style = "FONT-FAMILY: '" + css_quoted(font.face) + "'";
    if (font.points != 0)
        style += (style.empty() ? "" : "; ") + std::string("FONT-SIZE: ") + std::to_string(font.points) + "pt";
    // The style sits in a double-quoted attribute, so it is escaped for '"'.
    const std::string body = style.empty()
        ? std::string(R"(<body bgcolor="#ffffff">)")
        : R"(<body style=")" + core::escape_attribute_value(style, '"', core::escape_mode::exact) + R"(" bgcolor="#ffffff">)";
    // The page has no TITLE or HEAD, so set_page_title puts "<head><title>…</title></head>" right
    // after "<html>".
    std::string page = set_page_title("<html>" + body, title);
    // The text is appended as it is, since it is already markup.
    page.append(text);
    page += "</body></html>";
    return page;
}

int font_size_index(int points, const std::vector<int>& sizes)
{
    // An exact entry wins at once, as a 1-based index.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] == points)
            return static_cast<int>(i) + 1;
    }
    int best = 0;
    // Starting at 100, only entries less than 100 points away qualify, and strict "<" keeps the
    // first of equals. For sizes {8,10,12,14} and 13, the result is 3.
    long long best_distance = 100;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const long long distance = std::llabs(static_cast<long long>(sizes[i]) - points);
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<int>(i) + 1;
        }
    }
    return best;
}

std::string apply_default_font(std::string_view html, const preview_font& font, const std::vector<int>& sizes)
{
    // With neither a face nor a size, the page comes back unchanged.
    if (font.face.empty() && font.points == 0)
        return std::string(html);
    std::string opening = "<font ";
    if (!font.face.empty())
        opening += "face='" + core::escape_attribute_value(font.face, '\'', core::escape_mode::exact) + "' ";
    // A size not found in `sizes` leaves the size attribute out, and the face alone is applied.
    if (const int index = font.points != 0 ? font_size_index(font.points, sizes) : 0; index != 0)
        opening += "size='" + std::to_string(index) + "' ";
    opening += ">";

    deffont_adjuster adjuster;
    core::markup_parser parser(true);
    core::run_markup_parser(adjuster, html.data(), html.data() + html.size(), html_dtd::html_dtd(), parser);
    std::string page;
    page.reserve(html.size() + adjuster.insertions.size() * opening.size());
    std::size_t copied = 0;
    for (const auto& insertion : adjuster.insertions) {
        // An offset behind what is already copied, or past the page's end, is skipped, so the copy
        // only ever moves forward.
        if (insertion.at < copied || insertion.at > html.size())
            continue;
        page.append(html, copied, insertion.at - copied);
        page += insertion.opening ? opening : std::string("</font>");
        copied = insertion.at;
    }
    // The rest of the page after the last insertion.
    page.append(html, copied);
    return page;
}

}
