#include "editing/spelling/tag_markers.h"

#include "core/markup/ascii.h"
#include "core/markup/dtd.h"
#include "core/markup/markup_parser.h"
#include "core/vocab/pull_placeholders.h"

#include <optional>
#include <utility>

namespace editing {

namespace {

namespace html_dtd = hevtools::markup::html;

// The most characters between a marker's two words: a number of the list.
constexpr std::size_t max_marker_middle = 20;
// A pull placeholder longer than this is taken for text (a "[pull name=" left open).
constexpr std::size_t max_placeholder_length = 1024;

// Finds the byte ranges of the hidden parts from the tokenizer's events: each tag ends at the
// event's position (its ">"), a comment starts where the event before it ended, and a SCRIPT
// or STYLE element runs from its start tag through its end tag (or to the end of the body).
// A range that does not run from a "<" to a ">" stays text, so the ranges never overlap and
// putting them back gives the body exactly.
class hidden_range_finder final : public core::parser_callback {
public:
    explicit hidden_range_finder(std::string_view body) : body_(body) { }

    bool on_comment(std::string&, std::size_t position) override
    {
        if (!raw_start_)
            add(last_end_, position + 1);
        return true;
    }
    bool on_empty_tag(core::markup_tag& tag, std::size_t position) override
    {
        if (!raw_start_)
            add(tag.start, position + 1);
        return true;
    }
    bool on_start_tag(core::markup_tag& tag, std::size_t position) override
    {
        if (raw_start_)
            return true;
        if (html_dtd::is(tag, html_dtd::el::SCRIPT) || html_dtd::is(tag, html_dtd::el::STYLE)) {
            raw_start_ = tag.start;
            raw_element_ = tag.element;
            last_end_ = position + 1;
            return true;
        }
        add(tag.start, position + 1);
        return true;
    }
    bool on_end_tag(core::markup_tag& tag, std::size_t position) override
    {
        if (!raw_start_) {
            add(tag.start, position + 1);
        } else if (tag.element == raw_element_) {
            const auto start = *raw_start_;
            raw_start_.reset();
            add(start, position + 1);
        }
        return true;
    }
    bool on_text(std::string&, bool raw, std::size_t position) override
    {
        if (!raw)
            last_end_ = position;
        return true;
    }
    bool on_error(int, std::size_t, int&) override { return true; }

    // The ranges, once the body has been read.
    std::vector<std::pair<std::size_t, std::size_t>> finish()
    {
        if (raw_start_ && *raw_start_ >= hidden_end_)
            ranges_.emplace_back(*raw_start_, body_.size());
        return std::move(ranges_);
    }

private:
    void add(std::size_t begin, std::size_t end)
    {
        last_end_ = end;
        if (begin < hidden_end_ || end > body_.size() || begin + 1 >= end || body_[begin] != '<' || body_[end - 1] != '>')
            return;
        ranges_.emplace_back(begin, end);
        hidden_end_ = end;
    }

