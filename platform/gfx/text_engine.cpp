/*
 * Implements text_engine over fontconfig and FreeType. The engine owns one fontconfig
 * configuration and one FreeType library. face_of matches a font_spec to a font file, sizes the
 * face so that its ascent plus descent fit the spec's height, and caches the face (or a null on
 * failure) by face name, height, weight and slant until the engine is destroyed. metrics, width
 * and draw all go through face_of, so a font that cannot load gives zero metrics, zero width and
 * no pixels. draw renders each glyph as a one-bit bitmap and writes opaque pixels inside the clip.
 */
#include "platform/gfx/text_engine.h"

#include "platform/gfx/detail/font_match.h"
#include "platform/text/code_points.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <tuple>

namespace platform::gfx {

font_spec default_gui_font()
{
    // The struct's own defaults: "Sans", 13-pixel lines, weight 400, upright.
    return {};
}

namespace {

// 26.6 fixed point to whole pixels, rounding up for extents and to nearest for advances.
int ceil_pixels(long value)
{
    // A 26.6 value holds 64 units per pixel: 650 (10.16 pixels) gives (650 + 63) >> 6 = 11.
    return static_cast<int>((value + 63) >> 6);
}
int round_pixels(long value)
{
    // The same 650 gives (650 + 32) >> 6 = 10.
    return static_cast<int>((value + 32) >> 6);
}

class system_text_engine final : public text_engine {
public:
    // A configuration and a FreeType library of our own, released with the engine.
    system_text_engine() : config_(FcInitLoadConfigAndFonts())
    {
        // Without a library, face_of returns null for every font, so the engine measures and
        // paints nothing instead of failing.
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }
    ~system_text_engine() override
    {
        // A null entry records a font that failed to load and has no face to release. Faces are
        // closed before the library they came from.
        for (auto& [key, face] : faces_) {
            if (face)
                FT_Done_Face(face);
        }
        if (library_)
            FT_Done_FreeType(library_);
        if (config_)
            FcConfigDestroy(config_);
    }
    system_text_engine(const system_text_engine&) = delete;
    system_text_engine& operator=(const system_text_engine&) = delete;

    text_metrics metrics(const font_spec& font) const override
    {
        FT_Face face = face_of(font);
        if (!face)
            return {};
        text_metrics result;
        result.ascent = ceil_pixels(face->size->metrics.ascender);
        // FreeType gives the descender as a negative value, hence the sign change.
        result.descent = ceil_pixels(-face->size->metrics.descender);
        result.height = result.ascent + result.descent;
        result.average_width = width(font, "x");
        return result;
    }

    int width(const font_spec& font, std::string_view text) const override
    {
        FT_Face face = face_of(font);
        if (!face)
            return 0;
        long advance = 0;
        // code_points decodes the UTF-8. A character whose glyph fails to load adds nothing.
        // Loading for the mono target gives the same hinted advances that draw steps its pen by,
        // so the width matches what gets painted.
        for (char32_t code : platform::text::code_points(text)) {
            if (FT_Load_Char(face, code, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
                advance += round_pixels(face->glyph->advance.x);
        }
        return static_cast<int>(advance);
    }

    void draw(bitmap& target, const pixel_box& clip, const font_spec& font, int x, int y, std::string_view text,
        color ink) const override
    {
        FT_Face face = face_of(font);
        // An empty or inverted clip paints nothing.
        if (!face || clip.right <= clip.left || clip.bottom <= clip.top)
            return;
        // y is the top of the cell; the baseline lies one rounded-up ascent below it, the same
        // ascent that metrics reports.
        const int baseline = y + ceil_pixels(face->size->metrics.ascender);
        bitmap::pixel_access pixels(target);
        const std::uint32_t colour = bitmap::pixel_access::opaque(ink);
        int pen = x;
        for (char32_t code : platform::text::code_points(text)) {
            if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
                continue;
            const FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& shape = glyph->bitmap;
            // Only one-bit glyph images are painted; a glyph in any other mode still moves the
            // pen.
            if (shape.pixel_mode == FT_PIXEL_MODE_MONO) {
                const int left = pen + glyph->bitmap_left;
                const int top = baseline - glyph->bitmap_top;
                for (unsigned row = 0; row < shape.rows; ++row) {
                    const int py = top + static_cast<int>(row);
                    if (py < clip.top || py >= clip.bottom)
                        continue;
                    const unsigned char* bits = shape.buffer + static_cast<std::ptrdiff_t>(row) * shape.pitch;
                    for (unsigned column = 0; column < shape.width; ++column) {
                        const int px = left + static_cast<int>(column);
                        // Bits are packed most significant first, eight columns per byte: column
                        // 10 lies in byte 1 under the mask 0x80 >> 2 = 0x20.
                        if (px >= clip.left && px < clip.right && (bits[column >> 3] & (0x80 >> (column & 7))))
                            pixels.raw(px, py) = colour;
                    }
                }
            }
            pen += round_pixels(glyph->advance.x);
        }
    }

private:
    // The face of the font at the size whose lines are the font's height; null when none
    // loads. Faces stay open for the engine's life.
    FT_Face face_of(const font_spec& font) const
    {
        if (!library_)
            return nullptr;
        // The cache key holds every field of font_spec, so specs that differ in any field get
        // separate faces.
        const auto key = std::make_tuple(font.face, font.height, font.weight, font.italic);
        if (auto found = faces_.find(key); found != faces_.end())
            return found->second;
        FT_Face face = nullptr;
        // An empty face name asks fontconfig for "Sans".
        const auto file = detail::match_font_file(config_, font.face.empty() ? "Sans" : font.face, font.weight, font.italic);
        // An empty path means nothing matched, so face stays null.
        if (!file.path.empty() && FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0)
            face = nullptr;
        if (face && !set_cell_height(face, std::max(font.height, 1))) {
            FT_Done_Face(face);
            face = nullptr;
        }
        // Failures are cached too, so a font that cannot be loaded is not searched for again.
        faces_.emplace(key, face);
        return face;
    }

    // The largest pixel size whose line (ascent and descent) fits the height.
    static bool set_cell_height(FT_Face face, int height)
    {
        const long span = face->ascender - face->descender;
        // The first guess comes from the design units: height 13 with 2048 units per em and an
        // ascender-to-descender span of 2400 gives 13 × 2048 / 2400 = 11. The loop then counts
        // down while the rounded-up line is still taller than the height.
        int size = span > 0 ? static_cast<int>(static_cast<long>(height) * face->units_per_EM / span) : height;
        size = std::max(size, 1);
        // Any failure to set a size refuses the face. Once the size reaches 1, it is set without
        // checking that it fits.
        for (; size > 1; --size) {
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0)
                return false;
            if (ceil_pixels(face->size->metrics.ascender) + ceil_pixels(-face->size->metrics.descender) <= height)
                return true;
        }
        return FT_Set_Pixel_Sizes(face, 0, 1) == 0;
    }

    FcConfig* config_;
    FT_Library library_ = nullptr;
    // mutable because the const measuring and painting methods fill the cache.
    mutable std::map<std::tuple<std::string, int, int, bool>, FT_Face> faces_;
};

}

std::unique_ptr<text_engine> make_system_text_engine()
{
    return std::make_unique<system_text_engine>();
}

}
