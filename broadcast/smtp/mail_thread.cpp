/*
 * Runs one SMTP send on a thread of its own while the caller waits. SendViaSMTP checks the
 * envelope and the message file, starts a CMailThread, then polls the thread's end event and its
 * own queue, passing any WM_QUIT on to the mail thread. The mail thread connects in InitInstance
 * and posts itself WM_CONNECTED. OnConnected then runs greeting, HELO, MAIL FROM, RCPT TO, DATA,
 * the file and the end marker, recording in end_ where it stopped. ExitInstance closes the socket
 * before the end event is signalled, and only then does the caller join and read end_ and
 * send_result_.
 */
#include "broadcast/smtp/mail_thread.h"

#include "broadcast/smtp/smtp_settings.h"
#include "broadcast/smtp/socket_ex.h"
#include "core/log/trace_log.h"
#include "platform/com/com_error.h"
#include "platform/inet/inet_constants.h"
#include "platform/net/tcp_socket.h"
#include "platform/prompts/message_box.h"

#include <cstdio>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace broadcast::smtp {

namespace threads = platform::threads;

namespace {

constexpr const char* prefix = "CMailThread::OnConnected() - ";

// A name that may stand in a HELO command as it is.
bool usable_helo_name(const std::string& name)
{
    // Accepts 1 to 255 characters, each printable ASCII other than space (0x21 to 0x7e), so "my
    // host", or a name holding a line break, cannot split the HELO line.
    if (name.empty() || name.size() > 255)
        return false;
    for (unsigned char c : name) {
        if (c <= ' ' || c >= 0x7f)
            return false;
    }
    return true;
}

void show_error(const smtp_context& context, unsigned message)
{
    context.prompt.message_box(context.strings, message,
        platform::prompts::MB_OK | platform::prompts::MB_ICONERROR);
}

}

// The queue id is reserved before the thread starts, so a WM_QUIT posted to id() at once is kept.
// The eventfd starts at zero and is non-blocking; it is -1 if it could not be made.
CMailThread::CMailThread(const smtp_context& context, smtp_mail mail)
    : context_(context), mail_(std::move(mail)), id_(threads::reserve_thread_queue()),
      ended_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CMailThread::~CMailThread()
{
    // Joins first, so the thread is done with its queue and eventfd before both are released.
    join();
    threads::release_thread_queue(id_);
    if (ended_ >= 0)
        ::close(ended_);
}

void CMailThread::start()
{
    // The thread uses this object's members throughout, so the object must outlive it; the
    // destructor's join sees to that.
    thread_ = std::thread([this] { run(); });
}

void CMailThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

void CMailThread::run()
{
    // Binds the reserved queue to this thread before anything waits on it.
    threads::attach_thread_queue(id_);
    try {
        // When InitInstance fails, no WM_CONNECTED was posted, so the loop is skipped and run goes
        // straight to ExitInstance.
        if (InitInstance()) {
            // The message loop: the connect notice runs the dialogue, a quit ends the thread.
            for (;;) {
                threads::wait(threads::INFINITE_WAIT);
                auto next = threads::peek(0, 0, true);
                if (!next)
                    continue;
                if (next->id == threads::WM_QUIT)
                    break;
                if (next->id == WM_CONNECTED)
                    OnConnected(next->wparam);
            }
        }
    } catch (const platform::ui::command_aborted&) {
        // A question the program's end abandoned: the dialogue ends as a quit ends it.
        TRACE_LOG("CMailThread::run() - a question was abandoned, the dialogue ends\n");
        abandoned_ = true;
    }
    ExitInstance();
    std::uint64_t one = 1;
    // Written only after ExitInstance has closed the socket, so a caller woken by it joins a
    // thread that has no work left; adding 1 makes the eventfd readable.
    [[maybe_unused]] auto written = ::write(ended_, &one, sizeof one);
}