    std::string_view body_;
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;
    std::size_t last_end_ = 0;   // where the last event's text ended
    std::size_t hidden_end_ = 0; // where the last hidden range ended
    std::optional<std::size_t> raw_start_;
    const core::element_entry* raw_element_ = nullptr;
};

bool all_digits(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return !text.empty();
}

}

marker_words choose_marker_words(std::string_view body)
{
    marker_words words;
    const marker_words usual;
    for (std::size_t variant = 1; body.find(words.prefix) != std::string_view::npos
         || body.find(words.suffix) != std::string_view::npos;
         ++variant) {
        words.prefix = usual.prefix + "q" + std::to_string(variant);
        words.suffix = usual.suffix + "q" + std::to_string(variant);
    }
    return words;
}

hidden_tags::hidden_tags(marker_words words, bool spaced) : words_(std::move(words)), spaced_(spaced) { }

std::string hidden_tags::marker_for_tag(std::string_view part)
{
    std::string marker = spaced_ ? " #" : "#";
    marker += words_.prefix;
    marker += std::to_string(parts_.size());
    marker += words_.suffix;
    marker += spaced_ ? "# " : "#";
    parts_.emplace_back(part);
    return marker;
}

void hidden_tags::append_text(std::string& text, std::string_view run)
{
    // A pull placeholder names a file by its name ("[pull name=http-example.org-page.html]"):
    // its words are no words of the text, and a change to them would break the link.
    std::size_t from = 0;
    for (auto at = core::find_ignoring_case(run, core::pull_placeholder_prefix); at != std::string_view::npos;
         at = core::find_ignoring_case(run, core::pull_placeholder_prefix, from)) {
        const auto close = run.find_first_of("]\r\n", at);
        if (close == std::string_view::npos || run[close] != ']' || close - at > max_placeholder_length) {
            text.append(run, from, at + 1 - from);
            from = at + 1;
            continue;
        }
        text.append(run, from, at - from);
        text += marker_for_tag(run.substr(at, close + 1 - at));
        from = close + 1;
    }
    text.append(run, from);
}

std::string hidden_tags::hide_tags(std::string_view body)
{
    parts_.clear();
    hidden_range_finder finder(body);
    core::markup_parser parser(true);
    core::run_markup_parser(finder, body.data(), body.data() + body.size(), html_dtd::html_dtd(), parser);
    std::string text;
    text.reserve(body.size() + body.size() / 4);
    std::size_t copied = 0;
    for (const auto& [begin, end] : finder.finish()) {
        append_text(text, body.substr(copied, begin - copied));
        text += marker_for_tag(body.substr(begin, end - begin));
        copied = end;
    }
    append_text(text, body.substr(copied));
    return text;
}

std::size_t hidden_tags::marker_length_at(std::string_view text, std::size_t at) const
{
    if (at >= text.size() || text[at] != '#' || text.compare(at + 1, words_.prefix.size(), words_.prefix) != 0)
        return 0;
    const std::size_t digits = at + 1 + words_.prefix.size();
    std::size_t end = digits;
    while (end < text.size() && end - digits < max_marker_middle && text[end] >= '0' && text[end] <= '9')
        ++end;
    if (end == digits || text.compare(end, words_.suffix.size(), words_.suffix) != 0)
        return 0;
    end += words_.suffix.size();
    return end < text.size() && text[end] == '#' ? end + 1 - at : 0;
}

std::string hidden_tags::put_back(std::string_view text) const
{
    std::string page;
    page.reserve(text.size());
    std::size_t copied = 0;
    std::size_t from = 0;
    while (true) {
        const auto prefix = text.find(words_.prefix, from);
        if (prefix == std::string_view::npos)
            break;
        const auto middle = prefix + words_.prefix.size();
        const auto suffix = text.find(words_.suffix, middle);
        if (suffix == std::string_view::npos)
            break;
        if (suffix - middle > max_marker_middle) {
            from = middle; // a stray prefix: text
            continue;
        }
        // The span runs from the "#" before the prefix through the "#" after the suffix, and
        // takes the blanks a spaced marker put around them.
        std::size_t begin = prefix;
        if (begin > copied && text[begin - 1] == '#') {
            --begin;
            if (spaced_ && begin > copied && text[begin - 1] == ' ')
                --begin;
        }
        std::size_t end = suffix + words_.suffix.size();
        if (end < text.size() && text[end] == '#') {
            ++end;
            if (spaced_ && end < text.size() && text[end] == ' ')
                ++end;
        }
        page.append(text, copied, begin - copied);
        const auto number = text.substr(middle, suffix - middle);
        if (all_digits(number) && number.size() < 19) {
            const auto index = std::stoull(std::string(number));
            if (index < parts_.size())
                page += parts_[index];
        }
        copied = end;
        from = end;
    }
    page.append(text, copied);
    return page;
}

}
