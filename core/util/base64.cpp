#include "core/util/base64.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace core {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12 bits, so that three bytes take two look-ups.
constexpr std::array<char, 8192> pair_table = [] {
    std::array<char, 8192> table {};
    for (int i = 0; i < 4096; ++i) {
        table[static_cast<std::size_t>(2 * i)] = alphabet[i >> 6];
        table[static_cast<std::size_t>(2 * i + 1)] = alphabet[i & 63];
    }
    return table;
}();

// Writes the base64 of `size` bytes, "=" filled, at `out`; answers the end of what it wrote,
// (size + 2) / 3 * 4 characters.
char* encode(const unsigned char* data, std::size_t size, char* out)
{
    for (; size >= 3; data += 3, size -= 3, out += 4) {
        const unsigned value = (unsigned {data[0]} << 16u) | (unsigned {data[1]} << 8u) | data[2];
        std::memcpy(out, &pair_table[2 * (value >> 12u)], 2);
        std::memcpy(out + 2, &pair_table[2 * (value & 0xFFFu)], 2);
    }
    if (size == 0)
        return out;
    const unsigned value = (unsigned {data[0]} << 16u) | (size == 2 ? unsigned {data[1]} << 8u : 0u);
    out[0] = alphabet[(value >> 18u) & 63u];
    out[1] = alphabet[(value >> 12u) & 63u];
    out[2] = size == 2 ? alphabet[(value >> 6u) & 63u] : '=';
    out[3] = '=';
    return out + 4;
}

std::size_t encoded_size(std::size_t size)
{
    return (size + 2) / 3 * 4;
}

// Appends the base64 of the bytes as one line ended by CR LF.
void append_line(const unsigned char* data, std::size_t size, std::string& out)
{
    const std::size_t at = out.size();
    out.resize(at + encoded_size(size) + 2);
    char* end = encode(data, size, out.data() + at);
    end[0] = '\r';
    end[1] = '\n';
}

constexpr std::array<signed char, 256> digit_values = [] {
    std::array<signed char, 256> table {};
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
}();

}

void base64_line_encoder::feed(std::string_view bytes, std::string& out)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    if (pending_size_ != 0) {
        const std::size_t taken = std::min(size, line_input - pending_size_);
        std::copy(data, data + taken, pending_ + pending_size_);
        pending_size_ += taken;
        data += taken;
        size -= taken;
        if (pending_size_ < line_input)
            return;
        append_line(pending_, line_input, out);
        pending_size_ = 0;
    }
    // Every whole line in one go: 57 bytes make 76 characters and CR LF.
    const std::size_t lines = size / line_input;
    const std::size_t at = out.size();
    out.resize(at + lines * (encoded_size(line_input) + 2));
    char* written = out.data() + at;
    for (std::size_t line = 0; line < lines; ++line, data += line_input) {
        written = encode(data, line_input, written);
        *written++ = '\r';
        *written++ = '\n';
    }
    size -= lines * line_input;
    std::copy(data, data + size, pending_);
    pending_size_ = size;
}

void base64_line_encoder::finish(std::string& out)
{
    if (pending_size_ != 0)
        append_line(pending_, pending_size_, out);
    pending_size_ = 0;
}

std::string base64_lines(std::string_view bytes)
{
    std::string out;
    base64_line_encoder encoder;
    encoder.feed(bytes, out);
    encoder.finish(out);
    return out;
}

std::string base64_encode_lines(std::string_view data, std::size_t line_length, std::string_view line_end)
{
    if (data.empty())
        return {};
    // Whole groups of four characters per line, so each line is the encoding of its bytes.
    const std::size_t total = encoded_size(data.size());
    const std::size_t per_line = line_length == 0 ? total : std::max<std::size_t>(4, line_length / 4 * 4);
    const std::size_t line_count = (total + per_line - 1) / per_line;
    std::string out(total + line_count * line_end.size(), '\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t bytes_per_line = per_line / 4 * 3;
    char* written = out.data();
    for (std::size_t at = 0; at < data.size(); at += bytes_per_line) {
        written = encode(bytes + at, std::min(bytes_per_line, data.size() - at), written);
        written = std::copy(line_end.begin(), line_end.end(), written);
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned bits = 0;
    int count = 0;
    int padding = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = digit_values[c];
        if (value < 0 || padding > 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        if (++count == 4) {
            out.push_back(static_cast<char>(bits >> 16));
            out.push_back(static_cast<char>(bits >> 8));
            out.push_back(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4))
        return std::nullopt;
    if (count == 2) {
        out.push_back(static_cast<char>(bits >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<char>(bits >> 10));
        out.push_back(static_cast<char>(bits >> 2));
    }
    return out;
}

}
