#pragma once

// Painting onto a picture the way the platform's device contexts and its picture library
// do for the image-map editor: 1-pixel pens, solid and half-transparent fills with a fill
// rule, a picture stretched into a rectangle; nothing antialiased, everything clipped to
// the paint box.

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <span>

typedef struct _cairo cairo_t;

namespace platform::gfx {

struct paint_point {
    int x = 0;
    int y = 0;
};

// Left and top inside, right and bottom outside.
struct paint_box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A colour with its opacity: 0xAARRGGBB.
using argb = std::uint32_t;
constexpr argb opaque(color c)
{
    return 0xFF000000u | (std::uint32_t {c.red} << 16) | (std::uint32_t {c.green} << 8) | c.blue;
}

enum class fill_rule { winding, even_odd };

class painter {
public:
    // Paints into the picture, never outside the box (nor the picture).
    painter(bitmap& target, const paint_box& clip);
    ~painter();
    painter(const painter&) = delete;
    painter& operator=(const painter&) = delete;

    // Every pixel of the box.
    void fill_rect(const paint_box& box, argb colour);
    // The whole picture scaled into the box (nearest pixel, as a stretched copy does).
    void stretch(const bitmap& picture, const paint_box& box);
    // The pen's pixels from one point to the other, both ends included.
    void line(paint_point from, paint_point to, color pen);
    // A closed outline through the points (both ends of each side included).
    void outline(std::span<const paint_point> points, color pen);
    // The ellipse touching the four sides of the box from inside, one pixel wide.
    void ellipse_outline(const paint_box& box, color pen);
    // Filled shapes; pixels whose centres lie inside.
    void fill_ellipse(const paint_box& box, argb colour);
    void fill_polygon(std::span<const paint_point> points, argb colour, fill_rule rule);

private:
    void set_source(argb colour);
    bitmap& target_;
    paint_box clip_;
    cairo_t* cr_;
};

}