bool CMailThread::InitInstance()
{
    TRACE_LOG("CMailThread::InitInstance() - start\n");
    m_pSocket = std::make_unique<CSocketEx>(context_);
    TRACE_LOG("CMailThread::InitInstance() - m_pSocket: = %p\n", static_cast<void*>(m_pSocket.get()));
    // With no parsed server, Connect is not tried, and the failure is recorded below as a name
    // that could not be resolved.
    auto server = parse_smtp_server(mail_.server);
    if (!server || !m_pSocket->Connect(server->host, server->port)) {
        // A connect cut short by a quit records nothing and shows no box.
        if (m_pSocket->interrupted()) {
            TRACE_LOG("CMailThread::InitInstance() - quit message arrived\n");
        } else {
            TRACE_LOG("CMailThread::InitInstance() - m_pSocket->Connect() failed for \"%s\"\n",
                mail_.server.c_str());
            end_.timed_out = m_pSocket->timed_out();
            end_.network_error =
                server ? m_pSocket->network_error() : platform::inet::error_internet_name_not_resolved;
            // Only an unresolved name gets a message box here; other connect failures stay in end_
            // for the caller.
            if (end_.network_error == platform::inet::error_internet_name_not_resolved)
                show_error(context_, smtp_server_not_found);
        }
        TRACE_LOG("CMailThread::InitInstance() - returned FALSE\n");
        return false;
    }
    threads::post_thread_message(id_, WM_CONNECTED, 0, 0);
    TRACE_LOG("CMailThread::InitInstance() - returned TRUE\n");
    return true;
}

bool CMailThread::quit_arrived()
{
    // Takes a waiting WM_QUIT off the queue, so after true the loop would never see it; the ending
    // guard in OnConnected posts a fresh one.
    if (threads::peek(threads::WM_QUIT, threads::WM_QUIT, true) || m_pSocket->interrupted()) {
        TRACE_LOG("%squit message arrived\n", prefix);
        return true;
    }
    return false;
}

void CMailThread::OnConnected(std::uintptr_t error)
{
    TRACE_LOG("%sstart, wParam := %d, lParam := %d\n", prefix, static_cast<int>(error), 0);
    // Every way out ends the thread.
    struct ending {
        threads::thread_id id;
        // Posts WM_QUIT on every return from OnConnected, so run's loop ends after this one
        // dialogue, whatever its result.
        ~ending() { threads::post_thread_message(id, threads::WM_QUIT, 0, 0); }
    } end_thread {id_};

    using step = smtp_dialogue_end::step;
    CSocketEx& socket = *m_pSocket;
    // A time-out is told as such; the status shows every other cause.
    auto fail = [&] {
        // After a quit, end_ keeps the step already set, with no error and no box.
        if (socket.interrupted()) {
            TRACE_LOG("%squit message arrived\n", prefix);
            return;
        }
        TRACE_LOG("%sprocess error, return\n", prefix);
        end_.timed_out = socket.timed_out();
        end_.network_error = socket.network_error();
        if (end_.timed_out)
            show_error(context_, smtp_no_response);
    };
    auto reply_is = [&](int wanted) {
        int code = socket.GetResponse();
        TRACE_LOG("%sGetResponse() returned: = %d\n", prefix, code);
        // Keeps -1 only when reply text came without a readable code; with nothing received the
        // code becomes 0.
        end_.code = code == -1 && socket.last_reply().empty() ? 0 : code;
        end_.reply = socket.last_reply();
        return code == wanted;
    };
    auto command = [&](step at, const char* trace, const std::string& text, int wanted) {
        // Checked before each command, so a quit stops the dialogue between commands.
        if (quit_arrived())
            return false;
        // Resets end_ to this step with no code, reply, time-out or error, so a failure records
        // only this command's cause.
        end_ = smtp_dialogue_end {at, 0, {}, false, 0};
        TRACE_LOG("%s%s\n", prefix, trace);
        return socket.SendText(text) && reply_is(wanted);
    };

    if (error != 0) {
        TRACE_LOG("%swParam != 0, process error can't connect to host, return\n", prefix);
        // A nonzero wParam counts as a failed connect, with no message box.
        end_.network_error = platform::inet::error_internet_cannot_connect;
        return;
    }
    TRACE_LOG("%sreceive wellcome string\n", prefix);
    end_.at = step::greeting;
    if (!reply_is(220))
        return fail();
    TRACE_LOG("%sretrieve local host address\n", prefix);
    std::string name = context_.names.local_host_name();
    // When the host name cannot stand in HELO, the socket's local address literal is sent instead.
    if (!usable_helo_name(name)) {
        TRACE_LOG("%scan't retrieve local host address\n", prefix);
        name = socket.local_address_literal();
    }
    // The || chain stops at the first command that fails or finds a quit; each expects 250 except
    // DATA, which expects 354.
    if (!command(step::helo, "send greeting to remote host", "HELO " + name + "\r\n", 250)
        || !command(step::mail_from, "send FROM string", "MAIL FROM:<" + mail_.from + ">\r\n", 250)
        || !command(step::rcpt_to, "send TO string", "RCPT TO:<" + mail_.to + ">\r\n", 250)
        || !command(step::data, "query DATA transmission", "DATA\r\n", 354))
        return fail();
    if (quit_arrived())
        return;
    TRACE_LOG("%ssend DATA\n", prefix);
    // Reset by hand because the file goes through SendFile, not command().
    end_ = smtp_dialogue_end {step::transfer, 0, {}, false, 0};
    if (socket.SendFile(mail_.message_file, mail_.progress) != 0)
        return fail();
    // CRLF, a lone dot, CRLF; only a 250 to it counts as accepted.
    if (!command(step::end_marker, "send end marker", "\r\n.\r\n", 250))
        return fail();
    // The server has taken the message: a missing or wrong answer to QUIT changes nothing,
    // lest the user send the broadcast twice, and a silent server is not worth a question.
    end_.at = step::accepted;
    // The only place send_result_ becomes 1; the atomic lets the caller read it after the join.
    send_result_ = 1;
    socket.stop_asking();
    TRACE_LOG("%sclosing transmission channel\n", prefix);
    if (socket.SendText("QUIT\r\n")) {
        int code = socket.GetResponse();
        TRACE_LOG("%sGetResponse() returned: = %d\n", prefix, code);
    }
    TRACE_LOG("%sreturn\n", prefix);
}

