// LDIF content records (RFC 2849): folded lines, base64 values, comments; change records
// and values by URL ("attr:< ...", never fetched) are skipped.
#include "broadcast/contacts/contact_card.h"
#include "broadcast/contacts/text_lines.h"
#include "core/markup/page_charset.h"
#include "core/util/base64.h"
#include "core/util/utf8.h"

#include <string>

namespace broadcast::contacts {

namespace {

// Attribute -> field, for attributes that give one; the e-mail attributes fill the next
// free address.
struct attribute_field {
    // Compared ignoring case.
    std::string_view attribute;
    int field;
};
// Each value goes to the first matching entry whose slot is still empty, so within one record the
// first of displayName or cn seen gives the full name.
constexpr attribute_field attribute_fields[] = {
    {"displayName", full_name}, {"cn", full_name}, {"title", job_title}, {"o", company}, {"ou", department},
    {"department", department}, {"l", business_city}, {"mozillaWorkCity", business_city},
    {"mozillaHomeLocalityName", home_city}, {"telephoneNumber", business_phone}, {"homePhone", home_phone},
    {"mobile", mobile_phone}, {"pager", pager}, {"facsimileTelephoneNumber", business_fax},
    {"mozillaWorkUrl", web_page}, {"workurl", web_page}, {"mozillaHomeUrl", web_page}, {"givenName", file_as},
};

bool is_email_attribute(std::string_view name)
{
    return equal_ignoring_case(name, "mail") || equal_ignoring_case(name, "mozillaSecondEmail") || equal_ignoring_case(name, "mozilla_secondemail");
}

// Gathers the lines of one record until a blank line or the next "dn:"; start_line is the line
// that skip reports give for it.
struct record_builder {
    contact_fields card;
    std::size_t start_line = 0;
    bool has_dn = false;
    bool change_record = false;
    std::string given, surname;

    void take(std::string_view name, std::string value)
    {
        // Base64 values can hold any bytes, so NULs are removed and the rest made well-formed
        // UTF-8 before any comparison.
        std::erase(value, '\0');
        value = core::sanitize_utf8(value);
        if (equal_ignoring_case(name, "dn")) {
            has_dn = true;
        } else if (equal_ignoring_case(name, "changetype")) {
            // Only "changetype: add" keeps the record; any other change type drops it when it
            // closes, without a skip entry.
            change_record = !equal_ignoring_case(value, "add");
        } else if (is_email_attribute(name)) {
            // A fourth address is dropped silently, since add_email's false is not checked.
            if (!value.empty())
                add_email(card, std::move(value));
        } else if (equal_ignoring_case(name, "sn")) {
            // Kept only to build the full name; a later "sn" replaces an earlier one.
            surname = value;
        } else {
            if (equal_ignoring_case(name, "givenName"))
                given = value;
            for (const auto& [attribute, index] : attribute_fields) {
                auto& slot = card[static_cast<std::size_t>(index)];
                if (equal_ignoring_case(name, attribute) && slot.empty()) {
                    slot = value;
                    break;
                }
            }
        }
    }

