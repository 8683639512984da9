#include "imagemap/areas.h"

#include "core/markup/ascii.h"

#include <algorithm>
#include <array>
#include <climits>

namespace imagemap {

namespace {

constexpr std::array<std::string_view, 5> kind_words {"", "hyperlink", "pullfile", "clickto", "mailto"};
constexpr std::array<int, 5> object_kinds {-1, 4, 2, 3, 5};

bool is_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A number begins at `at`: a digit, or a sign and a digit.
bool starts_number(std::string_view text, std::size_t at)
{
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    return at < text.size() && core::is_ascii_digit(text[at]);
}

// One number as atoi reads it from the start of `piece`: blanks skipped, a sign, digits up
// to the first other character, held at the ends of int; `end` is set past its digits.
int read_number(std::string_view piece, std::size_t& end)
{
    std::size_t at = 0;
    while (at < piece.size() && is_blank(piece[at]))
        ++at;
    bool negative = false;
    if (at < piece.size() && (piece[at] == '-' || piece[at] == '+'))
        negative = piece[at++] == '-';
    long long value = 0;
    for (; at < piece.size() && core::is_ascii_digit(piece[at]); ++at) {
        value = value * 10 + (piece[at] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // held here, so it never overflows
    }
    end = at;
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}

int read_coord(std::string_view piece)
{
    std::size_t end = 0;
    return read_number(piece, end);
}

namespace {

// The sign of the cross product (b - a) × (p - a): above 0 when p lies left of a→b.
int side_of(point a, point b, point p)
{
    const __int128 cross = static_cast<__int128>(static_cast<long long>(b.x) - a.x) * (static_cast<long long>(p.y) - a.y)
        - static_cast<__int128>(static_cast<long long>(p.x) - a.x) * (static_cast<long long>(b.y) - a.y);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

}

std::string_view kind_word(std::int32_t kind)
{
    return kind >= hyperlink && kind <= mail_to ? kind_words[static_cast<std::size_t>(kind)] : std::string_view();
}

std::int32_t kind_from_word(std::string_view word)
{
    for (std::int32_t kind = hyperlink; kind <= mail_to; ++kind) {
        if (core::equal_ignoring_case(word, kind_words[static_cast<std::size_t>(kind)]))
            return kind;
    }
    return no_link;
}

int object_kind_of(std::int32_t kind)
{
    return kind >= hyperlink && kind <= mail_to ? object_kinds[static_cast<std::size_t>(kind)] : -1;
}

shape_kind shape_kind_from_word(std::string_view word)
{
    using core::equal_ignoring_case;
    if (equal_ignoring_case(word, "rect") || equal_ignoring_case(word, "rectangle"))
        return shape_kind::rectangle;
    if (equal_ignoring_case(word, "circ") || equal_ignoring_case(word, "circle"))
        return shape_kind::circle;
    if (equal_ignoring_case(word, "poly") || equal_ignoring_case(word, "polygon"))
        return shape_kind::polygon;
    return shape_kind::none;
}

std::string_view shape_word(shape_kind kind)
{
    switch (kind) {
    case shape_kind::rectangle:
        return "rect";
    case shape_kind::circle:
        return "circ";
    case shape_kind::polygon:
        return "poly";
    case shape_kind::none:
        break;
    }
    return {};
}

std::string area_shape(std::string written)
{
    return written.empty() ? std::string(shape_word(shape_kind::rectangle)) : written;
}

bool is_default_shape(std::string_view word)
{
    return core::equal_ignoring_case(word, "default");
}

std::vector<int> read_coords(std::string_view text, std::size_t limit)
{
    std::vector<int> numbers;
    for (std::size_t start = 0; numbers.size() < limit;) {
        const auto comma = text.find(',', start);
        auto piece = text.substr(start, comma == std::string_view::npos ? text.size() - start : comma - start);
        std::size_t end = 0;
        numbers.push_back(read_number(piece, end));
        // Blanks between two numbers part them as a comma does ("10 20 60 50", "1,1 50,1"),
        // as pages read them; anything else after a number ends its piece.
        while (numbers.size() < limit && end > 0 && core::is_ascii_digit(piece[end - 1])) {
            auto next = end;
            while (next < piece.size() && is_blank(piece[next]))
                ++next;
            if (next == end || !starts_number(piece, next))
                break;
            piece.remove_prefix(next);
            numbers.push_back(read_number(piece, end));
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return numbers;
}

int coord_at(const std::vector<int>& numbers, std::size_t index)
{
    return index < numbers.size() ? numbers[index] : 0;
}

std::vector<point> points_of(const std::vector<int>& numbers, std::size_t limit)
{
    std::vector<point> points;
    for (std::size_t i = 0; i + 1 < numbers.size() && points.size() < limit; i += 2)
        points.push_back({numbers[i], numbers[i + 1]});
    return points;
}

bool hit_rectangle(const rectangle& area, point at)
{
    const int left = std::min(area.left, area.right);
    const int right = std::max(area.left, area.right);
    const int top = std::min(area.top, area.bottom);
    const int bottom = std::max(area.top, area.bottom);
    return at.x >= left && at.x < right && at.y >= top && at.y < bottom;
}

bool hit_circle(const circle& area, point at)
{
    if (area.radius < 0)
        return false;
    const long long dx = static_cast<long long>(area.x) - at.x;
    const long long dy = static_cast<long long>(area.y) - at.y;
    const long long r = area.radius;
    // Past the bounding square first: then each square stays below 2^62 and their sum fits.
    if (dx > r || -dx > r || dy > r || -dy > r)
        return false;
    return static_cast<unsigned long long>(dx * dx) + static_cast<unsigned long long>(dy * dy)
        <= static_cast<unsigned long long>(r * r);
}

bool hit_polygon(std::span<const point> points, point at, fill_rule rule)
{
    // Edges crossing the point's row, counted with their direction when the point lies on
    // their inner side; a vertex counts for the edge that starts or ends above the row only.
    int winding = 0;
    int crossings = 0;
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const point a = points[i];
        const point b = points[(i + 1) % count];
        if (a.y <= at.y) {
            if (b.y > at.y && side_of(a, b, at) > 0) {
                ++winding;
                ++crossings;
            }
        } else if (b.y <= at.y && side_of(a, b, at) < 0) {
            --winding;
            ++crossings;
        }
    }
    return rule == fill_rule::winding ? winding != 0 : (crossings & 1) != 0;
}

area_geometry geometry_of(const area_record& record)
{
    area_geometry geometry;
    geometry.kind = shape_kind_from_word(record.shape);
    const auto numbers = read_coords(record.coords);
    switch (geometry.kind) {
    case shape_kind::rectangle:
        geometry.rect = {coord_at(numbers, 0), coord_at(numbers, 1), coord_at(numbers, 2), coord_at(numbers, 3)};
        break;
    case shape_kind::circle:
        geometry.round = {coord_at(numbers, 0), coord_at(numbers, 1), coord_at(numbers, 2)};
        break;
    case shape_kind::polygon:
        return polygon_geometry(points_of(numbers));
    case shape_kind::none:
        break;
    }
    return geometry;
}

area_geometry polygon_geometry(std::vector<point> points)
{
    area_geometry geometry;
    geometry.kind = shape_kind::polygon;
    if (!points.empty())
        geometry.bounds = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const auto& p : points) {
        geometry.bounds.left = std::min(geometry.bounds.left, p.x);
        geometry.bounds.top = std::min(geometry.bounds.top, p.y);
        geometry.bounds.right = std::max(geometry.bounds.right, p.x);
        geometry.bounds.bottom = std::max(geometry.bounds.bottom, p.y);
    }
    geometry.points = std::move(points);
    return geometry;
}

bool hit_area(const area_geometry& area, point at, fill_rule polygon_rule)
{
    switch (area.kind) {
    case shape_kind::rectangle:
        return hit_rectangle(area.rect, at);
    case shape_kind::circle:
        return hit_circle(area.round, at);
    case shape_kind::polygon:
        // Nothing outside the box of the corners lies inside (its right and bottom edges
        // included: a point there may still be a corner's).
        if (at.x < area.bounds.left || at.x > area.bounds.right || at.y < area.bounds.top || at.y > area.bounds.bottom)
            return false;
        return hit_polygon(area.points, at, polygon_rule);
    case shape_kind::none:
        break;
    }
    return false;
}

}
