#include "editing/document/page_font.h"

#include "core/markup/css_text.h"

#include <string>

namespace editing {

void set_element_font(const html::element_ptr& element, int points, std::string_view face)
{
    if (!element)
        return;
    auto style = element->style();
    if (!style)
        return;
    // A face the user typed is written so that none of its characters can end the
    // declaration and add rules of its own.
    (void)style->put("font-family", core::css_font_family(face));
    if (points != 0)
        (void)style->put("font-size", std::to_string(points) + "pt");
}

void set_page_font(const document_pair& pair, int points, std::string_view face)
{
    if (!pair.document)
        return;
    set_element_font(pair.document->body(), points, face);
    auto all = pair.document->all();
    if (!all)
        return;
    for (std::string_view tag : {"XMP", "PRE"}) {
        auto elements = all->tags(tag);
        if (!elements)
            continue;
        for (long i = 0; i < elements->length(); ++i)
            set_element_font(elements->item(i), points, face);
    }
}

}
