#pragma once

// The clickable areas of an image map as values: the area record the map file stores, the
// link kinds, the coordinates text and the hit tests. Pure: no windows, files or globals.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace imagemap {

struct point {
    int x = 0;
    int y = 0;
    bool operator==(const point&) const = default;
};

// Link kinds of an area: 0 none, 1 hyperlink, 2 pull file, 3 click-to, 4 mail-to.
enum link_kind : std::int32_t { no_link = 0, hyperlink = 1, pull_file = 2, click_to = 3, mail_to = 4 };

// One area as the map file stores it.
struct area_record {
    std::string shape;  // "rect", "circ" or "poly" (as read); empty for a removed area
    std::string coords; // the map file's coords value
    std::string alt;
    std::string href;
    std::int32_t kind = no_link;

    // The kind and the four texts emptied.
    void clear() { *this = {}; }
    // A link of one of the four kinds.
    bool has_kind() const { return kind >= hyperlink && kind <= mail_to; }
    // Any link: a kind, or an address read from a map that named no kind.
    bool has_link() const { return has_kind() || !href.empty(); }
    bool operator==(const area_record&) const = default;
};

// "hyperlink", "pullfile", "clickto", "mailto"; empty for any other kind.
std::string_view kind_word(std::int32_t kind);
// The kind a word names, case ignored; no_link for any other word.
std::int32_t kind_from_word(std::string_view word);
// The editor's object kind of a link kind: hyperlink 4, pull file 2, click-to 3, mail-to 5;
// -1 for none.
int object_kind_of(std::int32_t kind);

enum class shape_kind { none, rectangle, circle, polygon };
// "rect"/"rectangle", "circ"/"circle", "poly"/"polygon", case ignored.
shape_kind shape_kind_from_word(std::string_view word);
// "rect", "circ", "poly"; empty for none.
std::string_view shape_word(shape_kind kind);
// An AREA's shape attribute as pages take it: one it lacks, or leaves empty, is "rect".
std::string area_shape(std::string written);
// "default", case ignored: the area for the rest of the picture, which has no geometry.
bool is_default_shape(std::string_view word);

// The most numbers the hit test reads from one coords text, and the most points of a polygon
// it tests; the editor reads and keeps every number (every_coord).
inline constexpr std::size_t max_polygon_points = 256;
inline constexpr std::size_t max_coords = 2 * max_polygon_points;
inline constexpr std::size_t every_coord = static_cast<std::size_t>(-1);

// One number read as atoi reads it: blanks skipped, a sign, digits up to the first other
// character, held at the ends of int.
int read_coord(std::string_view piece);
// The numbers of a coords text: each piece (from the start, then after each ",") read as
// atoi reads, blanks skipped, a sign, digits, saturating at the ends of int, and a further
// number after blanks in the piece read as one more; at most `limit` of them.
std::vector<int> read_coords(std::string_view text, std::size_t limit = max_coords);
// The nth number of a coords text, 0 when there are fewer.
int coord_at(const std::vector<int>& numbers, std::size_t index);
// Pairs of numbers as points, a dangling x dropped, at most `limit` of them.
std::vector<point> points_of(const std::vector<int>& numbers, std::size_t limit = max_polygon_points);

struct rectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
struct circle {
    int x = 0;
    int y = 0;
    int radius = 0;
};
enum class fill_rule { winding, even_odd };

// Left and top inside, right and bottom outside (the corners in either order).
bool hit_rectangle(const rectangle& area, point at);
// (cx-px)² + (cy-py)² ≤ r², exact over the whole int range; a negative radius holds nothing.
bool hit_circle(const circle& area, point at);
bool hit_polygon(std::span<const point> points, point at, fill_rule rule);

// The geometry an area record's coords describe, for the record's shape word; made by
// geometry_of or polygon_geometry, so that a polygon keeps the box around its points and a
// point outside it is answered at once.
struct area_geometry {
    shape_kind kind = shape_kind::none;
    rectangle rect;
    circle round;
    std::vector<point> points;
    rectangle bounds;
};
area_geometry geometry_of(const area_record& record);
area_geometry polygon_geometry(std::vector<point> points);
bool hit_area(const area_geometry& area, point at, fill_rule polygon_rule);

}