    contact_card finish()
    {
        // Given "Ann" and surname "Lee" give "Ann Lee"; one of them alone gives that one; neither
        // leaves the name empty.
        if (card[full_name].empty())
            card[full_name] = given.empty() ? surname : surname.empty() ? given : given + " " + surname;
        return contact_card(std::move(card));
    }
};

}

read_result read_ldif(std::string_view bytes, const read_limits& limits)
{
    read_result result;
    if (bytes.size() > limits.max_file_bytes) {
        result.failure = "the file is larger than " + std::to_string(limits.max_file_bytes >> 20) + " MiB";
        return result;
    }
    // The text read as plain text is (a byte-order mark, UTF-8, else Windows-1252, as older
    // Windows programs wrote their exports); base64 values are UTF-8 whatever it is in.
    std::string decoded;
    // When decoding succeeds the reader works on the decoded text, else on the bytes as they came.
    if (core::decode_plain_text(bytes, nullptr, decoded))
        bytes = decoded;
    text_lines lines(bytes);
    std::optional<record_builder> open;
    // Returns false only when the card limit is reached, with the failure already set; a record
    // without "dn:" is reported as skipped, a change record dropped.
    const auto close = [&]() {
        if (!open)
            return true;
        if (!open->has_dn) {
            result.skipped.push_back({open->start_line, "a record without \"dn:\""});
        } else if (!open->change_record) {
            if (result.cards.size() == limits.max_cards) {
                result.failure = "more than " + std::to_string(limits.max_cards) + " records";
                return false;
            }
            result.cards.push_back(open->finish());
        }
        open.reset();
        return true;
    };
    std::string_view line;
    std::string logical;
    while (lines.next(line)) {
        if (line.empty()) {
            if (!close())
                return result;
            continue;
        }
        if (line[0] == ' ')
            continue; // the continuation of a line already passed over
        const std::size_t first_line = lines.number();
        const bool comment = line[0] == '#';
        // Comments are never length-checked, but their continuation lines are still taken off
        // below so they are not read as attributes.
        bool too_long = !comment && line.size() > limits.max_line_bytes;
        logical.assign(comment || too_long ? std::string_view() : line);
        std::string_view next;
        while (lines.peek(next) && !next.empty() && next[0] == ' ') {
            lines.next(next);
            if (comment || too_long)
                continue;
            // The sum counts each continuation's leading blank too, so a line may be judged too
            // long one byte per fold early.
            if (logical.size() + next.size() > limits.max_line_bytes) {
                too_long = true;
                continue;
            }
            // Unfolding drops exactly the one leading space of each continuation line.
            logical.append(next.substr(1));
        }
        if (comment)
            continue;
        if (too_long) {
            result.skipped.push_back({first_line, "a line longer than the limit"});
            continue;
        }
        const std::size_t colon = logical.find(':');
        if (colon == std::string::npos || colon == 0) {
            result.skipped.push_back({first_line, "a line without an attribute"});
            continue;
        }
        std::string_view name(logical.data(), colon);
        // Options such as "cn;lang-en" are dropped, so the value is mapped by the bare attribute
        // name.
        if (const std::size_t options = name.find(';'); options != std::string_view::npos)
            name = name.substr(0, options);
        // A "version:" line is passed over only before any record is open; inside a record it is
        // handed to take and matches no field.
        if (equal_ignoring_case(name, "version") && !open)
            continue;
        // A "dn:" begins a record even where the blank line before it is missing or holds
        // blanks (read as the continuation of the line above): the record before it ends
        // there, its addresses kept apart from the next one's.
        if (equal_ignoring_case(name, "dn") && open && open->has_dn && !close())
            return result;
        // A record opens at its first attribute even without "dn:", so close() can report it as
        // skipped.
        if (!open) {
            open.emplace();
            open->start_line = first_line;
        }
        std::string_view rest(logical.data() + colon + 1, logical.size() - colon - 1);
        if (!rest.empty() && rest[0] == '<') {
            result.skipped.push_back({first_line, "a value by URL, which is not fetched"});
            continue;
        }
        // "::" marks a base64 value; a failed decode skips only that line and the record stays
        // open.
        const bool encoded = !rest.empty() && rest[0] == ':';
        if (encoded)
            rest.remove_prefix(1);
        while (!rest.empty() && rest[0] == ' ')
            rest.remove_prefix(1);
        if (encoded) {
            auto decoded = core::base64_decode(rest);
            if (!decoded) {
                result.skipped.push_back({first_line, "a value that is not base64"});
                continue;
            }
            open->take(name, std::move(*decoded));
        } else {
            open->take(name, std::string(rest));
        }
    }
    // The last record has no blank line after it; if it hits the card limit, close() has already
    // set the failure and the same result is returned.
    close();
    return result;
}

}
