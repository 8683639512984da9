#include "core/url/mailto_query.h"

#include "core/markup/ascii.h"
#include "platform/text/quoted_text.h"

namespace core {

namespace {

constexpr std::string_view subject_key = "subject=";

bool is_unreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

}

std::string decode_percent_escapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = platform::text::hex_digit(text[i + 1]);
            const int low = platform::text::hex_digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string encode_mailto_parameter(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

mailto_link read_mailto_link(std::string_view link)
{
    mailto_link read;
    const auto question = link.find('?');
    read.address = std::string(link.substr(0, question));
    if (question == std::string_view::npos)
        return read;
    bool subject_found = false;
    std::string_view rest = link.substr(question + 1);
    while (true) {
        const auto amp = rest.find('&');
        const auto parameter = rest.substr(0, amp);
        if (!subject_found && starts_with_ignoring_case(parameter, subject_key)) {
            read.subject = decode_percent_escapes(parameter.substr(subject_key.size()));
            subject_found = true;
        } else {
            read.parameters.emplace_back(parameter);
        }
        if (amp == std::string_view::npos)
            break;
        rest = rest.substr(amp + 1);
    }
    return read;
}

std::string write_mailto_link(const mailto_link& link)
{
    std::string out = link.address;
    std::vector<std::string> parts;
    // An empty subject is written too when a later "subject=" would otherwise read as it.
    bool later_subject = false;
    for (const auto& parameter : link.parameters)
        later_subject = later_subject || starts_with_ignoring_case(parameter, subject_key);
    if (!link.subject.empty() || later_subject)
        parts.push_back(std::string(subject_key) + encode_mailto_parameter(link.subject));
    parts.insert(parts.end(), link.parameters.begin(), link.parameters.end());
    if (parts.empty())
        return out;
    out += '?';
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '&';
        out += parts[i];
    }
    return out;
}

}
