#include "html/onscreen/onscreen_module.h"

#include "platform/threads/thread_queue.h"

#include <dlfcn.h>

namespace html {

namespace {

// The folder of the platform library, which the module lies beside.
std::string module_folder()
{
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&platform::threads::current_thread_id), &info) == 0 || !info.dli_fname)
        return ".";
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}

onscreen_maker load_onscreen_module(std::string& why)
{
    const std::string path = module_folder() + "/libtalverin_html_onscreen.so";
    // Never unloaded, as the toolkit it stands on.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        why = error ? error : "cannot load " + path;
        return {};
    }
    auto entry = reinterpret_cast<onscreen_entry>(::dlsym(module, onscreen_entry_symbol));
    auto start = reinterpret_cast<void (*)()>(::dlsym(module, onscreen_start_symbol));
    if (!entry || !start) {
        why = path + " has no " + (entry ? onscreen_start_symbol : onscreen_entry_symbol);
        return {};
    }
    start();
    return [entry](document_host& host, headless_ports ports, std::uintptr_t frame) {
        return std::unique_ptr<document>(entry(host, std::move(ports), frame));
    };
}

}
