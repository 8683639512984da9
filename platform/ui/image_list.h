#pragma once

#include "platform/gfx/bitmap.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

// A row of images of one size cut from a strip picture, as a toolbar's buttons and a list
// view's items show them.
class ImageList {
public:
    // The strip's images of `width` pixels, each as high as the strip; with a mask colour,
    // the pixels of that colour are clear.
    ImageList(const gfx::bitmap& strip, int width, std::optional<gfx::color> mask = std::nullopt);
    // A strip file (PNG); none when it is missing or unreadable.
    static std::optional<ImageList> load(const std::string& path, int width, std::optional<gfx::color> mask = std::nullopt);

    int width() const { return width_; }
    int height() const { return height_; }
    int count() const { return static_cast<int>(images_.size()); }
    // The image at the index, its clear pixels clear; none out of range.
    std::optional<gfx::bitmap> image(int index) const;

private:
    int width_;
    int height_;
    std::vector<gfx::bitmap> images_;
};

}
