/*
 * Runs one HTTP(S) or FTP request on a libcurl easy handle, driven on the caller's thread by a
 * multi handle of its own. The constructor sets every option from transfer_settings. One send_
 * call adds the handle to the multi handle and runs drive_until until the response arrives; for a
 * streamed body it stops once libcurl first asks for data, and write and end_body then feed the
 * body piece by piece. available and read hand out the buffered reply. libcurl's callbacks record
 * everything into the object's fields, and finish or abort_with turns the outcome into a status or
 * a stored failure, which report_failure passes to fail. The observer's stop token wakes the poll
 * and cancels the transfer.
 */
#include "platform/inet/curl_transfer.h"

#include "platform/inet/curl_failure.h"
#include "platform/inet/http_headers.h"
#include "platform/inet/inet_constants.h"
#include "platform/inet/last_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::inet {

namespace {

using clock_type = std::chrono::steady_clock;

// One mebibyte.
constexpr long upload_block_size = 1L << 20;

// The proxy bypass list as libcurl reads it: names separated by commas.
std::string curl_bypass_list(std::string text)
{
    // "a.local; b.local" becomes "a.local,,b.local"; libcurl reads the empty name between the two
    // commas as nothing.
    std::replace(text.begin(), text.end(), ';', ',');
    std::replace(text.begin(), text.end(), ' ', ',');
    return text;
}

// Collects the schemes a proxy offers in its Proxy-Authenticate fields as CURLAUTH bits. The
// scheme is the value's first word, compared without case: "NTLM" and "Basic realm=x" give
// CURLAUTH_NTLM | CURLAUTH_BASIC. Unknown schemes add no bit.
unsigned long auth_bits(const std::string& headers)
{
    unsigned long bits = 0;
    for (const auto& value : field_values(headers, "Proxy-Authenticate")) {
        auto scheme = value.substr(0, value.find(' '));
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (scheme == "basic")
            bits |= CURLAUTH_BASIC;
        else if (scheme == "digest")
            bits |= CURLAUTH_DIGEST;
        else if (scheme == "ntlm")
            bits |= CURLAUTH_NTLM;
        else if (scheme == "negotiate")
            bits |= CURLAUTH_NEGOTIATE;
    }
    return bits;
}

// A browser's redirects: a POST answered by 301, 302 or 303 continues as a GET without its body.
void follow_redirects_as_browsers_do(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_POSTREDIR, 0L);
}

// A header line that is only CRLF, or only LF, is the blank line that closes a header block.
bool is_line_end(const char* data, size_t size)
{
    return (size == 2 && data[0] == '\r' && data[1] == '\n') || (size == 1 && data[0] == '\n');
}

}

