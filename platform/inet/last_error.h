#pragma once

#include <cstdint>
#include <string>

namespace platform::inet {

// The calling thread's last error of the internet layer and the text that goes with it
// (the server's last response or our description of the failure).
std::uint32_t last_error();
const std::string& last_response();
// What the last failure was about when it was not the server: the proxy's address.
const std::string& last_failure_subject();

// Records a failure on the calling thread; returns false so a failing call can end with it.
bool fail(std::uint32_t error, std::string text, std::string subject = {});
// Records success: error 0 and the text unchanged.
void clear_last_error();

}
