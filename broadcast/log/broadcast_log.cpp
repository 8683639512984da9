/*
 * Appends a dated entry to the broadcast log and reports why an entry was lost. The two-argument
 * overload finds the log's path beside the program and hands it to the three-argument one. That
 * one builds the entry, opens the file for appending, writes the entry in one call and closes the
 * file. It traces any failure and returns its cause, and an empty string means the entry was
 * written.
 */
#include "broadcast/log/broadcast_log.h"

#include "core/log/trace_log.h"
#include "core/util/folders.h"
#include "platform/clock/clock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace broadcast {

std::string broadcast_log_path()
{
    std::string path;
    // If the folder cannot be resolved the path is empty, which the writer treats as a lost entry
    // rather than a relative file name.
    if (!core::GetModuleRelativePath("Broadcast.log", path))
        return {};
    return path;
}

std::string broadcast_log(std::string_view text, const platform::clock& clock)
{
    return broadcast_log(text, clock, broadcast_log_path());
}

std::string broadcast_log(std::string_view text, const platform::clock& clock, const std::string& log_path)
{
    try {
        auto now = clock.local_now();
        std::string entry = clock.short_date(now) + " " + clock.short_time(now) + " ";
        entry.append(text);
        if (log_path.empty()) {
            TRACE_LOG("broadcast_log() -- the program's data folder is unknown; entry lost: %s", entry.c_str());
            return "the program's data folder is unknown";
        }
        // O_APPEND puts every write at the current end even with other writers, and O_CLOEXEC
        // keeps the descriptor out of child processes.
        int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            const std::string cause = std::strerror(errno);
            TRACE_LOG("broadcast_log() -- cannot open %s: %s; entry lost: %s", log_path.c_str(), cause.c_str(),
                entry.c_str());
            return cause;
        }
        ssize_t written;
        // The write is retried only when a signal interrupted it before anything was written.
        do
            written = ::write(fd, entry.data(), entry.size());
        while (written < 0 && errno == EINTR);
        // errno is saved here because close may overwrite it.
        int write_error = errno;
        bool whole = written == static_cast<ssize_t>(entry.size());
        // A close failure replaces the cause only when the write itself was whole, so an earlier
        // write error keeps its own cause.
        if (::close(fd) != 0 && whole) {
            whole = false;
            write_error = errno;
        }
        if (whole)
            return {};
        // If the write returned -1, or it was whole but close failed, the cause comes from
        // strerror; a partial count, such as 10 of 40 bytes, gives "short write".
        const std::string cause = written < 0 || written == static_cast<ssize_t>(entry.size())
            ? std::strerror(write_error)
            : "short write";
        TRACE_LOG("broadcast_log() -- cannot write %s: %s; entry lost: %s", log_path.c_str(), cause.c_str(),
            entry.c_str());
        return cause;
    } catch (const std::exception& error) {
        TRACE_LOG("broadcast_log() -- entry lost: %s", error.what());
        return error.what();
    }
}

}
