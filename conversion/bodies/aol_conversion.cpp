/*
 * Turns an HTML message body into the HTML-lite body. A copy goes through the page's text pass and
 * three text rewriters, then is parsed once through a chain: aol_preprocessor, then the HTML-lite
 * preprocessor holding the policy rules, then a copying callback that fills a fresh output string.
 * The result then goes through the alignment pass. The aol_preprocessor's row and PRE flags live
 * across the callbacks of that one parse, and each conversion builds a new filter, so no flags
 * carry over. read_body_file turns a bounded file read into text or a body_error.
 */
#include "conversion/bodies/aol_conversion.h"

#include "conversion/aol_variables.h"
#include "conversion/bodies/body_error.h"
#include "conversion/detail/parsed_markup.h"
#include "conversion/html_lite_preprocessor.h"
#include "conversion/html_lite_rules.h"
#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/copying_callback.h"
#include "platform/files/regular_file.h"

#include <fstream>
#include <string_view>

namespace conversion {

namespace {

using hevtools::markup::html::el;
using hevtools::markup::html::is;

// Bodies larger than this are not messages; refusing them keeps memory bounded.
constexpr std::size_t max_body_bytes = std::size_t(1) << 30;

// Each line end (CR LF, CR or LF) replaced; with `drop_first`, a line end the text opens with
// goes (the one right after a PRE's start tag is no line of its content).
void replace_line_ends(std::string& text, std::string_view with, bool drop_first = false)
{
    // Reserving an eighth more leaves room for replacements longer than the line end. Example with
    // "<br>" and drop_first: "\r\nab\rc" gives "ab<br>c": the leading CR LF is skipped as one line
    // end, and the lone CR becomes "<br>".
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            out += text[i];
            continue;
        }
        const bool dropped = drop_first && i == 0;
        // A CR followed by LF is one line end, so the LF is consumed here and not replaced a
        // second time.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (!dropped)
            out += with;
    }
    text.swap(out);
}

}

bool aol_preprocessor::on_start_tag(core::markup_tag& tag, std::size_t position)
{
    if (is(tag, el::TR))
        in_row_ = true;
    else if (is(tag, el::PRE))
        in_pre_ = pre_opened_ = true;
    return null_parser_callback::on_start_tag(tag, position);
}

bool aol_preprocessor::on_end_tag(core::markup_tag& tag, std::size_t position)
{
    if (is(tag, el::TR))
        in_row_ = false;
    else if (is(tag, el::PRE))
        in_pre_ = false;
    return null_parser_callback::on_end_tag(tag, position);
}

bool aol_preprocessor::on_text(std::string& text, bool raw, std::size_t position)
{
    if (text.find_first_of("\r\n") != std::string::npos) {
        // The reader shows no PRE: each line of its content ends in a line break.
        if (raw && in_pre_)
            replace_line_ends(text, "<br>", pre_opened_);
        else if (!raw && in_row_)
            replace_line_ends(text, " ");
    }
    // Cleared after every text event, with or without line ends, so only the first piece after a
    // PRE's start tag can lose its opening line end.
    pre_opened_ = false;
    return null_parser_callback::on_text(text, raw, position);
}

std::string aol_policy_path()
{
    return core::standard_folder_file_path(1, "aoltag.policy.txt");
}

std::string convert_for_aol(const std::string& html, bool entities, body_passes& passes)
{
    return convert_for_aol(html, entities, passes, aol_policy_path());
}

std::string convert_for_aol(const std::string& html, bool entities, body_passes& passes,
    const std::string& policy_path)
{
    std::string copy = html;
    if (!passes.reparse_html_text_pass(copy)) {
        TRACE_LOG("convert_for_aol() -- the page's text pass failed\n");
        throw body_error("The HTML-lite body could not be made: the page's text pass failed.");
    }
    convert_images_and_mailto_links(copy, true, passes.object_texts());
    convert_links_to_text(copy);
    replace_objects_with_links(copy, true);

    std::string output;
    output.reserve(copy.size() + copy.size() / 8);
    // Events flow from filter to preprocessor to copier, which appends the kept markup to output.
    hevtools::markup::copying_parser_callback copier(output, " ");
    html_lite::preprocessor preprocessor(&copier, aol_policy_variables(entities));
    aol_preprocessor filter(&preprocessor);
    std::ifstream policy(policy_path);
    // Without a readable policy the preprocessor runs with no loaded rules.
    if (policy)
        html_lite::load_rules(preprocessor, policy);
    else
        TRACE_LOG("convert_for_aol() -- no policy in %s: the body passes through\n", policy_path.c_str());
    detail::parse_markup_into(copy, filter);
    // copy now holds the filtered body for the alignment pass.
    copy.swap(output);

    if (!passes.reparse_html_alignment_pass(copy, entities)) {
        TRACE_LOG("convert_for_aol() -- the page's alignment pass failed\n");
        throw body_error("The HTML-lite body could not be made: the page's alignment pass failed.");
    }
    return copy;
}

std::string read_body_file(const std::string& path)
{
    auto file = platform::files::read_regular_file(path, max_body_bytes);
    // Only read returns. missing throws with its own message, and unusable falls through to the
    // message built from file.problem.
    switch (file.result) {
    case platform::files::regular_file::outcome::read:
        return std::move(file.bytes);
    case platform::files::regular_file::outcome::missing:
        TRACE_LOG("read_body_file() -- %s is missing\n", path.c_str());
        throw body_error("The body file " + path + " is missing.");
    case platform::files::regular_file::outcome::unusable:
        break;
    }
    TRACE_LOG("read_body_file() -- %s %s\n", path.c_str(), file.problem.c_str());
    throw body_error("The body file " + path + " " + file.problem + ".");
}

std::string convert_file_for_aol(const std::string& path, body_passes& passes)
{
    return convert_for_aol(read_body_file(path), true, passes);
}

}
