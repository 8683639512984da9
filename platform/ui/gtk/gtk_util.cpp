/*
 * Helpers between program code and GTK. guarded runs program code under a catch-all, so exceptions
 * are traced instead of crossing the toolkit's C frames. The picture helpers move bitmaps between
 * cairo surfaces, pixbufs and widget drawings, and the rest name widgets, find them on the screen,
 * add CSS rules and add up column widths.
 */
#include "platform/ui/gtk/gtk_util.h"

#include "platform/ui/ui_host.h"

#include <exception>
#include <string>

namespace platform::ui::gtk {

void guarded(const char* where, const std::function<void()>& code)
{
    try {
        code();
    } catch (const std::exception& e) {
        // The exception is swallowed once traced, and the caller goes on as if the code had
        // returned.
        ui_trace(std::string(where) + " - " + e.what() + "\n");
    } catch (...) {
        ui_trace(std::string(where) + " - an unknown exception\n");
    }
}

GdkPixbuf* pixbuf_of(const gfx::bitmap& picture)
{
    // Flushed first so that pending drawing on the surface reaches the pixels the pixbuf copies.
    cairo_surface_flush(picture.surface());
    return gdk_pixbuf_get_from_surface(picture.surface(), 0, 0, picture.width(), picture.height());
}

void show_picture(cairo_t* cr, const gfx::bitmap& picture)
{
    cairo_surface_flush(picture.surface());
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    // Pictures are whole pixels: a scaled screen shows them sharp, not blurred.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
}

void fill_picture(gfx::bitmap& picture, gfx::color value)
{
    cairo_t* cr = cairo_create(picture.surface());
    cairo_set_source_rgb(cr, value.red / 255.0, value.green / 255.0, value.blue / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

std::optional<gfx::bitmap> widget_picture(GtkWidget* widget)
{
    if (!gtk_widget_get_realized(widget))
        return std::nullopt;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // Refused only when both sides are at most 1, so a widget 1 wide and 300 high still gets a
    // picture.
    if (allocation.width <= 1 && allocation.height <= 1)
        return std::nullopt;
    const int scale = gtk_widget_get_scale_factor(widget);
    // Example: a 200 by 100 allocation at scale 2 makes a 400 by 200 bitmap. The device scale lets
    // the widget draw in logical units, and it is set back to 1 afterwards, so the bitmap reads as
    // plain device pixels.
    auto picture = gfx::bitmap::blank(allocation.width * scale, allocation.height * scale);
    cairo_surface_set_device_scale(picture.surface(), scale, scale);
    cairo_t* cr = cairo_create(picture.surface());
    // A window's background is the theme's; what is transparent shows it.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_set_device_scale(picture.surface(), 1, 1);
    cairo_surface_flush(picture.surface());
    return picture;
}

void name_widget(GtkWidget* widget, int id)
{
    gtk_widget_set_name(widget, ("control-" + std::to_string(id)).c_str());
}

std::pair<int, int> screen_corner(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0;
    int y = 0;
    // The corner within its toplevel, plus the toplevel's origin on the screen; a toplevel with no
    // GdkWindow yet counts as lying at 0,0.
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    int origin_x = 0;
    int origin_y = 0;
    if (GdkWindow* window = gtk_widget_get_window(top))
        gdk_window_get_origin(window, &origin_x, &origin_y);
    return {origin_x + x, origin_y + y};
}

void add_screen_style(const char* css)
{
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference to the provider, so dropping this one leaves the rules in
    // force.
    g_object_unref(provider);
}

int columns_width(GtkTreeView* tree)
{
    int width = 0;
    GList* columns = gtk_tree_view_get_columns(tree);
    for (GList* c = columns; c; c = c->next)
        width += gtk_tree_view_column_get_fixed_width(GTK_TREE_VIEW_COLUMN(c->data));
    // Only the list is freed; the columns stay the tree's.
    g_list_free(columns);
    return width;
}

}
