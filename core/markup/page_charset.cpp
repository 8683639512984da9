// Page bytes into UTF-8 through iconv.

#include "core/markup/page_charset.h"

#include "core/markup/ascii.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace core {

namespace {

// The three-byte UTF-8 byte-order mark, used both to recognise marked bytes and as the mark handed
// back for undeclared pages.
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

}

bool encode_utf8_text(std::string_view utf8, const std::string& charset, std::string& out,
    const misfit_character& misfit)
{
    // The converter goes from UTF-8 to `charset`; to_utf8 passes the names the other way round to
    // convert toward UTF-8.
    iconv_converter cv(charset, "UTF-8");
    if (!cv.ok())
        return false;
    out.clear();
    // Twice the input plus 16, capped at 1 MiB; when the buffer fills, iconv reports E2BIG, the
    // part written is appended and the loop goes on, so the cap bounds memory, not the output's
    // size.
    std::string buffer(std::min<std::size_t>(utf8.size() * 2 + 16, 1 << 20), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    while (in_left > 0) {
        char* dst = buffer.data();
        std::size_t dst_left = buffer.size();
        std::size_t r = iconv(cv.get(), &in, &in_left, &dst, &dst_left);
        out.append(buffer.data(), buffer.size() - dst_left);
        // A result other than -1 means iconv took all the remaining input.
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // A character the charset lacks (or a broken sequence, one byte of it).
        unsigned char c = static_cast<unsigned char>(*in);
        // The length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
        // 4, and any other byte 1; "é" (C3 A9) starts with C3, whose top three bits are 110, so n
        // is 2.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, in_left);
        // The mask keeps the lead byte's payload bits: 0x1F for n 2, 0x0F for 3, 0x07 for 4; for
        // C3 A9 that gives 0x03, then (0x03 << 6) | 0x29 is 0xE9.
        char32_t code = n == 1 ? c : (c & (0x7F >> n));
        for (std::size_t k = 1; k < n; ++k)
            code = (code << 6) | (static_cast<unsigned char>(in[k]) & 0x3F);
        if (!misfit(code, static_cast<std::size_t>(in - utf8.data()), out))
            return false;
        in += n;
        in_left -= n;
    }
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    // A call with no input writes out whatever closing sequence the converter still owes, such as
    // a shift back to the initial state.
    iconv(cv.get(), nullptr, nullptr, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    return true;
}

// Converts the whole text; bytes the source charset cannot read become U+FFFD. The text goes
// through a small buffer into a copy grown as it fills, so a large page never has room made
// for its worst case (four bytes a byte) written out.
std::string to_utf8(std::string_view bytes, const std::string& charset)
{
    // An unknown charset gives the bytes unchanged.
    iconv_converter cv("UTF-8", charset);
    if (!cv.ok())
        return std::string(bytes);
    std::string out;
    // A guess that most text grows little; `out` still grows past it as needed.
    out.reserve(bytes.size() + bytes.size() / 8 + 16);
    std::string buffer(std::min<std::size_t>(bytes.size() * 4 + 16, 1 << 16), '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
        char* dst = buffer.data();
        std::size_t dst_left = buffer.size();
        const std::size_t r = iconv(cv.get(), &in, &in_left, &dst, &dst_left);
        out.append(buffer.data(), buffer.size() - dst_left);
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // An unreadable or cut byte sequence: one replacement character, go on.
        ++in;
        --in_left;
        out += "\xEF\xBF\xBD";
    }
    return out;
}

// The charset a META element of the first bytes names, if any.
std::string meta_charset(std::string_view bytes)
{
    // Only the first 4096 bytes are searched, lower-cased, so the match ignores case and the name
    // returned is lower case.
    std::string head(bytes.substr(0, 4096));
    for (char& c : head)
        c = ascii_lower(c);
    std::size_t at = 0;
    while ((at = head.find("<meta", at)) != std::string::npos) {
        std::size_t close = head.find('>', at);
        // The tag runs from "<meta" to before its ">", or to the end of the head when none
        // follows.
        std::string_view tag = std::string_view(head).substr(at, close == std::string::npos ? std::string::npos : close - at);
        std::size_t cs = tag.find("charset");
        if (cs != std::string_view::npos) {
            std::size_t i = cs + 7;
            // Skips spaces and "=" in any order, so `charset = "utf-8"` and `charset=utf-8` both
            // reach the name; 7 above is the length of "charset".
            while (i < tag.size() && (tag[i] == ' ' || tag[i] == '='))
                ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\''))
                ++i;
            std::size_t start = i;
            while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || tag[i] == '-' || tag[i] == '_' || tag[i] == ':' || tag[i] == '.'))
                ++i;
            if (i > start)
                return std::string(tag.substr(start, i - start));
        }
        // A META without a readable name is passed over; the search resumes after its "<meta".
        at += 5;
    }
    return {};
}

