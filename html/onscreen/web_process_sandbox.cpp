#include "html/onscreen/web_process_sandbox.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace html::onscreen {

namespace {

constexpr const char* page_process_name = "WebKitWebProcess";

// The parent of a process, from /proc/<pid>/stat; 0 when it has gone.
pid_t parent_of(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // The name, in parentheses, may hold spaces and parentheses itself: the state and the
    // parent follow its last ")".
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return 0;
    const char* rest = line.c_str() + close + 2;
    while (*rest && *rest != ' ')
        ++rest;
    return static_cast<pid_t>(std::strtol(rest, nullptr, 10));
}

std::string link_of(const std::string& path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

bool is_page_process(pid_t pid)
{
    const std::string exe = link_of("/proc/" + std::to_string(pid) + "/exe");
    const auto slash = exe.rfind('/');
    return exe.substr(slash == std::string::npos ? 0 : slash + 1) == page_process_name;
}

// A folder the page processes may read. One that is not there cannot be put into the
// sandbox (bubblewrap would not start the process); nor can anything when the home folder
// is missing: the web engine then ends the program while it checks the path.
void add_to_sandbox(WebKitWebContext* context, const std::string& folder)
{
    std::error_code missing;
    const std::string real = std::filesystem::canonical(folder, missing).string();
    if (missing || real == "/" || !std::filesystem::is_directory(real, missing))
        return;
    if (!std::filesystem::is_directory(g_get_home_dir(), missing)) {
        g_message("the home folder %s is missing: the page's process is not given %s", g_get_home_dir(), real.c_str());
        return;
    }
    webkit_web_context_add_path_to_sandbox(context, real.c_str(), TRUE);
}

}

std::vector<pid_t> web_processes()
{
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid > 0 && *end == '\0')
                parents[static_cast<pid_t>(pid)] = parent_of(static_cast<pid_t>(pid));
        }
        ::closedir(proc);
    }
    const pid_t self = ::getpid();
    std::vector<pid_t> found;
    for (const auto& [pid, parent] : parents) {
        // Ours when a chain of parents leads here (bubblewrap stands between).
        pid_t up = parent;
        for (int depth = 0; up > 1 && up != self && depth < 16; ++depth) {
            auto next = parents.find(up);
            up = next == parents.end() ? 0 : next->second;
        }
        if (up == self && is_page_process(pid))
            found.push_back(pid);
    }
    return found;
}

sandbox_state web_process_sandbox()
{
    const std::string ours = link_of("/proc/self/ns/mnt");
    bool seen = false;
    for (pid_t pid : web_processes()) {
        // Unreadable when the process has just ended or is not ours to look into.
        const std::string theirs = link_of("/proc/" + std::to_string(pid) + "/ns/mnt");
        if (theirs.empty())
            continue;
        if (theirs == ours)
            return sandbox_state::unconfined;
        seen = true;
    }
    return seen ? sandbox_state::confined : sandbox_state::unknown;
}

WebKitWebContext* new_sandboxed_context(std::initializer_list<std::string> folders)
{
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_spell_checking_enabled(context, FALSE);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    for (const auto& folder : folders)
        if (!folder.empty())
            add_to_sandbox(context, folder);
    if (const char* fonts = g_getenv("FONTCONFIG_FILE"); fonts && g_path_is_absolute(fonts))
        add_to_sandbox(context, std::filesystem::path(fonts).parent_path().string());
    return context;
}

WebKitSettings* new_page_settings()
{
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    // A message page has nothing the graphics card would draw faster, and without it the
    // engine keeps none of the GL compositor's buffers: about 100 MB less for an open message.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

}
