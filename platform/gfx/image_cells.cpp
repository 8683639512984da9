/*
 * Cuts a horizontal strip picture into cells. Each cell is made by painting the strip, shifted
 * left, onto a blank picture of cell size; pixels of the mask colour are then cleared.
 */
#include "platform/gfx/image_cells.h"

namespace platform::gfx {

std::vector<bitmap> cut_cells(const bitmap& strip, int cell_width, std::optional<color> mask)
{
    std::vector<bitmap> cells;
    if (cell_width < 1)
        return cells;
    // Integer division drops any rest: a 50-pixel strip with 16-pixel cells gives 3 cells.
    const int count = strip.width() / cell_width;
    cells.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        auto cell = bitmap::blank(cell_width, strip.height());
        // Example: index 2 with 16-pixel cells shifts the strip by -32, so strip columns 32-47
        // land at 0-15.
        cell.paint(strip, -index * cell_width, 0);
        if (mask) {
            // Scoped to this block so that its destructor marks the cell dirty before the cell is
            // moved into the vector.
            bitmap::pixel_access pixels(cell);
            const auto masked = bitmap::pixel_access::opaque(*mask);
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x)
                    if (pixels.raw(x, y) == masked)
                        pixels.raw(x, y) = 0;
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

}
