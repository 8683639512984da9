/*
 * Exposes the dial-up library through C entry points, each forwarding to one Library object kept
 * in a process-wide state. That state is built on first use. It opens the per-user settings store
 * and sets up the pppd dial-up layer. It loads the library's texts and dialog templates from a
 * share folder found beside the library file. It also wires the hooks for posting to windows,
 * showing errors and running the settings dialog on the desktop host. A missing store or missing
 * resources is traced and still leaves a working state, in which the registry calls, the dialog or
 * RASDllOK answer failure.
 */
#include "dialup/dunvell.h"
#include "dialup/library.h"
#include "dialup/settings_dialog.h"

#include "platform/env/locations.h"
#include "platform/ras/pppd_dialup.h"
#include "platform/registry/file_store.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog_template.h"

#include <array>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

// String ids handed to the table loader as required.
constexpr std::array<unsigned, 8> required_strings {1, 2, 3, 4, 5, 100, 101, 102};

// The library's resources sit at <library folder>/../share/dunvell.
std::string share_folder()
{
    Dl_info info {};
    // dladdr on one of this library's own functions gives the path of the loaded library file,
    // whatever program loaded it. For "<prefix>/lib/libx.so" the result is
    // "<prefix>/share/dunvell". When the address cannot be resolved the folder is empty, and the
    // resource names below become root paths such as /strings.txt.
    if (::dladdr(reinterpret_cast<void*>(&Dunvell_RASDllOK), &info) == 0 || !info.dli_fname)
        return {};
    return (std::filesystem::path(info.dli_fname).parent_path() / ".." / "share" / "dunvell").lexically_normal();
}

// The library's own view of the per-user store: the same file the program uses, read
// again whenever the program changed it.
struct process_state {
    std::unique_ptr<platform::registry::file_store> store;
    std::unique_ptr<platform::ras::pppd_dialup_networking> pppd;
    platform::strings::string_table strings;
    platform::ui::DialogTemplates dialogs;
    bool resources_found = false;
    std::unique_ptr<dunvell::Library> library;

    process_state()
    {
        platform::ras::pppd_setup setup;
        // The store at its XDG place, whatever program loaded the library.
        const auto environment = platform::env::current_environment();
        setup.temp = platform::env::resolve_temp_folder(environment);
        try {
            const auto config = platform::env::resolve_config_folder(environment, platform::env::password_home());
            store = std::make_unique<platform::registry::file_store>(config + "/registry.txt");
            // The dial-up parameters file sits beside the store; without a config folder the setup
            // leaves it unset.
            setup.params_file = config + "/dialup.txt";
        } catch (const platform::env::location_error& e) {
            platform::ui::ui_trace(std::string("Dunvell -- no settings store: ") + e.what() + "\n");
            store.reset(); // no store: the registry calls answer failure
        }
        // The pppd layer is created even without a store, so the library always has a dial-up
        // layer to query.
        pppd = std::make_unique<platform::ras::pppd_dialup_networking>(setup);
        auto share = share_folder();
        try {
            strings = platform::strings::string_table::load(share + "/strings.txt", required_strings);
            dialogs = platform::ui::DialogTemplates::load(share + "/dialogs.txt");
            // Dialog 101 is the one the settings hook runs; without it, resources_found stays
            // false even when the strings loaded.
            resources_found = dialogs.contains(101);
        } catch (const std::exception& e) {
            platform::ui::ui_trace(std::string("Dunvell -- the library's resources cannot be read: ") + e.what() + "\n");
        }
        dunvell::library_hooks hooks;
        hooks.post = platform::ui::post_to_desktop;
        hooks.show_message = [](const std::string& text, const std::string& caption) {
            // The text and caption are captured by value into the task handed to the desktop.
            platform::ui::run_on_desktop([text, caption](platform::ui::UiHost& host) {
                host.message_box(text, platform::ui::MB_OK | platform::ui::MB_ICONERROR, caption);
            });
        };
        hooks.settings_dialog = [this](std::uintptr_t, const std::string& key, int mode) {
            auto* host = platform::ui::desktop().host;
            // No desktop host, no store or no dialog resources make the dialog report 0, the same
            // answer as Cancel.
            if (!host || !store || !resources_found)
                return 0;
            dunvell::DialupSettingsDialog dialog(dialogs.get(101), *host, *store, key, *pppd, strings, mode);
            return dialog.run();
        };
        // The library gets a null store pointer when the store could not be opened.
        library = std::make_unique<dunvell::Library>(store.get(), *pppd, strings, std::move(hooks));
    }
};

process_state& state()
{
    // A function-local static is built once, on the first entry point called, and the language
    // guards its initialisation against concurrent first calls.
    static process_state state;
    return state;
}

dunvell::Library& library()
{
    return *state().library;
}

}

extern "C" {

int Dunvell_RASDllOK(void)
{
    // Without its texts and dialog the library cannot offer dial-up networking.
    return state().resources_found ? library().RASDllOK() : 0;
}

int Dunvell_SnmpDllOK(void)
{
    return library().SnmpDllOK();
}

long Dunvell_GetErrorString(long error, char* buffer, std::uint32_t size)
{
    return library().GetErrorString(error, buffer, size);
}

int Dunvell_GetStateString(int state, char* buffer, std::uint32_t size)
{
    return library().GetStateString(state, buffer, size);
}

long Dunvell_SetCurrentConfig(const char* name)
{
    return library().SetCurrentConfig(name);
}

int Dunvell_State(void)
{
    return library().State();
}

int Dunvell_ConnectionInUse(void)
{
    return library().ConnectionInUse();
}

int Dunvell_GoIdle(int wait)
{
    return library().GoIdle(wait);
}

int Dunvell_Dial(std::uintptr_t window)
{
    return library().Dial(window);
}

int Dunvell_RASCfgDialog(std::uintptr_t parent)
{
    return library().RASCfgDialog(parent);
}

int Dunvell_ShowDialingDlg(std::uintptr_t parent)
{
    return library().ShowDialingDlg(parent);
}
}
