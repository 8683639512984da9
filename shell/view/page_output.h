#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace shell {

// Where a page goes that is written in pieces as it is made: `expect` first hears about how
// large it will be (when that is known), then `write` takes each piece.
struct page_output {
    std::function<void(std::size_t)> expect;
    std::function<void(std::string_view)> write;
};

// The page a writer hands to its output, collected whole.
inline std::string collect_page(const std::function<void(const page_output&)>& write_page)
{
    std::string page;
    write_page({[&page](std::size_t size) { page.reserve(size + size / 16 + 256); },
        [&page](std::string_view piece) { page += piece; }});
    return page;
}

}
