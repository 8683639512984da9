// Draws the program's own pictures once: the splash window's (bitmap 330) and the about
// box's emblem (bitmap 203), antialiased through cairo; the emblem's corners are clear, so
// the dialog's face shows there. Run through scripts/draw-program-pictures.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

void rgb(cairo_t* cr, int red, int green, int blue)
{
    cairo_set_source_rgb(cr, red / 255.0, green / 255.0, blue / 255.0);
}

void rounded_rectangle(cairo_t* cr, double x, double y, double width, double height, double radius)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The blue of the program, darker towards the bottom, over the rectangle.
void blue_ground(cairo_t* cr, double top, double bottom)
{
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(ground, 0, 42 / 255.0, 98 / 255.0, 150 / 255.0);
    cairo_pattern_add_color_stop_rgb(ground, 1, 20 / 255.0, 52 / 255.0, 88 / 255.0);
    cairo_set_source(cr, ground);
    cairo_fill(cr);
    cairo_pattern_destroy(ground);
}

// A letter going out: an envelope of the given width with its top left corner at (x, y), and
// three arcs of its signal at its upper right.
void emblem(cairo_t* cr, double x, double y, double width)
{
    const double height = width * 0.64;
    const double line = std::max(1.5, width / 22);
    cairo_set_line_width(cr, line);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    rgb(cr, 250, 250, 246);
    rounded_rectangle(cr, x, y, width, height, line);
    cairo_fill(cr);
    rgb(cr, 34, 80, 124);
    cairo_move_to(cr, x + line, y + line * 1.2);
    cairo_line_to(cr, x + width / 2, y + height * 0.58);
    cairo_line_to(cr, x + width - line, y + line * 1.2);
    cairo_stroke(cr);
    rgb(cr, 255, 196, 64);
    const double cx = x + width;
    const double cy = y;
    for (int ring = 1; ring <= 3; ++ring) {
        const double radius = width * (0.14 + 0.13 * ring);
        cairo_arc(cr, cx, cy, radius, -M_PI / 2 + 0.35, -0.35);
        cairo_stroke(cr);
    }
}

void text(cairo_t* cr, double x, double y, double size, bool bold, const std::string& words)
{
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, words.c_str());
}

bool splash(const std::string& path)
{
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 250);
    cairo_t* cr = cairo_create(picture);
    cairo_rectangle(cr, 0, 0, 400, 250);
    blue_ground(cr, 0, 250);
    emblem(cr, 34, 86, 92);
    rgb(cr, 255, 255, 255);
    text(cr, 160, 116, 30, true, "Quorbis");
    text(cr, 160, 146, 21, false, "Veltrane Wizard");
    rgb(cr, 190, 210, 230);
    text(cr, 160, 174, 13, false, "Version 3.4");
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(picture, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(picture);
    return written;
}

bool about_emblem(const std::string& path)
{
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(picture);
    rounded_rectangle(cr, 2, 2, 60, 60, 9);
    blue_ground(cr, 2, 62);
    emblem(cr, 9, 28, 34);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(picture, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(picture);
    return written;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_program_pictures <bitmaps folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = splash(folder + "/330.png") && about_emblem(folder + "/203.png");
    // The font caches go before the program ends.
    cairo_debug_reset_static_data();
    FcFini();
    if (!written) {
        std::fprintf(stderr, "draw_program_pictures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