curl_transfer::curl_transfer(const transfer_settings& settings, request_observer observer)
    : idle_timeout_(settings.idle_timeout), observer_(std::move(observer)), max_body_(settings.max_body)
{
    // If either handle cannot be made, the constructor stops here and start reports the failure.
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!easy_ || !multi_)
        return;
    curl_easy_setopt(easy_, CURLOPT_URL, settings.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes its message into error_text_, and finish passes that text to
    // describe_curl_failure.
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_);
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    bool ftp = settings.url.compare(0, 6, "ftp://") == 0;
    kind_http_ = !ftp;
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, ftp ? "ftp" : "http,https");
    if (settings.share)
        curl_easy_setopt(easy_, CURLOPT_SHARE, settings.share);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    // A max_body_ of 0 means no limit, both here and in on_write.
    if (max_body_ != 0)
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body_));

    // Servers are always verified; a CA file or folder only says whom to trust.
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    // A value of 2 also requires the certificate to name the host in the URL.
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.ca_file.empty())
        curl_easy_setopt(easy_, CURLOPT_CAINFO, settings.ca_file.c_str());
    if (!settings.ca_path.empty())
        curl_easy_setopt(easy_, CURLOPT_CAPATH, settings.ca_path.c_str());

    if (settings.access_type == open_type_direct) {
        // An empty proxy string turns off every proxy, including any taken from the environment.
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    } else if (settings.access_type == open_type_proxy) {
        curl_easy_setopt(easy_, CURLOPT_PROXY, settings.proxy.c_str());
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, curl_bypass_list(settings.proxy_bypass).c_str());
        // With a bypass list, the proxy may not be used for this host, so proxy_ stays empty and a
        // refused connection is described as the server's. note_environment_proxy may still fill
        // proxy_ later.
        if (settings.proxy_bypass.empty())
            proxy_ = settings.proxy;
    }
    if (settings.proxy_login) {
        curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, settings.proxy_login->user.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, settings.proxy_login->password.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROXYAUTH, settings.proxy_auth);
    }

    if (ftp) {
        curl_easy_setopt(easy_, CURLOPT_USERNAME, settings.user.c_str());
        curl_easy_setopt(easy_, CURLOPT_PASSWORD, settings.password.c_str());
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION,
            settings.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, settings.follow_redirects ? 1L : 0L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
        follow_redirects_as_browsers_do(easy_);
        // A secure request never continues in the clear.
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, settings.secure ? "https" : "http,https");
        // An empty file name turns on libcurl's cookie engine without reading any file, so cookies
        // set during redirects are sent back.
        curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, settings.agent.c_str());
        if (!settings.referrer.empty())
            curl_easy_setopt(easy_, CURLOPT_REFERER, settings.referrer.c_str());
        for (const auto& line : settings.headers)
            header_list_ = curl_slist_append(header_list_, line.c_str());
        // An empty "Expect:" removes the 100-continue header, so a body goes out without waiting
        // for an interim reply.
        header_list_ = curl_slist_append(header_list_, "Expect:");
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
        // An empty verb means GET. Every verb other than GET and HEAD is sent as a POST body, and
        // CUSTOMREQUEST replaces the method's name, as for PUT.
        if (settings.verb == "GET" || settings.verb.empty()) {
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        } else if (settings.verb == "HEAD") {
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(easy_, CURLOPT_POST, 1L);
            if (settings.verb != "POST")
                curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, settings.verb.c_str());
        }
    }

    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &curl_transfer::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &curl_transfer::on_write);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &curl_transfer::on_read);
    curl_easy_setopt(easy_, CURLOPT_READDATA, this);
    // Bodies of many megabytes go out in large blocks: fewer turns of the transfer loop.
    curl_easy_setopt(easy_, CURLOPT_UPLOAD_BUFFERSIZE, upload_block_size);
    curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, &curl_transfer::on_seek);
    curl_easy_setopt(easy_, CURLOPT_SEEKDATA, this);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &curl_transfer::on_progress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy_, CURLOPT_DEBUGFUNCTION, &curl_transfer::on_debug);
    curl_easy_setopt(easy_, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy_, CURLOPT_VERBOSE, 1L);
    // Armed only after multi_ exists, because the callback wakes that handle.
    arm_stop_wakeup();
}

curl_transfer::~curl_transfer()
{
    // The stop callback goes first, so no wakeup can reach a multi handle that is being cleaned
    // up.
    stop_wakeup_.reset();
    // A handle still in the multi handle is removed before either handle is cleaned up.
    if (in_multi_)
        curl_multi_remove_handle(multi_, easy_);
    if (easy_)
        curl_easy_cleanup(easy_);
    if (multi_)
        curl_multi_cleanup(multi_);
    curl_slist_free_all(header_list_);
    if (file_fd_ >= 0)
        ::close(file_fd_);
}

void curl_transfer::arm_stop_wakeup()
{
    stop_wakeup_.reset();
    // The callback captures only the multi handle, not this. A stop request wakes curl_multi_poll,
    // so drive_until sees the stop without waiting out its poll interval.
    if (multi_ && observer_.stop.stop_possible()) {
        CURLM* multi = multi_;
        stop_wakeup_ = std::make_unique<std::stop_callback<std::function<void()>>>(
            observer_.stop, std::function<void()>([multi] { curl_multi_wakeup(multi); }));
    }
}

void curl_transfer::set_observer(request_observer observer)
{
    // The old token's callback is dropped before the new observer's token is armed.
    stop_wakeup_.reset();
    observer_ = std::move(observer);
    arm_stop_wakeup();
}

