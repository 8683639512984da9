#pragma once

#include "widgets/canvas.h"

#include <optional>
#include <vector>

namespace platform::ui {
class Dialog;
}

namespace widgets {

// Button styles the flat button's painting reads, with the platform's numbers.
inline constexpr unsigned BS_LEFT = 0x0100;
inline constexpr unsigned BS_RIGHT = 0x0200;
inline constexpr unsigned BS_PUSHLIKE = 0x1000;

// An owner-drawn push button, flat or in the standard 3-D look, with an image from a
// bitmap and an embossed image generated for its disabled state. Hot while the mouse is
// over it (it holds the capture); its check state is kept by BM_SETCHECK and BM_GETCHECK.
class CFlatButton {
public:
    // Bitmap 0 loads nothing: the button shows its text only.
    CFlatButton(int bitmap_id, bool inner_frame, bool standard_look);
    CFlatButton(const CFlatButton&) = delete;
    CFlatButton& operator=(const CFlatButton&) = delete;

    // Takes over a created dialog's button: owner-drawn, with its mouse and check messages
    // taken here. Throws std::invalid_argument for a control that is no push button.
    void SubclassDlgItem(platform::ui::Dialog& dialog, int id);

    int bitmap_id() const { return bitmap_id_; }
    // BS_LEFT, BS_RIGHT and BS_PUSHLIKE of the button's window style.
    unsigned button_style() const { return style_; }
    void set_button_style(unsigned style) { style_ = style; }
    int GetCheck() const { return check_; }

    // The image list from the button's bitmap: image 0 the bitmap with light grey clear,
    // image 1 its embossed copy with the face clear. A missing bitmap leaves the list
    // empty and writes a trace line.
    void LoadImages(const platform::gfx::bitmap* picture, const paint_resources& resources);
    const std::vector<platform::gfx::bitmap>& images() const { return images_; }

    // Owner drawing of the button on its rectangle; pushed is ODS_SELECTED, the focus
    // ODS_FOCUS. The images are made from the bitmap resource at the first painting.
    void DrawItem(Canvas& canvas, const platform::ui::draw_item& request);

private:
    platform::ui::Dialog& dialog() const;
    std::optional<std::intptr_t> on_message(std::uint32_t message, std::uintptr_t wparam);

    int bitmap_id_;
    bool inner_frame_;
    bool standard_look_;
    unsigned style_ = 0;
    int check_ = 0;
    bool images_made_ = false;
    std::vector<platform::gfx::bitmap> images_;
    platform::ui::Dialog* dialog_ = nullptr;
    int id_ = 0;
};

// The mask of a bitmap: black where a pixel's value (0x00BBGGRR) is below the top left
// pixel's, white elsewhere.
platform::gfx::bitmap make_button_mask(const platform::gfx::bitmap& picture, const paint_resources& resources);
// The disabled look: the face colour, the highlight through the mask one pixel right and
// down, then the shadow through the mask in place.
platform::gfx::bitmap make_embossed(const platform::gfx::bitmap& mask, const paint_resources& resources);

}
