#pragma once

#include <string>
#include <string_view>

namespace core {

// Every byte but letters, digits and "-._~" written as "%XX" (upper-case hex).
std::string percent_encode(std::string_view text);
// Every "%XX" (hex digits in either case) turned back into its byte; anything else as written.
std::string percent_decode(std::string_view text);

// A mail-to link taken apart: the address as written, the subject decoded, and the other
// parameters of its query as written, in their order ("cc=a@b&body=Hi").
struct mailto_link {
    std::string address;
    std::string subject;
    std::string other_parameters;
    bool operator==(const mailto_link&) const = default;
};

// "mailto:" (any case) is cut; the address runs to the first "?". The first "subject="
// parameter (name in any case) gives the subject; the others are kept. A target without a
// query is all address.
mailto_link read_mailto(std::string_view target);
// "mailto:" + address + "?subject=" + the subject percent-encoded, then "&" and the other
// parameters when there are any.
std::string write_mailto(const mailto_link& link);

}
