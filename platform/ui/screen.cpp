/*
 * Decides from the environment whether the program gets a desktop screen, and opens one by loading
 * a shared module that lies beside the library this code is in. wanted_screen reads the variables,
 * and choose_screen asks for the desktop only when they call for it. open_desktop_screen loads the
 * module, looks up its exported entry and calls it, reporting any failure through `why`.
 */
#include "platform/ui/screen.h"

#include <dlfcn.h>

namespace platform::ui {

namespace {

// A variable that is present but empty counts as unset.
bool set(const env::environment& environment, const char* name)
{
    auto found = environment.find(name);
    return found != environment.end() && !found->second.empty();
}

// The folder of the library this code is in: the module lies beside it.
std::string own_folder()
{
    // dladdr on a function of this library gives the path of the loaded file that holds it; "."
    // stands in when that fails or the path has no slash.
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || !info.dli_fname)
        return ".";
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}

screen_wish wanted_screen(const env::environment& environment)
{
    // Any other value of TALVERIN_UI falls through to the display check, and `forced` is true only
    // on the two returns here.
    if (auto ui = environment.find("TALVERIN_UI"); ui != environment.end()) {
        if (ui->second == "gtk")
            return {screen_kind::desktop, true};
        if (ui->second == "headless")
            return {screen_kind::headless, true};
    }
    // TALVERIN_HEADLESS_ANSWERS turns the desktop off even when it is set to an empty value,
    // because only its presence is counted.
    if ((set(environment, "DISPLAY") || set(environment, "WAYLAND_DISPLAY"))
        && environment.count("TALVERIN_HEADLESS_ANSWERS") == 0)
        return {screen_kind::desktop, false};
    return {screen_kind::headless, false};
}

std::unique_ptr<screen> choose_screen(const screen_setup& setup)
{
    // A headless wish returns null without printing anything.
    if (wanted_screen(setup.environment).kind != screen_kind::desktop)
        return nullptr;
    std::string why;
    auto desktop = open_desktop_screen(setup, why);
    if (!desktop)
        print_line(std::string(application_title) + ": no screen (" + why + "); running without one\n");
    return desktop;
}

std::unique_ptr<screen> open_desktop_screen(const screen_setup& setup, std::string& why)
{
    const std::string path = own_folder() + "/libtalverin_gtk.so";
    // Never unloaded: the toolkit cannot be taken out of a process again.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        // The loader's own message is preferred, and the path is given only when there is none.
        why = error ? error : "cannot load " + path;
        return nullptr;
    }
    auto entry = reinterpret_cast<open_screen_entry>(::dlsym(module, open_screen_symbol));
    if (!entry) {
        why = path + " has no " + open_screen_symbol;
        return nullptr;
    }
    // The entry hands back a raw pointer that is owned from here on; when it returns null, its
    // reason is already in `why`.
    return std::unique_ptr<screen>(entry(setup, why));
}

}
