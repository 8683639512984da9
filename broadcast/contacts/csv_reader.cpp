// Contact lists exported as delimited text (RFC 4180): a header row naming the columns, ","
// ";" or tab as delimiter, quoted fields with "" inside, UTF-8 or UTF-16 by byte-order mark.
#include "broadcast/contacts/contact_card.h"
#include "broadcast/contacts/text_lines.h"
#include "core/markup/page_charset.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <string>
#include <vector>

namespace broadcast::contacts {

namespace {

struct column_alias {
    std::string_view heading;
    int field; // -1: an e-mail column that fills the next free address
};
constexpr int next_email = -1;
// A family name has no field of its own: with the given name it makes the full name, as a
// book that has only the two columns shows its people.
constexpr int family_name = -3;
constexpr int no_field = -2;
// A column no heading names, in a book where no heading names an e-mail column either (its
// header is in another language, or its exporter has headings of its own): the addresses its
// cells hold are the contact's.
constexpr int addresses_if_any = -4;
constexpr column_alias column_aliases[] = {
    {"Name", full_name}, {"Display Name", full_name}, {"E-mail Address", next_email}, {"E-mail", next_email},
    {"Email", next_email}, {"Primary Email", next_email}, {"E-mail 2 Address", next_email},
    {"Secondary Email", next_email}, {"E-mail 3 Address", next_email}, {"Title", job_title},
    {"Company", company}, {"Organization", company}, {"Business City", business_city}, {"Home City", home_city},
    {"Other City", other_city}, {"Business Phone", business_phone}, {"Business Phone 2", business_phone2},
    {"Assistant's Phone", assistant_phone}, {"Company Main Phone", company_phone}, {"Home Phone", home_phone},
    {"Home Phone 2", home_phone2}, {"Mobile Phone", mobile_phone}, {"Callback", callback_phone},
    {"TTY/TDD Phone", tty_tdd}, {"Other Phone", other_phone}, {"Primary Phone", primary_phone},
    {"First Name", file_as}, {"Given Name", file_as}, {"Last Name", family_name}, {"Surname", family_name},
    {"Family Name", family_name},
};

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The field a heading stands for: a display name or a known export heading; no_field for none.
int field_of_heading(std::string_view heading)
{
    heading = trimmed(heading);
    for (int i = 0; i < field_count; ++i) {
        if (equal_ignoring_case(heading, ContactFieldName(i)))
            return i == email1 || i == email2 || i == email3 ? next_email : i;
    }
    for (const auto& alias : column_aliases) {
        if (equal_ignoring_case(heading, alias.heading))
            return alias.field;
    }
    return no_field;
}

// The addresses a cell holds: one, or several joined by ",", ";" or ":::" as lists and some
// exports write them; none when a piece is no address (a name around an address may hold a
// comma).
std::vector<std::string> addresses_in(std::string_view cell)
{
    std::string text(cell);
    for (std::size_t at; (at = text.find(":::")) != std::string::npos;)
        text.replace(at, 3, ";");
    std::vector<std::string> addresses;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find_first_of(",;", start), text.size());
        std::string address = book_mail_address(std::string_view(text).substr(start, end - start));
        if (!address.empty() && !is_internet_address(address))
            return {};
        if (!address.empty())
            addresses.push_back(std::move(address));
        start = end + 1;
    }
    return addresses;
}

// Adds each of the addresses the card does not hold yet; false when none was added.
bool add_new_addresses(contact_fields& card, std::vector<std::string> addresses)
{
    bool added = false;
    for (auto& address : addresses) {
        const auto same = [&](int slot) { return equal_ignoring_case(card[static_cast<std::size_t>(slot)], address); };
        if (!same(email1) && !same(email2) && !same(email3))
            added = add_email(card, std::move(address)) || added;
    }
    return added;
}

// The delimiter the header row (the first line that is not blank) uses most, outside quotes
// (a comma on a tie).
char delimiter_of(std::string_view text)
{
    text_lines lines(text);
    std::string_view line;
    std::size_t header = 0;
    while (lines.next(line) && is_blank_line(line))
        header = lines.position();
    text.remove_prefix(header);
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            commas += c == ',', semicolons += c == ';', tabs += c == '\t';
    }
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

// Reads rows one at a time; a row may span lines inside quotes.
class row_reader {
public:
    row_reader(std::string_view text, char delimiter, std::size_t max_row) : text_(text), delimiter_(delimiter), max_row_(max_row) { }

    enum class outcome { row, end, unbalanced, too_long };

