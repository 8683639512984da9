/*
 * Paints an owner-drawn push button of a dialog from a picture and an embossed disabled copy built
 * at its first painting. SubclassDlgItem binds the button to one dialog control and routes its
 * messages to on_message, which keeps the hot state through the mouse capture and the check state
 * in check_. DrawItem builds the images if they are not made yet, fills and edges the face in the
 * standard or flat look, places the image and draws the text, etched when disabled.
 */
#include "widgets/flat_button.h"

#include "platform/gfx/bitmap.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_host.h"
#include "widgets/hot_tracking.h"

#include <stdexcept>

namespace widgets {

using namespace platform::ui;
using platform::gfx::bitmap;

namespace {

// The picture with every pixel of the colour made clear.
bitmap with_clear(const bitmap& picture, color clear, const paint_resources& resources)
{
    // Only pixels that exist and differ from the clear colour are copied; every other pixel keeps
    // what blank() gave it.
    auto out = bitmap::blank(picture.width(), picture.height());
    Canvas canvas(out, resources);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const auto pixel = picture.pixel(x, y);
            if (pixel && *pixel != clear)
                canvas.set_pixel(x, y, *pixel);
        }
    }
    return out;
}

// Light grey, the colour made clear in image 0.
constexpr color mask_clear {0xC0, 0xC0, 0xC0};

}

bitmap make_button_mask(const bitmap& picture, const paint_resources& resources)
{
    auto mask = bitmap::blank(picture.width(), picture.height());
    Canvas canvas(mask, resources);
    // White first, so pixels at or above the limit, and pixels that read as empty, stay white.
    canvas.fill({0, 0, picture.width(), picture.height()}, {255, 255, 255});
    const auto corner = picture.pixel(0, 0);
    // The whole packed number is compared, so blue weighs most: with a corner of 0xC0C0C0, (255,
    // 0, 0) is 0x0000FF and turns black, while (0, 0, 193) is 0xC10000 and stays white. An empty
    // corner gives limit 0, and then nothing turns black.
    const std::uint32_t limit = corner ? platform::gfx::colorref_of(*corner) : 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const auto pixel = picture.pixel(x, y);
            if (pixel && platform::gfx::colorref_of(*pixel) < limit)
                canvas.set_pixel(x, y, {0, 0, 0});
        }
    }
    return mask;
}

bitmap make_embossed(const bitmap& mask, const paint_resources& resources)
{
    auto embossed = bitmap::blank(mask.width(), mask.height());
    Canvas canvas(embossed, resources);
    canvas.fill({0, 0, mask.width(), mask.height()}, canvas.sys_color(COLOR_3DFACE));
    // The highlight goes one pixel down and right, then the shadow in place over it, so the
    // highlight stays visible only along the shape's lower right edges.
    canvas.paint_through_mask(mask, 1, 1, canvas.sys_color(COLOR_3DHILIGHT));
    canvas.paint_through_mask(mask, 0, 0, canvas.sys_color(COLOR_3DSHADOW));
    return embossed;
}

// Bitmap 0 counts as made at once, so DrawItem never tries to load it.
CFlatButton::CFlatButton(int bitmap_id, bool inner_frame, bool standard_look)
    : bitmap_id_(bitmap_id), inner_frame_(inner_frame), standard_look_(standard_look), images_made_(bitmap_id == 0)
{
}

Dialog& CFlatButton::dialog() const
{
    if (!dialog_)
        throw std::logic_error("CFlatButton is not on a dialog's button");
    return *dialog_;
}

void CFlatButton::SubclassDlgItem(Dialog& dialog, int id)
{
    auto& control = dialog.item(id);
    if (control.declared.kind != ControlKind::push_button)
        throw std::invalid_argument("control " + std::to_string(id) + " is no push button");
    // Set only after the kind check, so a rejected control leaves the button unattached and
    // dialog() still throws.
    dialog_ = &dialog;
    id_ = id;
    control.drawing = owner_drawing(*this);
    // The handler captures this, so the button has to outlive the control's use of it.
    control.subclass = [this](std::uint32_t message, std::uintptr_t wparam, std::intptr_t) { return on_message(message, wparam); };
}

std::optional<std::intptr_t> CFlatButton::on_message(std::uint32_t message, std::uintptr_t wparam)
{
    switch (message) {
    // Each move rechecks whether the mouse still rests on the button, taking or releasing the
    // capture.
    case WM_MOUSEMOVE:
        track_hot(dialog(), id_);
        return 0;
    // A capture change made elsewhere also repaints, so the hot look goes away.
    case WM_CAPTURECHANGED:
        dialog().InvalidateItem(id_);
        return 0;
    case BM_SETCHECK:
        // Repaints only when the state really changes.
        if (check_ != static_cast<int>(wparam)) {
            check_ = static_cast<int>(wparam);
            dialog().InvalidateItem(id_);
        }
        return 0;
    case BM_GETCHECK:
        return check_;
    default:
        return std::nullopt;
    }
}

