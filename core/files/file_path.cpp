/*
 * Handles file paths as text and on disk on a POSIX system. file_path wraps a path string and
 * splits it into folder, name and extension, accepting '/' and '\' and drive roots; when made with
 * the flag, it removes its file or empty folder on release. Free functions find the per-user
 * private temporary folder and the data folder, join paths, encode a path as one file name and
 * back, make random temporary names and files, write bytes, and append diagnostics to a log. The
 * chosen temporary folder and the optional name source are shared state, each guarded by its own
 * mutex.
 */
#include "core/files/file_path.h"

#include "core/errors/wizard_thrower.h"
#include "core/log/trace_log.h"
#include "core/util/program_environment.h"
#include "platform/env/locations.h"
#include "platform/files/copy_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

std::size_t last_separator(std::string_view path)
{
    auto at = path.find_last_of("/\\");
    return at;
}

// Length of the root at the start of a path: "/", "\", "\\", "C:\", "C:" or nothing.
std::size_t root_length(std::string_view path)
{
    // "C:\x" gives 3, "C:x" (drive-relative) gives 2, "\\server" gives 2, and "/a" or "\a" gives
    // 1.
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return path.size() >= 3 && is_separator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
        return 2;
    return !path.empty() && is_separator(path[0]) ? 1 : 0;
}

std::size_t extension_dot(std::string_view name)
{
    auto dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

std::string name_of(std::string_view path)
{
    auto at = last_separator(path);
    auto name = at == std::string_view::npos ? path : path.substr(at + 1);
    // A name that holds ':', such as a bare "C:", counts as empty, so file_name and extension
    // return nothing for it.
    if (name.find(':') != std::string_view::npos)
        return {};
    return std::string(name);
}

std::string errno_text()
{
    return std::strerror(errno);
}

}

std::string path_combine(std::string_view folder, std::string_view name)
{
    // An empty folder leaves the name as it is, so the result stays relative; a folder that
    // already ends in either separator gets no second one.
    if (folder.empty())
        return std::string(name);
    std::string result(folder);
    if (!is_separator(result.back()))
        result += '/';
    result += name;
    return result;
}

file_path::file_path(std::string text, bool remove_on_release) : path_(std::move(text)), remove_on_release_(remove_on_release)
{
}

file_path::~file_path()
{
    release();
}

// The moved-from object is left empty and not owning, so its destructor removes nothing.
file_path::file_path(file_path&& other) noexcept : path_(std::move(other.path_)), remove_on_release_(other.remove_on_release_)
{
    other.remove_on_release_ = false;
    other.path_.clear();
}

file_path& file_path::operator=(file_path&& other) noexcept
{
    if (this != &other) {
        // The file this object owned is released, and possibly removed, before the new path is
        // taken on.
        release();
        path_ = std::move(other.path_);
        remove_on_release_ = other.remove_on_release_;
        other.remove_on_release_ = false;
        other.path_.clear();
    }
    return *this;
}

void file_path::release()
{
    if (!remove_on_release_ || path_.empty())
        return;
    // The flag is cleared first, so a second release, or the destructor after an explicit release,
    // never removes twice.
    remove_on_release_ = false;
    remove();
}

bool file_path::exists() const
{
    struct stat info {};
    return !path_.empty() && ::stat(path_.c_str(), &info) == 0;
}

