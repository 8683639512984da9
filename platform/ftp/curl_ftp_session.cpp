/*
 * Implements ftp_session over one libcurl easy handle, which libcurl keeps connected between
 * transfers, so login() and the later upload() share one control connection. Each exchange
 * reapplies the common options through set_common, and perform runs the exchange and gathers its
 * result. libcurl calls back for each reply line (into replies_), for progress (asking the caller,
 * who can stop it) and when it closes a socket (to read a failed upload's final reply). upload()
 * works only after a successful login().
 */
#include "platform/ftp/ftp_session.h"

#include "platform/inet/curl_failure.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::ftp {

namespace {

namespace inet = platform::inet;

void global_init_once()
{
    static std::once_flag once;
    // curl_global_init must run once before any handle is made and is not safe to call from
    // several threads at a time, so call_once guards it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long whole_seconds(std::chrono::milliseconds time)
{
    // libcurl's low-speed and reply timeouts take whole seconds. 1500 ms rounds up to 2, and
    // anything under a second, 0 included, becomes 1.
    auto seconds = std::chrono::ceil<std::chrono::seconds>(time).count();
    return seconds < 1 ? 1L : static_cast<long>(seconds);
}

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

class curl_ftp_session final : public ftp_session {
public:
    curl_ftp_session(const ftp_endpoint& endpoint, const ftp_options& options)
        : endpoint_(endpoint), options_(options)
    {
        global_init_once();
        // A null handle is kept rather than thrown. login reports it through refuse_unusable, and
        // upload then refuses because the session is not logged in.
        easy_ = curl_easy_init();
    }
    ~curl_ftp_session() override
    {
        if (easy_)
            curl_easy_cleanup(easy_);
    }
    curl_ftp_session(const curl_ftp_session&) = delete;
    curl_ftp_session& operator=(const curl_ftp_session&) = delete;

    using ftp_session::login;
    ftp_result login(const login_progress& go_on) override
    {
        if (auto refused = refuse_unusable())
            return *refused;
        set_common(base_url());
        // With no body and no upload, the perform only connects and logs in at the base folder,
        // and no file moves.
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(easy_, CURLOPT_UPLOAD, 0L);
        // The login's stop callback is wrapped as an upload_progress so that on_progress serves
        // both exchanges. An empty go_on never stops the login.
        const upload_progress asked = [&go_on](std::uint64_t, std::uint64_t) { return !go_on || go_on(); };
        progress_ = &asked;
        total_ = 0;
        const ftp_result result = perform();
        // progress_ points at the local asked, so it is cleared before asked goes out of scope.
        progress_ = nullptr;
        logged_in_ = result.transferred();
        return result;
    }

    ftp_result upload(const std::string& path, const std::string& name, const upload_progress& progress) override
    {
        if (!logged_in_)
            return failure(CURLE_LOGIN_DENIED, "not logged in");
        // A slash would reach a folder other than the login one, and a CR, LF or NUL would end the
        // command early.
        if (name.empty() || name.find('/') != std::string::npos || !usable_in_command(name))
            return failure(CURLE_URL_MALFORMAT, "the remote name is not usable: " + name);
        std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "rb"));
        if (!file)
            return failure(CURLE_READ_ERROR, "cannot open " + path);
        std::fseek(file.get(), 0, SEEK_END);
        const long size = std::ftell(file.get());
        std::fseek(file.get(), 0, SEEK_SET);
        // ftell answers -1 when the size cannot be read. Otherwise the size goes to libcurl as the
        // upload size, and to total_ for the progress calls and the result.
        if (size < 0)
            return failure(CURLE_READ_ERROR, "cannot read " + path);
        total_ = static_cast<std::uint64_t>(size);

        // The name is percent-encoded so that spaces and other URL characters reach the server as
        // part of the file name.
        char* escaped = curl_easy_escape(easy_, name.c_str(), static_cast<int>(name.size()));
        if (!escaped)
            return failure(CURLE_OUT_OF_MEMORY, "out of memory");
        const std::string url = base_url() + escaped;
        curl_free(escaped);
        set_common(url);
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &curl_ftp_session::on_read);
        curl_easy_setopt(easy_, CURLOPT_READDATA, file.get());
        curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        progress_ = &progress;
        uploading_ = true;
        stopped_ = false;
        sent_ = 0;
        ftp_result result = perform();
        uploading_ = false;
        progress_ = nullptr;
        return result;
    }

