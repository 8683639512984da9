#pragma once

#include "platform/gfx/bitmap.h"

#include <optional>
#include <vector>

namespace platform::gfx {

// The images of a strip picture, left to right: each `cell_width` pixels wide and as high as
// the strip. A rest narrower than a cell makes no image, nor does a width below 1. With a
// mask colour, the pixels of that colour are clear, as a masked image list shows them.
std::vector<bitmap> cut_cells(const bitmap& strip, int cell_width, std::optional<color> mask = std::nullopt);

}