void CMailThread::ExitInstance()
{
    TRACE_LOG("CMailThread::ExitInstance() - start, m_pSocket := %p\n", static_cast<void*>(m_pSocket.get()));
    if (m_pSocket) {
        m_pSocket->Close();
        m_pSocket.reset();
    }
    TRACE_LOG("CMailThread::ExitInstance() - return\n");
}

int SendViaSMTP(const smtp_context& context, const smtp_mail& mail, smtp_dialogue_end* end)
{
    TRACE_LOG("CMIMEMsg::SendViaSMTP() start, strHostName: = %s\n", mail.server.c_str());
    // The from address may not hold CR, LF, NUL, < or >; the explicit length 5 keeps the NUL in
    // the set. Either address failing returns 0 with no message.
    if (!usable_destination_address(mail.to) || mail.from.find_first_of(std::string_view("\r\n\0<>", 5))
            != std::string::npos) {
        TRACE_LOG("CMIMEMsg::SendViaSMTP() - unusable address, nothing sent\n");
        return 0;
    }
    // A message file that cannot be read fails here, not as a time-out after DATA.
    if (::access(mail.message_file.c_str(), R_OK) != 0) {
        TRACE_LOG("CMIMEMsg::SendViaSMTP() - can't read the message file %s, nothing sent\n",
            mail.message_file.c_str());
        return 0;
    }
    // Lives in this frame; its destructor joins and releases the queue on the way out.
    CMailThread thread(context, mail);
    TRACE_LOG("CMIMEMsg::SendViaSMTP() CMailThread: = %p\n", static_cast<void*>(&thread));
    thread.start();
    bool interrupted = false;
    const int queue = threads::queue_event_fd();
    for (;;) {
        // Each WM_QUIT posted to this thread is taken off its queue and passed on to the mail
        // thread, and the send counts as interrupted.
        while (threads::peek(threads::WM_QUIT, threads::WM_QUIT, true)) {
            TRACE_LOG("CMIMEMsg::SendViaSMTP() - quit message arrived\n");
            threads::post_thread_message(thread.id(), threads::WM_QUIT, 0, 0);
            interrupted = true;
        }
        pollfd watched[2] {{thread.ended_fd(), POLLIN, 0}, {queue, POLLIN, 0}};
        // With a queue event, the wait has no limit and wakes on the thread's end or a new
        // message. Without one (queue < 0), only the end event is watched, and the 1000 ms
        // time-out rechecks for quits each second.
        int ready = ::poll(watched, queue >= 0 ? 2 : 1, queue >= 0 ? -1 : 1000);
        if (ready > 0 && (watched[0].revents & POLLIN))
            break;
        // A queue wake is cleared and the loop goes back to peek for a quit.
        if (ready > 0 && (watched[1].revents & POLLIN))
            threads::clear_queue_event();
    }
    thread.join();
    if (end)
        *end = thread.end();
    int result = thread.send_result();
    TRACE_LOG("CMIMEMsg::SendViaSMTP() returned: = %d\n", result);
    // A quit or an abandoned question gives -1 whatever send_result holds; otherwise 1 means
    // accepted and 0 failed.
    if (interrupted || thread.abandoned())
        return -1;
    return result != 0 ? 1 : 0;
}

}
