/*
 * Draws into a bitmap through a cairo context clipped to a box, with antialiasing off and 1-pixel
 * lines. The constructor sets the clip, and the destructor releases the context and flushes the
 * target. A painter must therefore be destroyed before the bitmap's pixels are read directly.
 * Strokes sit at pixel centres (+0.5) so they cover whole pixels, while fills use the box edges as
 * given. Colours come either as argb words with alpha in the top byte or as opaque colours.
 */
#include "platform/gfx/painter.h"

#include <cairo.h>

#include <algorithm>

namespace platform::gfx {

namespace {

// A box's side from its two edges: any two ints, also a side longer than an int holds.
double extent(int from, int to) { return static_cast<double>(to) - from; }

}

painter::painter(bitmap& target, const paint_box& clip)
    : target_(target), clip_(clip), cr_(cairo_create(target.surface()))
{
    // Without antialiasing, edges fill only whole pixels.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr_, 1.0);
    cairo_rectangle(cr_, clip.left, clip.top, extent(clip.left, clip.right), extent(clip.top, clip.bottom));
    cairo_clip(cr_);
}

painter::~painter()
{
    cairo_destroy(cr_);
    cairo_surface_flush(target_.surface());
}

void painter::set_source(argb colour)
{
    // Example: 0x80FF0000 gives red 1.0, green 0, blue 0 and an alpha of 128/255.
    cairo_set_source_rgba(cr_, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0,
        (colour >> 24) / 255.0);
}

void painter::fill_rect(const paint_box& box, argb colour)
{
    // Only the part inside the paint box: the drawing library holds coordinates in a far
    // smaller range than int.
    const paint_box shown {std::max(box.left, clip_.left), std::max(box.top, clip_.top), std::min(box.right, clip_.right),
        std::min(box.bottom, clip_.bottom)};
    // A box wholly outside the clip, or one with no area, draws nothing.
    if (shown.right <= shown.left || shown.bottom <= shown.top)
        return;
    set_source(colour);
    cairo_rectangle(cr_, shown.left, shown.top, extent(shown.left, shown.right), extent(shown.top, shown.bottom));
    cairo_fill(cr_);
}

void painter::stretch(const bitmap& picture, const paint_box& box)
{
    const double width = extent(box.left, box.right);
    const double height = extent(box.top, box.bottom);
    if (width <= 0 || height <= 0)
        return;
    // save and restore undo the extra clip and the transform, so later drawing is unaffected.
    cairo_save(cr_);
    cairo_rectangle(cr_, box.left, box.top, width, height);
    cairo_clip(cr_);
    cairo_translate(cr_, box.left, box.top);
    // Example: a 16x16 picture in a 48x32 box is scaled by 3 across and 2 down.
    cairo_scale(cr_, width / picture.width(), height / picture.height());
    cairo_set_source_surface(cr_, picture.surface(), 0, 0);
    // Nearest filtering gives enlarged pixels hard edges.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void painter::line(paint_point from, paint_point to, color pen)
{
    set_source(opaque(pen));
    // At pixel centres, a 1-pixel line covers exactly one row or column of pixels; the square cap
    // extends it half a pixel, so both end pixels are painted.
    cairo_move_to(cr_, from.x + 0.5, from.y + 0.5);
    cairo_line_to(cr_, to.x + 0.5, to.y + 0.5);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    cairo_stroke(cr_);
}

void painter::outline(std::span<const paint_point> points, color pen)
{
    if (points.empty())
        return;
    set_source(opaque(pen));
    cairo_move_to(cr_, points[0].x + 0.5, points[0].y + 0.5);
    for (const auto& p : points.subspan(1))
        cairo_line_to(cr_, p.x + 0.5, p.y + 0.5);
    // Closing the path joins the last point back to the first.
    cairo_close_path(cr_);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr_);
}

namespace {

// An ellipse path inscribed in the box whose corners are (x0, y0) and (x1, y1).
void ellipse_path(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    const double width = x1 - x0;
    const double height = y1 - y0;
    // A box with no area adds no path.
    if (width <= 0 || height <= 0)
        return;
    cairo_save(cr);
    // A unit circle scaled by half the width and half the height becomes the ellipse; the matrix
    // is restored afterwards while the path stays.
    cairo_translate(cr, x0 + width / 2, y0 + height / 2);
    cairo_scale(cr, width / 2, height / 2);
    // A new sub-path, so no line joins the arc to an earlier current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    cairo_restore(cr);
}

}

void painter::ellipse_outline(const paint_box& box, color pen)
{
    // Through the centres of the box's outer pixels.
    ellipse_path(cr_, box.left + 0.5, box.top + 0.5, box.right - 0.5, box.bottom - 0.5);
    set_source(opaque(pen));
    cairo_stroke(cr_);
}

void painter::fill_ellipse(const paint_box& box, argb colour)
{
    // Filled out to the box edges, unlike the outline.
    ellipse_path(cr_, box.left, box.top, box.right, box.bottom);
    set_source(colour);
    cairo_fill(cr_);
}

void painter::fill_polygon(std::span<const paint_point> points, argb colour, fill_rule rule)
{
    // Fewer than three points enclose no area.
    if (points.size() < 3)
        return;
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (const auto& p : points.subspan(1))
        cairo_line_to(cr_, p.x, p.y);
    cairo_close_path(cr_);
    // Under the winding rule a self-crossing star's centre is filled; under even-odd it is left
    // empty.
    cairo_set_fill_rule(cr_, rule == fill_rule::winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    set_source(colour);
    cairo_fill(cr_);
}

}
