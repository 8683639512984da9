/*
 * Splits paths into folder, file name, base name and extension, and keeps these parts in step
 * through setters that rebuild the full path. It also makes temporary file and folder names, under
 * the folder given or else the private temporary folder, which temp_name removes when it ends if
 * asked. Generated names come from generate_temp_file_name, with up to 100 tries before the
 * failure is reported. A file is made exclusively only for a "tmp" extension; other extensions
 * give a name only. Removal uses lstat, so a link is unlinked and never followed.
 */
#include "core/files/path_parts.h"

#include "core/errors/wizard_thrower.h"
#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/util/program_environment.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

bool ends_with_separator(const std::string& text)
{
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

std::string with_separator(std::string folder)
{
    if (!folder.empty() && !ends_with_separator(folder))
        folder += '/';
    return folder;
}

std::string extension_of(const std::string& name)
{
    auto dot = name.rfind('.');
    // A dot at position 0 (".profile") belongs to the name and is no extension; an extension keeps
    // its dot.
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

}

path_parts path_parts::in_folder(int kind, std::string_view name)
{
    if (kind == 1 && name.empty())
        return path_parts(program_path(true));
    if (kind == 1)
        return path_parts(standard_folder_file_path(1, name));
    return path_parts(with_separator(standard_folder_path(kind)) + std::string(name));
}

void path_parts::set(std::string_view path)
{
    full_ = std::string(path);
    // Either separator splits. Example: "a/b.tar.gz" gives folder "a/", file name "b.tar.gz",
    // extension ".gz" and base name "b.tar".
    auto at = full_.find_last_of("/\\");
    folder_ = at == std::string::npos ? std::string() : full_.substr(0, at + 1);
    file_name_ = at == std::string::npos ? full_ : full_.substr(at + 1);
    extension_ = extension_of(file_name_);
    base_name_ = file_name_.substr(0, file_name_.size() - extension_.size());
}

void path_parts::rebuild()
{
    full_ = folder_ + file_name_;
}

void path_parts::set_folder(std::string_view folder)
{
    folder_ = with_separator(std::string(folder));
    rebuild();
}

void path_parts::set_extension(std::string_view extension)
{
    extension_ = std::string(extension);
    // The extension is appended as given, so it must bring its own dot.
    file_name_ = base_name_ + extension_;
    rebuild();
}

void path_parts::set_name(std::string_view name, bool brings_extension)
{
    if (brings_extension) {
        file_name_ = std::string(name);
        extension_ = extension_of(file_name_);
        base_name_ = file_name_.substr(0, file_name_.size() - extension_.size());
    } else {
        // Only the base name changes; the current extension is kept.
        base_name_ = std::string(name);
        file_name_ = base_name_ + extension_;
    }
    rebuild();
}

bool path_parts::exists() const
{
    if (full_.empty())
        return false;
    // Existence is tested by opening for reading, so a file that cannot be read counts as missing.
    int fd = ::open(full_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool path_parts::touch() const
{
    if (full_.empty())
        return false;
    // Without O_TRUNC an existing file keeps its content; a new one gets 0666 less the umask.
    int fd = ::open(full_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        TRACE_LOG("path_parts::touch() -- %s: %s", full_.c_str(), std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

temp_name::~temp_name()
{
    release();
}

temp_name::temp_name(temp_name&& other) noexcept : path_(std::move(other.path_)), remove_(other.remove_), folder_(other.folder_)
{
    // The moved-from object is emptied so that its destructor removes nothing.
    other.remove_ = false;
    other.path_.clear();
}

temp_name& temp_name::operator=(temp_name&& other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        remove_ = other.remove_;
        folder_ = other.folder_;
        other.remove_ = false;
        other.path_.clear();
    }
    return *this;
}

void temp_name::release()
{
    // remove_ is cleared before anything is removed, so a second call does nothing.
    if (!remove_ || path_.empty())
        return;
    remove_ = false;
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0)
        return;
    // A folder is removed only when this name was made as a folder, and rmdir fails unless it is
    // empty; a folder under a file name is left alone; anything else, links included, is unlinked.
    int result = folder_ && S_ISDIR(info.st_mode) ? ::rmdir(path_.c_str()) : (S_ISDIR(info.st_mode) ? 0 : ::unlink(path_.c_str()));
    if (result != 0)
        TRACE_LOG("temp_name::release() -- %s: %s", path_.c_str(), std::strerror(errno));
}

namespace {

// A name in no folder would be relative to wherever the program was started: refused.
std::string folder_or_temp(std::string_view folder)
{
    if (!folder.empty())
        return std::string(folder);
    auto temp = standard_folder_path(0);
    if (temp.empty()) {
        hevtools::win32api_error error("No temporary folder can be made in " + current_program_environment().temp_root
                + " nor in /tmp", ENOENT);
        current_thrower().win32_failed(error);
        throw error;
    }
    return temp;
}

// A generated name not yet taken, made as a file when create is set.
std::string fresh_name(const std::string& folder, std::string_view extension, bool create, std::string_view prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto path = path_combine(folder, generate_temp_file_name(extension, prefix));
        if (!create) {
            struct stat info {};
            // Without create, a name is free when lstat finds nothing there, not even a dangling
            // link; no file is made.
            if (::lstat(path.c_str(), &info) != 0)
                return path;
            continue;
        }
        // O_EXCL makes creation fail with EEXIST when the name is taken, so each generated file is
        // claimed only once; mode 0600 gives access to the owner only.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than a taken name ends the search with an empty path.
        if (errno != EEXIST) {
            TRACE_LOG("temp_file_name_init() -- %s: %s", path.c_str(), std::strerror(errno));
            return {};
        }
    }
    // After 100 taken names the failure goes to the thread's reporter, which does not return.
    report_no_free_temp_name(folder);
}

std::string named_path(const std::string& folder, std::string_view name, std::string_view extension)
{
    auto path = path_combine(folder, name);
    // A leading dot is dropped, and a dot is added unless the path already ends in one: "report"
    // with ".txt" and "report." with "txt" both give "report.txt".
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    if (!extension.empty()) {
        if (path.empty() || path.back() != '.')
            path += '.';
        path += extension;
    }
    return path;
}

bool make_folder(const std::string& path)
{
    if (path.empty())
        return false;
    // 0700 limits the new folder to its owner; a folder that already exists fails with EEXIST and
    // is traced like any other error.
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    TRACE_LOG("temp_folder_name_init() -- mkdir %s: %s", path.c_str(), std::strerror(errno));
    return false;
}

}

temp_name temp_file_name_init(std::string_view folder, std::string_view name, std::string_view extension, bool remove,
    std::string_view prefix)
{
    auto base = folder_or_temp(folder);
    // A given name is used as it is: nothing is checked or made.
    if (!name.empty())
        return temp_name(named_path(base, name, extension), remove, false);
    auto bare = extension.starts_with(".") ? extension.substr(1) : extension;
    // strncasecmp over 4 bytes includes the terminator, so only "tmp" in any case matches, not
    // "tmpx". Example: ".TMP" or an empty extension makes a new file ending ".tmp"; "log" only
    // finds a free name.
    bool keeps_file = bare.empty() || strncasecmp(std::string(bare).c_str(), "tmp", 4) == 0;
    return temp_name(fresh_name(base, keeps_file ? std::string_view("tmp") : bare, keeps_file, prefix), remove, false);
}

temp_name temp_folder_name_init(std::string_view folder, std::string_view name, bool remove)
{
    auto base = folder_or_temp(folder);
    if (!name.empty()) {
        auto path = path_combine(base, name);
        // The result of make_folder is not checked: the name is returned whether or not the folder
        // was made.
        make_folder(path);
        return temp_name(path, remove, true);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A generated name without its extension.
        auto path = path_combine(base, generate_temp_file_name("tmp"));
        // The generated name ends in ".tmp"; cutting those 4 characters leaves the prefix and the
        // random digits.
        path.resize(path.size() - 4);
        if (::mkdir(path.c_str(), 0700) == 0)
            return temp_name(path, remove, true);
        if (errno != EEXIST) {
            TRACE_LOG("temp_folder_name_init() -- mkdir %s: %s", path.c_str(), std::strerror(errno));
            // The folder was not made, so the name is returned with removal turned off.
            return temp_name(path, false, true);
        }
    }
    report_no_free_temp_name(base);
}

temp_name temp_folder_name_init_at(int kind, std::string_view name, bool remove)
{
    auto parts = path_parts::in_folder(kind, name);
    std::string path = parts.full() ? parts.full() : "";
    make_folder(path);
    return temp_name(path, remove, true);
}

}
