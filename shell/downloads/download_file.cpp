/*
 * Downloads an address into a folder and answers the published path, or an empty string on any
 * failure. open_address opens the address and, for http, settles the status. fetch then reads 64
 * KiB blocks under the body limit and the stop token, checking the head is a picture when one is
 * required, and writes into a hidden temporary file. publish hard-links the complete file under
 * the first free candidate name. request_handle and partial_file release the handle and the hidden
 * name on every return path, and download_file turns any exception into the empty answer.
 */
#include "shell/downloads/download_file.h"

#include "core/files/file_path.h"
#include "core/files/picture_format.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "platform/inet/inet_constants.h"
#include "platform/inet/last_error.h"
#include "shell/downloads/download_name.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

namespace inet = platform::inet;

constexpr const char* trace_name = "downloadFile()";
// publish tries counters from -1 through 9999 before giving up.
constexpr long most_candidates = 10000;
constexpr std::size_t block_size = 64 * 1024;

// Closes the request handle when the fetch ends, however it ends.
class request_handle {
public:
    request_handle(inet::internet& layer, inet::hinternet handle) : layer_(layer), handle_(handle) { }
    ~request_handle() { reset(); }
    request_handle(const request_handle&) = delete;
    request_handle& operator=(const request_handle&) = delete;

    inet::hinternet get() const { return handle_; }
    // The caller closes it from now on.
    void release_without_close() { handle_ = nullptr; }
    // The current handle is closed before the new one is taken; calling it with no argument just
    // closes.
    void reset(inet::hinternet handle = nullptr)
    {
        if (handle_)
            layer_.close_handle(handle_);
        handle_ = handle;
    }

private:
    inet::internet& layer_;
    inet::hinternet handle_;
};

// The file being written, under a hidden name of the folder until it is complete, so that
// a save or broadcast meanwhile never takes a part of it for the file; the hidden name is
// always removed, and the file stays only under the name it is given once complete.
class partial_file {
public:
    partial_file() = default;
    // The hidden name is unlinked even after a successful publish, so the data stays only under
    // the published hard link.
    ~partial_file()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    partial_file(const partial_file&) = delete;
    partial_file& operator=(const partial_file&) = delete;

