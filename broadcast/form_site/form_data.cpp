#include "broadcast/form_site/form_data.h"

#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/sed/sed_command.h"
#include "platform/random/random_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <vector>

namespace broadcast::form_site {

namespace {

// sed turns every &name=value into the field's part; a backslash before a line feed puts a
// line break into the replacement.
const char* const form_part_script_template = "s/\\&\\([^\\&=]*\\)=\\([^\\&]*\\)/"
                                              "\r\\\n--%s\r\\\n"
                                              "Content-Disposition: form-data; name=\"\\1\"\r\\\n"
                                              "\r\\\n"
                                              "\\2/g";

const char* const cookie_command_line = "-n -e \"/^Set-Cookie:/{s/^Set-Cookie: */Cookie: /;s/[Pp]ath *=/$Path=/p;}\"";

// The page text script, run once the head and the scripts are gone (without_hidden_blocks).
// Line and row ends become markers, cell ends tabs, every other tag is removed and the two
// blank entities decoded; a tag that spans lines is joined first. The text of each line is
// added to the remainder held from the lines before it; where a line holds a marker the
// remainder and the line are printed up to the last marker and the rest is held. The
// remainder is printed at the end.
const char* const page_text_script = R"SED(:tag
/<[^>]*$/{
$!{
N
b tag
}
}
s/<[Bb][Rr]>/@@CR\/LF@@/g
s/<\/[Tt][Rr]>/@@CR\/LF@@/g
s/<\/[Tt][Dd]>/	/g
s/<[^>]*>//g
s/&nbsp;/ /g
s/&nbsp/ /g
s/&amp;/\&/g
s/\n/ /g
s/^[ 	]*//
s/  *$//
/^[ 	]*$/{
$!d
g
b flush
}
/@@CR\/LF@@/!{
H
$!d
g
b flush
}
H
g
s/^\n//
s/\n/ /g
s/ *@@CR\/LF@@[ 	]*/\
/g
h
s/\n[^\n]*$//
/./p
g
s/.*\n//
h
$!d
:flush
s/^\n//
s/\n/ /g
/./p
d
)SED";

// The page without its head and scripts, in one pass however many lines they span: a head
// start tag ("<head>", or "<head" and a blank up to the next ">") opens a block as a script
// start tag of any case does, a head end tag ("</head", blanks, ">") closes one as a script
// end tag does ("</script" up to the next ">"). A block goes from its start tag through the
// next end tag, or to the page's end when none follows; an end tag outside a block goes too.
// The head's tags are read in small letters only. What stood before and after a block that
// spanned lines is left on one line.
std::string without_hidden_blocks(std::string_view page)
{
    const auto blank = [&page](std::size_t at) { return at < page.size() && (page[at] == ' ' || page[at] == '\t'); };
    const auto opens_block = [&](std::size_t at) {
        return page.compare(at, 6, "<head>") == 0
            || (page.compare(at, 5, "<head") == 0 && blank(at + 5) && page.find('>', at) != std::string_view::npos)
            || core::starts_with_ignoring_case(page.substr(at), "<script");
    };
    // Just after the end tag at `at`; npos when none stands there.
    const auto end_tag_end = [&](std::size_t at) -> std::size_t {
        if (page.compare(at, 6, "</head") == 0) {
            std::size_t after = at + 6;
            while (blank(after))
                ++after;
            return after < page.size() && page[after] == '>' ? after + 1 : std::string_view::npos;
        }
        if (core::starts_with_ignoring_case(page.substr(at), "</script")) {
            const auto close = page.find('>', at);
            return close == std::string_view::npos ? close : close + 1;
        }
        return std::string_view::npos;
    };
    std::string kept;
    kept.reserve(page.size());
    std::size_t copied = 0;
    bool hidden = false;
    for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
        if (!hidden) {
            if (const auto end = end_tag_end(at); end != std::string_view::npos) {
                kept.append(page.substr(copied, at - copied));
                copied = end;
                at = end - 1;
            } else if (opens_block(at)) {
                kept.append(page.substr(copied, at - copied));
                hidden = true;
            }
        } else if (const auto end = end_tag_end(at); end != std::string_view::npos) {
            copied = end;
            hidden = false;
            at = end - 1;
        }
    }
    if (!hidden)
        kept.append(page.substr(std::min(copied, page.size())));
    return kept;
}

