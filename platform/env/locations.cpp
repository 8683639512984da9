/*
 * Works out the program's folders from an environment snapshot. Data and config follow the XDG
 * variables when those hold absolute paths, and otherwise the home folder, taken from HOME or else
 * from the fallback the caller passes. password_home reads such a fallback from the password
 * database. Temp follows TMPDIR or /tmp, and resources sit in share/<program> beside the
 * executable's folder. ensure_private_folder creates folders with owner-only access.
 */
#include "platform/env/locations.h"

#include <cerrno>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform::env {

environment current_environment()
{
    environment env;
    // Entries without an equals sign are skipped, and emplace keeps the first of duplicate names.
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        auto eq = text.find('=');
        if (eq != std::string::npos)
            env.emplace(text.substr(0, eq), text.substr(eq + 1));
    }
    return env;
}

std::string executable_path()
{
    std::error_code ec;
    // An unreadable link gives an empty path, which resolve_locations then rejects.
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::optional<std::string> password_home()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it sets no limit, and then 16384 bytes are used instead.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // A missing entry, or a home that is not absolute, gives nothing rather than a relative
    // folder.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
        || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::string(found->pw_dir);
}

namespace {

std::optional<std::string> absolute_value(const environment& env, const char* name)
{
    auto it = env.find(name);
    // Empty or relative values count as unset.
    if (it == env.end() || it->second.empty() || it->second.front() != '/')
        return std::nullopt;
    return it->second;
}

std::string strip_trailing_slashes(std::string path)
{
    // The root keeps its slash: "//" becomes "/", not empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}

namespace {

std::optional<std::string> home_of(const environment& env, const std::optional<std::string>& fallback_home)
{
    auto home = absolute_value(env, "HOME");
    return home ? home : fallback_home;
}

std::string base_folder(const environment& env, const std::optional<std::string>& home, const char* variable,
    const char* below_home)
{
    if (auto value = absolute_value(env, variable))
        return strip_trailing_slashes(*value);
    if (!home)
        throw location_error(std::string("no home folder: HOME is unset and ") + variable + " is not an absolute path");
    // The home loses its trailing slashes first, so "/home/u/" gives "/home/u/.config" without a
    // doubled separator.
    return strip_trailing_slashes(*home) + below_home;
}

}

std::string resolve_config_folder(const environment& env, const std::optional<std::string>& fallback_home)
{
    return base_folder(env, home_of(env, fallback_home), "XDG_CONFIG_HOME", "/.config") + "/holvane/talverin";
}

locations resolve_locations(const environment& env, const std::string& executable,
    const std::optional<std::string>& fallback_home, const std::string& program)
{
    auto home = home_of(env, fallback_home);
    locations result;
    result.data = base_folder(env, home, "XDG_DATA_HOME", "/.local/share") + "/talverin";
    result.config = resolve_config_folder(env, fallback_home);
    result.temp = strip_trailing_slashes(absolute_value(env, "TMPDIR").value_or("/tmp"));

    std::filesystem::path exe(executable);
    // For the executable /opt/x/bin/app and the program app, this gives /opt/x/share/app.
    auto resources = (exe.parent_path() / ".." / "share" / program).lexically_normal().string();
    result.resources = strip_trailing_slashes(resources);
    std::error_code ec;
    // An empty executable would make the path relative to the working folder, so it fails whatever
    // exists there.
    if (executable.empty() || !std::filesystem::is_directory(result.resources, ec))
        throw location_error("resources folder not found: " + result.resources);
    return result;
}

bool ensure_private_folder(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat info {};
    // An existing path is accepted only when it is a folder, and its permissions are left as they
    // are.
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    auto parent = std::filesystem::path(path).parent_path().string();
    // Missing parents are made first, each with mode 0700; the parent != path test stops the
    // recursion at the root.
    if (!parent.empty() && parent != path && !ensure_private_folder(parent))
        return false;
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    // Another process may create the folder between stat and mkdir, and that still succeeds when
    // the result is a folder.
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}
