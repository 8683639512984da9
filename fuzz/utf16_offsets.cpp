// Bytes up to the first NUL as a page for the headless document, the rest as a text: in the
// text, every byte's UTF-16 place maps back to the start of its character, never past it;
// in the page, every place of the document names a place of the page that reads back to it,
// or, beside comments, to a place of the same container that reads back to itself.
#include "html/headless/tree.h"
#include "html/onscreen/page_description.h"
#include "html/onscreen/utf16_offsets.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void check_text(std::string_view text)
{
    std::size_t last_units = 0;
    for (std::size_t byte = 0; byte <= text.size(); ++byte) {
        const std::size_t units = html::onscreen::utf16_units_before(text, byte);
        if (units < last_units)
            std::abort();
        last_units = units;
        const std::size_t back = html::onscreen::utf8_bytes_before(text, units);
        if (back > byte || html::onscreen::utf16_units_before(text, back) != units)
            std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view page = input.substr(0, split);
    // Every byte of the text is looked up from its start: a bounded text keeps that square small.
    check_text((split == std::string_view::npos ? input : input.substr(split + 1)).substr(0, 8192));

    auto root = html::headless::parse_html(page);
    auto description = html::onscreen::describe_tree(*root);
    for (const auto& [serial, n] : description.nodes) {
        if (n == root.get())
            continue; // its declarations are not on the page
        if (n->is_text())
            check_text(n->data());
        const std::size_t count = n->children.size();
        for (std::size_t index = 0; index <= count; ++index) {
            std::vector<std::size_t> offsets {0};
            if (index < count && n->children[index]->is_text())
                offsets.push_back(n->children[index]->data().size());
            for (std::size_t offset : offsets) {
                const html::headless::position at {n, index, offset};
                auto place = html::onscreen::page_place_of(description, at);
                if (!place)
                    std::abort();
                auto back = html::onscreen::position_of(description, *place);
                if (!back)
                    std::abort();
                if (*back == at)
                    continue;
                // Only a place beside comments moves: to another place of its container
                // that stays where it is.
                const auto comment = [node = n](std::size_t i) { return node->children[i]->kind() == html::headless::node_kind::comment; };
                const bool beside_comments = (index > 0 && comment(index - 1)) || (index < count && comment(index));
                if (!beside_comments || back->container != n)
                    std::abort();
                auto again = html::onscreen::page_place_of(description, *back);
                if (!again || !(html::onscreen::position_of(description, *again) == back))
                    std::abort();
            }
        }
    }
    return 0;
}
