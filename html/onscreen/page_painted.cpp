#include "html/onscreen/page_painted.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <cstring>

namespace html::onscreen {

bool shows_page(GtkWidget* view)
{
    // The view paints its frame from the surface's origin and ignores a clip to one pixel, so
    // the surface reaches from there to the middle.
    GtkAllocation allocation;
    gtk_widget_get_allocation(view, &allocation);
    const int scale = gtk_widget_get_scale_factor(view);
    const int x = allocation.width / 2;
    const int y = allocation.height / 2;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (x + 1) * scale, (y + 1) * scale);
    cairo_surface_set_device_scale(picture, scale, scale);
    cairo_t* cr = cairo_create(picture);
    gtk_widget_draw(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    std::uint32_t value = 0;
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS)
        std::memcpy(&value, cairo_image_surface_get_data(picture) + y * scale * cairo_image_surface_get_stride(picture) + x * scale * 4, sizeof value);
    cairo_surface_destroy(picture);
    return (value >> 24) == 0xFF;
}

}
