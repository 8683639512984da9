/*
 * Compares two bitmaps channel by channel and checks a picture against a stored reference PNG. It
 * rewrites the reference instead when the update variable is exactly "1". check_picture gives
 * nullopt on a match; otherwise it gives a message and saves the picture beside the reference.
 */
#include "platform/ui/gtk/testing/picture_compare.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace platform::ui::gtk::testing {

namespace {

constexpr int tolerance = 8;
constexpr double allowed = 0.005;

}

picture_difference compare_pictures(const gfx::bitmap& actual, const gfx::bitmap& reference, int limit)
{
    picture_difference result;
    // Different sizes return the defaults, with same_size false and differing 1.0.
    if (actual.width() != reference.width() || actual.height() != reference.height())
        return result;
    result.same_size = true;
    gfx::bitmap::pixel_access left(actual);
    gfx::bitmap::pixel_access right(reference);
    long long off = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const std::uint32_t p = left.raw(x, y);
            const std::uint32_t q = right.raw(x, y);
            // Each of the four 8-bit channels is compared, and a pixel counts once, at the first
            // channel off by more than the limit. Channel values 0x80 against 0x8A differ by 10,
            // beyond 8.
            for (int shift = 0; shift < 32; shift += 8) {
                const int difference = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                if (difference > limit || difference < -limit) {
                    ++off;
                    break;
                }
            }
        }
    }
    const long long total = static_cast<long long>(actual.width()) * actual.height();
    // An empty picture has no pixels to differ, so two such pictures match.
    result.differing = total > 0 ? static_cast<double>(off) / static_cast<double>(total) : 0;
    return result;
}

std::optional<std::string> check_picture(const gfx::bitmap& picture, const std::string& reference)
{
    // The last four characters, taken to be ".png", are replaced, so "menus/bar.png" gives
    // "menus/bar.actual.png".
    const std::string actual_path = reference.substr(0, reference.size() - 4) + ".actual.png";
    const char* update = std::getenv("TALVERIN_UPDATE_SCREENS");
    if (update && std::strcmp(update, "1") == 0) {
        std::filesystem::create_directories(std::filesystem::path(reference).parent_path());
        if (!picture.save_png(reference))
            return "cannot write " + reference;
        // A picture left by an earlier failing run is removed once the reference is rewritten or
        // matched.
        std::filesystem::remove(actual_path);
        return std::nullopt;
    }
    auto expected = gfx::bitmap::load_png(reference);
    std::ostringstream problem;
    if (!expected) {
        problem << "no reference picture " << reference << " (TALVERIN_UPDATE_SCREENS=1 makes it)";
    } else {
        const auto difference = compare_pictures(picture, *expected, tolerance);
        if (difference.same_size && difference.differing <= allowed) {
            std::filesystem::remove(actual_path);
            return std::nullopt;
        }
        if (!difference.same_size)
            problem << "the picture is " << picture.width() << "x" << picture.height() << ", the reference "
                    << expected->width() << "x" << expected->height();
        else
            problem << difference.differing * 100 << " % of the pixels differ from " << reference;
    }
    // Whether this save succeeds is not checked; the message names the path either way.
    picture.save_png(actual_path);
    problem << "; the picture is in " << actual_path;
    return problem.str();
}

}
