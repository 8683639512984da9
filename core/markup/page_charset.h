#pragma once

// Page bytes of any charset a page may declare, read as UTF-8: one decoder for the editing
// component and the importer.

#include "platform/text/code_points.h"
#include "platform/text/iconv_converter.h"

#include <functional>
#include <string>
#include <string_view>

namespace core {

using platform::text::iconv_converter;
using platform::text::valid_utf8;
using platform::text::well_formed_utf8;

// The whole text converted; bytes the source charset cannot read become U+FFFD. An unknown
// charset gives the bytes unchanged.
std::string to_utf8(std::string_view bytes, const std::string& charset);

// What stands for a character the target charset lacks: `misfit` gets its code point and its
// offset in the text and appends what stands for it to `out`, or answers false to give up.
using misfit_character = std::function<bool(char32_t code, std::size_t offset, std::string& out)>;
// UTF-8 text converted to the charset, every character the charset lacks handed to `misfit`.
// False when it gave up or the charset is unknown to iconv.
bool encode_utf8_text(std::string_view utf8, const std::string& charset, std::string& out,
    const misfit_character& misfit);
// The charset a META element of the first 4096 bytes names (lower case), if any.
std::string meta_charset(std::string_view bytes);
// The UTF-8 byte-order mark for page bytes that a browser would misread: UTF-8 past ASCII
// in a page that names no charset (an undeclared page is read in a Western one); empty for
// any other page.
std::string_view utf8_mark_for_undeclared(std::string_view page);
bool charset_known(std::string_view charset);

// Page bytes to UTF-8: byte-order mark, META charset, valid UTF-8, else Windows-1252;
// `charset` gets the name used.
std::string decode_page_bytes(std::string_view bytes, std::string* charset = nullptr);
// The same without a copy of bytes that are the text already: false then, `out` untouched.
bool decode_page_text(std::string_view bytes, std::string* charset, std::string& out);

// A plain-text file's bytes (no META is looked for) to UTF-8: byte-order mark (UTF-8 or
// UTF-16), valid UTF-8, else Windows-1252, the code page Western Windows programs write.
std::string decode_text_bytes(std::string_view bytes, std::string* charset = nullptr);
bool decode_plain_text(std::string_view bytes, std::string* charset, std::string& out);
// The same for text where no byte-order mark is looked for, such as a value inside a file:
// valid UTF-8, else Windows-1252.
bool decode_unmarked_text(std::string_view bytes, std::string* charset, std::string& out);
// A plain-text file that may have had UTF-8 lines added since a Windows program wrote it: a
// byte-order mark decodes it whole, else each line (its end kept) is valid UTF-8 or else
// Windows-1252. False, `out` untouched, for bytes that are UTF-8 as they are.
bool decode_plain_lines(std::string_view bytes, std::string& out);
// The size of the byte-order mark the bytes begin with (UTF-8 or UTF-16 either way), 0 for
// none; `charset` gets the encoding it names as iconv names it ("UTF-8", "UTF-16LE", "UTF-16BE").
std::size_t byte_order_mark(std::string_view bytes, std::string_view* charset = nullptr);

}
