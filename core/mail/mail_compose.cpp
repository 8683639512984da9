/*
 * Builds the text of a MIME multipart mail from a MAPI message, its attachment bytes and a local
 * date. compose_mail checks the recipients and the originator, then writes the Date, From, To, Cc,
 * Bcc and Subject headers, a plain-text part and one base64 part per file, separated by a fixed
 * boundary. Header values first have their line breaks blanked. When a value is not short plain
 * ASCII, it falls back to RFC 2047 encoded words or RFC 2231 segments. If a check fails, only
 * result.code is set and the text stays empty.
 */
#include "core/mail/mail_compose.h"

#include "core/util/base64.h"
#include "platform/text/code_points.h"

#include <cstdio>

namespace core {

namespace mail = platform::mail;

namespace {

constexpr std::string_view boundary = "=_talverin_part";
constexpr std::size_t max_plain_header_text = 900;
// Input bytes per encoded word: 60 base64 characters, a folded line well under 78.
constexpr std::size_t encoded_word_bytes = 45;

// Only printable ASCII passes: any control byte, tab included, or any byte from 0x7f up gives
// false; empty text gives true.
bool plain_ascii(std::string_view text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f)
            return false;
    }
    return true;
}

// Blanking CR, LF and NUL keeps a value from ending its header line early.
std::string blanks_for_line_breaks(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    return out;
}

// RFC 2047 words of at most encoded_word_bytes bytes, split between UTF-8 characters,
// each on its own folded line after the first.
std::string encoded_words(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        std::size_t take = std::min(text.size(), encoded_word_bytes);
        // Keep a character whole unless one character is longer than a word.
        std::size_t cut = take;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a lead byte. If
        // byte 45 is the second byte of a two-byte character, take becomes 44 and that character
        // starts the next word. A text shorter than a word makes cut equal its size, so the loop
        // does not run.
        while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        // cut reaches 0 only when the first bytes are all continuation bytes; the full 45 are then
        // taken so the loop still advances.
        if (cut > 0)
            take = cut;
        if (!out.empty())
            out += "\n ";
        out += "=?UTF-8?B?" + base64_encode_lines(text.substr(0, take), 0, "") + "?=";
        text.remove_prefix(take);
    }
    return out;
}

std::string header_text(std::string_view text)
{
    std::string clean = blanks_for_line_breaks(text);
    // Plain ASCII up to 900 bytes is kept as it is; anything else, a long ASCII subject included,
    // becomes encoded words.
    if (plain_ascii(clean) && clean.size() <= max_plain_header_text)
        return clean;
    return encoded_words(clean);
}

std::string quoted_string(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string mailbox(const mail::mapi_recipient& who)
{
    std::string name = blanks_for_line_breaks(who.name);
    // A name that only repeats the address adds nothing, so the bare angle-bracket form is used.
    if (name.empty() || name == who.address)
        return "<" + who.address + ">";
    if (plain_ascii(name) && quoted_string(name).size() <= max_plain_header_text)
        return quoted_string(name) + "\n <" + who.address + ">";
    return encoded_words(name) + "\n <" + who.address + ">";
}

// RFC 2231 continuation segments of a parameter, each on its own folded line: "name*0*=..."
// when `encoded`, else "name*0=...".
std::string continued_parameter(std::string_view parameter, const std::vector<std::string>& segments, bool encoded)
{
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i != 0)
            out += ";\n ";
        out += std::string(parameter) + "*" + std::to_string(i) + (encoded ? "*=" : "=") + segments[i];
    }
    return out;
}

// A file-name parameter: quoted when plain ASCII and short, else RFC 2231 segments of
// percent-encoded UTF-8. A name whose bytes are not UTF-8 (a package's file named in its
// job's charset) is quoted as its bytes stand, as the service's own mail transport writes
// it: labelled UTF-8 it would read as other characters; a long one in quoted segments, so
// that no line grows past the mail's line limit.
std::string file_name_parameter(std::string_view parameter, std::string_view name)
{
    constexpr std::size_t longest_quoted = 200;
    constexpr std::size_t segment_size = 60;
    std::string clean = blanks_for_line_breaks(name);
    const bool utf8 = platform::text::well_formed_utf8(clean);
    // Bytes that are not well-formed UTF-8 are never percent-encoded. Up to 200 bytes they are
    // quoted whole. Beyond that they are split every 60 bytes and each piece is quoted after the
    // split, so a backslash escape stays with the character it escapes.
    if (clean.size() <= longest_quoted && (plain_ascii(clean) || !utf8))
        return std::string(parameter) + "=" + quoted_string(clean);
    if (!utf8) {
        std::vector<std::string> quoted;
        for (std::size_t at = 0; at < clean.size(); at += segment_size)
            quoted.push_back(quoted_string(std::string_view(clean).substr(at, segment_size)));
        return continued_parameter(parameter, quoted, false);
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::vector<std::string> segments(1);
    // Letters, digits, '.', '-' and '_' pass as they are; every other byte becomes %XX, so the
    // bytes C3 A9 give %C3%A9. A new segment starts before an addition would pass 60 characters,
    // so a %XX triple is never split.
    for (unsigned char c : clean) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == '_';
        std::string encoded_char = plain ? std::string(1, static_cast<char>(c))
                                         : std::string {'%', hex[c >> 4], hex[c & 15]};
        if (segments.back().size() + encoded_char.size() > segment_size)
            segments.emplace_back();
        segments.back() += encoded_char;
    }
    // The charset and empty language prefix go on the first segment only, after splitting, so that
    // segment may run up to seven characters past 60.
    segments.front().insert(0, "UTF-8''");
    return continued_parameter(parameter, segments, true);
}

