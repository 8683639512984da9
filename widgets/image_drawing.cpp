/*
 * Draws image-list images whole or as one-colour shapes, and computes the graded darkening of a
 * drop shadow.
 */
#include "widgets/image_drawing.h"

#include <algorithm>

namespace widgets {

void draw_list_image(Canvas& canvas, const platform::ui::ImageList& images, int index, int x, int y)
{
    if (auto image = images.image(index))
        canvas.draw_image(*image, x, y);
}

void draw_list_silhouette(Canvas& canvas, const platform::ui::ImageList& images, int index, int x, int y, color value)
{
    auto image = images.image(index);
    if (!image)
        return;
    for (int py = 0; py < image->height(); ++py) {
        for (int px = 0; px < image->width(); ++px) {
            // Any pixel present counts, whatever its colour.
            if (image->pixel(px, py))
                canvas.set_pixel(x + px, y + py, value);
        }
    }
}

color shade(color value, int factor)
{
    // Factor 2 keeps 83 percent, so a channel of 200 becomes 166 after integer division.
    const int keep = 93 - 5 * factor;
    auto part = [keep](std::uint8_t channel) { return static_cast<std::uint8_t>(channel * keep / 100); };
    return {part(value.red), part(value.green), part(value.blue)};
}

int shadow_factor(int offset, int depth)
{
    // At depth 3 the factor goes 0, 1, 2, then 3 along the band, so the band fades in at its
    // start; shallower depths reach their own value sooner.
    switch (offset) {
    case 0:
        return 0;
    case 1:
        return depth >= 2 ? 1 : 0;
    case 2:
        return std::min(depth, 2);
    default:
        return depth;
    }
}

}
