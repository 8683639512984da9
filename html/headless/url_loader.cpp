// The standard loader: local files, resource pages and network addresses.

#include "html/url_loader.h"
#include "html/headless/tree.h"
#include "html/ui_queue.h"

#include <atomic>
#include <cerrno>
#include <curl/curl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace html {

using headless::read_whole_file;

namespace {

bool starts_with_scheme(std::string_view url, std::string_view scheme)
{
    return url.size() >= scheme.size() && headless::equal_ignoring_case(url.substr(0, scheme.size()), scheme);
}

// Write callback for libcurl that appends each chunk to the std::string passed as WRITEDATA.
// Returning 0 instead of size * count makes curl abort the transfer with an error, so a body over
// 64 MiB (67108864 bytes) makes download return E_FAIL.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* out = static_cast<std::string*>(user);
    constexpr std::size_t limit = 64u << 20; // a page larger than this is refused
    if (out->size() + size * count > limit)
        return 0;
    out->append(data, size * count);
    return size * count;
}

class standard_loader final : public url_loader {
public:
    standard_loader(ui_queue& queue, std::string resources) : queue_(queue), resources_(std::move(resources)) { }
    // Joins every worker still in the list, so destruction waits for any download in progress to
    // finish and post its result.
    ~standard_loader() override
    {
        std::lock_guard lock(mutex_);
        for (worker& w : workers_)
            w.thread.join();
    }

    // Network addresses are downloaded on a new thread, and every other address is read at once.
    // Either way the result reaches finished only through queue_.post, never from inside fetch
    // itself.
    void fetch(std::string_view url, done finished) override
    {
        std::string address(url);
        if (starts_with_scheme(address, "http:") || starts_with_scheme(address, "https:") || starts_with_scheme(address, "ftp:")) {
            // Paired with worker_finished at the end of the thread body.
            queue_.worker_started();
            std::lock_guard lock(mutex_);
            // The workers that ended are joined here, so a page of many fetches (its web
            // pictures) does not keep a thread for each.
            std::erase_if(workers_, [](worker& w) {
                if (!w.ended->load(std::memory_order_acquire))
                    return false;
                w.thread.join();
                return true;
            });
            // Shared between the thread and its list entry. The thread sets it last, with release
            // order, so a later fetch can join that thread without blocking.
            auto ended = std::make_shared<std::atomic<bool>>(false);
            workers_.push_back({std::thread([this, address, ended, finished = std::move(finished)]() mutable {
                std::string bytes;
                hresult status = download(address, bytes);
                queue_.post([finished = std::move(finished), status, bytes = std::move(bytes)]() mutable {
                    finished(status, std::move(bytes));
                });
                queue_.worker_finished();
                ended->store(true, std::memory_order_release);
            }), ended});
            return;
        }
        std::string bytes;
        hresult status = E_INVALIDARG;
        if (starts_with_scheme(address, "file:")) {
            std::string path = address.substr(5);
            if (path.rfind("//", 0) == 0)
                path = path.substr(2);
            status = read_whole_file(path, bytes);
        } else if (starts_with_scheme(address, "res:")) {
            const std::string file = resource_page_file(resources_, address);
            status = file.empty() ? E_INVALIDARG : read_whole_file(file, bytes);
        } else if (address.find(':') == std::string::npos || address.find(':') == 1) {
            status = read_whole_file(address, bytes); // a plain path
        }
        queue_.post([finished = std::move(finished), status, bytes = std::move(bytes)]() mutable {
            finished(status, std::move(bytes));
        });
    }

private:
    static hresult download(const std::string& url, std::string& bytes)
    {
        static std::once_flag init;
        // download runs on worker threads, so call_once makes curl's process-wide setup happen
        // exactly once.
        std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        CURL* curl = curl_easy_init();
        if (!curl)
            return E_OUTOFMEMORY;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
        // Follows at most 5 redirects and gives up after 60 seconds. NOSIGNAL stops libcurl from
        // using signals, which it needs when running off the main thread.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        CURLcode rc = curl_easy_perform(curl);
        long code = 0;
        // The response code is read before cleanup frees the handle.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_cleanup(curl);
        if (rc != CURLE_OK)
            return E_FAIL;
        // For http and https, a status of 400 or more also counts as failure even though the
        // transfer itself succeeded.
        if ((url.rfind("http", 0) == 0) && code >= 400)
            return E_FAIL;
        return S_OK;
    }

    ui_queue& queue_;
    std::string resources_;
    struct worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex mutex_;
    std::vector<worker> workers_;
};

}

// Uses the text after the last slash, or skips the four characters of "res:" when there is none.
// For example, "res:about" maps to folder + "/pages/about.htm". Returns empty for an empty folder,
// an empty name or a name containing "..".
std::string resource_page_file(std::string_view resource_folder, std::string_view address)
{
    const auto slash = address.find_last_of('/');
    const std::string_view name = address.substr(slash == std::string_view::npos ? 4 : slash + 1);
    if (resource_folder.empty() || name.empty() || name.find("..") != std::string_view::npos)
        return {};
    return std::string(resource_folder) + "/pages/" + std::string(name) + ".htm";
}

std::unique_ptr<url_loader> make_standard_url_loader(ui_queue& queue, std::string resource_folder)
{
    return std::make_unique<standard_loader>(queue, std::move(resource_folder));
}

}