void CFlatButton::LoadImages(const bitmap* picture, const paint_resources& resources)
{
    // Set before the picture is checked, so a missing bitmap is traced once and not at every
    // painting.
    images_made_ = true;
    images_.clear();
    if (!picture) {
        ui_trace("CFlatButton::LoadImages() -- bitmap " + std::to_string(bitmap_id_) + " is missing; the button shows its text only\n");
        return;
    }
    images_.push_back(with_clear(*picture, mask_clear, resources));
    // The mask is embossed on the face colour and then the face is made clear, leaving only the
    // highlight and shadow strokes.
    images_.push_back(with_clear(make_embossed(make_button_mask(*picture, resources), resources),
        resources.colors.GetSysColor(COLOR_3DFACE), resources));
}

void CFlatButton::DrawItem(Canvas& canvas, const draw_item& request)
{
    if (!images_made_) {
        // Resources without a bitmap loader are handled like a missing bitmap.
        const auto loaded = canvas.resources().bitmap ? canvas.resources().bitmap(bitmap_id_) : std::nullopt;
        LoadImages(loaded ? &*loaded : nullptr, canvas.resources());
    }
    const rect area = request.area;
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    const auto& control = dialog().item(id_);
    const bool enabled = control.enabled;
    const bool pushed = (request.state & ODS_SELECTED) != 0;
    // Hot means holding the capture, which track_hot gives while the mouse rests on the button.
    const bool hot = dialog().GetCapture() == id_;
    const bool set = check_ != 0;
    int shift = 0;
    if (standard_look_) {
        // The standard look ignores the check state and the inner frame.
        canvas.fill(area, canvas.sys_color(COLOR_BTNFACE));
        draw_edge(canvas, area, pushed ? EDGE_SUNKEN : EDGE_RAISED);
        if (request.state & ODS_FOCUS)
            canvas.focus_rect({area.left + 4, area.top + 4, area.right - 4, area.bottom - 4});
        shift = pushed ? 1 : 0;
    } else {
        // A checked button the mouse is not over gets a halftone of window and face colours.
        if (set && !hot)
            canvas.fill_halftone(area, canvas.sys_color(COLOR_WINDOW), canvas.sys_color(COLOR_BTNFACE));
        else
            canvas.fill(area, canvas.sys_color(COLOR_BTNFACE));
        // Pushed or checked sinks and shifts the content one pixel; hot alone gets only a raised
        // inner edge.
        if (pushed || set) {
            draw_edge(canvas, area, BDR_SUNKENOUTER);
            shift = 1;
        } else if (hot) {
            draw_edge(canvas, area, BDR_RAISEDINNER);
        }
        if (inner_frame_ && (style_ & BS_PUSHLIKE)) {
            // Two pixels in at the top left and three at the bottom right leave room for the
            // disabled copy one pixel further: for area (0, 0, 20, 20) the frames are (2, 2, 17,
            // 17) and (3, 3, 18, 18).
            const rect inner {area.left + 2, area.top + 2, area.right - 3, area.bottom - 3};
            if (enabled) {
                canvas.frame(inner, canvas.sys_color(COLOR_APPWORKSPACE));
            } else {
                canvas.frame(inner, canvas.sys_color(COLOR_3DSHADOW));
                canvas.frame({inner.left + 1, inner.top + 1, inner.right + 1, inner.bottom + 1}, canvas.sys_color(COLOR_3DHILIGHT));
            }
        }
    }
    const std::string& text = control.text;
    int image_right = area.left;
    if (!images_.empty()) {
        const auto& image = images_[enabled ? 0 : 1];
        // A 16-pixel image on an area 24 wide starting at 10 sits at x 14, or 15 when shifted.
        const int x = area.left + (area.width() - image.width()) / 2 + shift;
        // With text the image keeps to the top, so the text below it stays readable.
        const int y = (text.empty() ? area.top + (area.height() - image.height()) / 2 : area.top + 2) + shift;
        canvas.draw_image(image, x, y);
        image_right = x + image.width();
    }
    if (text.empty())
        return;
    rect box {area.left + 1 + shift, area.top + 1 + shift, area.right - 1 + shift, area.bottom - 1 + shift};
    // Only plain left alignment with an image starts the text 4 pixels past the image's right
    // edge.
    if ((style_ & (BS_LEFT | BS_RIGHT)) == BS_LEFT && !images_.empty())
        box.left = image_right + 4;
    unsigned format = DT_SINGLELINE | DT_VCENTER;
    // Both BS_LEFT and BS_RIGHT, or neither, centre the text.
    if ((style_ & (BS_LEFT | BS_RIGHT)) == BS_RIGHT)
        format |= DT_RIGHT;
    else if ((style_ & (BS_LEFT | BS_RIGHT)) != BS_LEFT)
        format |= DT_CENTER;
    // Transparent, so the face or halftone shows through the letters.
    const auto mode = canvas.SetBkMode(background_mode::transparent);
    if (enabled) {
        scoped_text_color ink(canvas, canvas.sys_color(COLOR_BTNTEXT));
        canvas.draw_text(text, box, format);
    } else {
        // Disabled text is etched: a highlight copy one pixel down and right, then the shadow text
        // over it in place.
        rect raised {box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
        {
            scoped_text_color ink(canvas, canvas.sys_color(COLOR_3DHILIGHT));
            canvas.draw_text(text, raised, format);
        }
        // The inner block's colour guard has ended, so this one starts from the colour that was
        // set before.
        scoped_text_color ink(canvas, canvas.sys_color(COLOR_3DSHADOW));
        canvas.draw_text(text, box, format);
    }
    canvas.SetBkMode(mode);
}

}
