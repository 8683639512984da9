/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the constructing thread and hands them to a watcher thread
 * that takes them with sigwait. The first signal posts WM_QUIT to the target thread with 128 plus
 * the signal number as its exit code. A second signal restores the default action and raises the
 * signal again.
 */
#include "platform/threads/quit_on_signals.h"

#include <pthread.h>
#include <unistd.h>

namespace platform::threads {

quit_on_signals::quit_on_signals(thread_id target) : target_(target)
{
    sigemptyset(&signals_);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    watcher_ = std::thread([this] { watch(); });
}

quit_on_signals::~quit_on_signals()
{
    done_ = true;
    // Wakes the watcher from sigwait; it then sees done_ and returns.
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
    pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
}

void quit_on_signals::watch()
{
    for (;;) {
        int signal = 0;
        if (sigwait(&signals_, &signal) != 0 || done_)
            return;
        if (received_.exchange(signal) != 0) {
            // The second one: as if nothing took it.
            std::signal(signal, SIG_DFL);
            pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
            ::kill(::getpid(), signal);
            return;
        }
        post_thread_message(target_, WM_QUIT, static_cast<std::uintptr_t>(128 + signal), 0);
    }
}

}
