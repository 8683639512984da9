#pragma once

#include "core/util/sha256.h"

#include <cstddef>
#include <string_view>

namespace shell {

// The length and SHA-256 of a page.
struct page_print {
    std::size_t size = 0;
    core::sha256_digest digest {};
    bool operator==(const page_print&) const = default;
};
page_print print_of(std::string_view page);

// The print of a page handed in pieces.
class page_print_maker {
public:
    void add(std::string_view piece)
    {
        digest_.feed(piece);
        size_ += piece.size();
    }
    // The print of everything added; the object is spent afterwards.
    page_print finish() { return {size_, digest_.finish()}; }

private:
    core::sha256 digest_;
    std::size_t size_ = 0;
};

// What the unchanged test keeps of a message's stored page in place of the page, which may
// be as large as the message: the print of the page and of its reduced body (reduce_page).
// A page counts as the same only when its length and its digest both match.
class stored_page {
public:
    // No page stored: a message never saved.
    stored_page() : stored_page(std::string_view {}) { }
    explicit stored_page(std::string_view page);
    // From the prints of the page and of its reduced body (none for an empty page).
    stored_page(page_print page, page_print reduced) : page_(page), reduced_(page.size == 0 ? page_print {} : reduced) { }

    bool empty() const { return page_.size == 0; }
    // `page` is the stored page itself.
    bool is(std::string_view page) const;
    // The page of that print is the stored page.
    bool is(const page_print& page) const { return page == page_; }
    // The reduced body of `page` is the stored page's.
    bool reduces_alike(std::string_view page) const;
    // The reduced body of that print is the stored page's.
    bool has_reduction(const page_print& reduced) const { return reduced == reduced_; }

    bool operator==(const stored_page&) const = default;

private:
    page_print page_;
    page_print reduced_;
};

}
