#pragma once

#include <cstdint>
#include <string>

namespace broadcast {

// What a failure of the internet layer (its error number, platform/inet/inet_constants.h)
// means in the user's terms, a few words to stand in brackets after the sentence that says
// what could not be done ("the connection was refused"). The layer's own wording stays in
// the trace. The subject is what the failure was about when it was not the server: a proxy
// that could not be reached is named.
std::string network_cause(std::uint32_t error, const std::string& subject = {});

}
