#include "shell/view/stored_page.h"

#include "shell/view/page_reduction.h"

namespace shell {

stored_page::stored_page(std::string_view page) : page_(print_of(page))
{
    if (!page.empty())
        reduced_ = reduction_print_of(page);
}

// The reduction, which may be about as large as the page, is never held whole.
stored_page::print stored_page::reduction_print_of(std::string_view page)
{
    print reduced;
    core::sha256 digest;
    reduce_page(page, [&](std::string_view piece) {
        digest.feed(piece);
        reduced.size += piece.size();
    });
    reduced.digest = digest.finish();
    return reduced;
}

stored_page::print stored_page::print_of(std::string_view bytes)
{
    return {bytes.size(), core::sha256_of(bytes)};
}

bool stored_page::is(std::string_view page) const
{
    return page.size() == page_.size && print_of(page) == page_;
}

bool stored_page::reduces_alike(std::string_view page) const
{
    return reduction_print_of(page) == reduced_;
}

}
