#pragma once

#include "broadcast/smtp/smtp_context.h"
#include "broadcast/smtp/smtp_reply.h"
#include "platform/net/tcp_socket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace broadcast::smtp {

// The mail thread's connection to the SMTP server. Every wait goes in ticks over the socket
// and the thread's queue: a WM_QUIT taken from the queue ends the wait as interrupted, and
// after the configured number of silent ticks the user is asked (1145) to retry or cancel.
class CSocketEx {
public:
    explicit CSocketEx(const smtp_context& context) : context_(context) { }

    // Connects to the host; false when it cannot be resolved or reached, or the wait was
    // cancelled or interrupted (see interrupted()).
    bool Connect(const std::string& host, std::uint16_t port);

    // The next reply line with its line end; its length, or -1 when the connection ended
    // or failed, the wait was cancelled or interrupted, or no line end came within the buffer.
    int GetLine(std::string& line);
    // The code of the next whole reply (its lines up to the "ddd " line); -1 when the reply
    // is missing, malformed, of more than 100 lines or 64 KiB, or has a line over 2048 bytes.
    int GetResponse();
    // The lines of the reply GetResponse read last, joined by CR LF (without the last line end).
    const std::string& last_reply() const { return last_reply_; }
    // Sends all of the text; false when it cannot.
    bool SendText(std::string_view text);
    // Sends a file's bytes, doubling a "." that begins a line; 0 on success, -1 on failure.
    // `progress`, when given, hears the file's bytes sent so far and its size after each block.
    int SendFile(const std::string& path, const send_progress& progress = {});

    // From now on a silence as long as the configured wait ends the wait without asking.
    void stop_asking() { ask_ = false; }
    // True once a WM_QUIT ended a wait.
    bool interrupted() const { return interrupted_; }
    // True once a wait ran past the configured time without an answer.
    bool timed_out() const { return timed_out_; }
    // Why the connection failed, as the internet layer numbers it (0: it did not fail).
    std::uint32_t network_error() const { return network_error_; }
    std::string local_address_literal() const { return socket_.local_address_literal(); }
    void Close();

private:
    enum class wait_for { readable, writable };
    bool wait(wait_for what);
    bool send_all(std::string_view data);

    const smtp_context& context_;
    platform::net::tcp_socket socket_;
    reply_buffer buffer_;
    bool interrupted_ = false;
    bool timed_out_ = false;
    std::uint32_t network_error_ = 0;
    std::string last_reply_;
    bool ask_ = true;
};

}
