// Draws the program's own pictures once: the splash window's (bitmap 330) and the about
// box's emblem (bitmap 203), antialiased through cairo; the emblem's corners are clear, so
// the dialog's face shows there. Also the flag a bookmark shows in the editor, bookmark.bmp,
// which pages name by its file. Run through scripts/draw-program-pictures.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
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

// A bookmark's flag, 16 by 16 on white: a red pennant on a dark pole.
bool bookmark_flag(const std::string& path)
{
    constexpr int side = 16;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(picture);
    rgb(cr, 255, 255, 255);
    cairo_paint(cr);
    rgb(cr, 64, 64, 64);
    cairo_rectangle(cr, 4, 2, 1.5, 13);
    cairo_fill(cr);
    rgb(cr, 214, 32, 32);
    cairo_move_to(cr, 5.5, 2);
    cairo_line_to(cr, 13, 5);
    cairo_line_to(cr, 5.5, 8);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    // An uncompressed 24-bit bitmap file: the two headers, then the rows from the bottom up,
    // each as blue, green, red and padded to four bytes.
    const int row_bytes = (side * 3 + 3) / 4 * 4;
    const std::uint32_t pixels_at = 14 + 40;
    const std::uint32_t file_size = pixels_at + static_cast<std::uint32_t>(row_bytes * side);
    std::string file;
    const auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file += "BM";
    put(file_size, 4);
    put(0, 4);
    put(pixels_at, 4);
    put(40, 4);
    put(side, 4);
    put(side, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<std::uint32_t>(row_bytes * side), 4);
    put(2835, 4); // 72 dots per inch
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = side - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < side; ++x)
            put(row[x] & 0xFFFFFF, 3);
        file.append(static_cast<std::size_t>(row_bytes - side * 3), '\0');
    }
    cairo_surface_destroy(picture);
    std::ofstream out(path, std::ios::binary);
    out << file;
    return static_cast<bool>(out.flush());
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_program_pictures <the program's resources folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = splash(folder + "/bitmaps/330.png") && about_emblem(folder + "/bitmaps/203.png")
        && bookmark_flag(folder + "/bookmark.bmp");
    // The font caches go before the program ends.
    cairo_debug_reset_static_data();
    FcFini();
    if (!written) {
        std::fprintf(stderr, "draw_program_pictures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
