/*
 * Turns a failed libcurl result into one of the program's error numbers and a message. phrase_for
 * chooses the number and the phrase from the CURLcode, refined by the certificate verification
 * result, the socket's system error, whether a proxy carried the connection, and whether libcurl's
 * text reports a host-name mismatch. describe_curl_failure joins that phrase to libcurl's own
 * text, or to libcurl's generic text for the code when the error buffer is empty.
 */
#include "platform/inet/curl_failure.h"

#include "platform/inet/inet_constants.h"

#include <cerrno>

namespace platform::inet {

namespace {

// Verification results of an expired or not yet valid certificate, and of one for another name.
constexpr long cert_not_yet_valid = 9;
constexpr long cert_has_expired = 10;
constexpr long cert_hostname_mismatch = 62;

// text always points at a string literal, so a phrase stays valid after phrase_for returns.
struct phrase {
    std::uint32_t error;
    const char* text;
};

phrase phrase_for(CURLcode code, long verify_result, long os_errno, bool through_proxy, bool names_another_host)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        // With a proxy in the path, a refused connection is the proxy's.
        if (through_proxy)
            return {error_internet_proxy_server_unreachable, "The connection to the proxy was refused"};
        return {error_internet_cannot_connect, "The connection to the server was refused"};
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {error_internet_proxy_server_unreachable, "The proxy's name could not be resolved"};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {error_internet_name_not_resolved, "The server name could not be resolved"};
    case CURLE_URL_MALFORMAT:
        return {error_internet_invalid_url, "The URL is invalid"};
    case CURLE_OPERATION_TIMEDOUT:
        return {error_internet_timeout, "The operation timed out"};
    case CURLE_ABORTED_BY_CALLBACK:
        return {error_internet_operation_cancelled, "The operation was cancelled"};
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // a reply that is not HTTP
    case CURLE_BAD_CONTENT_ENCODING:
        return {error_http_invalid_server_response, "The server returned an invalid or unrecognized response"};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        // A reset or a broken pipe means the peer dropped the connection. Any other errno,
        // including 0 when none was recorded, is reported as an abnormal termination.
        if (os_errno == ECONNRESET || os_errno == EPIPE)
            return {error_internet_connection_reset, "The connection with the server was reset"};
        return {error_internet_connection_aborted, "The connection with the server was terminated abnormally"};
    case CURLE_SSL_CONNECT_ERROR:
        return {error_internet_security_channel_error, "The secure channel could not be established"};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        // The dates are checked first, so a certificate that has both expired and names another
        // host is reported by its date.
        if (verify_result == cert_not_yet_valid || verify_result == cert_has_expired)
            return {error_internet_sec_cert_date_invalid, "The server's certificate is not valid at this date"};
        // names_another_host catches libcurl's own name check, whose mismatch does not appear in
        // verify_result.
        if (verify_result == cert_hostname_mismatch || names_another_host)
            return {error_internet_sec_cert_cn_invalid, "The server's certificate does not name the server"};
        return {error_internet_sec_invalid_cert, "The server's certificate is invalid"};
    case CURLE_TOO_MANY_REDIRECTS:
        return {error_http_redirect_failed, "The redirection failed"};
    case CURLE_LOGIN_DENIED:
        return {error_internet_login_failure, "The login was refused"};
    case CURLE_OUT_OF_MEMORY:
        return {error_not_enough_memory, "Not enough memory"};
    // Every code not listed above, and any added later, maps to the internal error.
    default:
        return {error_internet_internal_error, "The internet transfer failed"};
    }
}

}

transfer_failure describe_curl_failure(CURLcode code, long verify_result, long os_errno, const std::string& curl_text,
    bool through_proxy)
{
    // libcurl checks the name itself, after the chain, and says so only in its text ("... does
    // not match target host name", "no alternative certificate subject name matches target hostname").
    const bool names_another_host = curl_text.find("match target host") != std::string::npos
        || curl_text.find("matches target host") != std::string::npos;
    auto found = phrase_for(code, verify_result, os_errno, through_proxy, names_another_host);
    std::string message = found.text;
    message += ": ";
    // For CURLE_COULDNT_RESOLVE_HOST with the text "Could not resolve host: a.example", the
    // message is "The server name could not be resolved: Could not resolve host: a.example".
    message += curl_text.empty() ? curl_easy_strerror(code) : curl_text;
    return {found.error, message};
}

}
