#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// A "mailto:" link's address and the parameters behind its first "?": the subject, decoded,
// and every other parameter as it was written, in order.
struct mailto_link {
    std::string address;                 // up to the first "?"
    std::string subject;                 // the first "subject=" parameter (name in any case)
    std::vector<std::string> parameters; // the others, undecoded; an empty one stays

    bool operator==(const mailto_link&) const = default;
};

// Every "%XX" (two hexadecimal digits, any case) as its byte; anything else as written.
std::string decode_percent_escapes(std::string_view text);
// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as "%XX".
std::string encode_mailto_parameter(std::string_view text);

// Takes a link (with or without "mailto:") apart; older links, which wrote only "&", "="
// and "+" of the subject as escapes, read the same.
mailto_link read_mailto_link(std::string_view link);
// The address, then "?subject=" with the subject encoded (when there is one) and the other
// parameters, joined by "&"; reading the result gives the same link.
std::string write_mailto_link(const mailto_link& link);

}
