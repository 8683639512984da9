#pragma once

// Whether the web engine's page processes run in their sandbox: a process started by
// bubblewrap has a mount namespace of its own, in which only the folders given to it exist.

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitSettings WebKitSettings;

namespace html::onscreen {

// A context of a view's own (the sandbox's folders are fixed when its first page process
// starts), its page processes in the sandbox reading the folders given and the folder of a
// font set of the user's own choosing (FONTCONFIG_FILE), so pages are drawn in the fonts the
// windows have. The caller owns it.
WebKitWebContext* new_sandboxed_context(std::initializer_list<std::string> folders);
// A view's settings: the page's scripts never run nor open windows, a file page reaches no
// other file by script, and the page is painted without the graphics card. The caller owns them.
WebKitSettings* new_page_settings();

// The web engine's page processes started by this process (children of its children too).
std::vector<pid_t> web_processes();

// What the page processes found say about the sandbox.
enum class sandbox_state {
    unknown,        // no page process could be looked at
    confined,       // every page process sees a file system of its own
    unconfined,     // one sees ours: it was started without the sandbox
};
sandbox_state web_process_sandbox();

}
