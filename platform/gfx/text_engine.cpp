#include "platform/gfx/text_engine.h"

#include "platform/text/code_points.h"

#include <cairo.h>

#include <cmath>

namespace platform::gfx {

font_spec default_gui_font()
{
    return {};
}

namespace {

// A context with the font selected at the size that gives its cells the asked height, and
// glyphs set as whole pixels.
void select_font(cairo_t* cr, const font_spec& font)
{
    cairo_select_font_face(cr, font.face.empty() ? "Sans" : font.face.c_str(),
        font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    // A face's cell is a little taller than its size; scale so the cell is the height asked.
    cairo_set_font_size(cr, 100.0);
    cairo_font_extents_t at_hundred;
    cairo_font_extents(cr, &at_hundred);
    const double cell = at_hundred.ascent + at_hundred.descent;
    const int height = font.height > 0 ? font.height : 1;
    cairo_set_font_size(cr, cell > 0 ? height * 100.0 / cell : height);
}

// A scratch context for measuring.
struct measuring_context {
    measuring_context(const font_spec& font)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr(cairo_create(surface))
    {
        select_font(cr, font);
    }
    ~measuring_context()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    measuring_context(const measuring_context&) = delete;
    measuring_context& operator=(const measuring_context&) = delete;

    cairo_surface_t* surface;
    cairo_t* cr;
};

// cairo takes only well-formed UTF-8; a stray byte is shown as its Latin-1 character.
std::string well_formed(std::string_view text)
{
    return platform::text::utf8_of(platform::text::code_points(text));
}

class system_text_engine final : public text_engine {
public:
    text_metrics metrics(const font_spec& font) const override
    {
        measuring_context context(font);
        cairo_font_extents_t extents;
        cairo_font_extents(context.cr, &extents);
        cairo_text_extents_t x;
        cairo_text_extents(context.cr, "x", &x);
        text_metrics result;
        result.ascent = static_cast<int>(std::ceil(extents.ascent));
        result.descent = static_cast<int>(std::ceil(extents.descent));
        result.height = result.ascent + result.descent;
        result.average_width = static_cast<int>(std::lround(x.x_advance));
        return result;
    }

    int width(const font_spec& font, std::string_view text) const override
    {
        if (text.empty())
            return 0;
        measuring_context context(font);
        cairo_text_extents_t extents;
        cairo_text_extents(context.cr, well_formed(text).c_str(), &extents);
        return static_cast<int>(std::lround(extents.x_advance));
    }

    void draw(cairo_t* cr, const font_spec& font, int x, int y, std::string_view text, color ink) const override
    {
        if (text.empty())
            return;
        cairo_save(cr);
        select_font(cr, font);
        cairo_font_extents_t extents;
        cairo_font_extents(cr, &extents);
        cairo_set_source_rgb(cr, ink.red / 255.0, ink.green / 255.0, ink.blue / 255.0);
        cairo_move_to(cr, x, y + std::ceil(extents.ascent));
        cairo_show_text(cr, well_formed(text).c_str());
        cairo_restore(cr);
    }
};

}

std::unique_ptr<text_engine> make_system_text_engine()
{
    return std::make_unique<system_text_engine>();
}

}