std::string_view utf8_mark_for_undeclared(std::string_view page)
{
    const bool past_ascii = std::any_of(page.begin(), page.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // Empty for pure ASCII, bytes already marked, bytes that are not valid UTF-8, or a page whose
    // META names a charset.
    if (!past_ascii || page.starts_with(utf8_mark) || !valid_utf8(page) || !meta_charset(page).empty())
        return {};
    return utf8_mark;
}

bool charset_known(std::string_view charset)
{
    if (charset.empty())
        return false;
    // A charset counts as known when iconv opens a converter to it from UTF-8.
    iconv_converter cv(std::string(charset), "UTF-8");
    return cv.ok();
}

std::size_t byte_order_mark(std::string_view bytes, std::string_view* charset)
{
    std::string_view name;
    std::size_t size = 0;
    if (bytes.starts_with(utf8_mark)) {
        name = "UTF-8";
        size = utf8_mark.size();
    } else if (bytes.starts_with("\xFF\xFE")) {
        name = "UTF-16LE";
        size = 2;
    } else if (bytes.starts_with("\xFE\xFF")) {
        name = "UTF-16BE";
        size = 2;
    }
    // `charset` is written even with no mark, and then gets an empty name.
    if (charset)
        *charset = name;
    return size;
}

namespace {

// Bytes that begin with a byte-order mark (UTF-8, UTF-16 either way) decoded by it, the mark
// left out; false for bytes without one.
bool decode_marked(std::string_view bytes, std::string* charset, std::string& out)
{
    std::string_view name;
    const std::size_t mark = byte_order_mark(bytes, &name);
    if (mark == 0)
        return false;
    if (charset)
        *charset = mark == utf8_mark.size() ? "utf-8" : "utf-16";
    out = to_utf8(bytes.substr(mark), std::string(name));
    return true;
}

}

bool decode_page_text(std::string_view bytes, std::string* charset, std::string& out)
{
    if (decode_marked(bytes, charset, out))
        return true;
    std::string named = meta_charset(bytes);
    // A META naming utf-16, or a charset iconv cannot open, is ignored and the bytes are guessed
    // as unmarked text.
    if (!named.empty() && named.find("utf-16") == std::string::npos && charset_known(named)) {
        if (charset)
            *charset = named;
        // Valid UTF-8 that declares UTF-8 needs no copy: false tells the caller to use the bytes;
        // invalid bytes go on and become U+FFFD.
        if (named == "utf-8" && valid_utf8(bytes))
            return false;
        // ISO-8859-1 and US-ASCII pages are decoded as Windows-1252, while `charset` keeps the
        // declared name.
        out = to_utf8(bytes, named == "iso-8859-1" || named == "us-ascii" ? std::string("WINDOWS-1252") : named);
        return true;
    }
    return decode_unmarked_text(bytes, charset, out);
}

bool decode_plain_text(std::string_view bytes, std::string* charset, std::string& out)
{
    return decode_marked(bytes, charset, out) || decode_unmarked_text(bytes, charset, out);
}

bool decode_plain_lines(std::string_view bytes, std::string& out)
{
    if (decode_marked(bytes, nullptr, out))
        return true;
    // The whole text is UTF-8 already, so `out` is left untouched.
    if (valid_utf8(bytes))
        return false;
    out.clear();
    std::string decoded;
    for (std::size_t at = 0; at < bytes.size();) {
        // `end` is just past the next newline, or the size when none follows: for "ab\ncd" the
        // lines are "ab\n" (end 3) and "cd" (end 5).
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size() - 1) + 1;
        const auto line = bytes.substr(at, end - at);
        // A line that is valid UTF-8 makes decode_unmarked_text answer false and is appended as it
        // stands.
        out += decode_unmarked_text(line, nullptr, decoded) ? std::string_view(decoded) : line;
        at = end;
    }
    return true;
}

bool decode_unmarked_text(std::string_view bytes, std::string* charset, std::string& out)
{
    const bool utf8 = valid_utf8(bytes);
    if (charset)
        *charset = utf8 ? "utf-8" : "windows-1252";
    // False means the bytes are the text already; `charset` was still set.
    if (utf8)
        return false;
    out = to_utf8(bytes, "WINDOWS-1252");
    return true;
}

std::string decode_page_bytes(std::string_view bytes, std::string* charset)
{
    std::string out;
    // False leaves `out` untouched, so the bytes themselves are the result.
    if (!decode_page_text(bytes, charset, out))
        out.assign(bytes);
    return out;
}

std::string decode_text_bytes(std::string_view bytes, std::string* charset)
{
    std::string out;
    if (!decode_plain_text(bytes, charset, out))
        out.assign(bytes);
    return out;
}

}
