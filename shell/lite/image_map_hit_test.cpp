/*
 * Finds the image-map area under a point for the selected picture and reports its link kind,
 * address and alternative text. hit_test_image_map needs only a page, a picture and a point.
 * HitTestImageMap feeds it from a view, taking the picture from the selection and the point from
 * the site's context-menu point, then copies the hit into its out-parameters. Areas are matched
 * through the imagemap library's geometry once their shape word has been reduced to one of three
 * canonical shapes.
 */
#include "shell/lite/image_map_hit_test.h"

#include "core/markup/ascii.h"
#include "editing/document/editing_commands.h"
#include "html/attribute_text.h"
#include "imagemap/areas.h"
#include "shell/view/wizard_view.h"

#include <string_view>

namespace shell {

namespace {

// The shape an area's word starts with; areas of any other shape never hit.
imagemap::shape_kind shape_of(std::string_view word)
{
    // Only the prefix counts, so "rect" and "Rectangle" both give a rectangle; the prefixes are
    // tried in this order.
    if (core::starts_with_ignoring_case(word, "RECT"))
        return imagemap::shape_kind::rectangle;
    if (core::starts_with_ignoring_case(word, "CIRC"))
        return imagemap::shape_kind::circle;
    if (core::starts_with_ignoring_case(word, "POLY"))
        return imagemap::shape_kind::polygon;
    return imagemap::shape_kind::none;
}

bool area_holds(const html::element_ptr& area, imagemap::point at)
{
    const auto shape = shape_of(attribute_text(area, "shape"));
    if (shape == imagemap::shape_kind::none)
        return false;
    // The record carries the canonical word, not the page's text, so "Rectangle" reaches
    // geometry_of as the same word that "rect" would give.
    const imagemap::area_record record {std::string(imagemap::shape_word(shape)), attribute_text(area, "coords")};
    return imagemap::hit_area(imagemap::geometry_of(record), at, imagemap::fill_rule::winding);
}

// The picture the selection holds, or the element the selected text lies in.
html::element_ptr selection_element(const editing::document_pair& pair)
{
    html::element_ptr element;
    std::string tag_name;
    // A selected control wins; a text selection falls back to the element that holds it.
    editing::get_selected_control(pair, element, tag_name);
    if (element)
        return element;
    const auto range = editing::get_selection_text_range(pair);
    return range ? range->parent_element() : nullptr;
}

}

std::optional<image_map_hit> hit_test_image_map(const html::document& page, const html::element_ptr& picture,
    html::point at)
{
    if (!picture || !core::equal_ignoring_case(picture->tag_name(), "IMG"))
        return std::nullopt;
    std::string name = attribute_text(picture, "usemap");
    // "#Map1" and "Map1" name the same map, while a bare "#" leaves an empty name and gives no
    // hit.
    if (name.starts_with('#'))
        name.erase(0, 1);
    if (name.empty())
        return std::nullopt;
    html::point origin;
    if (html::failed(page.element_origin(picture, origin)))
        return std::nullopt;
    // The point becomes relative to the picture: a point at (120, 80) over a picture placed at
    // (100, 50) tests the areas at (20, 30).
    const imagemap::point inside {at.x - origin.x, at.y - origin.y};
    const auto all = page.all();
    const auto maps = all ? all->tags("MAP") : nullptr;
    // Every MAP with the name is searched in document order, so a later map of the same name is
    // tried when an earlier one has no area at the point.
    for (long m = 0; maps && m < maps->length(); ++m) {
        const auto map = maps->item(m);
        if (!map || !core::equal_ignoring_case(attribute_text(map, "name"), name))
            continue;
        const auto inner = map->all();
        const auto areas = inner ? inner->tags("AREA") : nullptr;
        for (long a = 0; areas && a < areas->length(); ++a) {
            auto area = areas->item(a);
            if (!area || !area_holds(area, inside))
                continue;
            // The first area holding the point decides, whatever its word.
            const int kind = imagemap::object_kind_of(imagemap::kind_from_word(attribute_text(area, "qbo")));
            // An unknown kind ends the search here, and later areas that also hold the point are
            // not tried.
            if (kind < 0)
                return std::nullopt;
            return image_map_hit {kind, attribute_text(area, "href"), attribute_text(area, "alt"), std::move(area)};
        }
    }
    return std::nullopt;
}

bool HitTestImageMap(CWizardView& view, int& kind, std::string& href, std::string& alt, html::element_ptr* area)
{
    const auto pair = view.GetHTMLDocument();
    if (!pair.document || !view.site())
        return false;
    auto hit = hit_test_image_map(*pair.document, selection_element(pair), view.site()->context_menu_point());
    if (!hit)
        return false;
    kind = hit->kind;
    href = std::move(hit->href);
    alt = std::move(hit->alt);
    // The out-parameters change only on a hit; on false they keep what the caller passed.
    if (area)
        *area = std::move(hit->area);
    return true;
}

}
