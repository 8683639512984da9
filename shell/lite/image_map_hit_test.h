#pragma once

// The image-map hit test of the message views: the area of the selected picture's map under
// the point where the context menu was opened, with its link kind, address and alternative
// text, read from the live page.

#include "html/document.h"

#include <optional>
#include <string>

namespace shell {

class CWizardView;

// An area hit with a known link kind.
struct image_map_hit {
    int kind = 0; // the object kind of the area's "qbo" word: 4 hyperlink, 2 pull file, 3 click-to, 5 mail-to
    std::string href;
    std::string alt;
    html::element_ptr area;
};

// The first area (in document order) of the picture's map that holds the point, the point
// taken relative to the picture's box: the maps named by its "usemap" ("#" dropped, case
// ignored), each area's shape by its first letters ("RECT", "CIRC", "POLY", case ignored).
// Nothing when the element is no IMG, names no map, the page cannot place the picture, no
// area holds the point, or the first area holding it has no known kind.
std::optional<image_map_hit> hit_test_image_map(const html::document& page, const html::element_ptr& picture,
    html::point at);

// The view's test: the selection's element as the picture, the site's context-menu point.
// True on a hit; `area` (when given) receives the area element.
bool HitTestImageMap(CWizardView& view, int& kind, std::string& href, std::string& alt, html::element_ptr* area);

}
