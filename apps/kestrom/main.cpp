/*
 * Starts the image-map editor by loading its strings, dialogs, toolbars and menus from the
 * resolved resources folder. It then picks a desktop screen or falls back to a headless host,
 * wires one message queue to that host and screen, and builds and runs the app from the
 * command-line arguments. The `end` lambda undoes that wiring on every exit after the queue is
 * set.
 */
#include "imagemap/kestrom_app.h"
#include "platform/env/locations.h"
#include "platform/strings/string_table.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/screen.h"
#include "platform/ui/tick_clock.h"
#include "platform/ui/ui_host.h"
#include "widgets/menu_look.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

void print_line(const std::string& text)
{
    std::fprintf(stderr, "kestrom: %s\n", text.c_str());
}

// The texts the start cannot do without: the document template's and the messages.
constexpr unsigned required_strings[] {128, 57344, 40009, 40010, 40011, 40020, 40021};

}

int main(int argc, char** argv)
{
    platform::strings::string_table strings;
    platform::ui::DialogTemplates dialogs;
    platform::ui::ToolbarResources toolbars;
    platform::ui::MenuResources menus;
    const auto environment = platform::env::current_environment();
    std::string resources;
    try {
        const auto places = platform::env::resolve_locations(environment, platform::env::executable_path(),
            platform::env::password_home(), "kestrom");
        resources = places.resources;
        strings = platform::strings::string_table::load(places.resources + "/strings.txt", required_strings);
        dialogs = platform::ui::DialogTemplates::load(places.resources + "/dialogs.txt");
        toolbars = platform::ui::ToolbarResources::load(places.resources + "/toolbars.txt");
        menus = platform::ui::MenuResources::load(places.resources + "/menus.txt");
    } catch (const std::exception& e) {
        print_line(e.what());
        // Nothing is wired to a screen or queue yet, so there is nothing to undo before returning.
        return 1;
    }

    // The desktop's screen when the environment has one (platform/ui/screen.h), else none.
    auto display = platform::ui::choose_screen({strings, resources, environment});
    std::optional<platform::ui::HeadlessHost> headless;
    if (!display)
        headless.emplace(strings);
    // The reference stays valid because `headless` lives until `main` returns.
    platform::ui::UiHost& host = display ? display->host() : *headless;
    platform::ui::steady_tick_clock ticks;
    platform::ui::MessageQueue queue(ticks);
    host.set_ui_queue(&queue);
    if (display)
        display->attach(queue);
    auto end = [&] {
        // The queue is declared before `app` and outlives it, so the handler that captures `app`
        // and `display` is cleared first; after that the screen and host are unhooked in the
        // reverse order of their setup.
        queue.set_idle_handler(nullptr);
        if (display)
            display->detach();
        host.set_ui_queue(nullptr);
    };
    widgets::MenuLook look(queue, host);
    look.menus().InitializeHook();
    imagemap::KestromContext context {queue, host, dialogs, menus, toolbars, {}, print_line, &look.menus(), resources + "/bitmaps"};
    // Skips the program name when there is one: with argc 3 the app gets two arguments, and with
    // argc 0 it gets none.
    imagemap::CKestromApp app(context, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!app.InitInstance()) {
        print_line("the editor's window could not be made");
        end();
        return 1;
    }
    // Without anyone at a screen the run ends once the script is played and the frame may close.
    if (!display || !display->interactive())
        queue.set_idle_handler([&app, &display] {
            if (display)
                display->idle();
            // A non-interactive screen gets its idle turn first; the handler then returns what
            // `CloseWhenIdle` returns.
            return app.CloseWhenIdle();
        });
    const int status = app.Run();
    end();
    return status;
}
