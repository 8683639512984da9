#pragma once

#include "core/util/sha256.h"

#include <cstddef>
#include <string_view>

namespace shell {

// What the unchanged test keeps of a message's stored page in place of the page, which may
// be as large as the message: the length and SHA-256 of the page and of its reduced body
// (reduce_page). A page counts as the same only when its length and its digest both match.
class stored_page {
public:
    // No page stored: a message never saved.
    stored_page() : stored_page(std::string_view {}) { }
    explicit stored_page(std::string_view page);

    bool empty() const { return page_.size == 0; }
    // `page` is the stored page itself.
    bool is(std::string_view page) const;
    // The reduced body of `page` is the stored page's.
    bool reduces_alike(std::string_view page) const;

    bool operator==(const stored_page&) const = default;

private:
    struct print {
        std::size_t size = 0;
        core::sha256_digest digest {};
        bool operator==(const print&) const = default;
    };
    static print print_of(std::string_view bytes);
    static print reduction_print_of(std::string_view page);

    print page_;
    print reduced_;
};

}
