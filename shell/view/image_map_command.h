#pragma once

// The Image Map Editor command of the HTML message's view: the pure steps of handing a
// picture's map to the image-map editor and taking the edited map back into the page.

#include "imagemap/areas.h"

#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr int ID_IMAGE_MAP_EDITOR = 299;

// The map's name from the picture's path: the base name (after the last "/", "=" or
// blank), "_" and the first three characters of its extension, with every character
// other than letters, digits, "_" and "-" turned into "_" so the name is safe in markup and
// in a "usemap" reference. A path without an extension gives the base name alone.
std::string image_map_name(std::string_view picture_path);

// The picture file an IMG's source names: a "file:" URL as its path, a relative source
// in the page's folder; escapes decoded.
std::string picture_path_of(std::string_view source, std::string_view page_folder);

// An area's address as the object lists keep it: escapes decoded, a "file:" URL as its
// local path, one trailing "/" dropped; `local` unless it names a host.
struct area_address {
    std::string address;
    bool local = false;
    bool operator==(const area_address&) const = default;
};
area_address normalise_area_address(std::string_view href);

// An area of the page's map: its record and the object name its link is registered under
// (empty for none).
struct page_area {
    imagemap::area_record record;
    std::string quorbis_id;
};

// The MAP written into the page: the name, then one AREA per record with a shape word as
// the map file writes it (values escaped), a registered link with its "quorbis_id".
std::string map_markup(std::string_view name, const std::vector<page_area>& areas);

}
