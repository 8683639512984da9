/*
 * Reduces HTML pages to a canonical body text so that a written page can be compared with a stored
 * one, and tests whether a laid-out page shows nothing. A tokenizer run feeds body_extractor,
 * which writes tags in one letter case and trimmed text from the form or body onward. It hands
 * that text on in pieces of at least 64 KiB to trimmed_text_writer, which drops white space at the
 * very start and end across piece boundaries. page_reducer chains the three, and finish must
 * follow the last add. is_written_page_unchanged tries the cheapest test first: the page print,
 * then emptiness, then the reduction of the laid-out page, then the reduction of the page as
 * written.
 */
#include "shell/view/page_reduction.h"

#include "core/files/file_text.h"
#include "core/markup/ascii.h"
#include "core/markup/copying_callback.h"
#include "core/markup/html_tag.h"

namespace shell {

namespace html = hevtools::markup::html;
using html::el;

namespace {

// How much canonical body an extractor gathers before handing it on.
constexpr std::size_t extractor_piece_size = 64 * 1024;

// Gives null when the tag has no bgcolor attribute.
const std::string* bgcolor_of(const core::markup_tag& tag)
{
    const auto& entry = *html::attribute(html::at::bgcolor);
    return tag.attributes.find(core::attribute_key {std::string(entry.name), &entry});
}

// A missing or empty colour counts as white. The match ignores case and accepts the value bare, in
// double quotes or in single quotes: "#FFFFFF" is white, but "#fff" is not.
bool is_white_background(const std::string* colour)
{
    if (!colour || colour->empty())
        return true;
    for (std::string_view white : {"#ffffff", "\"#ffffff\"", "'#ffffff'"}) {
        if (core::equal_ignoring_case(*colour, white))
            return true;
    }
    return false;
}

bool is_blank(std::string_view text)
{
    return text.find_first_not_of("\r\t\n ") == std::string_view::npos;
}

// Only spaces and tabs are trimmed, and line breaks stay: " a b\t" gives "a b", and "\t " gives an
// empty view.
std::string_view trim_spaces_and_tabs(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void append_upper(std::string& out, std::string_view text)
{
    for (char c : text)
        out += core::ascii_upper(c);
}

void append_lower(std::string& out, std::string_view text)
{
    for (char c : text)
        out += core::ascii_lower(c);
}

// The end tags the editing component may leave out or add on its own.
bool is_optional_end_tag(const core::markup_tag& tag)
{
    for (el e : {el::BODY, el::COLGROUP, el::DD, el::DT, el::LI, el::OPTION, el::P, el::TBODY, el::TD, el::TFOOT,
             el::TH, el::THEAD, el::TR}) {
        if (html::is(tag, e))
            return true;
    }
    return false;
}

// How much of a page a reading hands on at a time.
constexpr std::size_t reading_piece_size = 256 * 1024;

// The page's pieces to `add`, in order, while `add` asks for more; `read_up_to` hears after each
// how far the reading has come.
void read_in_pieces(std::string_view page, const std::function<bool(std::string_view)>& add,
    const std::function<void(std::size_t)>& read_up_to)
{
    // The position advances before add is heard, so read_up_to also gets the count for the piece
    // that stopped the reading. For a 614400-byte page it hears 262144, 524288 and then 614400.
    for (std::size_t at = 0; at < page.size();) {
        const auto piece = page.substr(at, reading_piece_size);
        at += piece.size();
        const bool more = add(piece);
        if (read_up_to)
            read_up_to(at);
        if (!more)
            return;
    }
}

// The tokenizer as the reduction and the emptiness test read a page: white space kept.
core::markup_run html_run(hevtools::markup::parser_callback& callback)
{
    return core::markup_run(callback, html::html_dtd(), true);
}

// page_shows_nothing over a laid-out page handed in pieces.
class emptiness_test {
public:
    // False once the page has shown something: the rest does not matter.
    bool add(std::string_view piece)
    {
        // A page of no bytes is never fed and counts as showing nothing without the run being
        // finished.
        fed_ = fed_ || !piece.empty();
        run_.feed(piece);
        return !run_.stopped();
    }
    bool shows_nothing()
    {
        if (!fed_)
            return true;
        run_.finish();
        return callback_.still_empty();
    }

private:
    is_doc_empty_callback callback_;
    core::markup_run run_ = html_run(callback_);
    bool fed_ = false;
};

}

// Each handler returns whether the page still shows nothing, so the first false marks the first
// visible thing. A DOCTYPE is passed over. A body counts as empty only with a white or missing
// background. Among start tags, only HTML, HEAD, FONT and STYLE keep the page empty, so a P start
// tag ends it.
bool is_doc_empty_callback::on_start_tag(core::markup_tag& tag, std::size_t)
{
    if (tag.element == &html::unknown_element && tag.name == "!DOCTYPE")
        return true;
    if (html::is(tag, el::BODY)) {
        still_empty_ = is_white_background(bgcolor_of(tag));
        return still_empty_;
    }
    if (html::is(tag, el::STYLE))
        inside_style_ = true;
    still_empty_ = html::is(tag, el::HTML) || html::is(tag, el::HEAD) || html::is(tag, el::FONT)
        || html::is(tag, el::STYLE);
    return still_empty_;
}

bool is_doc_empty_callback::on_empty_tag(core::markup_tag& tag, std::size_t)
{
    // META is the only empty tag that keeps the page empty; an IMG or BR shows something.
    still_empty_ = html::is(tag, el::META);
    return still_empty_;
}

bool is_doc_empty_callback::on_end_tag(core::markup_tag& tag, std::size_t)
{
    if (html::is(tag, el::STYLE))
        inside_style_ = false;
    return true;
}

bool is_doc_empty_callback::on_text(std::string& text, bool, std::size_t)
{
    // A text made only of &nbsp; and white space counts as blank. Any text inside STYLE counts as
    // blank too.
    core::cstring_replace_all(text, "&nbsp;", " ");
    still_empty_ = inside_style_ || is_blank(text);
    return still_empty_;
}

// Comments and errors leave the verdict as it was.
bool is_doc_empty_callback::on_comment(std::string&, std::size_t) { return still_empty_; }
bool is_doc_empty_callback::on_error(int, std::size_t, int&) { return still_empty_; }

body_extractor::body_extractor(std::function<void(std::string_view)> write) : write_(std::move(write))
{
    // The extra quarter lets the text that pushes the buffer past the threshold be appended
    // without regrowth in most cases.
    text_.reserve(extractor_piece_size + extractor_piece_size / 4);
}

// The text is handed on only once at least 64 KiB has gathered. A handed piece may be longer,
// since each tag or text is appended whole.
void body_extractor::hand_on_when_full()
{
    if (text_.size() < extractor_piece_size)
        return;
    write_(text_);
    text_.clear();
}

void body_extractor::finish()
{
    if (!text_.empty())
        write_(text_);
    text_.clear();
}

// Element names are written in upper case and attribute names in lower case, using the written
// name when the element or attribute is unknown. An empty value gets no "=", and CR and LF are
// dropped from values, so a start tag named td with Width of 50 becomes "<TD width=50>".
void body_extractor::write_tag(const core::markup_tag& tag)
{
    text_ += tag.end ? "</" : "<";
    append_upper(text_, html::element_index(tag.element) < 0 ? std::string_view(tag.name) : tag.element->name);
    for (const auto& [key, value] : tag.attributes) {
        text_ += ' ';
        append_lower(text_, core::is_unknown_attribute(key.entry) ? std::string_view(key.name) : key.entry->name);
        if (value.empty())
            continue;
        text_ += '=';
        for (char c : value) {
            if (c != '\r' && c != '\n')
                text_ += c;
        }
    }
    text_ += '>';
    hand_on_when_full();
}

bool body_extractor::on_start_tag(core::markup_tag& tag, std::size_t)
{
    // A FORM start tag turns the output on but is itself never written.
    if (html::is(tag, el::FORM)) {
        inside_ = true;
        return true;
    }
    // Every body attribute but bgcolor is dropped. The bgcolor is kept even when it was missing,
    // and then it is written with no value.
    if (html::is(tag, el::BODY)) {
        auto colour = bgcolor_of(tag);
        std::string kept = colour ? *colour : std::string();
        tag.attributes.clear();
        const auto& entry = *html::attribute(html::at::bgcolor);
        tag.attributes.set(core::attribute_key {std::string(entry.name), &entry}, std::move(kept));
        inside_ = true;
    }
    // TBODY start tags are never written, and their end tags are among the optional ones.
    if (!inside_ || html::is(tag, el::TBODY))
        return true;
    write_tag(tag);
    return true;
}

bool body_extractor::on_end_tag(core::markup_tag& tag, std::size_t)
{
    // FORM end tags and optional end tags are skipped, so pages that differ only in these reduce
    // alike.
    if (html::is(tag, el::FORM) || !inside_ || is_optional_end_tag(tag))
        return true;
    write_tag(tag);
    // After the HTML end tag, which is itself written, nothing more is written.
    inside_ = !html::is(tag, el::HTML);
    return true;
}

bool body_extractor::on_empty_tag(core::markup_tag& tag, std::size_t)
{
    if (inside_)
        write_tag(tag);
    return true;
}

bool body_extractor::on_text(std::string& text, bool, std::size_t)
{
    if (!inside_)
        return true;
    // &nbsp; becomes a space and &reg; is removed before the text's ends are trimmed of spaces and
    // tabs.
    core::cstring_replace_all(text, "&nbsp;", " ");
    core::cstring_replace_all(text, "&reg;", "");
    text_ += trim_spaces_and_tabs(text);
    hand_on_when_full();
    return true;
}

bool body_extractor::on_comment(std::string&, std::size_t) { return true; }
bool body_extractor::on_error(int, std::size_t, int&) { return true; }

// White space before the first visible character is dropped. Each piece's trailing white space is
// held until something visible follows, so the page's final white space is never written. Pieces "
// a " and " b\n" give "a", " ", " b", with "\n" still held.
void trimmed_text_writer::add(std::string_view piece)
{
    static constexpr std::string_view white = " \t\n\r\v\f";
    if (!started_) {
        const auto first = piece.find_first_not_of(white);
        if (first == std::string_view::npos)
            return;
        piece.remove_prefix(first);
        started_ = true;
    }
    const auto last = piece.find_last_not_of(white);
    if (last == std::string_view::npos) {
        held_ += piece;
        return;
    }
    if (!held_.empty())
        write_(held_);
    write_(piece.substr(0, last + 1));
    held_.assign(piece.substr(last + 1));
}

// The extractor hands its pieces to trimmed_, and the run reads the page into the extractor.
page_reducer::page_reducer(std::function<void(std::string_view)> write)
    : trimmed_(std::move(write)), extractor_([this](std::string_view piece) { trimmed_.add(piece); }),
      run_(html_run(extractor_))
{
}

void page_reducer::add(std::string_view piece)
{
    run_.feed(piece);
}

void page_reducer::finish()
{
    // The run is finished first so its last tokens reach the extractor before the extractor hands
    // on what remains.
    run_.finish();
    extractor_.finish();
}

void reduce_page(std::string_view page, const std::function<void(std::string_view)>& write)
{
    page_reducer reducer(write);
    reducer.add(page);
    reducer.finish();
}

std::string reduce_page(std::string_view page)
{
    std::string reduced;
    reduce_page(page, [&reduced](std::string_view piece) { reduced += piece; });
    return reduced;
}

page_print reduction_print_maker::finish()
{
    reducer_.finish();
    return print_.finish();
}

void stored_page_maker::add(std::string_view piece)
{
    // Each piece goes both to the page's own maker and to its reduction, so one reading gives
    // both.
    page_.add(piece);
    reduced_.add(piece);
}

stored_page stored_page_maker::finish()
{
    const auto page = page_.finish();
    return stored_page(page, reduced_.finish());
}

bool page_shows_nothing(std::string_view laid_out_page)
{
    emptiness_test test;
    test.add(laid_out_page);
    return test.shows_nothing();
}

bool is_written_page_unchanged(std::string_view written_page, const stored_page& stored)
{
    return is_written_page_unchanged(written_page, print_of(written_page), stored, {});
}

bool is_written_page_unchanged(std::string_view written_page, const page_print& written_print,
    const stored_page& stored, const std::function<void(std::size_t)>& read_up_to)
{
    // A matching print settles the question without any reading.
    if (stored.is(written_print))
        return true;
    // The page laid out in lines as the editing component lays it out; each reading makes its
    // copy of the page a piece at a time and gives it on at once.
    const auto lay_out = [&](const std::function<bool(std::string_view)>& take) {
        bool more = true;
        // Once take declines, later lines are ignored, the reading stops, and finish is skipped.
        core::html_line_breaking lines(true, true, "", "\r\n", [&](std::string_view piece) {
            if (more)
                more = take(piece);
        });
        read_in_pieces(written_page, [&](std::string_view piece) {
            lines.add(piece);
            return more;
        }, read_up_to);
        if (more)
            lines.finish();
    };
    // An empty stored page is matched by a written page whose layout shows nothing.
    if (stored.empty()) {
        emptiness_test test;
        lay_out([&test](std::string_view piece) { return test.add(piece); });
        return test.shows_nothing();
    }
    reduction_print_maker laid_out;
    lay_out([&laid_out](std::string_view piece) {
        laid_out.add(piece);
        return true;
    });
    // The laid-out reduction is tried first, then the page as written. Each reading reports
    // progress through read_up_to, so the count can run up to the page's size twice.
    if (stored.has_reduction(laid_out.finish()))
        return true;
    reduction_print_maker as_written;
    read_in_pieces(written_page, [&as_written](std::string_view piece) {
        as_written.add(piece);
        return true;
    }, read_up_to);
    return stored.has_reduction(as_written.finish());
}

}
