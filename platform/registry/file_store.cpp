/*
 * Keeps the current user's settings tree in memory, backed by one text file and reloaded when the
 * file's device, inode, size or modification time change. Reads go through inspect; edits go
 * through change, which takes an exclusive flock on registry.lock beside the file, rereads,
 * applies the edit to a copy and writes it atomically only when the tree differs. Once the file is
 * found unusable, the reason stays: reads see the tree last loaded and edits stay in memory.
 */
#include "platform/registry/file_store.h"

#include "platform/env/locations.h"
#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"
#include "platform/files/unique_fd.h"
#include "platform/registry/registry_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>

namespace platform::registry {

using files::unique_fd;

// A failed stat gives the default identity, so a file still missing compares equal and is not
// looked at again.
file_store::file_identity file_store::identify(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size,
        static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

file_store::file_store(std::string file_path)
    : path_(std::move(file_path))
    , lock_path_((std::filesystem::path(path_).parent_path() / "registry.lock").string())
{
}

std::string file_store::unusable_reason()
{
    std::lock_guard guard(mutex_);
    refresh_locked();
    return unusable_;
}

// A missing file loads as an empty tree; an unreadable or unparsable one sets unusable_ without
// touching tree_ or loaded_.
void file_store::refresh_locked()
{
    if (!unusable_.empty())
        return;
    file_identity now = identify(path_);
    if (loaded_ && now == identity_)
        return;

    auto file = files::read_regular_file(path_, max_store_size);
    switch (file.result) {
    case files::regular_file::outcome::missing:
        tree_ = {};
        break;
    case files::regular_file::outcome::unusable:
        unusable_ = path_ + ": " + file.problem;
        return;
    case files::regular_file::outcome::read: {
        auto outcome = parse_registry_text(file.bytes, path_);
        if (!outcome.ok) {
            unusable_ = std::move(outcome.error);
            return;
        }
        tree_ = std::move(outcome.tree);
        break;
    }
    }
    identity_ = now;
    loaded_ = true;
}

status file_store::inspect(const std::function<void(const registry_tree&)>& look)
{
    std::lock_guard guard(mutex_);
    refresh_locked();
    look(tree_);
    return status::ok;
}

status file_store::change(const std::function<status(registry_tree&)>& edit)
{
    std::lock_guard guard(mutex_);
    bool changed = false;
    // The edit works on a copy; an error code or an unchanged tree writes nothing. tree_ takes the
    // copy only when the write, if any, succeeded.
    auto apply = [&](bool write) {
        registry_tree edited = tree_;
        auto code = edit(edited);
        if (code != status::ok || edited == tree_)
            return code;
        changed = true;
        if (write)
            code = write_locked(edited);
        if (code == status::ok)
            tree_ = std::move(edited);
        return code;
    };
    // Unusable store: the change is applied in memory only, without folder, lock or write.
    if (!unusable_.empty())
        return apply(false);

    auto folder = std::filesystem::path(path_).parent_path().string();
    const auto failed = [this](const std::string& what) {
        write_failed(what + ": " + std::strerror(errno));
        return status::io_error;
    };
    if (!env::ensure_private_folder(folder))
        return failed(folder);
    unique_fd lock(::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        return failed(lock_path_);
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return failed(lock_path_);
    }
    // The failure is reported only when the tree had been read before this refresh and a real
    // change was kept.
    const bool was_read = loaded_;
    refresh_locked();
    const bool usable = unusable_.empty();
    const auto code = apply(usable); // the flock ends with the descriptor
    // The file became unusable while the program ran (another program wrote it so): the
    // change is kept in memory only, and the user is told it was not written.
    if (was_read && !usable && changed && code == status::ok)
        write_failed(unusable_);
    return code;
}

status file_store::write_locked(const registry_tree& tree)
{
    auto text = format_registry_text(tree);
    if (text.size() > max_store_size) {
        // It could not be read back.
        write_failed(path_ + ": the settings would be larger than the " + std::to_string(max_store_size)
            + " bytes a store may hold");
        return status::too_large;
    }
    if (auto error = files::atomic_write(path_, text, 0600, before_rename_)) {
        write_failed(path_ + ": " + error.message());
        return status::io_error;
    }
    // The identity of the file just written is taken, so the next refresh does not reload this
    // process's own write.
    identity_ = identify(path_);
    return status::ok;
}

}
