// Any text as a "mailto:" link: read, written and read again, it is the same link; a
// subject (any bytes) set on it and written reads back whole, and the link's other
// parameters stay in order.
#include "core/url/mailto_query.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "mailto_query: %s\n", what);
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto nul = bytes.find('\0');
    const auto link = bytes.substr(0, nul);
    const auto read = core::read_mailto_link(link);
    require(core::read_mailto_link(core::write_mailto_link(read)) == read, "a written link reads back");
    require(core::decode_percent_escapes(core::encode_mailto_parameter(link)) == link, "an encoded text decodes");
    if (nul == std::string_view::npos)
        return 0;
    auto changed = read;
    changed.subject = std::string(bytes.substr(nul + 1));
    const auto again = core::read_mailto_link(core::write_mailto_link(changed));
    require(again.subject == changed.subject, "the subject reads back");
    require(again.address == changed.address && again.parameters == changed.parameters, "the rest stays");
    return 0;
}
