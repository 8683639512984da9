/*
 * An in-memory clipboard: set and set_by_another both replace every held format and differ only in
 * the ownership they record.
 */
#include "platform/clipboard/clipboard.h"

namespace platform::clipboard {

std::optional<std::string> memory_clipboard::get(std::string_view format)
{
    const auto found = formats_.find(format);
    if (found == formats_.end())
        return std::nullopt;
    return found->second;
}

void memory_clipboard::set(format_map formats)
{
    formats_ = std::move(formats);
    owned_ = true;
}

void memory_clipboard::set_by_another(format_map formats)
{
    formats_ = std::move(formats);
    owned_ = false;
}

}
