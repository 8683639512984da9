#pragma once

// The drawing tools of the program's own controls: a canvas over a picture with the
// platform's device-context primitives, a double buffer, a measuring context and scoped
// selectors. Coordinates are whole pixels; nothing is antialiased; lines are 1-pixel
// rectangles. Painting never leaves the clip box or the picture.

#include "platform/gfx/bitmap.h"
#include "platform/gfx/text_engine.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/owner_draw.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {
class UiHost;
}

namespace widgets {

using platform::gfx::color;
using platform::gfx::font_spec;
using platform::gfx::text_metrics;
using platform::ui::paint_resources;
using platform::ui::rect;

struct point {
    int x = 0;
    int y = 0;
    bool operator==(const point&) const = default;
};

struct extent {
    int width = 0;
    int height = 0;
    bool operator==(const extent&) const = default;
};

// draw_text formats, with the platform's numbers.
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;  // with DT_SINGLELINE
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_CALCRECT = 0x0400; // measures into the rectangle, paints nothing
inline constexpr unsigned DT_NOPREFIX = 0x0800; // "&" is shown as it stands
inline constexpr unsigned DT_HIDEPREFIX = 0x00100000; // "&x" shows x without its underline

enum class background_mode { transparent, opaque };

// Measures text in its selected font, as an information context of the display does.
class TextContext {
public:
    explicit TextContext(const paint_resources& resources) : resources_(resources) { }
    virtual ~TextContext() = default;

    const paint_resources& resources() const { return resources_; }
    color sys_color(int index) const { return resources_.colors.GetSysColor(index); }

    const font_spec& font() const { return font_; }
    // Selects the font; the one it replaces.
    font_spec SelectFont(font_spec font);
    // The width of a line and the height of its cell.
    extent text_extent(std::string_view text) const;
    text_metrics metrics() const;

private:
    const paint_resources& resources_;
    font_spec font_ = platform::gfx::default_gui_font();
};

// Measuring without a picture (the display's information context).
class CDisplayIC final : public TextContext {
public:
    using TextContext::TextContext;
};

// A canvas over a picture. Its state is a device context's: pen (none for the null pen),
// brush (none for the null brush), font, text and background colours, background mode,
// origin and clip box. It starts as the platform's contexts do: a black pen, a white brush,
// black text on an opaque white background, the origin at (0, 0) and the whole picture as
// its clip box; its font is the default interface font.
class Canvas : public TextContext {
public:
    Canvas(platform::gfx::bitmap& target, const paint_resources& resources);

    platform::gfx::bitmap& picture() const { return target_; }

    std::optional<color> pen() const { return pen_; }
    std::optional<color> SelectPen(std::optional<color> pen);
    std::optional<color> brush() const { return brush_; }
    std::optional<color> SelectBrush(std::optional<color> brush);
    color text_color() const { return text_color_; }
    color SetTextColor(color value);
    color bk_color() const { return bk_color_; }
    color SetBkColor(color value);
    background_mode bk_mode() const { return bk_mode_; }
    background_mode SetBkMode(background_mode mode);

    // A logical point (x, y) lands on the picture's pixel (x - origin.x, y - origin.y).
    point origin() const { return origin_; }
    void set_origin(point origin);
    // The clip box in logical coordinates; set_clip keeps it inside the picture.
    rect clip_box() const;
    void set_clip(const rect& box);

    // FillSolidRect.
    void fill(const rect& area, color value);
    // The platform's halftone brush in two colours: `even` where x + y is even.
    void fill_halftone(const rect& area, color even, color odd);
    // A 1-pixel ring inside the rectangle (FrameRect).
    void frame(const rect& area, color value);
    // The pen's ring on the rectangle's outer pixels, the brush inside it; without a pen
    // the brush fills the whole rectangle, without a brush the inside is left alone.
    void Rectangle(const rect& area);
    // An axis-aligned line in the pen, the start included and the end excluded. Throws
    // std::invalid_argument for a slanted one.
    void line(point from, point to);
    // The colour of an opaque pixel inside the clip box; none outside or for a clear pixel.
    std::optional<color> get_pixel(int x, int y) const;
    // Nothing outside the clip box.
    void set_pixel(int x, int y, color value);
    // Copies the source's pixels from its logical point `from` into `area` (SRCCOPY).
    void blit(const rect& area, const Canvas& source, point from);
    // Paints the picture with its top left corner at (x, y); its clear pixels leave the
    // canvas as it was.
    void draw_image(const platform::gfx::bitmap& image, int x, int y);
    // The brush colour through a mask (the raster operation 0xE20746): painted where the
    // mask, laid at (x, y), is black.
    void paint_through_mask(const platform::gfx::bitmap& mask, int x, int y, color brush);
    // DrawFocusRect: every other pixel of the ring inverted, so a second call undoes it.
    void focus_rect(const rect& area);

    // DrawText: single-line or line by line at "\n", aligned left, centred or right, and
    // vertically centred with DT_SINGLELINE; "&x" underlines x ("&&" is "&") unless
    // DT_NOPREFIX, and DT_HIDEPREFIX drops the underline. Clipped to the rectangle. With
    // DT_CALCRECT the rectangle gets the text's size and nothing is painted. The answer is
    // the text's height.
    int draw_text(std::string_view text, rect& area, unsigned format);
    // TextOut: a line with its cell's top left corner at (x, y).
    void text_out(int x, int y, std::string_view text);

private:
    // The picture's pixels of a logical rectangle, inside the clip box.
    rect clipped(const rect& logical) const;
    // One line at the logical point, clipped also to `within` (logical), with the bytes of
    // `underlined` (offset, length pairs) underlined.
    void draw_line(int x, int y, std::string_view text, const rect& within,
        const std::vector<std::pair<std::size_t, std::size_t>>& underlined);

