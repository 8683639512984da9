/*
 * Reads and writes the registry's text form: a "talverin-registry 1" header line, then "[path]"
 * key lines, each followed by value lines such as "name"=sz:"text", "name"=dword:number or
 * "name"=binary:hexdigits, with blank lines and "#" lines skipped. parse_registry_text builds a
 * registry_tree key by key. It keeps a writer for the latest key line, so each value line lands in
 * that key, and it stops at the first bad line with a "file:line: reason" error.
 * format_registry_text walks a tree with visit and writes the same form, which parse_registry_text
 * reads back.
 */
#include "platform/registry/registry_text.h"

#include "platform/text/line_reader.h"
#include "platform/text/quoted_text.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace platform::registry {

using text::append_quoted;
using text::hex_digit;
using text::read_quoted;

namespace {

// Compared with the whole first line, byte for byte, so another version number or extra text on
// that line is refused.
constexpr std::string_view header = "talverin-registry 1";

// Why a key line's path is refused.
std::string key_problem(std::string_view path)
{
    // Only called after open_key has refused the path, so the cause is inferred from the path
    // alone; a path within both limits is reported as a bad name.
    path = trim_key_separators(path);
    if (path.size() > max_key_path_length)
        return "key path longer than the limit of " + std::to_string(max_key_path_length) + " bytes";
    // A path with n backslashes has n+1 levels: with a depth limit of 3, a\b\c\d (3 backslashes, 4
    // levels) is reported as too deep.
    if (std::count(path.begin(), path.end(), '\\') >= static_cast<std::ptrdiff_t>(max_key_depth))
        return "key path deeper than the limit of " + std::to_string(max_key_depth) + " levels";
    return "invalid key name";
}

// Turns the text after "=" into a value by its type prefix. On failure `out` is left as it was and
// the cause goes in `reason`.
bool parse_value(std::string_view text, value& out, std::string& reason)
{
    if (text.starts_with("sz:")) {
        std::size_t pos = 3;
        std::string content;
        if (!read_quoted(text, pos, content, reason))
            return false;
        // The quoted text must end the line: sz:"a" b is refused.
        if (pos != text.size()) {
            reason = "text after quoted value";
            return false;
        }
        out = std::move(content);
        return true;
    }
    if (text.starts_with("dword:")) {
        auto digits = text.substr(6);
        int base = 10;
        // Only a 0x or 0X prefix switches to hex. from_chars takes no sign for an unsigned number,
        // so "dword:-1" and "dword:+1" fail, "dword:0x" fails as empty, and anything past
        // 4294967295 fails as out of range.
        if (digits.starts_with("0x") || digits.starts_with("0X")) {
            digits.remove_prefix(2);
            base = 16;
        }
        std::uint32_t number = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
        // The whole rest must be digits: "dword:12ab" stops at "a" and is refused.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
            reason = "bad dword value";
            return false;
        }
        out = number;
        return true;
    }
    if (text.starts_with("binary:")) {
        auto digits = text.substr(7);
        // Two hex digits per byte, high first: "binary:0aff" gives the bytes 0x0a and 0xff, and
        // "binary:" alone gives an empty value.
        if (digits.size() % 2 != 0) {
            reason = "odd number of hex digits";
            return false;
        }
        binary bytes;
        bytes.reserve(digits.size() / 2);
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            int high = hex_digit(digits[i]);
            int low = hex_digit(digits[i + 1]);
            if (high < 0 || low < 0) {
                reason = "bad hex digit";
                return false;
            }
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        out = std::move(bytes);
        return true;
    }
    reason = "unknown value type";
    return false;
}

}

parse_outcome parse_registry_text(std::string_view text, std::string_view file_name)
{
    parse_outcome outcome;
    // The writer for the latest key line; each value line goes to it until the next key line.
    std::optional<registry_tree::key_writer> current_key;
    bool seen_header = false;
    // A UTF-8 byte-order mark, which some editors put before the first line, is no part of it.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    text::line_reader lines(text);

    // Every error drops the partial tree, so a caller never gets half a file, and the error
    // carries the current line number.
    auto fail = [&](const std::string& reason) {
        outcome.ok = false;
        outcome.tree = {};
        outcome.error = std::string(file_name) + ":" + std::to_string(lines.number()) + ": " + reason;
        return outcome;
    };

    std::string_view line;
    while (lines.next(line)) {
        if (!seen_header) {
            if (line != header)
                return fail("first line must be \"talverin-registry 1\"");
            seen_header = true;
            continue;
        }
        // Blank and "#" lines are skipped only after the header: even a comment before it fails
        // the header check.
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // A key line needs at least one character between the brackets, so "[]" is refused.
            if (line.back() != ']' || line.size() < 3)
                return fail("key line must be [path]");
            auto path = line.substr(1, line.size() - 2);
            auto opened = outcome.tree.open_key(path);
            if (!opened.ok())
                return fail(key_problem(path));
            current_key = opened.data;
            continue;
        }
        if (line.front() != '"')
            return fail("expected a key line, a quoted value name or a comment");
        if (!current_key)
            return fail("value before any key");
        std::size_t cursor = 0;
        std::string name;
        std::string reason;
        if (!read_quoted(line, cursor, name, reason))
            return fail(reason);
        // No spaces are allowed around "=": the type prefix must follow it directly.
        if (cursor >= line.size() || line[cursor] != '=')
            return fail("expected = after the value name");
        value data;
        if (!parse_value(line.substr(cursor + 1), data, reason))
            return fail(reason);
        // Any refusal by set is reported as the value-size limit.
        if (current_key->set(name, std::move(data)) != status::ok)
            return fail("value larger than the limit of " + std::to_string(max_value_size) + " bytes");
    }
    // An empty text, or one holding only a byte-order mark, has no lines and passes as an empty
    // tree.
    if (!seen_header && !text.empty())
        return fail("first line must be \"talverin-registry 1\"");
    outcome.ok = true;
    return outcome;
}

std::string format_registry_text(const registry_tree& tree)
{
    // Each binary byte is written as two lowercase hex digits, high nibble first, which is what
    // parse_value reads.
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(header);
    out += '\n';
    tree.visit([&](std::string_view path, const std::vector<named_value>& values, bool has_subkeys) {
        // A key with subkeys and no values needs no line of its own: its subkeys' lines
        // make it again. Every line written was thus a line read, and a deep key is
        // written once, not once for each of its parents.
        if (values.empty() && has_subkeys)
            return;
        // A key with no values and no subkeys still gets its own line, so an empty key survives
        // being written and read back.
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& entry : values) {
            append_quoted(out, entry.name);
            out += '=';
            if (auto* text = std::get_if<std::string>(&entry.data)) {
                out += "sz:";
                append_quoted(out, *text);
            } else if (auto* number = std::get_if<std::uint32_t>(&entry.data)) {
                out += "dword:";
                // Written in decimal, which parse_value reads back with base 10.
                out += std::to_string(*number);
            } else {
                out += "binary:";
                for (auto byte : std::get<binary>(entry.data)) {
                    out += digits[byte >> 4];
                    out += digits[byte & 15];
                }
            }
            out += '\n';
        }
    });
    return out;
}

}
