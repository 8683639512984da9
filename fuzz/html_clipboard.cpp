// Any bytes as "HTML Format" text, the first byte choosing how long the new fragment is:
// offsets that read lie in range; a replace that succeeds gives text whose fragment is
// exactly the new one; a refused replace leaves the text as it was. The same bytes as
// another program's text/html: what a paste takes of them is a part of them.
#include "html/clipboard.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t start = 0;
    std::size_t end = 0;
    if (html::parse_fragment_offsets(input, start, end) && !(0 < start && start <= end && end <= input.size()))
        std::abort();
    const std::string fragment(data[0] * 7u, 'n');
    std::string text = input;
    if (html::replace_fragment(text, fragment)) {
        std::string back;
        if (!html::extract_fragment(text, back) || back != fragment)
            std::abort();
    } else if (text != input) {
        std::abort();
    }
    std::string made;
    if (!html::extract_fragment(html::make_html_format(input), made) || made != input)
        std::abort();

    auto system = std::make_shared<platform::clipboard::memory_clipboard>();
    html::clipboard clip(system);
    system->set_by_another({{"text/html", input}});
    const auto formatted = clip.get(html::html_clipboard_format);
    std::string part;
    if (!formatted || !html::extract_fragment(*formatted, part))
        std::abort();
    // Markup as it came, without a byte-order mark or a terminating zero to take off.
    const bool as_it_came = !input.empty() && input[0] == '<' && input.back() != '\0';
    if (as_it_came && input.find(part) == std::string::npos)
        std::abort();
    return 0;
}
