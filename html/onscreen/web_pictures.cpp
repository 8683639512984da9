/*
 * Answers the page's requests for pictures under its own scheme by fetching them through a URL
 * loader, and serves repeats from a cache of bounded size that drops its oldest entries first.
 * Requests for one address share one fetch: the first request queues the address, and later ones
 * wait beside it. At most `fetches_at_once` fetches run together, and each finished fetch starts
 * the next. Fetch callbacks reach the shared state through a weak pointer, so an answer that comes
 * after the state has ended is dropped, and the state's end fails every request still waiting.
 */
#include "html/onscreen/web_pictures.h"

#include "html/onscreen/page_description.h"
#include "html/url_loader.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace html::onscreen {

// Shared with the fetches under way, which find it gone when the view ended first.
struct web_pictures::state {
    std::shared_ptr<url_loader> loader;
    // What came for each address (null: the fetch failed), in the order it came.
    std::map<std::string, GBytes*> kept;
    std::deque<std::string> kept_order;
    // The sum of the kept pictures' sizes; failed fetches count as zero.
    std::size_t kept_size = 0;
    // The page's requests of each address not yet fetched, and the addresses waiting for a
    // fetch of their own, in the order the page asked.
    std::map<std::string, std::vector<WebKitURISchemeRequest*>> waiting;
    std::deque<std::string> queued;
    // Fetches started and not yet answered, held below `fetches_at_once`.
    std::size_t fetching = 0;

    ~state()
    {
        for (auto& [address, requests] : waiting) {
            for (auto* request : requests) {
                // Ends each request still waiting as cancelled so the page stops waiting for it,
                // then drops the reference taken when it was queued.
                GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "the page went");
                webkit_uri_scheme_request_finish_error(request, error);
                g_error_free(error);
                g_object_unref(request);
            }
        }
        for (auto& [address, bytes] : kept) {
            if (bytes)
                g_bytes_unref(bytes);
        }
    }

    static void answer(WebKitURISchemeRequest* request, GBytes* bytes)
    {
        // Null stands for a failed fetch and is kept too, so later requests for that address fail
        // at once instead of fetching again.
        if (!bytes) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "the picture could not be fetched");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), nullptr);
        g_object_unref(stream);
    }

    void keep(const std::string& address, GBytes* bytes)
    {
        const std::size_t size = bytes ? g_bytes_get_size(bytes) : 0;
        // A picture larger than the whole budget is never kept; its waiting requests were already
        // answered before this call.
        if (size > kept_bytes) {
            g_bytes_unref(bytes);
            return;
        }
        // Drops the oldest entries until the new one fits: with a budget of 10 holding 4 then 5,
        // keeping 3 drops the 4 and leaves 8.
        while (!kept_order.empty() && kept_size + size > kept_bytes) {
            auto oldest = kept.find(kept_order.front());
            kept_order.pop_front();
            // An address in the order list whose entry is already gone is only skipped.
            if (oldest == kept.end())
                continue;
            if (oldest->second) {
                kept_size -= g_bytes_get_size(oldest->second);
                g_bytes_unref(oldest->second);
            }
            kept.erase(oldest);
        }
        kept.emplace(address, bytes);
        kept_order.push_back(address);
        kept_size += size;
    }

    static void start_next(const std::shared_ptr<state>& self)
    {
        while (self->fetching < fetches_at_once && !self->queued.empty()) {
            const std::string address = self->queued.front();
            self->queued.pop_front();
            ++self->fetching;
            // Weak, so a fetch under way does not keep the state alive after the pictures end.
            std::weak_ptr<state> weak = self;
            self->loader->fetch(address, [weak, address](hresult status, std::string body) {
                auto alive = weak.lock();
                if (!alive)
                    return;
                --alive->fetching;
                // An empty body is treated as a failed fetch, like an error status.
                GBytes* bytes = status == S_OK && !body.empty() ? g_bytes_new(body.data(), body.size()) : nullptr;
                auto asked = alive->waiting.extract(address);
                if (!asked.empty()) {
                    for (auto* request : asked.mapped()) {
                        answer(request, bytes);
                        g_object_unref(request);
                    }
                }
                // The kept map takes over the reference made by `g_bytes_new`; the answers only
                // shared it.
                alive->keep(address, bytes);
                start_next(alive);
            });
        }
    }
};

web_pictures::web_pictures(std::shared_ptr<url_loader> loader) : state_(std::make_shared<state>())
{
    state_->loader = std::move(loader);
}

web_pictures::~web_pictures() = default;

void web_pictures::requested(WebKitURISchemeRequest* request)
{
    // "talverin-web:" and the address as the page holds it, escapes and all.
    std::string address = webkit_uri_scheme_request_get_uri(request);
    // Strips the scheme and its colon; `min` turns a URI shorter than that into an empty address,
    // which is then answered as not found.
    address.erase(0, std::min(address.size(), web_picture_scheme.size() + 1));
    if (auto found = state_->kept.find(address); found != state_->kept.end()) {
        state::answer(request, found->second);
        return;
    }
    if (!state_->loader || address.empty()) {
        state::answer(request, nullptr);
        return;
    }
    auto& requests = state_->waiting[address];
    requests.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    // Only the first request for an address queues a fetch; later ones are answered when that
    // fetch ends.
    if (requests.size() == 1) {
        state_->queued.push_back(address);
        state::start_next(state_);
    }
}

}
