/*
 * Writes the small HTML page that stands in for a click-to link: it refreshes to the link's
 * address after a delay and shows a waiting text. clickto_base_name derives a file name from the
 * address and the object's number. clickto_refresh_target escapes the address for the refresh
 * attribute, and clickto_page_text builds the page around it. write_clickto_page creates the file
 * with a name that must not exist yet, trying numbered variants, and returns its path; on a
 * failure it removes any file it created and throws std::runtime_error.
 */
#include "conversion/objects/clickto_page.h"

#include "core/files/file_text.h"
#include "core/files/path_parts.h"
#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/markup/html_tag.h"
#include "core/util/strings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace conversion {

namespace {

// The longest base name clickto_base_name returns, in bytes, before write_clickto_page adds any
// "-N" suffix.
constexpr std::size_t base_name_limit = 38;

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// The text cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cut_to(std::string text, std::size_t limit)
{
    // From the cut it backs up while the byte there is a UTF-8 continuation byte (10xxxxxx).
    // Example: "ab" followed by a 3-byte character, limit 3: text[3] is a continuation byte and
    // text[2] its lead byte, so the result is "ab".
    if (text.size() <= limit)
        return text;
    auto end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

void write_all(int fd, std::string_view text, const std::string& path)
{
    // A write may take only part of the text, so the loop repeats; EINTR retries, and any other
    // failure or a zero-byte write throws.
    while (!text.empty()) {
        auto written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw std::runtime_error("Cannot write the click-to page " + path + ": " + std::strerror(errno));
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}

std::string clickto_base_name(std::string_view address, int number)
{
    std::string name(core::trim_view(address));
    // An address with no "//" anywhere is taken as an http address.
    if (name.find("//") == std::string::npos)
        name.insert(0, "http://");
    if (name.size() > 4 && core::ends_with_ignoring_case(name, ".htm"))
        name.resize(name.size() - 4);
    else if (name.size() > 5 && core::ends_with_ignoring_case(name, ".html"))
        name.resize(name.size() - 5);
    auto short_name = core::url_to_file_name(name);
    // Control bytes have no place in a file name, nor angle brackets, which would carry
    // markup into the pull placeholders that name the page in the bodies.
    for (auto& c : short_name) {
        if (is_control(static_cast<unsigned char>(c)) || c == '<' || c == '>')
            c = '-';
    }
    // Example: number 3 gives the prefix "clickto3_" (9 bytes). A name over 38 bytes keeps at most
    // 29 of its bytes after the prefix; a name that fits and begins with a letter or digit is used
    // bare; any other name gets the prefix and is cut to 38.
    const auto prefix = core::format_string("clickto%d_", number);
    if (short_name.size() > base_name_limit)
        return prefix + cut_to(short_name, base_name_limit - prefix.size());
    if (!short_name.empty() && (core::is_ascii_letter(short_name[0]) || core::is_ascii_digit(short_name[0])))
        return short_name;
    return cut_to(prefix + short_name, base_name_limit);
}

std::string clickto_refresh_target(std::string_view target)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : target) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes past ASCII too: the page names no charset, and a browser reads an undeclared
        // page in a Western one, so only the escaped UTF-8 bytes reach the address given.
        if (is_control(byte) || byte >= 0x80 || c == ';' || c == '"' || c == '\'' || c == '<' || c == '>') {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0f];
        } else {
            encoded += c;
        }
    }
    return core::escape_attribute_value(encoded, '"', core::escape_mode::exact);
}

std::string clickto_page_text(std::string_view target, const clickto_page_texts& texts)
{
    std::string page = "<html>\n<head>\n";
    page += "   <meta http-equiv=\"refresh\" content=\"";
    page += std::to_string(texts.delay);
    page += ";URL=";
    page += clickto_refresh_target(target);
    page += "\">\n";
    page += "</head><body>";
    page += texts.wait;
    page += ' ';
    // The address appears twice: escaped for the attribute above, and here as escaped body text
    // between texts.wait and texts.to_load.
    page += core::escape_text(target, core::escape_mode::exact);
    page += ' ';
    page += texts.to_load;
    page += '\n';
    page += "</body></html>";
    return page;
}

std::string write_clickto_page(std::string_view address, int number, const clickto_page_texts& texts)
{
    const auto target = core::trim_view(address);
    const auto base = clickto_base_name(target, number);
    const auto page = clickto_page_text(target, texts);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        auto name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        auto path = core::temp_file_name_init("", name, "html", false).path();
        // O_EXCL makes the open fail when the name exists, so an existing file is never
        // overwritten; the names tried are the base, then base-2 up to base-999.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw std::runtime_error("Cannot create the click-to page " + path + ": " + std::strerror(errno));
        try {
            write_all(fd, page, path);
        } catch (...) {
            ::close(fd);
            ::unlink(path.c_str());
            throw;
        }
        // close can report a write error late, so its failure also removes the file.
        if (::close(fd) != 0) {
            ::unlink(path.c_str());
            throw std::runtime_error("Cannot write the click-to page " + path + ": " + std::strerror(errno));
        }
        return path;
    }
    throw std::runtime_error("No free name for the click-to page " + base + ".html");
}

}
