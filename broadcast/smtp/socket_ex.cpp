/*
 * Runs the SMTP client's socket work as try-then-wait loops: each connect, receive or send is
 * tried, and when it cannot go on yet it waits through wait(), which also watches the thread's
 * message queue. The flags interrupted_, timed_out_ and network_error_ record why a call failed
 * and stay set, so after any false or -1 the caller can tell a quit, a silence and a broken
 * connection apart. Since wait() checks interrupted_ first, every wait after a WM_QUIT fails at
 * once.
 */
#include "broadcast/smtp/socket_ex.h"

#include "core/log/trace_log.h"
#include "platform/inet/inet_constants.h"
#include "platform/prompts/message_box.h"
#include "platform/threads/thread_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace broadcast::smtp {

using platform::net::io_status;
using platform::net::wait_status;
namespace inet = platform::inet;

namespace {

// A broken connection's errno in the internet layer's numbers.
std::uint32_t broken_connection(int error)
{
    // Any errno without its own code counts as an aborted connection.
    return error == ECONNREFUSED ? inet::error_internet_cannot_connect
        : error == ETIMEDOUT     ? inet::error_internet_timeout
        : error == ECONNRESET || error == EPIPE ? inet::error_internet_connection_reset
                                                : inet::error_internet_connection_aborted;
}

}

bool CSocketEx::wait(wait_for what)
{
    // Only silent ticks count, and the count restarts on each call; e.g. wait_timeout 25 with
    // one-second ticks asks after 25 silent seconds of this wait.
    unsigned ticks = 0;
    for (;;) {
        if (interrupted_)
            return false;
        wait_status status = what == wait_for::readable ? socket_.wait_readable(context_.tick)
                                                        : socket_.wait_writable(context_.tick);
        if (status == wait_status::ready)
            return true;
        // Queue activity is no tick; only a WM_QUIT ends the wait, and any other message sends it
        // back to waiting.
        if (status == wait_status::queue) {
            if (platform::threads::peek(platform::threads::WM_QUIT, platform::threads::WM_QUIT, true)) {
                interrupted_ = true;
                return false;
            }
            continue;
        }
        if (++ticks < context_.wait_timeout)
            continue;
        // With asking stopped, or after any answer but Retry, the silence ends as a time-out;
        // Retry grants another full wait_timeout.
        if (!ask_) {
            timed_out_ = true;
            return false;
        }
        int answer = context_.prompt.message_box(context_.strings, smtp_time_out_question,
            platform::prompts::MB_RETRYCANCEL | platform::prompts::MB_ICONEXCLAMATION);
        if (answer != platform::prompts::IDRETRY) {
            timed_out_ = true;
            return false;
        }
        ticks = 0;
    }
}

bool CSocketEx::Connect(const std::string& host, std::uint16_t port)
{
    std::string error;
    if (!socket_.start_connect(host, port, error)) {
        TRACE_LOG("CSocketEx::Connect() - %s\n", error.c_str());
        // Every failure to start, not only an unknown name, is reported as unresolved, which
        // smtp_outcome shows as the server-not-found box.
        network_error_ = inet::error_internet_name_not_resolved;
        return false;
    }
    for (;;) {
        if (!wait(wait_for::writable))
            return false;
        bool next_started = false;
        int failure = socket_.finish_connect(next_started);
        // When one address failed and another was started, the writable wait begins again for the
        // new one.
        if (next_started)
            continue;
        if (failure != 0) {
            TRACE_LOG("CSocketEx::Connect() - %s\n", std::strerror(failure));
            network_error_ = broken_connection(failure);
            return false;
        }
        return true;
    }
}

int CSocketEx::GetLine(std::string& line)
{
    line.clear();
    for (;;) {
        if (auto taken = buffer_.take_line()) {
            line = std::move(*taken);
            return static_cast<int>(line.size());
        }
        // A full buffer with no line end means a line longer than the buffer; it is told as a
        // malformed answer, not as a broken connection.
        if (buffer_.full()) {
            TRACE_LOG("CSocketEx::GetLine() - reply line longer than %zu bytes\n", reply_buffer::capacity);
            network_error_ = inet::error_http_invalid_server_response;
            return -1;
        }
        auto got = socket_.receive(buffer_.space(), buffer_.free_space());
        if (got.status == io_status::done) {
            // Zero bytes from a ready socket means the server closed its side.
            if (got.count == 0) {
                network_error_ = inet::error_internet_connection_aborted;
                return -1;
            }
            buffer_.commit(got.count);
            continue;
        }
        if (got.status == io_status::failed) {
            network_error_ = broken_connection(got.error);
            return -1;
        }
        if (!wait(wait_for::readable))
            return -1;
    }
}

int CSocketEx::GetResponse()
{
    reply_collector reply;
    std::string line;
    last_reply_.clear();
    for (;;) {
        if (GetLine(line) < 0)
            return -1;
        // The collector sees the line with its line end; only the kept copy is stripped. The line
        // is kept even when the collector fails, so a codeless answer such as "hello" is still
        // reported.
        const auto state = reply.add(line);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        last_reply_ += (last_reply_.empty() ? "" : "\r\n") + line;
        switch (state) {
        case reply_collector::state::more:
            continue;
        case reply_collector::state::done:
            return reply.code();
        case reply_collector::state::failed:
            network_error_ = inet::error_http_invalid_server_response;
            return -1;
        }
    }
}

bool CSocketEx::send_all(std::string_view data)
{
    while (!data.empty()) {
        auto sent = socket_.send_some(data);
        if (sent.status == io_status::done) {
            data.remove_prefix(sent.count);
            continue;
        }
        if (sent.status == io_status::failed) {
            network_error_ = broken_connection(sent.error);
            return false;
        }
        if (!wait(wait_for::writable))
            return false;
    }
    return true;
}

bool CSocketEx::SendText(std::string_view text)
{
    return send_all(text);
}

int CSocketEx::SendFile(const std::string& path, const send_progress& progress)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    struct stat status {};
    if (!file || ::fstat(::fileno(file.get()), &status) != 0) {
        TRACE_LOG("CSocketEx::SendFile() - can't open source file, %s", path.c_str());
        return -1;
    }
    const auto total = static_cast<std::uint64_t>(status.st_size);
    std::uint64_t sent = 0;
    // Large blocks: the number of sends, not the copying, bounds the speed.
    std::vector<char> block(64 * 1024);
    std::string stuffed;
    // Starts true so that a dot at the very start of the file is doubled. It carries over between
    // blocks, so a line that begins a new block is still caught; e.g. the line ".hidden" goes out
    // as "..hidden".
    bool line_start = true;
    for (;;) {
        std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
        if (got == 0)
            break;
        stuffed.clear();
        for (std::size_t i = 0; i < got; ++i) {
            if (line_start && block[i] == '.')
                stuffed += '.';
            stuffed += block[i];
            line_start = block[i] == '\n';
        }
        if (!send_all(stuffed)) {
            if (interrupted_)
                TRACE_LOG("CSocketEx::SendFile() - quit message arrived\n");
            return -1;
        }
        // Progress counts file bytes, not the stuffed bytes sent; min keeps it within the size
        // taken at open if the file grew.
        sent += got;
        if (progress)
            progress(std::min(sent, total), total);
    }
    // fread returns 0 both at the end and on an error, so the error is told apart only here.
    if (std::ferror(file.get()))
        return -1;
    return 0;
}

void CSocketEx::Close()
{
    socket_.shutdown_send();
    socket_.close();
}

}