bool curl_transfer::send_memory(std::string body)
{
    memory_body_ = std::move(body);
    // The length libcurl announces comes from the body itself; on_read copies from memory_body_ at
    // body_offset_.
    total_ = memory_body_.size();
    return start(body_kind::memory) && drive_until(&curl_transfer::response_seen);
}

bool curl_transfer::send_file(const std::string& path)
{
    // The descriptor stays open until the destructor closes it, and on_read reads from it with
    // pread at body_offset_.
    file_fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (file_fd_ < 0 || ::fstat(file_fd_, &info) != 0)
        return fail(error_invalid_parameter, "The request body cannot be read: " + path + ": " + std::strerror(errno));
    total_ = static_cast<std::uint64_t>(info.st_size);
    return start(body_kind::file) && drive_until(&curl_transfer::response_seen);
}

bool curl_transfer::send_streamed(std::uint64_t total)
{
    total_ = total;
    // Returns once libcurl first asks for the body, leaving the transfer paused for write to feed.
    return start(body_kind::streamed) && drive_until(&curl_transfer::asked_for_body) && report_failure();
}

bool curl_transfer::send_without_body()
{
    return start(body_kind::none) && drive_until(&curl_transfer::response_seen);
}

bool curl_transfer::start(body_kind kind)
{
    if (!easy_ || !multi_)
        return fail(error_not_enough_memory, "The transfer could not be set up");
    // Each object sends one request: once the handle has been added or the transfer has finished,
    // every further send is refused.
    if (in_multi_ || finished_)
        return fail(error_internet_incorrect_handle_state, "The request was sent already");
    kind_ = kind;
    // The declared size is the length libcurl announces; end_body refuses a streamed body shorter
    // than it.
    if (kind != body_kind::none)
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total_));
    else
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
        return fail(error_internet_internal_error, "The transfer could not be started");
    in_multi_ = true;
    return true;
}

bool curl_transfer::write(const void* data, std::size_t size)
{
    if (kind_ != body_kind::streamed || body_ended_)
        return fail(error_internet_incorrect_handle_state, "The request takes no body written in pieces now");
    if (finished_)
        return report_failure() && fail(error_internet_connection_aborted, "The server ended the exchange early");
    // total_ minus streamed_sent_ is the room left: with a total of 100 and 60 bytes sent, at most
    // 40 more are accepted.
    if (size > total_ - streamed_sent_)
        return fail(error_invalid_parameter, "The body is longer than announced");
    // The caller's buffer is lent to on_read only for this call. Resuming the paused read lets
    // libcurl take it, drive_until runs until chunk_taken, and the pointer is cleared before
    // returning.
    chunk_ = static_cast<const char*>(data);
    chunk_left_ = size;
    curl_easy_pause(easy_, CURLPAUSE_CONT);
    drive_until(&curl_transfer::chunk_taken);
    bool taken = chunk_left_ == 0;
    chunk_ = nullptr;
    chunk_left_ = 0;
    // Bytes still left mean the transfer ended before the server took the whole piece.
    if (!taken)
        return report_failure() && fail(error_internet_connection_aborted, "The server ended the exchange early");
    if (observer_.upload_progress)
        observer_.upload_progress(streamed_sent_, total_);
    return true;
}

bool curl_transfer::end_body()
{
    if (kind_ != body_kind::streamed || body_ended_)
        return fail(error_internet_incorrect_handle_state, "The request has no open body");
    body_ended_ = true;
    // A body short of the announced total is refused, unless the transfer has already finished, in
    // which case its own outcome is reported.
    if (streamed_sent_ != total_ && !finished_) {
        abort_with(error_internet_incorrect_handle_state, "The body is shorter than announced");
        return report_failure();
    }
    // With no chunk lent, on_read now returns 0, which ends the body.
    curl_easy_pause(easy_, CURLPAUSE_CONT);
    return drive_until(&curl_transfer::response_seen);
}

