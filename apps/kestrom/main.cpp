#include "imagemap/kestrom_app.h"
#include "platform/env/locations.h"
#include "platform/strings/string_table.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/tick_clock.h"
#include "platform/ui/ui_host.h"

#include <cstdio>
#include <exception>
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
    try {
        const auto places = platform::env::resolve_locations(platform::env::current_environment(),
            platform::env::executable_path(), platform::env::password_home(), "kestrom");
        strings = platform::strings::string_table::load(places.resources + "/strings.txt", required_strings);
        dialogs = platform::ui::DialogTemplates::load(places.resources + "/dialogs.txt");
        toolbars = platform::ui::ToolbarResources::load(places.resources + "/toolbars.txt");
        menus = platform::ui::MenuResources::load(places.resources + "/menus.txt");
    } catch (const std::exception& e) {
        print_line(e.what());
        return 1;
    }

    platform::ui::HeadlessHost host(strings);
    platform::ui::steady_tick_clock ticks;
    platform::ui::MessageQueue queue(ticks);
    host.set_ui_queue(&queue);
    imagemap::KestromContext context {queue, host, dialogs, menus, toolbars, {}, print_line};
    imagemap::CKestromApp app(context, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!app.InitInstance()) {
        print_line("the editor's window could not be made");
        host.set_ui_queue(nullptr);
        return 1;
    }
    // Without a screen the run ends once the script is played and the frame may close.
    queue.set_idle_handler([&app] { return app.CloseWhenIdle(); });
    const int status = app.Run();
    queue.set_idle_handler(nullptr);
    host.set_ui_queue(nullptr);
    return status;
}