    platform::gfx::bitmap& target_;
    std::optional<color> pen_ = color {0, 0, 0};
    std::optional<color> brush_ = color {255, 255, 255};
    color text_color_ {0, 0, 0};
    color bk_color_ {255, 255, 255};
    background_mode bk_mode_ = background_mode::opaque;
    point origin_;
    rect device_clip_; // in the picture's pixels
};

// A double buffer: a canvas of its own over the rectangle (the target's clip box when the
// rectangle is empty), drawn with the target's coordinates, copied onto the target when
// it ends. Until then the target shows nothing of it.
class CBufferDC {
public:
    explicit CBufferDC(Canvas& target, const rect& area = {});
    ~CBufferDC();
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    Canvas& canvas() { return canvas_; }
    const rect& area() const { return area_; }

private:
    Canvas& target_;
    rect area_;
    platform::gfx::bitmap memory_;
    Canvas canvas_;
};

// Edges of DrawEdge, with the platform's numbers: raised or sunken, outer or inner ring.
inline constexpr unsigned BDR_RAISEDOUTER = 0x0001;
inline constexpr unsigned BDR_SUNKENOUTER = 0x0002;
inline constexpr unsigned BDR_RAISEDINNER = 0x0004;
inline constexpr unsigned BDR_SUNKENINNER = 0x0008;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
// The edges on all four sides of the rectangle in the 3-D colours: light top and left,
// dark bottom and right for a raised ring, the other way round for a sunken one.
void draw_edge(Canvas& canvas, const rect& area, unsigned edge);

// The owner-draw callbacks of a control or menu painted by `owner`: its DrawItem on a
// canvas over the backend's picture and, when it has one, its MeasureItem on a display
// context. The owner must outlive the control.
template <class Owner>
platform::ui::owner_draw owner_drawing(Owner& owner)
{
    platform::ui::owner_draw drawing;
    if constexpr (requires(const TextContext& measuring, platform::ui::measure_item& request) { owner.MeasureItem(measuring, request); }) {
        drawing.measure = [&owner](const paint_resources& resources, platform::ui::measure_item& request) {
            owner.MeasureItem(CDisplayIC(resources), request);
        };
    }
    drawing.draw = [&owner](platform::gfx::bitmap& picture, const paint_resources& resources, const platform::ui::draw_item& request) {
        Canvas canvas(picture, resources);
        owner.DrawItem(canvas, request);
    };
    return drawing;
}

// The system's fonts and colours, for measuring where no screen lends its own (a bar's
// labels, the items of a bar's combo box).
const paint_resources& system_measuring();

// A copy of the screen under the rectangle, from the host; none without a screen.
std::optional<platform::gfx::bitmap> grab_screen_bitmap(platform::ui::UiHost& host, const rect& area);

// Scoped selectors: each selects into the canvas for its lifetime, then restores what was
// there.
class scoped_pen {
public:
    scoped_pen(Canvas& canvas, color value) : canvas_(canvas), previous_(canvas.SelectPen(value)) { }
    ~scoped_pen() { canvas_.SelectPen(previous_); }
    scoped_pen(const scoped_pen&) = delete;
    scoped_pen& operator=(const scoped_pen&) = delete;

private:
    Canvas& canvas_;
    std::optional<color> previous_;
};

// A solid brush, or the null brush for none (the colour -1).
class scoped_brush {
public:
    scoped_brush(Canvas& canvas, std::optional<color> value) : canvas_(canvas), previous_(canvas.SelectBrush(value)) { }
    ~scoped_brush() { canvas_.SelectBrush(previous_); }
    scoped_brush(const scoped_brush&) = delete;
    scoped_brush& operator=(const scoped_brush&) = delete;

private:
    Canvas& canvas_;
    std::optional<color> previous_;
};

// The canvas's font again in bold (700) or normal (400) weight, when its weight differs.
class scoped_font_weight {
public:
    scoped_font_weight(Canvas& canvas, bool bold);
    ~scoped_font_weight() { canvas_.SelectFont(previous_); }
    scoped_font_weight(const scoped_font_weight&) = delete;
    scoped_font_weight& operator=(const scoped_font_weight&) = delete;

private:
    Canvas& canvas_;
    font_spec previous_;
};

// The platform's stock objects the painters select.
enum class stock_object { null_brush, null_pen, white_brush, black_pen, default_gui_font };

class scoped_stock_object {
public:
    scoped_stock_object(Canvas& canvas, stock_object object);
    ~scoped_stock_object();
    scoped_stock_object(const scoped_stock_object&) = delete;
    scoped_stock_object& operator=(const scoped_stock_object&) = delete;

private:
    Canvas& canvas_;
    stock_object object_;
    std::optional<color> previous_tool_;
    font_spec previous_font_;
};

class scoped_text_color {
public:
    scoped_text_color(Canvas& canvas, color value) : canvas_(canvas), previous_(canvas.SetTextColor(value)) { }
    ~scoped_text_color() { canvas_.SetTextColor(previous_); }
    scoped_text_color(const scoped_text_color&) = delete;
    scoped_text_color& operator=(const scoped_text_color&) = delete;

private:
    Canvas& canvas_;
    color previous_;
};

}
