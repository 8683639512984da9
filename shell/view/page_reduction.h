#pragma once

// Whether an edited page still matches the page stored for its document. Both pages are
// reduced to the comparable core of their body, so that what the editing component rewrites
// on its own (spacing at the ends of texts, letter case, optional end tags, the form wrapper,
// body attributes but the background colour) never counts as a change.

#include "core/markup/markup_parser.h"
#include "shell/view/stored_page.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace shell {

// Stops the parse at the first thing the page shows: true as long as the page has shown
// nothing (a white or absent background, the head, a style block, blank text).
class is_doc_empty_callback final : public hevtools::markup::parser_callback {
public:
    bool on_comment(std::string& text, std::size_t position) override;
    bool on_empty_tag(core::markup_tag& tag, std::size_t position) override;
    bool on_start_tag(core::markup_tag& tag, std::size_t position) override;
    bool on_end_tag(core::markup_tag& tag, std::size_t position) override;
    bool on_text(std::string& text, bool raw, std::size_t position) override;
    bool on_error(int code, std::size_t position, int& state) override;

    bool still_empty() const { return still_empty_; }

private:
    bool still_empty_ = true;
    bool inside_style_ = false;
};

// Writes the body of a page in a canonical form: tags upper case with lower-case attribute
// names, the form and TBODY tags and optional end tags left out, texts trimmed of spaces
// and tabs, "&nbsp;" as a space and "&reg;" removed.
class body_extractor final : public hevtools::markup::parser_callback {
public:
    // The canonical body goes to `write` in pieces as it is made: the last one at finish().
    explicit body_extractor(std::function<void(std::string_view)> write);

    bool on_comment(std::string& text, std::size_t position) override;
    bool on_empty_tag(core::markup_tag& tag, std::size_t position) override;
    bool on_start_tag(core::markup_tag& tag, std::size_t position) override;
    bool on_end_tag(core::markup_tag& tag, std::size_t position) override;
    bool on_text(std::string& text, bool raw, std::size_t position) override;
    bool on_error(int code, std::size_t position, int& state) override;

    void finish();

private:
    void write_tag(const core::markup_tag& tag);
    void hand_on_when_full();

    std::function<void(std::string_view)> write_;
    std::string text_;
    bool inside_ = false;
};

// Hands on a text that comes in pieces trimmed of white space at both ends, as core::trim_view
// trims a whole one: white space is held back until something else follows it.
class trimmed_text_writer {
public:
    explicit trimmed_text_writer(std::function<void(std::string_view)> write) : write_(std::move(write)) { }
    void add(std::string_view piece);

private:
    std::function<void(std::string_view)> write_;
    std::string held_;
    bool started_ = false;
};

// The body core of a page handed in pieces (a body_extractor's output, trimmed of white space
// at both ends), handed to `write` in pieces as it is made.
class page_reducer {
public:
    explicit page_reducer(std::function<void(std::string_view)> write);
    page_reducer(const page_reducer&) = delete;
    page_reducer& operator=(const page_reducer&) = delete;

    void add(std::string_view piece);
    // The end of the page.
    void finish();

private:
    trimmed_text_writer trimmed_;
    body_extractor extractor_;
    core::markup_run run_;
};

// The body core of a page, trimmed of white space at both ends.
std::string reduce_page(std::string_view page);
// The same, handed to `write` in pieces (of whose joined bytes the string above is made).
void reduce_page(std::string_view page, const std::function<void(std::string_view)>& write);

// The print of the reduced body of a page handed in pieces.
class reduction_print_maker {
public:
    reduction_print_maker() : reducer_([this](std::string_view piece) { print_.add(piece); }) { }
    void add(std::string_view piece) { reducer_.add(piece); }
    // The print of the whole page's reduced body; the object is spent afterwards.
    page_print finish();

private:
    page_print_maker print_;
    page_reducer reducer_;
};

// The stored_page of a page handed in pieces.
class stored_page_maker {
public:
    void add(std::string_view piece);
    // What stored_page keeps of the whole page; the object is spent afterwards.
    stored_page finish();

private:
    page_print_maker page_;
    reduction_print_maker reduced_;
};

// Whether a page, laid out in lines, shows nothing at all.
bool page_shows_nothing(std::string_view laid_out_page);

// The unchanged test of the HTML message: `written_page` is the page as the view writes it
// for the test, `stored` what the document keeps of its stored page (empty for a new message).
bool is_written_page_unchanged(std::string_view written_page, const stored_page& stored);
// The same over a written page whose print is known, read a piece at a time (each of the
// page's readings tells `read_up_to` how far it has come): no copy of the page, laid out or
// reduced, is ever held whole.
bool is_written_page_unchanged(std::string_view written_page, const page_print& written_print,
    const stored_page& stored, const std::function<void(std::size_t)>& read_up_to);

}
