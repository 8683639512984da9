// Any text as dialog templates: parsing gives templates or an error naming the file and its
// line (or the dialog left open at the end), never a crash; what parsed holds together.
#include "platform/ui/dialog_template.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto templates = platform::ui::DialogTemplates::parse(text, "dialogs.txt");
        for (int id : {0, 1, 100, 195, 65535}) {
            if (!templates.contains(id))
                continue;
            for (const auto& control : templates.get(id).controls) {
                if (control.at && (control.at->width < 0 || control.at->height < 0))
                    std::abort();
            }
        }
    } catch (const platform::ui::dialog_template_error& error) {
        const std::string said = error.what();
        if (said.rfind("dialogs.txt:", 0) != 0)
            std::abort();
    }
    return 0;
}
