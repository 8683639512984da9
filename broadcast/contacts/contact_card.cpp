/*
 * Maps field indexes to display names, turns e-mail values from books into bare addresses, and
 * packs a contact's 30 fields into one string. The constructor writes each non-empty field as a
 * length prefix followed by its bytes and sets the field's bit in a mask. field() counts the set
 * bits below the asked index to learn how many values to pass over, then walks the prefixes to
 * reach it. add_email and first_email both take the e-mail slots in the order email1, email2,
 * email3.
 */
#include "broadcast/contacts/contact_card.h"

#include "core/markup/ascii.h"
#include "core/markup/html_tag.h"

#include <algorithm>
#include <bit>

namespace broadcast::contacts {

namespace {
// Ordered by the field enum's values, so the name at position i is field i's; moving one name
// changes which heading maps to which field.
constexpr std::array<std::string_view, field_count> field_names {"Full Name", "Email Address", "Job Title",
    "Company Name", "Department", "Business Address", "Home Address", "Other Address", "Business Telephone",
    "Business2 Telephone", "Assistant Telephone", "Company Telephone", "Home Telephone", "Home2 Telephone",
    "Mobile Telephone", "Pager", "Callback Telephone", "Telex", "TTY/TDD", "ISDN", "Other Telephone",
    "Primary Telephone", "Business Fax", "Home Fax", "Other Fax", "Email2 Address", "Email3 Address", "Web Page",
    "Categories", "File As"};
}

std::string_view ContactFieldName(int index)
{
    return index >= 0 && index < field_count ? field_names[static_cast<std::size_t>(index)] : std::string_view();
}

std::string book_mail_address(std::string_view value)
{
    value = core::trim_view(value);
    if (const auto open = value.rfind('<'); open != std::string_view::npos && value.ends_with('>'))
        value = core::trim_view(value.substr(open + 1, value.size() - open - 2));
    // Checked after unwrapping, so <mailto:a@b> also gives a@b; the 7 is the length of "mailto:".
    if (core::starts_with_ignoring_case(value, "mailto:"))
        value = core::trim_view(value.substr(7));
    return std::string(value);
}

bool is_internet_address(std::string_view text)
{
    const auto at = text.find('@');
    // Rejects a missing '@', one at either end, a second '@' ("a@b@c") and a leading '-'.
    if (at == std::string_view::npos || at == 0 || at + 1 == text.size() || text.find('@', at + 1) != std::string_view::npos
        || text[0] == '-')
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // The unsigned cast lets UTF-8 bytes (0x80 and up) pass while spaces and control bytes
        // fail.
        return static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == 0x7F;
    });
}

bool add_email(contact_fields& fields, std::string address)
{
    address = book_mail_address(address);
    // A value that gives no address counts as done, so false only ever means all three slots were
    // full.
    if (address.empty())
        return true;
    for (int index : {email1, email2, email3}) {
        auto& slot = fields[static_cast<std::size_t>(index)];
        if (slot.empty()) {
            slot = std::move(address);
            return true;
        }
    }
    return false;
}

contact_card::contact_card(const contact_fields& fields)
{
    std::size_t length = 0;
    for (const auto& value : fields)
        length += value.empty() ? 0 : value.size() + 5;
    text_.reserve(length);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const std::string& value = fields[index];
        if (value.empty())
            continue;
        // field_count is 30, so the shift stays inside the 32-bit mask.
        filled_ |= std::uint32_t {1} << index;
        // Low 7 bits first: a length of 300 is written 0xAC then 0x02.
        for (std::size_t rest = value.size(); ; rest >>= 7) {
            text_ += static_cast<char>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0));
            if (rest <= 0x7F)
                break;
        }
        text_ += value;
    }
}

std::string_view contact_card::field(int index) const
{
    if (index < 0 || index >= field_count || !(filled_ >> index & 1))
        return {};
    // The values before this one are passed over by their lengths.
    const int before = std::popcount(filled_ & ((std::uint32_t {1} << index) - 1));
    std::size_t at = 0;
    for (int passed = 0;; ++passed) {
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(text_[at++]);
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        if (passed == before)
            return std::string_view(text_).substr(at, length);
        at += length;
    }
}

std::string_view contact_card::first_email() const
{
    for (int index : {email1, email2, email3}) {
        if (const auto address = field(index); !address.empty())
            return address;
    }
    return {};
}

}
