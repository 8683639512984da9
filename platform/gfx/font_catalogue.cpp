/*
 * Lists font families and styles from a private fontconfig configuration and measures text with
 * FreeType. system_font_catalogue loads the configuration once when it is built and frees it when
 * destroyed. families and styles query that configuration with FcFontList. text_width picks a file
 * through detail::match_font_file, then opens it with a FreeType library created and released
 * within the same call. The small helpers each read one value from a fontconfig pattern and fall
 * back to a default when it is missing.
 */
#include "platform/gfx/font_catalogue.h"

#include "platform/gfx/detail/font_match.h"
#include "platform/text/code_points.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>

namespace platform::gfx {

namespace {

// Deleters, so each fontconfig object is freed on every return path.
struct pattern_deleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct object_set_deleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct font_set_deleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using pattern_ptr = std::unique_ptr<FcPattern, pattern_deleter>;
using object_set_ptr = std::unique_ptr<FcObjectSet, object_set_deleter>;
using font_set_ptr = std::unique_ptr<FcFontSet, font_set_deleter>;

std::string string_of(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    // Only the object's first value is read; a missing or null value gives an empty string.
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

// fontconfig's own weight scale to the 100-900 scale of the font dialogs.
int weight_of(FcPattern* pattern)
{
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch)
        weight = FC_WEIGHT_REGULAR;
    // A missing weight counts as regular, which maps to 400; fontconfig's bold maps to 700.
    return FcWeightToOpenType(weight);
}

bool italic_of(FcPattern* pattern)
{
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) != FcResultMatch)
        return false;
    // Any slant other than roman, oblique included, counts as italic.
    return slant != FC_SLANT_ROMAN;
}

int width_of(FcPattern* pattern)
{
    // A missing width counts as normal width (FC_WIDTH_NORMAL, 100).
    int width = FC_WIDTH_NORMAL;
    if (FcPatternGetInteger(pattern, FC_WIDTH, 0, &width) != FcResultMatch)
        return FC_WIDTH_NORMAL;
    return width;
}

class system_font_catalogue final : public font_catalogue {
public:
    // A configuration of our own, released with the catalogue, rather than the library's
    // process-wide one, which lives until exit.
    system_font_catalogue() : config_(FcInitLoadConfigAndFonts()) { }
    ~system_font_catalogue() override
    {
        // config_ is null when loading the configuration failed.
        if (config_)
            FcConfigDestroy(config_);
    }
    system_font_catalogue(const system_font_catalogue&) = delete;
    system_font_catalogue& operator=(const system_font_catalogue&) = delete;

    std::vector<std::string> families(bool outline_only) const override
    {
        // An empty pattern matches every font; with outline_only, only outline fonts are listed.
        pattern_ptr pattern(FcPatternCreate());
        if (outline_only)
            FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
        object_set_ptr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
        font_set_ptr found(FcFontList(config_, pattern.get(), objects.get()));
        // The set drops repeated family names from fonts of the same family and keeps them sorted.
        std::set<std::string> names;
        for (int i = 0; found && i < found->nfont; ++i) {
            // Only the first family name of each font is taken.
            auto name = string_of(found->fonts[i], FC_FAMILY);
            if (!name.empty())
                names.insert(std::move(name));
        }
        return {names.begin(), names.end()};
    }

    std::vector<font_style> styles(const std::string& family) const override
    {
        pattern_ptr pattern(FcPatternCreate());
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        object_set_ptr objects(FcObjectSetBuild(FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr));
        font_set_ptr found(FcFontList(config_, pattern.get(), objects.get()));
        struct listed {
            font_style style;
            int width;
        };
        std::vector<listed> listing;
        for (int i = 0; found && i < found->nfont; ++i) {
            font_style style {string_of(found->fonts[i], FC_STYLE), weight_of(found->fonts[i]), italic_of(found->fonts[i])};
            // Fonts without a style name are skipped.
            if (!style.name.empty())
                listing.push_back({std::move(style), width_of(found->fonts[i])});
        }
        // Regular first, then by distance from it; of styles alike in weight and slant, which
        // is all a chosen font keeps, only the one of normal width (not "Condensed" beside
        // "Book").
        std::stable_sort(listing.begin(), listing.end(), [](const listed& a, const listed& b) {
            auto key = [](const listed& s) {
                // false sorts before true, so upright styles come first, then by distance of
                // weight from 400, then by distance of width from normal. Example: Regular (false,
                // 0, 0), Bold (false, 300, 0) and Italic (true, 0, 0) keep that order, and
                // stable_sort keeps equal keys in listing order.
                return std::make_tuple(s.style.italic, std::abs(s.style.weight - 400), std::abs(s.width - FC_WIDTH_NORMAL));
            };
            return key(a) < key(b);
        });
        std::vector<font_style> result;
        // Entries are taken in sorted order, so for each weight and slant the one nearest normal
        // width wins, and an entry whose name is already kept is dropped. Example: Book (400,
        // width 100) is kept and Condensed (400, width 75) is dropped.
        for (auto& entry : listing) {
            if (std::none_of(result.begin(), result.end(), [&](const font_style& s) {
                    return s.name == entry.style.name || (s.weight == entry.style.weight && s.italic == entry.style.italic);
                }))
                result.push_back(std::move(entry.style));
        }
        return result;
    }

    int text_width(const std::string& face, int pixel_height, const std::string& text) const override
    {
        auto file = font_file(face);
        // No file, no text, or a height of 0 or less measures 0.
        if (file.empty() || text.empty() || pixel_height <= 0)
            return 0;
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return 0;
        long width = 0;
        FT_Face loaded = nullptr;
        // Face 0 of the file is opened.
        if (FT_New_Face(library, file.c_str(), 0, &loaded) == 0) {
            if (FT_Set_Pixel_Sizes(loaded, 0, static_cast<FT_UInt>(pixel_height)) == 0) {
                // Code points whose glyph fails to load add no width.
                for (char32_t code : platform::text::code_points(text)) {
                    if (FT_Load_Char(loaded, code, FT_LOAD_DEFAULT) == 0)
                        width += loaded->glyph->advance.x;
                }
            }
            FT_Done_Face(loaded);
        }
        FT_Done_FreeType(library);
        // Example: an advance of 1000 sixty-fourths gives (1000+32)>>6 = 16 pixels, rounding
        // 15.625 up.
        return static_cast<int>((width + 32) >> 6); // 26.6 fixed point to whole pixels
    }

private:
    // The file of the font the configuration picks for the face; empty for none.
    std::string font_file(const std::string& face) const
    {
        // Always looks up the family's regular upright face.
        return detail::match_font_file(config_, face, 400, false).path;
    }

    FcConfig* config_;
};


}

// Each call makes a catalogue with its own configuration.
std::unique_ptr<font_catalogue> make_system_font_catalogue()
{
    return std::make_unique<system_font_catalogue>();
}

}