bool curl_transfer::available(std::size_t& bytes)
{
    bytes = 0;
    // Only a transfer that is in progress or finished has a reply to read.
    if (!in_multi_ && !finished_)
        return fail(error_internet_incorrect_handle_state, "The request was not sent");
    // Bytes already buffered are handed out even when driving failed; the failure is reported once
    // the buffer is empty.
    if (!drive_until(&curl_transfer::body_available) && !body_available())
        return false;
    bytes = body_.size() - body_pos_;
    return true;
}

bool curl_transfer::read(void* buffer, std::size_t size, std::size_t& read)
{
    read = 0;
    std::size_t ready = 0;
    if (!available(ready))
        return false;
    read = std::min(size, ready);
    std::memcpy(buffer, body_.data() + body_pos_, read);
    body_pos_ += read;
    // A fully consumed buffer is emptied, so body_ holds only bytes not yet read.
    if (body_pos_ == body_.size()) {
        body_.clear();
        body_pos_ = 0;
    }
    return true;
}

// Runs the transfer until the condition holds or it ends; false (with the last error set)
// when it failed. Buffered response bytes stay readable after a failure.
bool curl_transfer::drive_until(bool (curl_transfer::*done)() const)
{
    // The idle clock restarts on every call, and on_progress moves it forward whenever bytes move.
    last_activity_ = clock_type::now();
    // Polls a quarter of the idle timeout at a time, clamped to 10 through 100 ms: 30000 ms gives
    // 100, and 20 ms gives 10.
    auto poll_ms = static_cast<int>(std::clamp<long long>(idle_timeout_.count() / 4, 10, 100));
    while (!finished_ && !(this->*done)()) {
        if (observer_.stop.stop_requested()) {
            abort_with(error_internet_operation_cancelled, "The operation was cancelled");
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            abort_with(error_internet_internal_error, "The transfer failed inside libcurl");
            break;
        }
        int queued = 0;
        // Only a completion message counts; finish records its result.
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE)
                finish(message->data.result);
        }
        // Checked again after perform, so the loop never polls once the transfer is finished or
        // the condition holds.
        if (finished_ || (this->*done)())
            break;
        if (clock_type::now() - last_activity_ > idle_timeout_) {
            abort_with(error_internet_timeout, "The operation timed out: no data moved for "
                    + std::to_string(idle_timeout_.count()) + " ms");
            break;
        }
        // Waits for socket activity, the interval, or a wakeup from the stop callback.
        curl_multi_poll(multi_, nullptr, 0, poll_ms, nullptr);
    }
    return report_failure();
}

void curl_transfer::finish(CURLcode code)
{
    finished_ = true;
    // response_ready_ is set so that readers stop waiting.
    response_ready_ = true;
    if (in_multi_) {
        curl_multi_remove_handle(multi_, easy_);
        in_multi_ = false;
    }
    // With no complete block recorded, the partial one received is kept.
    if (response_headers_.empty())
        response_headers_ = current_headers_;
    long response = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response);
    // libcurl reported success even though the connection ended inside the header block.
    if (code == CURLE_OK && kind_http_ && !headers_complete_) {
        // The connection closed inside the response's header block.
        failure_error_ = error_internet_connection_aborted;
        failure_message_ = "The connection with the server was terminated abnormally: the reply's headers were cut";
    } else if (code == CURLE_OK) {
        // For FTP the code is the server's last reply code.
        status_ = static_cast<int>(response);
    } else if (kind_http_ && headers_complete_ && status_ >= 300
        && (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR)) {
        // The server answered while the body was still going out and then closed: its answer
        // is the response (the status its header block gave), not the broken send.
    } else {
        long connect_code = 0;
        curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connect_code);
        // The CONNECT code is the proxy's reply to the tunnel request.
        if (connect_code == 407) {
            // The proxy refused the tunnel: the caller sees its answer as the response.
            response_headers_ = current_headers_;
            status_ = 407;
        } else if (body_too_large_ || code == CURLE_FILESIZE_EXCEEDED) {
            failure_error_ = error_not_enough_memory;
            failure_message_ = "The reply is longer than the " + std::to_string(max_body_) + " bytes allowed";
        } else if (callback_failed_) {
            failure_error_ = error_not_enough_memory;
            failure_message_ = "The transfer failed while handling data";
        } else if (code == CURLE_ABORTED_BY_CALLBACK && observer_.stop.stop_requested()) {
            failure_error_ = error_internet_operation_cancelled;
            failure_message_ = "The operation was cancelled";
        } else {
            long verify = 0;
            long os_errno = 0;
            curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &verify);
            curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &os_errno);
            auto failure = describe_curl_failure(code, verify, os_errno, error_text_, !proxy_.empty());
            if (code == CURLE_UNSUPPORTED_PROTOCOL && response >= 300 && response < 400)
                failure.error = error_http_redirect_failed; // a redirect to a scheme not allowed
            failure_error_ = failure.error;
            failure_message_ = failure.message;
            // The proxy's address is stored as the subject that accompanies the failure.
            if (failure.error == error_internet_proxy_server_unreachable)
                failure_subject_ = proxy_;
        }
    }
    // After a 407, the schemes the proxy offered are recorded for the caller's next attempt.
    if (status_ == 407)
        proxy_auth_offered_ = auth_bits(response_headers_);
}

