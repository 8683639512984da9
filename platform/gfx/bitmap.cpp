/*
 * Wraps a cairo image surface as a picture that owns it, with PNG loading and saving, blank
 * pictures, painting one picture onto another, and reading or rewriting pixels in place. Before
 * touching pixel memory directly, the code flushes the surface so pending cairo drawing lands in
 * memory. After writing, it marks the surface dirty so cairo drops anything it cached. Direct
 * pixel work handles only ARGB32 and RGB24 surfaces, whose pixels are 32-bit words with alpha in
 * the top byte.
 */
#include "platform/gfx/bitmap.h"

#include <cairo.h>

namespace platform::gfx {

// Deleter of the owning unique_ptr; it runs when the bitmap is destroyed.
void bitmap::release::operator()(cairo_surface_t* surface) const
{
    cairo_surface_destroy(surface);
}

std::optional<bitmap> bitmap::load_png(const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // On a missing or non-PNG file cairo hands back an error surface rather than null, so the
    // status decides the result, and that surface is still destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    return bitmap(surface);
}

bitmap bitmap::blank(int width, int height)
{
    // Sizes below 1 are raised to 1, so a zero-size request gives a 1x1 picture.
    return bitmap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width < 1 ? 1 : width, height < 1 ? 1 : height));
}

void bitmap::paint(const bitmap& picture, int x, int y)
{
    cairo_t* cr = cairo_create(surface_.get());
    // The source is offset by (x, y), so a negative x moves the picture left and only the
    // overlapping part is painted.
    cairo_set_source_surface(cr, picture.surface(), x, y);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushes so that later direct pixel reads see the painted result.
    cairo_surface_flush(surface_.get());
}

bitmap::pixel_access::pixel_access(const bitmap& picture) : surface_(picture.surface())
{
    // Flushes before taking the data pointer so that pending drawing is already in memory.
    cairo_surface_flush(surface_);
    data_ = cairo_image_surface_get_data(surface_);
    stride_ = cairo_image_surface_get_stride(surface_);
}

bitmap::pixel_access::~pixel_access()
{
    // Tells cairo the pixel memory was changed outside it.
    cairo_surface_mark_dirty(surface_);
}

bool bitmap::save_png(const std::string& path) const
{
    cairo_surface_flush(surface_.get());
    return cairo_surface_write_to_png(surface_.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

int bitmap::width() const
{
    return cairo_image_surface_get_width(surface_.get());
}

int bitmap::height() const
{
    return cairo_image_surface_get_height(surface_.get());
}

namespace {

// Pixels of the two formats a PNG loads into: 32 bits each, alpha in the top byte (not
// used by RGB24, whose pixels are all opaque), then red, green and blue.
bool has_rgb_pixels(cairo_surface_t* surface)
{
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    return format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24;
}

bool is_opaque(cairo_surface_t* surface, std::uint32_t pixel)
{
    // RGB24 has no alpha, so every pixel counts as opaque; ARGB32 needs an alpha of 0xFF.
    return cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 || (pixel >> 24) == 0xFF;
}

color color_of(std::uint32_t pixel)
{
    return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)};
}

std::uint32_t opaque_pixel(color c)
{
    return 0xFF000000u | (std::uint32_t {c.red} << 16) | (std::uint32_t {c.green} << 8) | c.blue;
}

std::uint32_t* row_of(cairo_surface_t* surface, int y)
{
    unsigned char* data = cairo_image_surface_get_data(surface);
    // stride is in bytes and may exceed width*4; the ptrdiff_t cast keeps y*stride from
    // overflowing int on tall pictures.
    return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
}

}

std::optional<color> bitmap::pixel(int x, int y) const
{
    cairo_surface_t* surface = surface_.get();
    // Pixels of other formats, and coordinates outside the picture, give no colour.
    if (!has_rgb_pixels(surface) || x < 0 || y < 0 || x >= width() || y >= height())
        return std::nullopt;
    cairo_surface_flush(surface);
    const std::uint32_t value = row_of(surface, y)[x];
    if (!is_opaque(surface, value))
        return std::nullopt;
    return color_of(value);
}

void bitmap::replace_colors(std::span<const color_replacement> replacements)
{
    cairo_surface_t* surface = surface_.get();
    if (replacements.empty() || !has_rgb_pixels(surface))
        return;
    cairo_surface_flush(surface);
    // Each pixel is read once and compared with its original colour, and break keeps the first
    // match. Example: with red→blue and blue→green, a red pixel ends blue and a blue pixel ends
    // green.
    for (int y = 0; y < height(); ++y) {
        std::uint32_t* row = row_of(surface, y);
        for (int x = 0; x < width(); ++x) {
            // Partly transparent pixels keep their colour.
            if (!is_opaque(surface, row[x]))
                continue;
            const color was = color_of(row[x]);
            for (const auto& replacement : replacements) {
                if (replacement.from == was) {
                    row[x] = opaque_pixel(replacement.to);
                    break;
                }
            }
        }
    }
    cairo_surface_mark_dirty(surface);
}

}
