// Any text as a "mailto:" link: read, written and read again, it is the same link; a
// subject (any bytes) set on it and written reads back whole, and the link's other
// parameters stay in order.
#include "core/url/mailto.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "mailto: %s\n", what);
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto nul = bytes.find('\0');
    const auto link = bytes.substr(0, nul);
    const auto read = core::read_mailto(link);
    require(core::read_mailto(core::write_mailto(read)) == read, "a written link reads back");
    require(core::percent_decode(core::percent_encode(link)) == link, "an encoded text decodes");
    if (nul == std::string_view::npos)
        return 0;
    auto changed = read;
    changed.subject = std::string(bytes.substr(nul + 1));
    const auto again = core::read_mailto(core::write_mailto(changed));
    require(again.subject == changed.subject, "the subject reads back");
    require(again.address == changed.address && again.other_parameters == changed.other_parameters, "the rest stays");
    return 0;
}
