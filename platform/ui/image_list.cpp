#include "platform/ui/image_list.h"

#include <algorithm>

namespace platform::ui {

ImageList::ImageList(gfx::bitmap strip, int width)
    : strip_(std::move(strip)), width_(std::max(width, 1)), count_(strip_.width() / width_)
{
}

std::optional<ImageList> ImageList::load(const std::string& path, int width)
{
    auto strip = gfx::bitmap::load_png(path);
    if (!strip)
        return std::nullopt;
    return ImageList(std::move(*strip), width);
}

std::optional<gfx::bitmap> ImageList::image(int index) const
{
    if (index < 0 || index >= count_)
        return std::nullopt;
    auto cell = gfx::bitmap::blank(width_, height());
    cell.paint(strip_, -index * width_, 0);
    return cell;
}

}
