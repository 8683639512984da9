/*
 * Prepares the process for the run's private X display and wraps a screen opened there with a
 * message queue. use_test_display only sets environment variables, so it must run before the
 * toolkit opens a display. It claims one display from the state file by a lock. screen_fixture
 * then opens the screen, attaches the queue, and offers waits that turn the queue until a
 * condition holds.
 */
#include "platform/ui/gtk/testing/screen_fixture.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::ui::gtk::testing {

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give an empty string.
    return value ? value : "";
}

// Takes one of the run's displays for this process: the first whose lock file no other
// process holds, tried from a place the process id picks; when all are taken, waits for
// that one. The lock goes with the process.
bool take_display(const std::string& state_path, int& display, std::string& authority)
{
    std::ifstream state(state_path);
    std::vector<std::pair<int, std::string>> displays;
    int number = -1;
    long pid = 0;
    std::string file;
    while (state >> number >> pid >> file)
        displays.emplace_back(number, file);
    if (displays.empty())
        return false;
    // With 3 displays and process id 1234, the tries go to entries 1, 2 and 0 without blocking,
    // then to 1 again, waiting.
    const std::size_t first = static_cast<std::size_t>(::getpid()) % displays.size();
    for (std::size_t tried = 0; tried <= displays.size(); ++tried) {
        const auto& [candidate, candidate_authority] = displays[(first + tried) % displays.size()];
        const auto lock_path = state_path + "." + std::to_string(candidate) + ".lock";
        // A lock file that cannot be opened skips that display, even in the last, waiting round.
        const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0)
            continue;
        // The last round waits for the first display to be let go.
        const int how = tried == displays.size() ? LOCK_EX : LOCK_EX | LOCK_NB;
        if (::flock(lock, how) == 0) {
            display = candidate;
            authority = candidate_authority;
            return true; // the descriptor stays open for the process's life
        }
        ::close(lock);
    }
    return false;
}

}

bool use_test_display()
{
    const auto state_path = variable("TALVERIN_SCREEN_STATE");
    int display = -1;
    std::string authority;
    if (!take_display(state_path, display, authority)) {
        std::fprintf(stderr, "no test display: %s holds none (the screen_display_start test starts it)\n",
            state_path.c_str());
        return false;
    }
    ::setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    ::setenv("XAUTHORITY", authority.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("GTK_THEME", "Adwaita", 1);
    ::setenv("GDK_SCALE", "1", 0);
    ::setenv("GDK_DPI_SCALE", "1", 0);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // Without the fonts variable, the system's font configuration stays.
    if (auto fonts = variable("TALVERIN_SCREEN_FONTS"); !fonts.empty())
        ::setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    return true;
}

std::string test_resources() { return variable("TALVERIN_SCREEN_RESOURCES"); }

screen_fixture::screen_fixture(env::environment extra)
    : strings_(platform::strings::string_table::load(test_resources() + "/strings.txt"))
{
    auto environment = env::current_environment();
    // The test's extra variables override same-named ones of the process.
    for (auto& [name, value] : extra)
        environment[name] = value;
    std::string why;
    screen_ = open_desktop_screen({strings_, test_resources(), environment}, why);
    if (!screen_)
        throw std::runtime_error("the test display cannot be opened: " + why);
    // No caret blinking and no animations, so a picture taken at any moment shows the same.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, "gtk-enable-animations", FALSE, nullptr);
    screen_->attach(queue_);
}

screen_fixture::~screen_fixture()
{
    // Detach runs first, while both the screen and the queue still exist.
    screen_->detach();
    screen_.reset();
}

bool screen_fixture::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // A window of the wait's own carries the timer that ends it.
    window_options options;
    options.service = true;
    const window_id timer_window = queue_.create_window(std::move(options));
    // The timer fires at the limit, so the queue wakes to see the deadline even when nothing else
    // is posted.
    queue_.set_timer(timer_window, 1, limit);
    // This is true only when the predicate holds after the run, not when the deadline ended it.
    const bool held = queue_.run_until([&] { return done() || std::chrono::steady_clock::now() >= end; }) && done();
    queue_.destroy_window(timer_window);
    return held;
}

GtkWidget* screen_fixture::shown_window(const std::string& name) const
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* window = windows; window && !found; window = window->next) {
        GtkWidget* widget = GTK_WIDGET(window->data);
        // The first mapped top-level with the name wins; the list's widgets are not owned here,
        // and only the list is freed.
        if (name == gtk_widget_get_name(widget) && gtk_widget_get_mapped(widget))
            found = widget;
    }
    g_list_free(windows);
    return found;
}

void screen_fixture::when_shown(const std::string& name, std::function<void(GtkWidget*)> action)
{
    struct watch {
        screen_fixture* fixture;
        std::string name;
        std::function<void(GtkWidget*)> action;
    };
    // This polls every 10 ms on the default context, so a nested loop that iterates it, such as a
    // modal wait, runs the check. The window is drawn before the action sees it, and the source
    // ends after one action.
    g_timeout_add_full(G_PRIORITY_DEFAULT, 10, [](gpointer data) -> gboolean {
        auto* watching = static_cast<watch*>(data);
        GtkWidget* window = watching->fixture->shown_window(watching->name);
        if (!window)
            return G_SOURCE_CONTINUE;
        watching->fixture->screen().draw_now(window);
        watching->action(window);
        return G_SOURCE_REMOVE;
    }, new watch {this, name, std::move(action)}, [](gpointer data) { delete static_cast<watch*>(data); });
}

void screen_fixture::settle(GtkWidget* window)
{
    // The first pump brings queued changes in before drawing; the second dispatches what the
    // drawing itself posted.
    queue_.pump();
    if (window)
        screen().draw_now(window);
    queue_.pump();
}

}