    outcome next(std::vector<std::string>& fields)
    {
        fields.clear();
        if (position_ >= text_.size())
            return outcome::end;
        start_line_ = line_;
        fields.emplace_back();
        std::size_t row_bytes = 0;
        bool quoted = false;
        while (position_ < text_.size()) {
            const char c = text_[position_++];
            if (++row_bytes > max_row_) {
                skip_rest_of_row(quoted);
                return outcome::too_long;
            }
            if (quoted) {
                if (c == '"' && position_ < text_.size() && text_[position_] == '"') {
                    fields.back().push_back('"');
                    ++position_;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    count_line(c);
                    fields.back().push_back(c);
                }
            } else if (c == '"' && fields.back().empty()) {
                quoted = true;
            } else if (c == delimiter_) {
                fields.emplace_back();
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && position_ < text_.size() && text_[position_] == '\n')
                    ++position_;
                ++line_;
                return outcome::row;
            } else {
                fields.back().push_back(c);
            }
        }
        return quoted ? outcome::unbalanced : outcome::row;
    }
    std::size_t start_line() const { return start_line_; }

private:
    void count_line(char c)
    {
        if (c == '\n' || (c == '\r' && (position_ >= text_.size() || text_[position_] != '\n')))
            ++line_;
    }
    void skip_rest_of_row(bool quoted)
    {
        while (position_ < text_.size()) {
            const char c = text_[position_++];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == '\n' || c == '\r')) {
                if (c == '\r' && position_ < text_.size() && text_[position_] == '\n')
                    ++position_;
                ++line_;
                return;
            } else {
                count_line(c);
            }
        }
    }

    std::string_view text_;
    char delimiter_;
    std::size_t max_row_;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
    std::size_t start_line_ = 1;
};

}

read_result read_contacts_csv(std::string_view bytes, const read_limits& limits)
{
    read_result result;
    if (bytes.size() > limits.max_file_bytes) {
        result.failure = "the file is larger than " + std::to_string(limits.max_file_bytes >> 20) + " MiB";
        return result;
    }
    // Well-formed UTF-8 whatever the bytes hold (a UTF-8 mark before bytes that are not).
    const std::string text = core::sanitize_utf8(core::decode_text_bytes(bytes));
    row_reader rows(text, delimiter_of(text), limits.max_line_bytes);
    std::vector<std::string> fields;
    std::vector<int> column_fields;
    bool have_header = false;
    for (;;) {
        const auto outcome = rows.next(fields);
        if (outcome == row_reader::outcome::end)
            break;
        if (outcome == row_reader::outcome::too_long) {
            result.skipped.push_back({rows.start_line(), "a row longer than the limit"});
            continue;
        }
        if (outcome == row_reader::outcome::unbalanced) {
            result.skipped.push_back({rows.start_line(), "a quote that is never closed"});
            break;
        }
        // The header is the first row with a heading: blank lines before it are no row.
        if (!have_header) {
            if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return trimmed(f).empty(); }))
                continue;
            have_header = true;
            for (const auto& heading : fields)
                column_fields.push_back(field_of_heading(heading));
            const bool names_email = std::find(column_fields.begin(), column_fields.end(), next_email) != column_fields.end();
            if (!names_email)
                std::replace(column_fields.begin(), column_fields.end(), no_field, addresses_if_any);
            // A list without a header row begins with a contact: a first row that holds an
            // address is read as one.
            const auto holds_address = [](const std::string& field) { return is_internet_address(book_mail_address(field)); };
            if (names_email || std::none_of(fields.begin(), fields.end(), holds_address))
                continue;
        }
        contact_fields card;
        std::string family;
        bool any = false;
        for (std::size_t i = 0; i < fields.size() && i < column_fields.size(); ++i) {
            std::string value(trimmed(fields[i]));
            std::erase(value, '\0');
            if (value.empty() || column_fields[i] == no_field)
                continue;
            if (column_fields[i] == addresses_if_any) {
                any = add_new_addresses(card, addresses_in(value)) || any;
                continue;
            }
            any = true;
            if (column_fields[i] == next_email) {
                if (auto addresses = addresses_in(value); !addresses.empty())
                    add_new_addresses(card, std::move(addresses));
                else
                    add_email(card, std::move(value));
            } else if (column_fields[i] == family_name) {
                if (family.empty())
                    family = std::move(value);
            } else if (auto& slot = card[static_cast<std::size_t>(column_fields[i])]; slot.empty())
                slot = std::move(value);
        }
        if (!any)
            continue;
        if (auto& name = card[full_name]; name.empty())
            name = card[file_as].empty() || family.empty() ? card[file_as] + family : card[file_as] + " " + family;
        if (result.cards.size() == limits.max_cards) {
            result.failure = "more than " + std::to_string(limits.max_cards) + " rows";
            return result;
        }
        result.cards.emplace_back(std::move(card));
    }
    return result;
}

}