    bool create_in(const std::string& folder)
    {
        std::string pattern = core::path_combine(folder, ".download-XXXXXX");
        // mkostemp fills the X's with a unique suffix and creates the file exclusively; O_CLOEXEC
        // keeps the descriptor out of child processes.
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0)
            return false;
        path_ = std::move(pattern);
        return true;
    }
    const std::string& path() const { return path_; }

    bool write_all(const char* data, std::size_t size)
    {
        // Short writes loop and EINTR retries; a zero-byte write counts as failure so the loop
        // cannot spin.
        while (size > 0) {
            const auto written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    bool close()
    {
        // fd_ is cleared before closing, so the destructor never closes the descriptor a second
        // time, whatever close answers.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_ = -1;
    std::string path_;
};

bool exists(const std::string& path)
{
    struct stat info {};
    // lstat is used, so a dangling symbolic link still counts as taken.
    return ::lstat(path.c_str(), &info) == 0;
}

bool is_http(const std::string& address)
{
    // http and https both match, since only the first four letters are compared.
    return core::starts_with_ignoring_case(address, "http");
}

std::string failed(const char* what)
{
    TRACE_LOG("%s: finish, %s\n", trace_name, what);
    return {};
}

// Opens the address and, for http(s), settles the status: 2xx goes on, a 407 asks for the
// proxy login and opens again, anything else ends the fetch. Null when it ended.
inet::hinternet open_address(inet::internet& layer, inet::hinternet session, const download_request& request)
{
    const inet::url_fetch_limits limits {request.stop, request.max_body};
    // Each round opens a fresh handle; when the loop continues, request_handle closes the previous
    // round's handle.
    while (!request.stop.stop_requested()) {
        request_handle file(layer, layer.open_url_limited(session, request.address, "Accept: */*",
                                       inet::flag_reload, limits));
        TRACE_LOG("%s: session.OpenURL(..) finished, pInetFile: = %x\n", trace_name,
            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(file.get())));
        if (!file.get()) {
            TRACE_LOG("%s: session.OpenURL(..) caused exception, ErrorCode: = %d\n", trace_name,
                static_cast<int>(inet::last_error()));
            return nullptr;
        }
        if (!is_http(request.address)) {
            const auto handle = file.get();
            file.release_without_close();
            return handle;
        }
        TRACE_LOG("%s: verify HTTP Response Code\n", trace_name);
        std::string status_text;
        layer.query_info(file.get(), inet::query_status_code, status_text);
        // atoi gives 0 for an unreadable status, which falls outside 2xx and ends the fetch.
        const int status = std::atoi(status_text.c_str());
        TRACE_LOG("%s: QueryInfoStatusCode: = %d\n", trace_name, status);
        if (status == 407) {
            TRACE_LOG("%s: proxy authentication required\n", trace_name);
            const auto prompt = layer.error_dialog(file.get(), inet::error_internet_incorrect_password,
                inet::error_ui_flags_generate_data | inet::error_ui_flags_change_options);
            TRACE_LOG("%s: ErrorDlg finished, dwPrompt: = %d\n", trace_name, static_cast<int>(prompt));
            // Only a retry answer from the dialog reopens the address; any other answer ends the
            // fetch.
            if (prompt == inet::error_internet_force_retry)
                continue;
            TRACE_LOG("%s: finish, proxy authentication failed\n", trace_name);
            return nullptr;
        }
        if (status < 200 || status > 299) {
            TRACE_LOG("%s: finish, wrong status code\n", trace_name);
            return nullptr;
        }
        const auto handle = file.get();
        file.release_without_close();
        return handle;
    }
    return nullptr;
}

// Gives the complete file the first free candidate name, made exclusively (a hard link never
// replaces what is there, a symbolic link included); the name, or "" when none could be made.
std::string publish(const download_request& request, const partial_file& file)
{
    const auto name = download_file_name(request.address);
    // Each counter gives a plain name and a placeholder name, and a counter is skipped when the
    // other form's name is taken, so the two forms never share a counter.
    for (long counter = -1; counter < most_candidates; ++counter) {
        const auto plain = core::path_combine(request.folder, download_candidate(name, counter, false));
        const auto placeholder = core::path_combine(request.folder, download_candidate(name, counter, true));
        const auto& target = request.pull_format ? placeholder : plain;
        const auto& other = request.pull_format ? plain : placeholder;
        if (exists(other))
            continue;
        // link fails with EEXIST instead of replacing a file, so a taken name moves on to the next
        // counter; any other error ends the search.
        if (::link(file.path().c_str(), target.c_str()) == 0)
            return target;
        if (errno != EEXIST) {
            TRACE_LOG("%s: finish, failed to open file: = %s\n", trace_name, target.c_str());
            return {};
        }
    }
    TRACE_LOG("%s: finish, failed to open file: = %s\n", trace_name, name.c_str());
    return {};
}

std::string fetch(inet::internet& layer, inet::hinternet session, const download_request& request)
{
    TRACE_LOG("%s: start, url: %s, fPullFormat: = %d\n", trace_name, masked_address(request.address).c_str(),
        request.pull_format ? 1 : 0);
    // Mode 0700 applies only when the folder is created; an existing folder is used as it is.
    if (::mkdir(request.folder.c_str(), 0700) != 0 && errno != EEXIST)
        return failed("the download folder cannot be made");

    request_handle file(layer, open_address(layer, session, request));
    if (!file.get())
        return {};

    std::optional<std::uint64_t> announced;
    std::string length_text;
    // A length is accepted only as 1 to 19 plain digits, which always fits stoull; anything else
    // leaves the length unknown.
    if (is_http(request.address) && layer.query_info(file.get(), inet::query_content_length, length_text)
        && !length_text.empty() && length_text.size() < 20
        && length_text.find_first_not_of("0123456789") == std::string::npos)
        announced = std::stoull(length_text);
    TRACE_LOG("%s: file size: = %d\n", trace_name, announced ? static_cast<int>(*announced) : -1);
    if (announced && *announced > request.max_body)
        return failed("the file is larger than allowed");
    if (announced && request.length_known)
        request.length_known(*announced);

    std::vector<char> block(block_size);
    std::uint64_t total = 0;
    auto read_block = [&](std::size_t& read) {
        read = 0;
        if (request.stop.stop_requested())
            return false;
        if (!layer.read_file(file.get(), block.data(), block.size(), read))
            return false;
        total += read;
        if (read > 0 && request.taken)
            request.taken(read);
        // The total is checked after every block, so a body of unknown length still stops once it
        // passes max_body; the block that passes the limit has already been reported to taken.
        return total <= request.max_body;
    };

    // A picture must show itself as one before any file is made.
    std::string head;
    std::size_t read = 0;
    bool ended = false;
    // Whole blocks are appended, so the head may be longer than picture_format_head_size; all of
    // it is written to the file first, so nothing is lost.
    while (!ended && head.size() < core::picture_format_head_size) {
        if (!read_block(read))
            return failed("reading the file failed");
        ended = read == 0;
        head.append(block.data(), read);
    }
    // Only requests marked picture are checked; a body that ended early is judged on the shorter
    // head.
    if (request.picture && core::picture_format(head) == core::picture_kind::none)
        return failed("the file is no picture");

    partial_file local;
    if (!local.create_in(request.folder))
        return failed("the file cannot be made in the download folder");
    if (!local.write_all(head.data(), head.size()))
        return failed("writing the file failed");
    // The final zero-byte read also reaches write_all, which writes nothing for size 0.
    while (!ended) {
        if (!read_block(read))
            return failed("reading the file failed");
        ended = read == 0;
        if (!local.write_all(block.data(), read))
            return failed("writing the file failed");
    }
    // A length mismatch is tested only when a length was announced.
    if (announced && total != *announced)
        return failed("the file is shorter than announced");
    if (!local.close())
        return failed("writing the file failed");
    // The partial file is closed and the request handle released before a visible name is linked,
    // so all data has gone through the descriptor before the name appears.
    file.reset();
    auto path = publish(request, local);
    if (path.empty())
        return {};
    TRACE_LOG("%s: finish, downloading file complete\n", trace_name);
    return path;
}

}

std::string download_file(platform::inet::internet& layer, platform::inet::hinternet session,
    const download_request& request)
{
    try {
        // Any exception from fetch is traced and turned into the empty failure answer, like every
        // other failure.
        return fetch(layer, session, request);
    } catch (const std::exception& error) {
        TRACE_LOG("%s: finish, %s\n", trace_name, error.what());
    } catch (...) {
        TRACE_LOG("%s: finish, the download failed\n", trace_name);
    }
    return {};
}

}