const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long days_from_civil(long year, unsigned month, unsigned day)
{
    // Months are counted from March, so February's leap day falls at the end of the year. Traced
    // for 1970-01-01: year becomes 1969, era 4, year_of_era 369, day_of_year 306, day_of_era
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<long>(day_of_era) - 719468;
}

}

bool usable_mail_address(std::string_view address)
{
    // Besides needing an '@', an address may not start with '-', and blanks, control bytes, '<',
    // '>', ',', ';' and '"', which would end or split a header address, are rejected.
    if (address.empty() || address.size() > 900 || address.front() == '-'
        || address.find('@') == std::string_view::npos)
        return false;
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"')
            return false;
    }
    return true;
}

std::string mail_date(const std::tm& when)
{
    const unsigned month = static_cast<unsigned>(when.tm_mon) % 12;
    const long days = days_from_civil(when.tm_year + 1900L, month + 1, static_cast<unsigned>(when.tm_mday));
    // Adding 7 before the last modulo keeps days before 1970, whose remainder is negative, in
    // range 0-6.
    const long weekday = ((days % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday
    const long offset_minutes = when.tm_gmtoff / 60;
    const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld", weekdays[weekday], when.tm_mday,
        months[month], when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec, offset_minutes < 0 ? '-' : '+',
        magnitude / 60 % 100, magnitude % 60);
    return text;
}

composed_mail compose_mail(const mail::mapi_message& message, const std::vector<attachment_bytes>& files,
    const std::tm& date)
{
    composed_mail result;
    std::vector<std::string> by_class[3];
    if (message.recipients.empty()) {
        result.code = mail::MAPI_E_INVALID_RECIPS;
        return result;
    }
    for (const auto& who : message.recipients) {
        if (who.recip_class < mail::MAPI_TO || who.recip_class > mail::MAPI_BCC) {
            result.code = mail::MAPI_E_BAD_RECIPTYPE;
            return result;
        }
        if (!usable_mail_address(who.address)) {
            result.code = mail::MAPI_E_UNKNOWN_RECIPIENT;
            return result;
        }
        by_class[who.recip_class - 1].push_back(mailbox(who));
    }
    const bool has_originator = message.originator && !message.originator->address.empty();
    if (has_originator && !usable_mail_address(message.originator->address)) {
        result.code = mail::MAPI_E_FAILURE;
        return result;
    }

    std::string& out = result.text;
    out += "Date: " + mail_date(date) + "\n";
    if (has_originator)
        out += "From: " + mailbox(*message.originator) + "\n";
    const char* const class_headers[] = {"To", "Cc", "Bcc"};
    for (int i = 0; i < 3; ++i) {
        if (by_class[i].empty())
            continue;
        out += std::string(class_headers[i]) + ": ";
        for (std::size_t k = 0; k < by_class[i].size(); ++k)
            out += (k == 0 ? "" : ",\n ") + by_class[i][k];
        out += "\n";
    }
    out += "Subject: " + header_text(message.subject) + "\n";
    out += "MIME-Version: 1.0\n";
    out += "Content-Type: multipart/mixed;\n boundary=\"" + std::string(boundary) + "\"\n\n";
    const std::string delimiter = "--" + std::string(boundary) + "\n";
    // A text part is written when there is a note or when there are no files, so the multipart
    // body always has at least one part.
    if (!message.note_text.empty() || files.empty()) {
        out += delimiter;
        out += "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: base64\n\n";
        out += base64_encode_lines(message.note_text, 76, "\n");
    }
    for (const auto& file : files) {
        out += delimiter;
        out += "Content-Type: application/octet-stream;\n " + file_name_parameter("name", file.file_name) + "\n";
        out += "Content-Transfer-Encoding: base64\n";
        out += "Content-Disposition: attachment;\n " + file_name_parameter("filename", file.file_name) + "\n\n";
        out += base64_encode_lines(file.bytes, 76, "\n");
    }
    out += "--" + std::string(boundary) + "--\n";
    return result;
}

}
