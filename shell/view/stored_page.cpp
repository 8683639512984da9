#include "shell/view/stored_page.h"

#include "shell/view/page_reduction.h"

namespace shell {

stored_page::stored_page(std::string_view page) : page_(print_of(page))
{
    if (page.empty())
        return;
    // The reduction, which may be about as large as the page, is never held whole.
    core::sha256 digest;
    reduce_page(page, [&](std::string_view piece) {
        digest.feed(piece);
        reduced_.size += piece.size();
    });
    reduced_.digest = digest.finish();
}

stored_page::print stored_page::print_of(std::string_view bytes)
{
    return {bytes.size(), core::sha256_of(bytes)};
}

bool stored_page::is(std::string_view page) const
{
    return page.size() == page_.size && print_of(page) == page_;
}

bool stored_page::has_reduction(std::string_view reduced) const
{
    return reduced.size() == reduced_.size && print_of(reduced) == reduced_;
}

}
