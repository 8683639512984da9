// Any bytes as a page body through the speller's hiding: bit 0 of the first byte picks spaced
// markers. Hiding the body and putting it back gives the body byte for byte, and every marker
// the hiding wrote is found where it stands.
#include "editing/spelling/tag_markers.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool spaced = (data[0] & 1) != 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    editing::hidden_tags tags(editing::choose_marker_words(body), spaced);
    const auto text = tags.hide_tags(body);
    if (tags.put_back(text) != body)
        std::abort();
    std::size_t markers = 0;
    for (std::size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
        if (const auto length = tags.marker_length_at(text, at)) {
            ++markers;
            at += length - 1;
        }
    }
    if (markers != tags.parts().size())
        std::abort();
    return 0;
}
