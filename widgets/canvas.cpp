/*
 * Paints onto a bitmap through a device-context-like state: a logical origin, a clip box stored in
 * picture pixels, a pen, a brush and text colours. Every primitive first maps its logical
 * rectangle through `clipped`, then writes raw pixels, calls `fill`, or hands the clipped box to
 * cairo or the text engine. Text is split into lines, and `take_prefixes` turns "&" markers into
 * byte ranges to underline. `draw_line` paints each line's background, glyphs and underlines. Each
 * setter swaps in the new value and returns the old one, which the scoped selectors use to restore
 * state. `CBufferDC` paints into its own bitmap and blits it back when destroyed.
 */
#include "widgets/canvas.h"

#include "platform/ui/sys_colors.h"
#include "platform/ui/ui_host.h"

#include <cairo.h>

#include <algorithm>
#include <stdexcept>

namespace widgets {

namespace {

// Non-overlapping or merely touching rectangles give a default rect instead of an inverted one;
// e.g. {0,0,5,5} and {5,0,9,5} give left 5 and right 5, so the result is empty.
rect intersect(const rect& a, const rect& b)
{
    rect r {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    return r;
}

rect offset(const rect& r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Inverted rectangles count as empty too, so callers need no separate check for left > right.
bool is_empty(const rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

using pixels = platform::gfx::bitmap::pixel_access;

std::uint32_t opaque(color c)
{
    return pixels::opaque(c);
}

// A line of text with its "&" prefixes taken out: the text shown and the bytes underlined.
struct prefixed_line {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> underlined;
};

// Counts the lead byte plus any following UTF-8 continuation bytes (10xxxxxx), stopping at the
// text's end; e.g. "é" (0xC3 0xA9) gives 2.
std::size_t character_length(std::string_view text, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

// Trace "A&&B &Quit": "&&" yields "A&B", then "&Q" records (4, 1), because the offset is the
// output text's size before 'Q' is appended, giving "A&B Quit".
prefixed_line take_prefixes(std::string_view line, unsigned format)
{
    prefixed_line out;
    if (format & DT_NOPREFIX) {
        out.text = std::string(line);
        return out;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '&') {
            out.text += line[i];
            continue;
        }
        if (++i >= line.size())
            break; // a lone "&" at the end shows nothing
        if (line[i] == '&') {
            out.text += '&';
            continue;
        }
        // The whole multi-byte character after "&" is taken, so an underline never splits a UTF-8
        // sequence.
        const std::size_t length = character_length(line, i);
        if (!(format & DT_HIDEPREFIX))
            out.underlined.emplace_back(out.text.size(), length);
        out.text.append(line.substr(i, length));
        // One less than the length, because the loop's ++i steps past the last byte.
        i += length - 1;
    }
    return out;
}

}

// Swapping leaves the caller's argument holding the old font, which is returned; every setter
// below follows this pattern so the old value can be selected back.
font_spec TextContext::SelectFont(font_spec font)
{
    std::swap(font_, font);
    return font;
}

// Measures the string as one line: newlines are not split, and the height is the font's cell
// height whatever the text.
extent TextContext::text_extent(std::string_view text) const
{
    return {resources_.text.width(font_, text), resources_.text.metrics(font_).height};
}

text_metrics TextContext::metrics() const
{
    return resources_.text.metrics(font_);
}

// The clip starts as the whole picture, with the origin at (0, 0).
Canvas::Canvas(platform::gfx::bitmap& target, const paint_resources& resources)
    : TextContext(resources), target_(target), device_clip_ {0, 0, target.width(), target.height()}
{
}

std::optional<color> Canvas::SelectPen(std::optional<color> pen)
{
    std::swap(pen_, pen);
    return pen;
}

std::optional<color> Canvas::SelectBrush(std::optional<color> brush)
{
    std::swap(brush_, brush);
    return brush;
}

color Canvas::SetTextColor(color value)
{
    std::swap(text_color_, value);
    return value;
}

color Canvas::SetBkColor(color value)
{
    std::swap(bk_color_, value);
    return value;
}

background_mode Canvas::SetBkMode(background_mode mode)
{
    std::swap(bk_mode_, mode);
    return mode;
}

void Canvas::set_origin(point origin)
{
    origin_ = origin;
}

// With origin (10, 20) and a device clip of {0,0,100,50}, the logical clip box is {10,20,110,70}.
rect Canvas::clip_box() const
{
    return offset(device_clip_, origin_.x, origin_.y);
}

// The new box replaces the old clip rather than narrowing it, and it is bounded by the picture. A
// later set_origin does not move it in pixels, so its logical position shifts.
void Canvas::set_clip(const rect& box)
{
    device_clip_ = intersect(offset(box, -origin_.x, -origin_.y), {0, 0, target_.width(), target_.height()});
}

// Returns picture pixels, not logical ones; with origin (10, 20), {15,25,20,30} becomes
// {5,5,10,10} before clipping.
rect Canvas::clipped(const rect& logical) const
{
    return intersect(offset(logical, -origin_.x, -origin_.y), device_clip_);
}

void Canvas::fill(const rect& area, color value)
{
    const rect r = clipped(area);
    if (is_empty(r))
        return;
    pixels access(target_);
    const std::uint32_t pixel = opaque(value);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            access.raw(x, y) = pixel;
}

// Parity is taken on logical coordinates, so two canvases with different origins over the same
// logical area (such as a buffer and its target) produce an aligned pattern.
void Canvas::fill_halftone(const rect& area, color even, color odd)
{
    const rect r = clipped(area);
    if (is_empty(r))
        return;
    pixels access(target_);
    const std::uint32_t on_even = opaque(even);
    const std::uint32_t on_odd = opaque(odd);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            access.raw(x, y) = ((x + origin_.x + y + origin_.y) & 1) == 0 ? on_even : on_odd;
}

// The top and bottom rows span the full width, and the sides skip those rows, so no pixel is
// written twice.
void Canvas::frame(const rect& area, color value)
{
    if (is_empty(area))
        return;
    fill({area.left, area.top, area.right, area.top + 1}, value);
    fill({area.left, area.bottom - 1, area.right, area.bottom}, value);
    fill({area.left, area.top + 1, area.left + 1, area.bottom - 1}, value);
    fill({area.right - 1, area.top + 1, area.right, area.bottom - 1}, value);
}

// With a pen, the brush fills the rectangle inset by one pixel, and the pen's ring covers the
// border.
void Canvas::Rectangle(const rect& area)
{
    if (is_empty(area))
        return;
    if (!pen_) {
        if (brush_)
            fill(area, *brush_);
        return;
    }
    if (brush_)
        fill({area.left + 1, area.top + 1, area.right - 1, area.bottom - 1}, *brush_);
    frame(area, *pen_);
}

// Going right to left from (5,2) to (1,2), left = 2 and right = 6, so pixels 2 to 5 are painted:
// the start is in and the end is out.
void Canvas::line(point from, point to)
{
    if (from.x != to.x && from.y != to.y)
        throw std::invalid_argument("Canvas::line draws horizontal and vertical lines only");
    if (!pen_ || from == to)
        return;
    // The start is included, the end is not, whichever way the line runs.
    if (from.y == to.y) {
        const int left = from.x < to.x ? from.x : to.x + 1;
        const int right = from.x < to.x ? to.x : from.x + 1;
        fill({left, from.y, right, from.y + 1}, *pen_);
    } else {
        const int top = from.y < to.y ? from.y : to.y + 1;
        const int bottom = from.y < to.y ? to.y : from.y + 1;
        fill({from.x, top, from.x + 1, bottom}, *pen_);
    }
}

// Points outside the clip box give nullopt before the picture is read.
std::optional<color> Canvas::get_pixel(int x, int y) const
{
    const rect r = clipped({x, y, x + 1, y + 1});
    if (is_empty(r))
        return std::nullopt;
    return target_.pixel(r.left, r.top);
}

void Canvas::set_pixel(int x, int y, color value)
{
    fill({x, y, x + 1, y + 1}, value);
}

// dx and dy take a target pixel to its source pixel. For a CBufferDC over {10,20,…} whose source
// origin is (10,20), from = (10,20) gives dx = -10 and dy = -20, so target pixel (10,20) reads
// source pixel (0,0).
void Canvas::blit(const rect& area, const Canvas& source, point from)
{
    const rect r = clipped(area);
    if (is_empty(r))
        return;
    // The source's pixel of the target pixel (x, y).
    const int dx = (from.x - source.origin_.x) - (area.left - origin_.x);
    const int dy = (from.y - source.origin_.y) - (area.top - origin_.y);
    // The source region is bounded only by the source picture, not by the source's clip box.
    const rect readable = intersect(offset(r, dx, dy), {0, 0, source.target_.width(), source.target_.height()});
    if (is_empty(readable))
        return;
    // The recursion ends because the copy is a different bitmap; it keeps the source origin so dx
    // and dy come out the same.
    if (&source.target_ == &target_) {
        // Copying within one picture: through a copy, so no pixel is read after it was written.
        auto copy = platform::gfx::bitmap::blank(target_.width(), target_.height());
        copy.paint(target_, 0, 0);
        Canvas from_copy(copy, resources());
        from_copy.origin_ = source.origin_;
        blit(area, from_copy, from);
        return;
    }
    pixels read(source.target_);
    pixels write(target_);
    for (int y = readable.top; y < readable.bottom; ++y)
        for (int x = readable.left; x < readable.right; ++x)
            write.raw(x - dx, y - dy) = read.raw(x, y);
}

// The cairo clip is the already-clipped device rectangle, and the image is placed at the device
// position of (x, y). Cairo's default operator composites over, which leaves clear pixels
// unchanged.
void Canvas::draw_image(const platform::gfx::bitmap& image, int x, int y)
{
    const rect r = clipped({x, y, x + image.width(), y + image.height()});
    if (is_empty(r))
        return;
    cairo_surface_flush(target_.surface());
    cairo_t* cr = cairo_create(target_.surface());
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, image.surface(), x - origin_.x, y - origin_.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushes after drawing so that later raw pixel access sees what cairo wrote.
    cairo_surface_flush(target_.surface());
}

// Each matching mask pixel goes through set_pixel, so the canvas clip and origin apply to each one
// separately.
void Canvas::paint_through_mask(const platform::gfx::bitmap& mask, int x, int y, color brush)
{
    const color black {0, 0, 0};
    for (int my = 0; my < mask.height(); ++my)
        for (int mx = 0; mx < mask.width(); ++mx)
            if (mask.pixel(mx, my) == black)
                set_pixel(x + mx, y + my, brush);
}

// Only pixels whose device x + y is even are flipped. XOR with 0x00FFFFFF inverts the low three
// bytes and leaves the top byte, so a second call restores the ring exactly.
void Canvas::focus_rect(const rect& area)
{
    if (is_empty(area))
        return;
    auto invert = [this](int x, int y) {
        const rect r = clipped({x, y, x + 1, y + 1});
        if (is_empty(r) || ((r.left + r.top) & 1) != 0)
            return;
        pixels access(target_);
        access.raw(r.left, r.top) ^= 0x00FFFFFFu;
    };
    for (int x = area.left; x < area.right; ++x) {
        invert(x, area.top);
        // For a one-row rectangle, top and bottom are the same row, and inverting it twice would
        // cancel out.
        if (area.bottom - 1 > area.top)
            invert(x, area.bottom - 1);
    }
    // The side loop leaves out the top and bottom rows, so corners are flipped only once.
    for (int y = area.top + 1; y < area.bottom - 1; ++y) {
        invert(area.left, y);
        if (area.right - 1 > area.left)
            invert(area.right - 1, y);
    }
}

// The opaque background covers the text's width by the cell height, bounded by `within` and the
// clip. Glyphs are drawn with the device origin. Each underline is one pixel high, one row below
// the ascent, and starts at the width of the bytes before it.
void Canvas::draw_line(int x, int y, std::string_view text, const rect& within,
    const std::vector<std::pair<std::size_t, std::size_t>>& underlined)
{
    const rect r = clipped(within);
    const auto m = metrics();
    if (bk_mode_ == background_mode::opaque) {
        const rect box = intersect(clipped(within), clipped({x, y, x + resources().text.width(font(), text), y + m.height}));
        if (!is_empty(box)) {
            pixels access(target_);
            for (int py = box.top; py < box.bottom; ++py)
                for (int px = box.left; px < box.right; ++px)
                    access.raw(px, py) = opaque(bk_color_);
        }
    }
    if (!is_empty(r))
        resources().text.draw(target_, {r.left, r.top, r.right, r.bottom}, font(), x - origin_.x, y - origin_.y, text, text_color_);
    for (const auto& [at, length] : underlined) {
        const int left = x + resources().text.width(font(), text.substr(0, at));
        const int width = resources().text.width(font(), text.substr(at, length));
        const rect under = intersect(clipped(within), clipped({left, y + m.ascent + 1, left + width, y + m.ascent + 2}));
        if (!is_empty(under)) {
            pixels access(target_);
            for (int px = under.left; px < under.right; ++px)
                access.raw(px, under.top) = opaque(text_color_);
        }
    }
}

// An empty text still gives one empty line, and a trailing "\n" adds another, so the returned
// height counts them. For example, three lines of height 16 return 48.
int Canvas::draw_text(std::string_view text, rect& area, unsigned format)
{
    std::vector<prefixed_line> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(take_prefixes(text, format));
    } else {
        std::size_t start = 0;
        for (;;) {
            auto end = text.find('\n', start);
            auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            // Drops one '\r' so that CRLF line ends leave no stray character.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.push_back(take_prefixes(line, format));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    const int line_height = metrics().height;
    const int total = line_height * static_cast<int>(lines.size());
    // Keeps left and top, and sets right and bottom from the widest line and the total height.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, resources().text.width(font(), line.text));
        area.right = area.left + widest;
        area.bottom = area.top + total;
        return total;
    }
    int y = area.top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = area.top + (area.height() - line_height) / 2;
    for (const auto& line : lines) {
        const int width = resources().text.width(font(), line.text);
        int x = area.left;
        // Text wider than the area gets a negative offset, starts left of the area, and is clipped
        // to it.
        if (format & DT_CENTER)
            x = area.left + (area.width() - width) / 2;
        else if (format & DT_RIGHT)
            x = area.right - width;
        draw_line(x, y, line.text, area, line.underlined);
        y += line_height;
    }
    return total;
}

void Canvas::text_out(int x, int y, std::string_view text)
{
    // Bounded only by the clip box, with no underlines; the background mode still applies.
    draw_line(x, y, text, clip_box(), {});
}

// area_ is initialized before memory_ and canvas_ because of the members' declaration order, which
// the buffer's size depends on.
CBufferDC::CBufferDC(Canvas& target, const rect& area)
    : target_(target),
      area_(is_empty(area) ? target.clip_box() : area),
      memory_(platform::gfx::bitmap::blank(area_.width(), area_.height())),
      canvas_(memory_, target.resources())
{
    // With the origin at the area's top left, logical coordinates in the buffer match the
    // target's.
    canvas_.set_origin({area_.left, area_.top});
    canvas_.fill(area_, {0, 0, 0});
}

CBufferDC::~CBufferDC()
{
    // The copy goes through the target's own origin and clip box.
    target_.blit(area_, canvas_, {area_.left, area_.top});
}

// Each ring's light colour stops one pixel short on the right, and its dark colour runs full
// length, so the dark side owns the top-right and bottom-left corners.
void draw_edge(Canvas& canvas, const rect& area, unsigned edge)
{
    using namespace platform::ui;
    auto ring = [&](const rect& r, int light, int dark) {
        if (is_empty(r))
            return;
        const color top_left = canvas.sys_color(light);
        const color bottom_right = canvas.sys_color(dark);
        canvas.fill({r.left, r.top, r.right - 1, r.top + 1}, top_left);
        canvas.fill({r.left, r.top + 1, r.left + 1, r.bottom - 1}, top_left);
        canvas.fill({r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
        canvas.fill({r.right - 1, r.top, r.right, r.bottom - 1}, bottom_right);
    };
    // If both outer bits are set, raised wins; the same holds for the inner pair below.
    if (edge & BDR_RAISEDOUTER)
        ring(area, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    else if (edge & BDR_SUNKENOUTER)
        ring(area, COLOR_3DSHADOW, COLOR_3DHILIGHT);
    const rect inner {area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
    const bool has_outer = (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) != 0;
    // The inner ring is inset by one pixel only when an outer ring was drawn; otherwise it sits on
    // the rectangle's edge.
    if (edge & BDR_RAISEDINNER)
        ring(has_outer ? inner : area, COLOR_3DHILIGHT, COLOR_3DSHADOW);
    else if (edge & BDR_SUNKENINNER)
        ring(has_outer ? inner : area, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

// Function-local statics are built once on first call, and C++ makes that initialization
// thread-safe. `measuring` refers to the other two, which live as long as it does.
const paint_resources& system_measuring()
{
    static const auto engine = platform::gfx::make_system_text_engine();
    static const platform::ui::system_colors colors;
    static const paint_resources measuring {*engine, colors};
    return measuring;
}

std::optional<platform::gfx::bitmap> grab_screen_bitmap(platform::ui::UiHost& host, const rect& area)
{
    return host.grab_screen(area);
}

// previous_ is captured before any change, and the destructor selects it back even when the weight
// already matched.
scoped_font_weight::scoped_font_weight(Canvas& canvas, bool bold) : canvas_(canvas), previous_(canvas.font())
{
    const int weight = bold ? 700 : 400;
    if (previous_.weight != weight) {
        font_spec changed = previous_;
        changed.weight = weight;
        canvas_.SelectFont(changed);
    }
}

// The current font is recorded for every object, but the destructor uses it only for
// default_gui_font; for the other objects it restores previous_tool_ to the same pen or brush
// slot.
scoped_stock_object::scoped_stock_object(Canvas& canvas, stock_object object)
    : canvas_(canvas), object_(object), previous_font_(canvas.font())
{
    switch (object) {
    case stock_object::null_brush:
        previous_tool_ = canvas.SelectBrush(std::nullopt);
        break;
    case stock_object::white_brush:
        previous_tool_ = canvas.SelectBrush(color {255, 255, 255});
        break;
    case stock_object::null_pen:
        previous_tool_ = canvas.SelectPen(std::nullopt);
        break;
    case stock_object::black_pen:
        previous_tool_ = canvas.SelectPen(color {0, 0, 0});
        break;
    case stock_object::default_gui_font:
        canvas.SelectFont(platform::gfx::default_gui_font());
        break;
    }
}

scoped_stock_object::~scoped_stock_object()
{
    switch (object_) {
    case stock_object::null_brush:
    case stock_object::white_brush:
        canvas_.SelectBrush(previous_tool_);
        break;
    case stock_object::null_pen:
    case stock_object::black_pen:
        canvas_.SelectPen(previous_tool_);
        break;
    case stock_object::default_gui_font:
        canvas_.SelectFont(previous_font_);
        break;
    }
}

}
