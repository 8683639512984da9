#pragma once

#include "platform/gfx/png_size.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::gfx {

struct color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const color&) const = default;
};

// The platform's colour values (COLORREF) are 0x00BBGGRR; they become colours here and
// nowhere else.
constexpr color color_from_colorref(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16)};
}
constexpr std::uint32_t colorref_of(color c)
{
    return std::uint32_t {c.red} | (std::uint32_t {c.green} << 8) | (std::uint32_t {c.blue} << 16);
}

// One colour of a picture to be painted in another.
struct color_replacement {
    color from;
    color to;
};

// Why a picture file could not be loaded: the decoder's error code (or errno when the
// file could not be read) and its text.
struct picture_load_error {
    int code = 0;
    std::string reason;
};

// The largest picture load() accepts: a side of 32767 pixels, 100 megapixels in all.
inline constexpr int max_picture_side = 32767;
inline constexpr long long max_picture_pixels = 100'000'000;

// A picture loaded from a PNG file, ready to be painted.
class bitmap {
public:
    // Empty when the file is missing or not a readable PNG.
    static std::optional<bitmap> load_png(const std::string& path);
    // A picture file of any format the system's decoders read (PNG, GIF's first frame,
    // JPEG, BMP, ICO, TIFF, WebP when its decoder is installed); empty, with the reason in
    // `error`, when it cannot be read or is larger than the limits above.
    static std::optional<bitmap> load(const std::string& path, picture_load_error& error);
    // A picture of the size with every pixel transparent (sizes below 1 count as 1).
    static bitmap blank(int width, int height);

    int width() const;
    int height() const;
    // The colour of an opaque pixel; empty for a pixel outside or not fully opaque.
    std::optional<color> pixel(int x, int y) const;

    // Repaints each opaque pixel whose colour is the `from` of a replacement in that
    // replacement's `to` (the first that matches). Every pixel is judged by the colour it
    // had before, so replacements never chain.
    void replace_colors(std::span<const color_replacement> replacements);
    // Paints the picture over this one with its top left corner at (x, y).
    void paint(const bitmap& picture, int x, int y);
    // Writes the picture as a PNG file; false when it cannot be written.
    bool save_png(const std::string& path) const;
    cairo_surface_t* surface() const { return surface_.get(); }

    // Direct access to the pixels for painters that set whole pixels; the picture takes the
    // changes when the access ends. Coordinates must lie inside the picture.
    class pixel_access {
    public:
        explicit pixel_access(const bitmap& picture);
        ~pixel_access();
        pixel_access(const pixel_access&) = delete;
        pixel_access& operator=(const pixel_access&) = delete;
        // The pixel as cairo keeps it: alpha, red, green, blue from the top byte down.
        std::uint32_t& raw(int x, int y)
        {
            return reinterpret_cast<std::uint32_t*>(data_ + static_cast<std::ptrdiff_t>(y) * stride_)[x];
        }
        void set(int x, int y, color value) { raw(x, y) = opaque(value); }
        static std::uint32_t opaque(color value)
        {
            return 0xFF000000u | (std::uint32_t {value.red} << 16) | (std::uint32_t {value.green} << 8) | value.blue;
        }

    private:
        cairo_surface_t* surface_;
        unsigned char* data_ = nullptr;
        int stride_ = 0;
    };

private:
    struct release {
        void operator()(cairo_surface_t* surface) const;
    };
    explicit bitmap(cairo_surface_t* surface) : surface_(surface) { }
    std::unique_ptr<cairo_surface_t, release> surface_;
};

}
