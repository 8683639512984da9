#include "core/url/mailto.h"

#include "core/markup/ascii.h"

namespace core {

namespace {

bool is_unreserved(unsigned char c)
{
    return is_ascii_letter(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)) || c == '-' || c == '.'
        || c == '_' || c == '~';
}

int hex_value(char c)
{
    if (is_ascii_digit(c))
        return c - '0';
    return ascii_lower(c) - 'a' + 10;
}

constexpr std::string_view subject_name = "subject=";

}

std::string percent_encode(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (is_unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return out;
}

std::string percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && is_ascii_hex_digit(text[at + 1])
            && is_ascii_hex_digit(text[at + 2])) {
            out += static_cast<char>(hex_value(text[at + 1]) * 16 + hex_value(text[at + 2]));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

mailto_link read_mailto(std::string_view target)
{
    if (starts_with_ignoring_case(target, "mailto:"))
        target.remove_prefix(7);
    mailto_link link;
    const auto question = target.find('?');
    link.address = std::string(target.substr(0, question));
    if (question == std::string_view::npos)
        return link;
    bool subject_found = false;
    auto query = target.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto parameter = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (!subject_found && starts_with_ignoring_case(parameter, subject_name)) {
            link.subject = percent_decode(parameter.substr(subject_name.size()));
            subject_found = true;
        } else if (!parameter.empty()) {
            if (!link.other_parameters.empty())
                link.other_parameters += '&';
            link.other_parameters += parameter;
        }
    }
    return link;
}

std::string write_mailto(const mailto_link& link)
{
    std::string target = "mailto:" + link.address + "?" + std::string(subject_name) + percent_encode(link.subject);
    if (!link.other_parameters.empty())
        target += "&" + link.other_parameters;
    return target;
}

}
