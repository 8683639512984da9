#pragma once

// The pictures the page shows from the web. The page loads nothing from the network: it asks
// for "talverin-web:<address>" (see page_description.h), and the document's loader fetches
// the address, a few at a time and each address once; what came is kept for the page's
// rebuilds while the view lives, up to a bound.

#include <cstddef>
#include <memory>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace html {
class url_loader;
}

namespace html::onscreen {

class web_pictures {
public:
    static constexpr std::size_t fetches_at_once = 4;
    static constexpr std::size_t kept_bytes = std::size_t {64} << 20;

    explicit web_pictures(std::shared_ptr<url_loader> loader);
    // Requests still waiting are answered with an error.
    ~web_pictures();
    web_pictures(const web_pictures&) = delete;
    web_pictures& operator=(const web_pictures&) = delete;

    // A request of the page for an address in the scheme: answered at once when the address
    // came before (or failed), else once its fetch ends.
    void requested(WebKitURISchemeRequest* request);

private:
    struct state;
    std::shared_ptr<state> state_;
};

}
