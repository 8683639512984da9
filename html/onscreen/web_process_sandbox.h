#pragma once

// Whether the web engine's page processes run in their sandbox: a process started by
// bubblewrap has a mount namespace of its own, in which only the folders given to it exist.

#include <sys/types.h>

#include <vector>

namespace html::onscreen {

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
