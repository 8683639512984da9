#pragma once

// Whether the web engine's page processes run in their sandbox: a process started by
// bubblewrap has a mount namespace of its own, in which only the folders given to it exist.

#include <sys/types.h>

#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

namespace html::onscreen {

// A folder the page processes of the context may read (before its first one starts); one
// that is not there, the root, or any while the home folder is missing, is not given.
void add_to_sandbox(WebKitWebContext* context, const std::string& folder);
// The folder of a font set of the user's own choosing (FONTCONFIG_FILE), so pages are drawn
// in the fonts the windows have.
void add_fonts_to_sandbox(WebKitWebContext* context);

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
