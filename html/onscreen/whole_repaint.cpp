#include "html/onscreen/whole_repaint.h"

#include "platform/ui/gtk/gtk_util.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace html::onscreen {

void repaint_whole_when_uncovered(GtkWidget* view)
{
    // Set between asking for the whole view and its next draw, whatever that draw's part:
    // a view its parent shows only in part is drawn once more, never for ever.
    auto asked = std::make_shared<bool>(false);
    platform::ui::gtk::on<gboolean(GtkWidget*, cairo_t*)>(view, "draw", [asked](GtkWidget* widget, cairo_t* cr) -> gboolean {
        if (std::exchange(*asked, false))
            return FALSE;
        GdkRectangle part;
        const bool whole = !gdk_cairo_get_clip_rectangle(cr, &part)
            || (part.x <= 0 && part.y <= 0 && part.x + part.width >= gtk_widget_get_allocated_width(widget)
                && part.y + part.height >= gtk_widget_get_allocated_height(widget));
        if (!whole) {
            *asked = true;
            gtk_widget_queue_draw(widget);
        }
        return FALSE;
    });
}

}