bool file_path::is_directory() const
{
    struct stat info {};
    return !path_.empty() && ::stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool file_path::remove() const
{
    struct stat info {};
    // lstat rather than stat: a symbolic link is unlinked itself, never followed to a folder. A
    // folder goes only when rmdir accepts it, that is, when it is empty.
    if (path_.empty() || ::lstat(path_.c_str(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode)) {
        if (::rmdir(path_.c_str()) == 0)
            return true;
        TRACE_LOG("file_path::remove() -- rmdir %s: %s", path_.c_str(), errno_text().c_str());
        return false;
    }
    if (::unlink(path_.c_str()) == 0)
        return true;
    TRACE_LOG("file_path::remove() -- unlink %s: %s", path_.c_str(), errno_text().c_str());
    return false;
}

std::string file_path::parent_folder() const
{
    std::string_view path = path_;
    auto root = root_length(path);
    // A trailing separator ends an empty file name: only it goes.
    if (path.size() > root && is_separator(path.back()))
        return std::string(path.substr(0, path.size() - 1));
    auto at = last_separator(path);
    // "/a/b" gives "/a", "/a" gives "/", "C:x" gives "C:", and a bare "name" gives "".
    if (at == std::string_view::npos || at < root) {
        // A bare name has no folder; a root stays itself.
        return std::string(path.substr(0, root));
    }
    return std::string(path.substr(0, at));
}

std::string file_path::file_name(bool with_extension) const
{
    auto name = name_of(path_);
    if (!with_extension) {
        auto dot = extension_dot(name);
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

std::string file_path::extension() const
{
    auto name = name_of(path_);
    auto dot = extension_dot(name);
    // Only the last dot counts: "a.tar.gz" gives "gz", and ".profile" has no extension.
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void file_path::set_extension(std::string_view extension)
{
    // The old extension is dropped from the last name. An extension given with or without its dot
    // gives exactly one dot, and an empty one leaves the name bare, so "d/x.txt" with "html"
    // becomes "d/x.html".
    auto at = last_separator(path_);
    std::string folder = at == std::string::npos ? std::string() : path_.substr(0, at + 1);
    std::string name = at == std::string::npos ? path_ : path_.substr(at + 1);
    auto dot = extension_dot(name);
    if (dot != std::string::npos)
        name.resize(dot);
    if (!extension.empty()) {
        if (extension.front() != '.')
            name += '.';
        name += extension;
    }
    path_ = folder + name;
}

void file_path::move_to_folder(std::string_view folder)
{
    path_ = path_combine(folder, file_name(true));
}

void file_path::resolve_relative_path(std::string_view relative)
{
    if (relative.empty())
        return;
    if (path_.empty()) {
        path_ = std::string(relative);
        return;
    }
    // The relative part is joined on, then "." and empty parts are dropped and ".." removes the
    // part before it. Under a root, a ".." with nothing to remove is dropped; in a relative path
    // it is kept, so "a" joined with "../../b" becomes "../b". The root's backslashes turn into
    // '/', and parts are joined with '/'.
    std::string joined = path_combine(path_, relative);
    auto root = root_length(joined);
    std::string prefix = joined.substr(0, root);
    for (auto& c : prefix) {
        if (c == '\\')
            c = '/';
    }
    std::vector<std::string> parts;
    std::size_t start = root;
    // The loop runs through start == size so that the part after the last separator is read; a
    // trailing separator gives an empty part, which is dropped.
    while (start <= joined.size()) {
        auto end = joined.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = joined.size();
        auto part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (root == 0)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            result += '/';
        result += parts[i];
    }
    // A relative path that cancels out completely, such as "a" joined with "..", gives ".".
    if (result.empty())
        result = ".";
    path_ = result;
}

bool file_path::copy_to(std::string_view target, bool overwrite) const
{
    std::string destination(target);
    struct stat target_info {};
    // When the target is a folder, the copy takes the source's own file name inside it.
    if (::stat(destination.c_str(), &target_info) == 0 && S_ISDIR(target_info.st_mode))
        destination = path_combine(destination, file_name(true));

    struct stat source_info {};
    if (path_.empty() || ::stat(path_.c_str(), &source_info) != 0 || !S_ISREG(source_info.st_mode)) {
        TRACE_LOG("file_path::copy_to() -- no file %s", path_.c_str());
        return false;
    }
    struct stat destination_info {};
    if (::stat(destination.c_str(), &destination_info) == 0) {
        // The same device and inode mean the target is the source itself, possibly under another
        // name, so it counts as copied and is left untouched.
        if (destination_info.st_dev == source_info.st_dev && destination_info.st_ino == source_info.st_ino)
            return true;
        if (!overwrite)
            return false;
    }
    if (auto error = platform::files::copy_regular_file(path_, destination)) {
        TRACE_LOG("file_path::copy_to() -- %s to %s: %s", path_.c_str(), destination.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool file_path::create_folder(bool fail_if_exists) const
{
    if (path_.empty())
        return false;
    // An existing path is success only when fail_if_exists is false and the path is a folder. The
    // 0777 given to mkdir is narrowed by the process umask.
    if (exists())
        return !fail_if_exists && is_directory();
    if (::mkdir(path_.c_str(), 0777) == 0)
        return true;
    TRACE_LOG("file_path::create_folder() -- mkdir %s: %s", path_.c_str(), errno_text().c_str());
    return false;
}

namespace {

// A folder of ours: a real folder (no symlink), owned by this user, closed to others.
bool private_folder(const std::string& path)
{
    struct stat info {};
    // lstat keeps a symbolic link from passing as the folder, and no group or other permission bit
    // may be set.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

std::mutex temp_folder_mutex;
std::string chosen_temp_root;
std::string chosen_temp_folder;

// The private folder under one root; empty when none can be made there.
std::string private_temp_folder_in(const std::string& root)
{
    // A fixed per-user name is tried first so that runs reuse one folder. mkdir errors are only
    // logged, because the private_folder test decides.
    auto wanted = path_combine(root, "talverin-" + std::to_string(::geteuid()));
    if (::mkdir(wanted.c_str(), 0700) != 0 && errno != EEXIST)
        TRACE_LOG("standard_folder_path() -- mkdir %s: %s", wanted.c_str(), errno_text().c_str());
    if (private_folder(wanted))
        return wanted;
    TRACE_LOG("standard_folder_path() -- %s is not a private folder of ours; making a fresh one", wanted.c_str());
    // When the fixed name belongs to something else, mkdtemp makes a fresh 0700 folder by filling
    // in the XXXXXX of a writable, NUL-terminated copy of the template.
    std::string pattern = path_combine(root, "talverin-XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        TRACE_LOG("standard_folder_path() -- mkdtemp %s: %s", pattern.c_str(), errno_text().c_str());
        return {};
    }
    return buffer.data();
}

std::string private_temp_folder()
{
    auto root = current_program_environment().temp_root;
    std::lock_guard guard(temp_folder_mutex);
    // The cached folder is reused only while the root is the same and the folder still passes the
    // check; otherwise it is chosen again.
    if (!chosen_temp_folder.empty() && chosen_temp_root == root && private_folder(chosen_temp_folder))
        return chosen_temp_folder;
    chosen_temp_root = root;
    chosen_temp_folder = private_temp_folder_in(root);
    // A $TMPDIR that is missing or no folder gives way to the system's own.
    if (chosen_temp_folder.empty() && root != "/tmp") {
        TRACE_LOG("standard_folder_path() -- no private folder can be made in %s; using /tmp", root.c_str());
        chosen_temp_folder = private_temp_folder_in("/tmp");
    }
    return chosen_temp_folder;
}

bool file_present(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}

std::string standard_folder_path(int kind)
{
    if (kind == 0)
        return private_temp_folder();
    if (kind == 1) {
        auto folder = current_program_environment().data_folder;
        // An empty data folder is returned as it is, and nothing is made.
        if (!folder.empty() && !platform::env::ensure_private_folder(folder))
            TRACE_LOG("standard_folder_path() -- cannot make %s", folder.c_str());
        return folder;
    }
    return {};
}

std::string standard_folder_file_path(int kind, std::string_view name)
{
    // Only kind 1 looks in two places, the data folder first and then a folder under the
    // resources; other kinds just join the name to their folder, which is empty for unknown kinds.
    if (kind != 1)
        return path_combine(standard_folder_path(kind), name);
    auto environment = current_program_environment();
    auto data_file = path_combine(environment.data_folder, name);
    if (file_present(data_file))
        return data_file;
    auto resource_file = path_combine(path_combine(environment.resources_folder, "talverin"), name);
    if (file_present(resource_file))
        return resource_file;
    // The file will be written there: its folder is made now, as on a first run.
    standard_folder_path(1);
    return data_file;
}

// Each separator, drive colon and dot becomes a percent code, and '%' is doubled, so the whole
// path becomes one file name that decode_path_from_name turns back: "C:/a.b" becomes
// "C%3A%2Fa%2Eb".
std::string encode_path_as_name(std::string_view path)
{
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        switch (c) {
        case '%': result += "%%"; break;
        case ':': result += "%3A"; break;
        case '\\': result += "%5C"; break;
        case '.': result += "%2E"; break;
        case '/': result += "%2F"; break;
        default: result += c;
        }
    }
    return result;
}

std::string decode_path_from_name(std::string_view name)
{
    std::string result;
    result.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%') {
            auto rest = name.substr(i + 1);
            // A doubled '%' stands for one '%'; a '%' followed by no known code is kept as an
            // ordinary character.
            if (rest.starts_with("%")) {
                result += '%';
                i += 1;
                continue;
            }
            struct escape {
                std::string_view code;
                char c;
            };
            static constexpr escape escapes[] = {{"3A", ':'}, {"5C", '\\'}, {"2E", '.'}, {"2F", '/'}};
            bool matched = false;
            for (const auto& e : escapes) {
                if (rest.starts_with(e.code)) {
                    result += e.c;
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        result += name[i];
    }
    return result;
}

std::string checked_path_name(std::string_view path, std::string_view suffix)
{
    auto name = encode_path_as_name(path);
    // The limit includes the suffix the caller adds later; a name that is too long makes the
    // current thrower report ENAMETOOLONG.
    if (name.size() + suffix.size() > max_file_name_length) {
        current_thrower().win32_failed(hevtools::win32api_error(
            "The document path is too long to name its file: " + std::string(path), ENAMETOOLONG));
    }
    return name;
}

namespace {

std::mutex source_mutex;
std::function<std::uint64_t()> name_source;

std::uint64_t next_random()
{
    std::lock_guard guard(source_mutex);
    // A source set through set_temp_name_source takes the place of the engine, which is seeded
    // once from random_device.
    if (name_source)
        return name_source();
    static std::mt19937_64 engine {std::random_device {}()};
    return engine();
}

bool name_taken(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}

void set_temp_name_source(std::function<std::uint64_t()> source)
{
    std::lock_guard guard(source_mutex);
    name_source = std::move(source);
}

std::string generate_temp_file_name(std::string_view extension, std::string_view prefix)
{
    char digits[17];
    // Sixteen zero-padded hex digits plus the terminator fill the 17-byte buffer exactly.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(next_random()));
    std::string name = std::string(prefix) + digits;
    // A leading dot is dropped, so "txt" and ".txt" both give one dot; no extension gives ".tmp".
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    name += '.';
    name += extension.empty() ? std::string_view("tmp") : extension;
    return name;
}

file_path file_path_make_temp_name(std::string_view folder, std::string_view name, std::string_view extension,
    bool remove_on_release)
{
    // A given name is used as it is, unchecked. Generated names are tested up to 100 times with
    // lstat, so even a dangling link counts as taken.
    if (!name.empty()) {
        file_path result(path_combine(folder, name), remove_on_release);
        if (!extension.empty())
            result.set_extension(extension);
        return result;
    }
    constexpr int attempts = 100;
    for (int i = 0; i < attempts; ++i) {
        auto candidate = path_combine(folder, generate_temp_file_name(extension));
        if (!name_taken(candidate))
            return file_path(candidate, remove_on_release);
    }
    report_no_free_temp_name(std::string(folder));
}

void report_no_free_temp_name(const std::string& folder)
{
    hevtools::win32api_error error("No free temporary name in " + folder + " after 100 tries", EEXIST);
    current_thrower().win32_failed(error);
    throw error; // every reporter throws; this only tells the compiler so
}

file_path create_private_temp_file(std::string_view folder, std::string_view extension, bool remove_on_release)
{
    if (folder.empty()) {
        TRACE_LOG("create_private_temp_file() -- no folder");
        return {};
    }
    auto made = file_path_make_temp_name(folder, "", extension, remove_on_release);
    // O_CREAT with O_EXCL fails if the name appeared after the check, O_NOFOLLOW refuses a link,
    // and 0600 keeps the file to its owner. The file is closed at once and only its path is
    // returned.
    const int fd = ::open(made.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        TRACE_LOG("create_private_temp_file() -- open %s: %s", made.c_str(), errno_text().c_str());
        made.keep(); // not ours to remove
        return {};
    }
    ::close(fd);
    return made;
}

bool write_file_bytes(const std::string& path, std::string_view bytes)
{
    // There is no O_CREAT, so the file must already exist. Writing resumes after short writes and
    // EINTR, and a failed close also counts as failure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        TRACE_LOG("write_file_bytes() -- open %s: %s", path.c_str(), errno_text().c_str());
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            TRACE_LOG("write_file_bytes() -- write %s: %s", path.c_str(), n < 0 ? errno_text().c_str() : "nothing written");
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        TRACE_LOG("write_file_bytes() -- close %s: %s", path.c_str(), errno_text().c_str());
        return false;
    }
    return true;
}

file_path temp_file_path_init_in_folder(std::string_view folder, std::string_view name, std::string_view extension,
    bool remove_on_release)
{
    return file_path_make_temp_name(folder, name, extension, remove_on_release);
}

file_path temp_file_path_init(int kind, std::string_view name, std::string_view extension, bool remove_on_release)
{
    return file_path_make_temp_name(standard_folder_path(kind), name, extension, remove_on_release);
}

file_path folder_path_create(std::string_view text, bool remove_on_release)
{
    file_path folder(std::string(text), remove_on_release);
    folder.create_folder(false);
    return folder;
}

file_path folder_path_create_from_cstring(const char* text, bool remove_on_release)
{
    // A null text becomes an empty path, for which create_folder does nothing.
    return folder_path_create(text ? text : "", remove_on_release);
}

file_path folder_path_create_in(std::string_view parent, std::string_view name, bool remove_on_release)
{
    return folder_path_create(path_combine(parent, name), remove_on_release);
}

std::string program_path(bool file_too)
{
    auto executable = current_program_environment().executable;
    return file_too ? executable : file_path(executable).parent_folder();
}

std::string program_file_with_extension(int kind)
{
    return kind == 0 ? "talverin-stream.log" : "talverin.config";
}

void dump_to_temp_file(std::string_view text)
{
    auto folder = standard_folder_path(1);
    auto path = path_combine(folder, program_file_with_extension(0));
    // O_APPEND puts each write at the end of the file, even when there are several writers.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        TRACE_LOG("dump_to_temp_file() -- open %s: %s", path.c_str(), errno_text().c_str());
        return;
    }
    // One write per text keeps texts of several threads whole.
    auto written = ::write(fd, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size()))
        TRACE_LOG("dump_to_temp_file() -- write %s: %s", path.c_str(), errno_text().c_str());
    ::close(fd);
}

}