// A "<" whose tag does not end within a few kilobytes is no tag: the script would join line
// after line looking for its end.
std::string without_runaway_markup(std::string_view page)
{
    constexpr std::size_t tag_window = 4096;
    std::string text(page);
    std::size_t next_close = text.find('>');
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (next_close != std::string::npos && next_close < at)
            next_close = text.find('>', at);
        if (next_close == std::string::npos || next_close - at > tag_window)
            text[at] = ' ';
    }
    return text;
}

std::string run_traced(core::sed_command& command, std::string_view input, const char* what)
{
    auto result = command.run_on_text_with_status(input);
    if (result.status != 0) {
        TRACE_LOG("%s: the sed run failed with status %d", what, result.status);
        return {};
    }
    return std::move(result.output);
}

}

std::string make_boundary(platform::random::random_source& random)
{
    auto number = [&random] {
        // A 15-bit number, as the C runtime's generator gives.
        return (static_cast<int>(random.next_byte()) << 7) | (random.next_byte() & 0x7F);
    };
    int first = number();
    int second = number();
    int third = number();
    return "---------------------------" + std::to_string(first) + std::to_string(second) + std::to_string(third);
}

std::string form_data_to_multipart(std::string_view form_data, const std::string& boundary)
{
    if (form_data.empty())
        return {};
    std::string script = form_part_script_template;
    script.replace(script.find("%s"), 2, boundary);
    core::sed_command command({"hhsed", "-n", "-e", "s/^/\\&/", "-e", "s/\\&\\([^\\&=]*\\)\\([\\&$]\\)/\\&\\1=\\2/g",
        "-e", script, "-e", "p"});
    auto output = run_traced(command, form_data, "form data to multipart");
    if (output.empty())
        return {};
    // The engine ends its output with a line feed the form data did not have.
    if (output.back() == '\n')
        output.pop_back();
    if (output.size() < 2)
        return {};
    output.erase(0, 2);
    output += "\r\n";
    return output;
}

std::uint64_t multipart_form_part::size()
{
    return convert().size();
}

bool multipart_form_part::write(std::ostream& out)
{
    const auto& text = convert();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

void multipart_form_part::append(std::string_view text)
{
    form_data_.append(text);
    is_converted_ = false;
}

const std::string& multipart_form_part::convert()
{
    if (!is_converted_) {
        converted_ = form_data_to_multipart(form_data_, *boundary_);
        is_converted_ = true;
    }
    return converted_;
}

multipart_file_part::multipart_file_part(const std::string& boundary, std::string name, std::string path,
    std::string content_type)
    : boundary_(&boundary), name_(std::move(name)), path_(std::move(path)), content_type_(std::move(content_type))
{
}

const std::string& multipart_file_part::header()
{
    if (header_.empty()) {
        header_ = "--" + *boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name_ + "\"; filename=\"" + path_
            + "\"\r\nContent-Type: " + content_type_ + "\r\n\r\n";
    }
    return header_;
}

std::uint64_t multipart_file_part::size()
{
    std::uint64_t bytes = 0;
    if (!path_.empty()) {
        std::error_code error;
        auto file_size = std::filesystem::file_size(path_, error);
        if (!error)
            bytes = file_size;
    }
    return header().size() + bytes + 2;
}

bool multipart_file_part::write(std::ostream& out)
{
    const auto& head = header();
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    std::ifstream file(path_, std::ios::binary);
    if (path_.empty() || !file)
        return false;
    out << file.rdbuf();
    if (file.bad() || !out)
        return false;
    out.write("\r\n", 2);
    return static_cast<bool>(out);
}

std::string response_cookies(std::string_view raw_headers_crlf)
{
    if (raw_headers_crlf.empty())
        return {};
    std::string text(raw_headers_crlf);
    text.resize(core::remove_carriage_returns(text.data(), text.size()));
    auto command = core::sed_command::from_command_line(cookie_command_line);
    return run_traced(command, text, "response cookies");
}

std::string page_text(std::string_view page)
{
    core::sed_script_command command("-n", page_text_script);
    return run_traced(command, without_runaway_markup(without_hidden_blocks(page)), "page text");
}

}