private:
    std::optional<ftp_result> refuse_unusable() const
    {
        if (!easy_)
            return failure(CURLE_FAILED_INIT, "libcurl could not be initialised");
        // The host, user and password all go into the URL or into command lines, so each is
        // checked before anything connects.
        if (endpoint_.host.empty() || !usable_in_command(endpoint_.host) || !usable_in_command(endpoint_.user)
            || !usable_in_command(endpoint_.password))
            return failure(CURLE_URL_MALFORMAT, "the server or account holds a line break or NUL");
        return std::nullopt;
    }

    static ftp_result failure(CURLcode code, std::string text)
    {
        ftp_result result;
        result.curl_code = code;
        // The error number comes from inet::describe_curl_failure, as perform gets it, with zero
        // in place of the OS error.
        result.error_number = inet::describe_curl_failure(code, 0, 0, text).error;
        result.error = std::move(text);
        return result;
    }

    std::string base_url() const
    {
        std::string url = "ftp://";
        if (endpoint_.host.find(':') != std::string::npos)
            url += "[" + endpoint_.host + "]";
        else
            url += endpoint_.host;
        if (endpoint_.port != 0)
            url += ":" + std::to_string(endpoint_.port);
        return url + "/";
    }

    void set_common(const std::string& url)
    {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_USERNAME, endpoint_.user.c_str());
        curl_easy_setopt(easy_, CURLOPT_PASSWORD, endpoint_.password.c_str());
        // Only FTP is allowed. The empty proxy together with NOPROXY "*" keeps proxy variables in
        // the environment from redirecting the session.
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "ftp");
        // NOSIGNAL keeps libcurl from using signals for its timeouts, as a program with several
        // threads needs.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy_, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
        // A transfer that moves less than 1 byte a second for the idle time fails, which is how
        // ftp_options::idle_timeout takes effect.
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, whole_seconds(options_.idle_timeout));
        curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, whole_seconds(options_.reply_timeout));
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &curl_ftp_session::on_reply_line);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &curl_ftp_session::on_progress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_);
        curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, &curl_ftp_session::on_close_socket);
        curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, this);
    }

    // A failed upload closes the control connection without reading the server's final reply
    // to the data (a cut data connection's 426): when the last reply was only preliminary
    // (1xx), the reply is read here, as long as a reply may take, unless the user stopped.
    void read_final_reply(int socket)
    {
        const int last = replies_.last_code();
        // A final reply is still owed only when an upload the user did not stop has a 1xx last
        // reply on the control socket. In every other case the socket closes at once.
        if (!uploading_ || stopped_ || last < 100 || last >= 200 || !is_control_connection(socket))
            return;
        const auto deadline = std::chrono::steady_clock::now() + options_.reply_timeout;
        std::string pending;
        char buffer[1024];
        while (replies_.last_code() < 200 && std::chrono::steady_clock::now() < deadline) {
            pollfd ready {socket, POLLIN, 0};
            // Short waits, so that the user's stop (a progress answer of false) is heard.
            if (::poll(&ready, 1, 200) == 0) {
                if (progress_ && *progress_ && !(*progress_)(sent_, total_))
                    return;
                continue;
            }
            const auto got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            pending.append(buffer, static_cast<std::size_t>(got));
            // Bytes arrive in any split. Only complete lines go to the collector, and the rest
            // waits in pending for the next recv.
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                replies_.add_line(std::string_view(pending).substr(0, end + 1));
                pending.erase(0, end + 1);
            }
        }
    }

    // The control connection is the one to the server's own port; data connections go elsewhere.
    bool is_control_connection(int socket) const
    {
        sockaddr_storage peer {};
        socklen_t size = sizeof peer;
        if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
            return false;
        const std::uint16_t port = peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port)
                                                               : ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
        // In passive mode the data connections go to ports the server names, so only the
        // configured port, or 21 for port 0, marks the control connection.
        return port == (endpoint_.port != 0 ? endpoint_.port : 21);
    }

    static int on_close_socket(void* self, curl_socket_t socket)
    {
        static_cast<curl_ftp_session*>(self)->read_final_reply(socket);
        // With this callback set, libcurl leaves the close to it, so the socket is closed here
        // after the reply has been read.
        return ::close(socket);
    }

    ftp_result perform()
    {
        // The replies and error text of the previous exchange are cleared so that the result
        // describes only this one.
        replies_.reset();
        error_text_[0] = '\0';
        ftp_result result;
        result.curl_code = curl_easy_perform(easy_);
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        // The collector's code is preferred. libcurl's response code is used only when no complete
        // reply was collected.
        result.reply_code = replies_.last_code() != 0 ? replies_.last_code() : static_cast<int>(code);
        result.reply = replies_.last_reply();
        curl_off_t sent = 0;
        curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &sent);
        result.sent = static_cast<std::uint64_t>(sent);
        result.size = total_;
        if (result.curl_code != CURLE_OK) {
            const auto code = static_cast<CURLcode>(result.curl_code);
            long os_errno = 0;
            curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &os_errno);
            // The error buffer holds libcurl's detailed text when it wrote one; otherwise the
            // generic text for the code is used.
            result.error = error_text_[0] ? error_text_ : curl_easy_strerror(code);
            result.error_number = inet::describe_curl_failure(code, 0, os_errno, result.error).error;
        }
        return result;
    }

    static size_t on_reply_line(char* data, size_t size, size_t count, void* self)
    {
        static_cast<curl_ftp_session*>(self)->replies_.add_line(std::string_view(data, size * count));
        // Returning less than the bytes given would make libcurl fail the transfer.
        return size * count;
    }

    static size_t on_read(char* buffer, size_t size, size_t count, void* file)
    {
        const size_t read = std::fread(buffer, size, count, static_cast<std::FILE*>(file));
        // A 0 without a stream error is end of file, which ends the upload; a read error aborts
        // it.
        if (read == 0 && std::ferror(static_cast<std::FILE*>(file)))
            return CURL_READFUNC_ABORT;
        return read;
    }

    static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
    {
        auto* session = static_cast<curl_ftp_session*>(self);
        if (!session->progress_ || !*session->progress_)
            return 0;
        session->sent_ = static_cast<std::uint64_t>(ulnow);
        session->stopped_ = !(*session->progress_)(session->sent_, session->total_);
        // A nonzero return makes libcurl abort the transfer. stopped_ records that the user asked
        // for the stop, so read_final_reply does not wait for a reply.
        return session->stopped_ ? 1 : 0;
    }

    ftp_endpoint endpoint_;
    ftp_options options_;
    CURL* easy_ = nullptr;
    bool logged_in_ = false;
    // This points at the callback of the login or upload under way, and is null between them.
    const upload_progress* progress_ = nullptr;
    bool uploading_ = false;
    bool stopped_ = false; // the progress answer stopped the upload
    // sent_ and total_ are kept so that read_final_reply can still ask the progress callback while
    // it waits.
    std::uint64_t sent_ = 0;
    std::uint64_t total_ = 0;
    ftp_reply_collector replies_;
    char error_text_[CURL_ERROR_SIZE] {};
};

}

std::unique_ptr<ftp_session> make_curl_ftp_session(const ftp_endpoint& endpoint, const ftp_options& options)
{
    return std::make_unique<curl_ftp_session>(endpoint, options);
}

}
