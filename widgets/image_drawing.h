#pragma once

#include "platform/ui/image_list.h"
#include "widgets/canvas.h"

namespace widgets {

// An image of the list with its top left corner at (x, y), its clear pixels leaving the
// canvas as it was (ImageList_Draw, ILD_TRANSPARENT). Nothing for an index out of range.
void draw_list_image(Canvas& canvas, const platform::ui::ImageList& images, int index, int x, int y);
// The image's shape, every pixel it paints, in one colour (DrawState's DSS_MONO).
void draw_list_silhouette(Canvas& canvas, const platform::ui::ImageList& images, int index, int x, int y, color value);

// Keeps (93 - 5 x factor) percent of each of the colour's red, green and blue values: the
// steps 93, 88, 83 and 78 percent of a drop shadow, factor 0 to 3.
color shade(color value, int factor);
// The shading factor of a pixel of a shadow band: `offset` rows (or columns) along the
// band from its start, `depth` 0 (outer edge) to 3 (next to the window). The band's end is
// rounded over its first three rows.
int shadow_factor(int offset, int depth);

}
