#include "shell/view/stored_page.h"

#include "shell/view/page_reduction.h"

namespace shell {

namespace {

// The reduction, which may be about as large as the page, is never held whole.
page_print reduction_print_of(std::string_view page)
{
    reduction_print_maker reduced;
    reduced.add(page);
    return reduced.finish();
}

}

page_print print_of(std::string_view page)
{
    return {page.size(), core::sha256_of(page)};
}

stored_page::stored_page(std::string_view page)
    : stored_page(print_of(page), page.empty() ? page_print {} : reduction_print_of(page))
{
}

bool stored_page::is(std::string_view page) const
{
    return page.size() == page_.size && print_of(page) == page_;
}

bool stored_page::reduces_alike(std::string_view page) const
{
    return has_reduction(reduction_print_of(page));
}

}
