/*
 * Copies HTML unchanged except for three rewrites: it can add a wrapper form around the body
 * content, it escapes ampersands in A attribute values, and it turns an isolated "&nbsp;" into a
 * space. form_wrapper_copy feeds page pieces through a markup_run into inner_html_cback, and the
 * base callback appends everything to out_. reserve or expect should come before the pieces they
 * size, pass_on may drain out_ between pieces, and finish comes last. finish decides from the
 * tokenizer's state whether an open wrapper may still be closed.
 */
#include "conversion/form_wrapper/inner_html_cback.h"

#include "conversion/vocabulary/vocabulary_texts.h"
#include "core/log/trace_log.h"
#include "core/markup/escape.h"

namespace conversion {

namespace {

using hevtools::markup::html::el;
using hevtools::markup::html::is;

constexpr std::string_view nbsp = "&nbsp;";

bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool nbsp_at(std::string_view text, std::size_t at)
{
    return text.compare(at, nbsp.size(), nbsp) == 0;
}

bool nbsp_ends_at(std::string_view text, std::size_t end)
{
    return end >= nbsp.size() && nbsp_at(text, end - nbsp.size());
}

}

void replace_lone_nbsp(std::string_view text, std::string& out)
{
    std::size_t copied = 0;
    // After each match, the search resumes past it, so every occurrence is tested once. Matches
    // that are not lone stay in the pending, uncopied span.
    for (std::size_t at = text.find(nbsp); at != std::string_view::npos; at = text.find(nbsp, at + nbsp.size())) {
        const std::size_t after = at + nbsp.size();
        // A match is lone only with a non-white neighbour on each side and no "&nbsp;" touching
        // it. So "a&nbsp;b" becomes "a b", while "a&nbsp;&nbsp;b", " &nbsp;b" and a match at
        // either end of the text stay as written.
        const bool lone = at > 0 && after < text.size() && !is_white(text[at - 1]) && !is_white(text[after])
            && !nbsp_ends_at(text, at) && !nbsp_at(text, after);
        if (!lone)
            continue;
        // Flushes the text between the last replacement and this match before writing the space.
        out.append(text, copied, at - copied);
        out.push_back(' ');
        copied = after;
    }
    // Copies the remaining tail, which is the whole text when nothing was replaced.
    out.append(text, copied, std::string_view::npos);
}

inner_html_cback::inner_html_cback(std::string& output, form_wrapper_flags flags, const form_settings& settings)
    : copying_parser_callback(output), flags_(flags), settings_(settings)
{
}

bool inner_html_cback::on_start_tag(core::markup_tag& tag, std::size_t position)
{
    // Opening is allowed only while no wrapper is open, so a later BODY or P never nests a second
    // form.
    const bool may_open = flags_.wrap && !in_form_;
    // BODY is written first and the form start after it, so the form sits inside the body.
    if (is(tag, el::BODY) && may_open) {
        copying_parser_callback::on_start_tag(tag, position);
        write_form_wrapper(true);
        return true;
    }
    if (is(tag, el::A)) {
        // Replacements are gathered first and set afterwards, so the attribute list is not changed
        // while it is being iterated; the member vector is reused across tags.
        escaped_.clear();
        for (const auto& [key, value] : tag.attributes) {
            if (value.find('&') != std::string::npos)
                escaped_.emplace_back(key, core::escape_ampersands(value));
        }
        for (auto& [key, value] : escaped_)
            tag.attributes.set(key, std::move(value));
    } else if (is(tag, el::P) && may_open) {
        write_form_wrapper(true);
    }
    return copying_parser_callback::on_start_tag(tag, position);
}

bool inner_html_cback::on_end_tag(core::markup_tag& tag, std::size_t position)
{
    // The form is closed before the BODY or HTML end tag is copied, so "</form>" comes ahead of
    // it.
    if (flags_.wrap && in_form_ && (is(tag, el::BODY) || is(tag, el::HTML)))
        write_form_wrapper(false);
    return copying_parser_callback::on_end_tag(tag, position);
}

bool inner_html_cback::on_text(std::string& text, bool raw, std::size_t position)
{
    // Raw text, a single space, and text without "&nbsp;" pass through untouched; only the rest is
    // rebuilt in scratch_.
    if (raw || text == " " || text.find(nbsp) == std::string::npos)
        return copying_parser_callback::on_text(text, raw, position);
    scratch_.clear();
    replace_lone_nbsp(text, scratch_);
    return copying_parser_callback::on_text(scratch_, false, position);
}

void inner_html_cback::write_form_wrapper(bool open)
{
    // in_form_ is updated before writing, on both the open and the close path.
    in_form_ = open;
    if (!open) {
        write("</form>");
        return;
    }
    std::string start = "<form method=\"POST\" action=\"";
    start += core::escape_attribute_value(form_action_url(settings_, flags_.secure));
    start += "\" name=\"";
    start += wrapper_form_name;
    start += "\" ";
    if (flags_.validation) {
        start += "onsubmit=\"return(";
        start += validation_function;
        start += "());\" ";
    }
    start += '>';
    write(start);
}

void inner_html_cback::finish()
{
    if (in_form_)
        write_form_wrapper(false);
}

form_wrapper_copy::form_wrapper_copy(form_wrapper_flags flags, const form_settings& settings)
    : wrapper_(out_, flags, settings), run_(wrapper_, hevtools::markup::html::html_dtd(), true)
{
}

void form_wrapper_copy::reserve(std::size_t page_size)
{
    // The estimate is the page size plus a sixteenth plus 256 bytes; for a 16000-byte page that is
    // 17256.
    out_.reserve(page_size + page_size / 16 + 256);
}

void form_wrapper_copy::expect(std::size_t total)
{
    if (total <= out_.capacity())
        return;
    // A fresh string is given exactly the room asked for; growing this one would double it.
    std::string room;
    // For example, with a capacity of 10000 and a total of 12000, a new string of 13500 is
    // reserved and the held copy moved into it by swap.
    room.reserve(total + total / 8);
    room += out_;
    out_.swap(room);
}

void form_wrapper_copy::feed(std::string_view piece)
{
    run_.feed(piece);
}

void form_wrapper_copy::pass_on(const std::function<void(std::string_view)>& write)
{
    if (out_.empty())
        return;
    write(out_);
    // clear keeps the capacity, so later pieces reuse the same buffer.
    out_.clear();
}

std::string form_wrapper_copy::finish()
{
    // The tokenizer's states between tags: 0 after a tag, 2 and 3 inside text.
    const int state = run_.state();
    const bool ends_between_tags = state == 0 || state == 2 || state == 3;
    run_.finish();
    if (ends_between_tags)
        wrapper_.finish();
    else if (wrapper_.in_form())
        TRACE_LOG("copy_page_through_form_wrapper() -- the page ends inside a tag, a comment or raw text: the wrapper stays open");
    return std::move(out_);
}

std::string copy_page_through_form_wrapper(std::string_view page, form_wrapper_flags flags, const form_settings& settings)
{
    form_wrapper_copy copy(flags, settings);
    copy.reserve(page.size());
    copy.feed(page);
    return copy.finish();
}

}
