/*
 * Finds the element at a page point, then the object element above it and its id text through
 * find_object_element. The id is parsed only when that text is non-empty. object_at_point uses the
 * view site's context-menu point and returns an empty result without a site.
 */
#include "shell/lite/pointed_object.h"

#include "editing/document/marked_objects.h"
#include "editing/site/site.h"
#include "shell/view/wizard_view.h"

namespace shell {

pointed_object object_at(const editing::document_pair& pair, html::point at)
{
    pointed_object pointed;
    std::string tag_name;
    editing::element_from_point(pair, at, pointed.element, tag_name);
    if (!pointed.element)
        return pointed;
    pointed.id_text = editing::find_object_element(pointed.element, tag_name, pointed.object);
    if (pointed.has_id())
        pointed.id = core::parse_object_id(pointed.id_text);
    return pointed;
}

pointed_object object_at_point(CWizardView& view)
{
    auto* site = view.site();
    return site ? object_at(view.GetHTMLDocument(), site->context_menu_point()) : pointed_object {};
}

}
