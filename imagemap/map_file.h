#pragma once

// The HTML map file the image-map editor reads at start and writes on "Save and Exit", and
// that the main program hands to it and reads back.

#include "imagemap/areas.h"

#include <string>
#include <string_view>
#include <vector>

namespace imagemap {

// The map: "<map name=\"imagemap\">", one line per record in order, "</map>", each line
// ending in CR LF. A record with a kind writes shape, coords, href, alt and qbo; one with
// an address but no kind writes shape, coords, href and alt; one without either "nohref" (with its alt when it has one);
// one without a shape word nothing. Values are escaped (& " < >).
std::string write_map_file(const std::vector<area_record>& records);

// One AREA tag of a record as write_map_file writes it (without the line end), with a
// "quorbis_id" after its kind when one is given; empty for a record without a shape word.
std::string write_area_tag(const area_record& record, std::string_view quorbis_id = {});

// Every AREA tag of the text (names, the tag and the kind word in any case; values quoted
// with either quote or unquoted, decoded, kept as written otherwise) with a shape word of
// one of the three shapes or "default", in order; one without a shape word is a "rect".
// Anything else is skipped.
std::vector<area_record> read_map_file(std::string_view text);

// A map file's bytes read: decoded by its byte-order mark, else line by line as UTF-8 or else
// Windows-1252 (maps written on Windows are in its code page, and an editor that kept their
// bytes may have added UTF-8 lines), then its areas (read_map_file).
// `readable` is false for bytes that give no area and are neither blank nor a MAP element:
// no map this reader knows, which a save would replace unseen.
struct map_contents {
    std::vector<area_record> records;
    bool readable = true;
};
map_contents read_map_bytes(std::string_view bytes);

}
