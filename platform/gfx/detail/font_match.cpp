/*
 * Asks a fontconfig configuration for the font file that best matches a family, weight and slant,
 * returning the file's path and face index, or an empty path when nothing matches.
 */
#include "platform/gfx/detail/font_match.h"

#include <memory>

namespace platform::gfx::detail {

font_file match_font_file(FcConfig* config, const std::string& family, int weight, bool italic)
{
    if (!config)
        return {};
    struct pattern_deleter {
        void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
    };
    std::unique_ptr<FcPattern, pattern_deleter> pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Converts the 100-900 weight to fontconfig's own scale before matching.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The configuration's substitutions and then the defaults fill in the pattern before
    // FcFontMatch uses it.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, pattern_deleter> match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* path = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch || !path)
        return {};
    // The path string belongs to match, so it is copied here while match is still alive.
    font_file found {reinterpret_cast<const char*>(path), 0};
    // index starts at 0 for a match that has no FC_INDEX.
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
    return found;
}

}
