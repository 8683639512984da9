// Page bytes in and out of UTF-8 through iconv, with core's decoder and encoder.

#include "html/headless/tree.h"

#include "core/markup/page_charset.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace html::headless {

bool charset_known(std::string_view charset)
{
    return core::charset_known(charset);
}

bool decode_page_text(std::string_view bytes, std::string* charset, std::string& out)
{
    return core::decode_page_text(bytes, charset, out);
}

std::string decode_page_bytes(std::string_view bytes, std::string* charset)
{
    return core::decode_page_bytes(bytes, charset);
}

bool names_utf8(std::string_view charset)
{
    return equal_ignoring_case(charset, "utf-8") || equal_ignoring_case(charset, "utf8");
}

bool encode_text(std::string& text, std::string_view charset)
{
    if (names_utf8(charset) && core::well_formed_utf8(text))
        return true;
    std::string out;
    // A character the charset lacks is written as a numeric reference.
    const bool encoded = core::encode_utf8_text(text, std::string(charset), out,
        [](char32_t code, std::size_t, std::string& written) {
            written += "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
            return true;
        });
    if (encoded)
        text = std::move(out);
    return encoded;
}

hresult read_whole_file(const std::string& path, std::string& out)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return platform::com::hresult_from_system_code(static_cast<std::uint32_t>(errno));
    if (S_ISDIR(st.st_mode))
        return platform::com::hresult_from_system_code(EISDIR);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return platform::com::hresult_from_system_code(EACCES);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = std::move(buffer).str();
    return S_OK;
}

}
