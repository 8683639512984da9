/*
 * Cuts a strip bitmap into equal-width cells once, at construction, and later hands out each cell
 * as a new bitmap of the list's size, so callers never touch the stored cells.
 */
#include "platform/ui/image_list.h"

#include "platform/gfx/image_cells.h"

#include <algorithm>

namespace platform::ui {

ImageList::ImageList(const gfx::bitmap& strip, int width, std::optional<gfx::color> mask)
    : width_(std::max(width, 1)), height_(strip.height()), images_(gfx::cut_cells(strip, width_, mask))
{
}

std::optional<ImageList> ImageList::load(const std::string& path, int width, std::optional<gfx::color> mask)
{
    auto strip = gfx::bitmap::load_png(path);
    if (!strip)
        return std::nullopt;
    return ImageList(*strip, width, mask);
}

std::optional<gfx::bitmap> ImageList::image(int index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    const auto& stored = images_[static_cast<std::size_t>(index)];
    // A fresh blank bitmap of the list's size, painted with the stored cell, so changing the
    // result leaves the list untouched.
    auto copy = gfx::bitmap::blank(width_, height_);
    copy.paint(stored, 0, 0);
    return copy;
}

}
