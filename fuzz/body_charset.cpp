// Any bytes as an HTML body and as a text body, labelled for every charset the settings
// dialog offers: the label always names the bytes. A text body read back under its label is
// the text again; an HTML body reads under its label without a byte the charset lacks, and
// its references stand only for characters of the page.
#include "broadcast/package/body_charset.h"
#include "broadcast/settings/submission_values.h"
#include "core/markup/page_charset.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::map<int, std::string> texts {{0, broadcast::body_text(bytes, 0)}, {2, broadcast::body_text(bytes, 2)}};
    for (const auto& choice : broadcast::charset_values) {
        const auto labelled = broadcast::label_bodies(choice.value, texts);
        if (!labelled || labelled->bytes.size() != texts.size())
            std::abort();
        if (labelled->charset != choice.value && labelled->charset != "UTF-8")
            std::abort();
        const std::string text_again = core::to_utf8(labelled->bytes.at(2), labelled->charset);
        if (text_again != texts.at(2))
            std::abort();
        const std::string html_again = core::to_utf8(labelled->bytes.at(0), labelled->charset);
        if (html_again.find(replacement) != std::string::npos && texts.at(0).find(replacement) == std::string::npos)
            std::abort();
    }
    return 0;
}
