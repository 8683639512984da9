#pragma once

#include "html/document.h"

#include <string>
#include <string_view>

namespace html {

// The attribute as text; empty when the element or the attribute is missing.
inline std::string attribute_text(const element_ptr& element, std::string_view name)
{
    value found;
    if (!element || element->get_attribute(name, found) != S_OK)
        return {};
    return found.to_text();
}

}