// Ends the transfer at once without waiting for libcurl: the handle is removed, the transfer is
// marked finished, and the failure is stored. Any status already received stays.
void curl_transfer::abort_with(std::uint32_t error, std::string message)
{
    if (in_multi_) {
        curl_multi_remove_handle(multi_, easy_);
        in_multi_ = false;
    }
    finished_ = true;
    response_ready_ = true;
    failure_error_ = error;
    failure_message_ = std::move(message);
}

// With no failure stored, returns true; otherwise fail receives the stored error, message and
// subject.
bool curl_transfer::report_failure() const
{
    if (failure_error_ == 0)
        return true;
    return fail(failure_error_, failure_message_, failure_subject_);
}

// libcurl calls this once for each header line. A line starting with "HTTP/" opens a new block (an
// interim reply, a redirect or a proxy's CONNECT answer), so the previous block is replaced. At
// the blank line the block is complete; only a status of 200 or above becomes the response, so 1xx
// blocks are skipped.
size_t curl_transfer::on_header(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<curl_transfer*>(self);
    size_t bytes = size * count;
    try {
        if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
            transfer->current_headers_.assign(data, bytes);
            transfer->headers_complete_ = false;
        }
        else
            transfer->current_headers_.append(data, bytes);
        if (is_line_end(data, bytes)) {
            int status = status_code_of(transfer->current_headers_);
            if (status >= 200) {
                transfer->response_headers_ = transfer->current_headers_;
                transfer->status_ = status;
                transfer->headers_complete_ = true;
            }
        }
        // Returning any other count makes libcurl abort. Exceptions are caught here because they
        // must not pass through libcurl's C code.
        return bytes;
    } catch (...) {
        transfer->callback_failed_ = true;
        return 0;
    }
}

size_t curl_transfer::on_write(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<curl_transfer*>(self);
    size_t bytes = size * count;
    // Every byte offered is counted, refused or not: with a 1000-byte limit, 600 bytes and then
    // 500 bytes make 1100, so the second piece is refused.
    transfer->body_taken_ += bytes;
    if (transfer->max_body_ != 0 && transfer->body_taken_ > transfer->max_body_) {
        transfer->body_too_large_ = true;
        return 0;
    }
    try {
        transfer->body_.append(data, bytes);
        transfer->response_ready_ = true;
        return bytes;
    } catch (...) {
        transfer->callback_failed_ = true;
        return 0;
    }
}

