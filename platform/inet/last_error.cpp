/*
 * Keeps the internet layer's last error code, response text and failure subject in one
 * thread-local record per thread, so a failure on one thread never overwrites another thread's
 * error.
 */
#include "platform/inet/last_error.h"

#include <utility>

namespace platform::inet {

namespace {

struct thread_error {
    std::uint32_t error = 0;
    std::string response;
    std::string subject;
};

thread_error& current()
{
    thread_local thread_error state;
    return state;
}

}

std::uint32_t last_error()
{
    return current().error;
}

const std::string& last_response()
{
    return current().response;
}

const std::string& last_failure_subject()
{
    return current().subject;
}

bool fail(std::uint32_t error, std::string text, std::string subject)
{
    current().error = error;
    current().response = std::move(text);
    current().subject = std::move(subject);
    return false;
}

void clear_last_error()
{
    // Only the code is reset: the response and subject still hold the previous failure's text
    // until the next fail.
    current().error = 0;
}

}
