#pragma once

#include "platform/gfx/bitmap.h"

#include <optional>
#include <string>

namespace platform::ui {

// A row of images of one size cut from a strip picture, as a toolbar's buttons show them.
class ImageList {
public:
    // The strip's images of `width` pixels, each as high as the strip.
    ImageList(gfx::bitmap strip, int width);
    // A strip file (PNG); none when it is missing or unreadable.
    static std::optional<ImageList> load(const std::string& path, int width);

    int width() const { return width_; }
    int height() const { return strip_.height(); }
    int count() const { return count_; }
    // The image at the index, its clear pixels clear; none out of range.
    std::optional<gfx::bitmap> image(int index) const;

private:
    gfx::bitmap strip_;
    int width_;
    int count_;
};

}