size_t curl_transfer::on_read(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<curl_transfer*>(self);
    size_t room = size * count;
    // Records that libcurl has asked for body data.
    transfer->read_called_ = true;
    switch (transfer->kind_) {
    case body_kind::memory: {
        auto left = transfer->memory_body_.size() - transfer->body_offset_;
        auto n = std::min<std::uint64_t>(room, left);
        std::memcpy(data, transfer->memory_body_.data() + transfer->body_offset_, n);
        transfer->body_offset_ += n;
        return n;
    }
    case body_kind::file: {
        auto n = ::pread(transfer->file_fd_, data, room, static_cast<off_t>(transfer->body_offset_));
        // A failed read aborts the transfer.
        if (n < 0)
            return CURL_READFUNC_ABORT;
        transfer->body_offset_ += static_cast<std::uint64_t>(n);
        return static_cast<size_t>(n);
    }
    case body_kind::streamed: {
        if (transfer->chunk_left_ == 0)
            return transfer->body_ended_ ? 0 : CURL_READFUNC_PAUSE;
        auto n = std::min(room, transfer->chunk_left_);
        std::memcpy(data, transfer->chunk_, n);
        transfer->chunk_ += n;
        transfer->chunk_left_ -= n;
        transfer->streamed_sent_ += n;
        return n;
    }
    case body_kind::none:
        return 0;
    }
    return CURL_READFUNC_ABORT;
}

int curl_transfer::on_seek(void* self, curl_off_t offset, int origin)
{
    auto* transfer = static_cast<curl_transfer*>(self);
    // Only absolute seeks within the body are allowed. libcurl seeks back to send a body again, as
    // for a redirect or an authentication retry.
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > transfer->total_)
        return CURL_SEEKFUNC_FAIL;
    if (transfer->kind_ == body_kind::memory || transfer->kind_ == body_kind::file) {
        transfer->body_offset_ = static_cast<std::uint64_t>(offset);
        return CURL_SEEKFUNC_OK;
    }
    // Pieces already written are gone.
    return offset == 0 && transfer->streamed_sent_ == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_CANTSEEK;
}

int curl_transfer::on_progress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* transfer = static_cast<curl_transfer*>(self);
    // Only a change in either count counts as activity, so repeated calls with the same counts let
    // a stalled transfer time out.
    if (ulnow != transfer->seen_up_ || dlnow != transfer->seen_down_) {
        transfer->seen_up_ = ulnow;
        transfer->seen_down_ = dlnow;
        transfer->last_activity_ = clock_type::now();
        // A streamed body's progress is reported from write, and a request without a body has none
        // to report.
        if (transfer->kind_ != body_kind::streamed && transfer->kind_ != body_kind::none
            && transfer->observer_.upload_progress) {
            try {
                transfer->observer_.upload_progress(static_cast<std::uint64_t>(ulnow), transfer->total_);
            } catch (...) {
                transfer->callback_failed_ = true;
                return 1;
            }
        }
    }
    // A nonzero return aborts with CURLE_ABORTED_BY_CALLBACK, which finish reports as a
    // cancellation.
    return transfer->observer_.stop.stop_requested() ? 1 : 0;
}

int curl_transfer::on_debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    auto* transfer = static_cast<curl_transfer*>(self);
    try {
        // Each header block sent replaces the last, so after redirects the final request's headers
        // remain.
        if (type == CURLINFO_HEADER_OUT)
            transfer->request_headers_.assign(data, size);
        else if (type == CURLINFO_TEXT)
            transfer->note_environment_proxy(std::string_view(data, size));
    } catch (...) {
        transfer->callback_failed_ = true;
    }
    // The debug callback always returns 0, whatever happens in it.
    return 0;
}

// libcurl says which variables of the environment it took, and no more: "Uses proxy env
// variable https_proxy == 'http://proxy:8080'"; the bypass list (no_proxy) is told the same way.
void curl_transfer::note_environment_proxy(std::string_view text)
{
    constexpr std::string_view opening = "Uses proxy env variable ";
    constexpr std::string_view value_start = " == '";
    if (text.substr(0, opening.size()) != opening)
        return;
    const auto start = text.find(value_start);
    const auto end = text.rfind('\'');
    // The value must hold at least one character: an empty '' puts end exactly at start + 5, and
    // the line is ignored.
    if (start == std::string_view::npos || end == std::string_view::npos || end <= start + value_start.size())
        return;
    const auto variable = text.substr(opening.size(), start - opening.size());
    // The bypass variables name hosts to skip, not a proxy.
    if (variable == "no_proxy" || variable == "NO_PROXY")
        return;
    proxy_.assign(text.substr(start + value_start.size(), end - start - value_start.size()));
}

}
