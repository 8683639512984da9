/*
 * Maps an internet-layer error number to a short cause in the user's words, loaded from string
 * resources. An unreachable proxy with a known subject gets a sentence that names it. The listed
 * errors each pick their own text, and every other error gets the text for a failed transfer.
 */
#include "broadcast/outcome/network_cause.h"

#include "core/util/strings.h"
#include "platform/inet/inet_constants.h"

namespace broadcast {

std::string network_cause(std::uint32_t error, const std::string& subject)
{
    namespace inet = platform::inet;
    // With an empty subject, a proxy error reaches the switch, which has no case for it, so it
    // gets the generic text.
    if (error == inet::error_internet_proxy_server_unreachable && !subject.empty())
        return core::format_resource_cstring(3199, subject.c_str()); // "the proxy %s could not be reached"
    unsigned id = 3189; // "the transfer failed"
    switch (error) {
    case inet::error_internet_cannot_connect: id = 3180; break;
    case inet::error_internet_name_not_resolved: id = 3181; break;
    case inet::error_internet_timeout: id = 3182; break;
    case inet::error_internet_connection_aborted:
    // Aborted and reset connections share one text, as do an invalid URL and an unrecognized
    // scheme.
    case inet::error_internet_connection_reset: id = 3183; break;
    case inet::error_http_invalid_server_response: id = 3184; break;
    case inet::error_internet_security_channel_error: id = 3185; break;
    case inet::error_internet_sec_invalid_cert: id = 3186; break;
    case inet::error_internet_sec_cert_date_invalid: id = 3187; break;
    case inet::error_internet_sec_cert_cn_invalid: id = 3198; break;
    case inet::error_internet_invalid_url:
    case inet::error_internet_unrecognized_scheme: id = 3188; break;
    case inet::error_http_redirect_failed: id = 3190; break;
    case inet::error_internet_login_failure: id = 3191; break;
    case inet::error_not_enough_memory: id = 3192; break;
    default: break;
    }
    return core::load_string_resource(id);
}

}
