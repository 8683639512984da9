/*
 * Formats text into strings in printf style and takes URLs apart into scheme, credentials, server,
 * port and path. The formatters take literal formats, string-table formats, or a plain %s/%c
 * substitution. Every variadic formatter ends in vformat_string, which measures the output with
 * one vsnprintf pass and writes it with a second. String-table texts come from the current program
 * environment, and an environment without a table gives empty texts. url_parts_init fills its
 * result step by step and leaves parsed false at the first part it cannot accept.
 */
#include "core/util/strings.h"

#include "core/util/program_environment.h"
#include "platform/strings/string_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace core {

std::string vformat_string(const char* format, va_list arguments)
{
    // A null format gives an empty string and never reaches vsnprintf.
    if (!format)
        return {};
    va_list measure;
    // vsnprintf consumes the va_list it reads, so the measuring pass runs on a copy and the
    // original is kept for the writing pass.
    va_copy(measure, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length is a formatting error and zero is empty output; both give an empty string.
    if (length <= 0)
        return {};
    // One byte more than the text, for the terminator vsnprintf always writes; resize then drops
    // it. For "%d-%s" with 42 and "ab" the length is 5, the buffer 6 and the result "42-ab".
    std::string result(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, arguments);
    result.resize(static_cast<std::size_t>(length));
    return result;
}

std::string format_string(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    auto result = vformat_string(format, arguments);
    va_end(arguments);
    return result;
}

std::string format_cstring(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    auto result = vformat_string(format, arguments);
    va_end(arguments);
    return result;
}

std::string load_string_resource(unsigned id)
{
    // Without a string table in the current program environment, every id gives an empty text.
    auto strings = current_program_environment().strings;
    return strings ? strings->text(id) : std::string();
}

std::string format_resource_cstring(unsigned format_id, ...)
{
    // The text is held in a local string so its c_str stays valid through the formatting; an
    // unknown id formats an empty format and gives an empty result.
    auto format = load_string_resource(format_id);
    va_list arguments;
    va_start(arguments, format_id);
    auto result = vformat_string(format.c_str(), arguments);
    va_end(arguments);
    return result;
}

std::string format_text_arguments(std::string_view format, std::initializer_list<std::string_view> arguments)
{
    std::string out;
    out.reserve(format.size());
    auto next = arguments.begin();
    // Conversions take the arguments in order, and each appends its whole argument, %c included.
    // For "Open %s: %d%%" with {"a.txt"} the result is "Open a.txt: %d%": %d is no conversion
    // here, so its % is copied and the d follows on the next pass.
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A % as the last character has nothing after it and is copied as it stands.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == '%') {
            out += '%';
            ++i;
        } else if (conversion == 's' || conversion == 'c') {
            // Past the last argument the conversion is dropped from the output.
            if (next != arguments.end())
                out += *next++;
            ++i;
        } else {
            // i is not advanced, so the character after this % is copied by the next pass.
            out += '%';
        }
    }
    return out;
}

int cstring_find(std::string_view text, std::string_view what, int start)
{
    // Also -1 for an empty text, since start must lie inside the text even when what is empty.
    if (start < 0 || static_cast<std::size_t>(start) >= text.size())
        return -1;
    auto at = text.find(what, static_cast<std::size_t>(start));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string GetProgramVersionString()
{
    // The version text is the TALVERIN_VERSION macro, fixed at build time.
    return TALVERIN_VERSION;
}

namespace {

// 0 for any scheme not listed here, file included.
std::uint16_t default_port(const std::string& service)
{
    if (service == "http")
        return 80;
    if (service == "https")
        return 443;
    if (service == "ftp")
        return 21;
    if (service == "gopher")
        return 70;
    return 0;
}

}

url_parts url_parts_init(std::string_view url)
{
    url_parts parts;
    parts.url = std::string(url);
    auto text = url;
    // Surrounding whitespace is dropped before the scheme's colon is sought.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    auto colon = text.find(':');
    // No colon, or a colon at the start, means there is no scheme.
    if (colon == std::string_view::npos || colon == 0)
        return parts;
    auto scheme = text.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return parts;
    // Only URLs with // right after the scheme are taken apart, so "mailto:x" stops here with
    // parsed false.
    if (text.substr(colon + 1, 2) != "//")
        return parts;
    parts.service = std::string(scheme);
    std::transform(parts.service.begin(), parts.service.end(), parts.service.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    // colon + 3 skips the colon and the two slashes.
    auto rest = text.substr(colon + 3);
    auto path_start = rest.find_first_of("/?#");
    auto authority = rest.substr(0, path_start);
    parts.object = path_start == std::string_view::npos ? "/" : std::string(rest.substr(path_start));
    if (!parts.object.empty() && parts.object.front() != '/')
        parts.object.insert(0, "/");

    // The last @ ends the credentials, so an earlier @ stays in the user or password; the first
    // colon in the credentials splits user from password.
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        auto credentials = authority.substr(0, at);
        auto split = credentials.find(':');
        parts.user = std::string(credentials.substr(0, split));
        if (split != std::string_view::npos)
            parts.password = std::string(credentials.substr(split + 1));
        authority.remove_prefix(at + 1);
    }
    parts.port = default_port(parts.service);
    auto port_colon = authority.rfind(':');
    // A colon followed later by ] lies inside a bracketed IPv6 address. "[::1]" has no port, while
    // "[::1]:81" gives port 81 and server "[::1]".
    if (port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
        auto digits = authority.substr(port_colon + 1);
        authority = authority.substr(0, port_colon);
        // A colon with no digits after it keeps the scheme's default port.
        if (!digits.empty()) {
            unsigned long value = 0;
            for (char c : digits) {
                // The check before each step stops the value from growing past 65535. A non-digit,
                // a port above 65535 or port 0 returns with the server unset and parsed false.
                if (!std::isdigit(static_cast<unsigned char>(c)) || value > 65535)
                    return parts;
                value = value * 10 + static_cast<unsigned long>(c - '0');
            }
            if (value == 0 || value > 65535)
                return parts;
            parts.port = static_cast<std::uint16_t>(value);
        }
    }
    parts.server = std::string(authority);
    parts.parsed = !parts.server.empty() || parts.service == "file";
    return parts;
}

}
