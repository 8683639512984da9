#pragma once

#include "platform/text/quoted_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

// A globally unique identifier of a class, an interface or a type library, laid out as the
// component object model passes it.
struct guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4 {};
    bool operator==(const guid&) const = default;
};
static_assert(sizeof(guid) == 16);

namespace detail {

// The number written by `digits` hex digits at `at`; nothing when one is not a hex digit.
constexpr std::optional<std::uint32_t> hex_number(std::string_view text, std::size_t at, std::size_t digits)
{
    std::uint32_t number = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        const int digit = platform::text::hex_digit(text[i]);
        if (digit < 0)
            return std::nullopt;
        number = number * 16 + static_cast<std::uint32_t>(digit);
    }
    return number;
}

}

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits of either case) and nothing else.
constexpr std::optional<guid> parse_guid(std::string_view text)
{
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-'
        || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    guid id;
    const auto data1 = detail::hex_number(text, 1, 8);
    const auto data2 = detail::hex_number(text, 10, 4);
    const auto data3 = detail::hex_number(text, 15, 4);
    if (!data1 || !data2 || !data3)
        return std::nullopt;
    id.data1 = *data1;
    id.data2 = static_cast<std::uint16_t>(*data2);
    id.data3 = static_cast<std::uint16_t>(*data3);
    constexpr std::array<std::size_t, 8> byte_at {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < byte_at.size(); ++i) {
        const auto byte = detail::hex_number(text, byte_at[i], 2);
        if (!byte)
            return std::nullopt;
        id.data4[i] = static_cast<std::uint8_t>(*byte);
    }
    return id;
}

// A guid written in the program's text: refused at compile time when it is not one.
consteval guid guid_of(std::string_view text)
{
    return parse_guid(text).value();
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string format_guid(const guid& id);

}
