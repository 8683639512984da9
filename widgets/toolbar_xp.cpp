/*
 * Implements an XP-look toolbar over ToolBar. Loading adds older-version borders and drop-down
 * arrows. Controls ride in separator places that carry a nonzero command id; a drop-down click
 * becomes WM_COMMAND to the owner. While CalcDynamicLayout measures, layout_mode_ makes GetButton
 * report control places as hidden (1, vertical) or shown (2, horizontal); commit_layout then sets
 * the stored states and control rectangles. InsertControl sets layout_pending_, so the next
 * OnPaint commits a horizontal layout first. paint() finds the hot button and hot controls from
 * the pointer; OnPaint then draws the buttons through a buffer and lets controls with a paint
 * callback draw over their faces.
 */
#include "widgets/toolbar_xp.h"

#include "platform/ui/messages.h"
#include "platform/ui/sys_colors.h"
#include "widgets/colors.h"
#include "widgets/image_drawing.h"

#include <algorithm>

namespace widgets {

using namespace platform::ui;

namespace {

// The part of a drop-down button that holds its arrow, and where the pressed body ends.
constexpr int arrow_part = 14;
// For a button ending at x 25, a pressed body ends at 12 and the arrow box starts at 11, so the
// two outlines share column 11.
constexpr int body_end = 13;

// Right and bottom edges are excluded.
bool contains(const rect& area, point p)
{
    return p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
}

// Rectangles that only touch edges don't meet.
bool meets(const rect& a, const rect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// A control's place: a separator carrying a command id.
bool is_control_place(const ToolBar::Button& button)
{
    // Separators with command 0 are plain separators and get drawn as lines instead.
    return (button.style & TBSTYLE_SEP) != 0 && button.command != 0;
}

}

// A failed base load returns at once and leaves borders and style unchanged. Only versions before
// windows_xp get the borders. The drop-down arrow flag is added to the existing extended style.
bool CToolBarXP::LoadToolBar(const ToolbarResource* resource)
{
    if (!ToolBar::LoadToolBar(resource))
        return false;
    if (version_ < windows_xp)
        borders_ = {1, 3, 6, 4};
    SetExtendedStyle(extended_style() | TBSTYLE_EX_DRAWDDARROWS);
    return true;
}

// Never fails. Where the control lands (the end for -1 or a past-the-end position) is up to
// insert_control.
bool CToolBarXP::InsertControl(int position, ToolControl control)
{
    insert_control(position, std::move(control));
    layout_pending_ = true;
    return true;
}

// Works on a copy, so the hidden bit is only reported, never stored; with mode 0 the stored state
// comes back unchanged.
ToolBar::Button CToolBarXP::GetButton(int index) const
{
    Button answer = button(index);
    if (layout_mode_ != 0 && is_control_place(answer)) {
        if (layout_mode_ == 1)
            answer.state |= TBSTATE_HIDDEN;
        else
            answer.state &= ~TBSTATE_HIDDEN;
    }
    return answer;
}

// The length argument is ignored. The mode must be set before the loop so GetButton counts control
// places by the docking side, and reset to 0 before commit_layout so later GetButton calls see
// stored states. With no shown buttons the size stays {4, 4}.
extent CToolBarXP::CalcDynamicLayout(int /*length*/, unsigned mode)
{
    const bool vertical = (mode & LM_VERTDOCK) != 0;
    layout_mode_ = vertical ? 1 : 2;
    // The bar's own layout: a row of the shown buttons, or a column when docked vertically.
    extent size {4, 4};
    for (int i = 0; i < button_count(); ++i) {
        const Button shown = GetButton(i);
        if (shown.state & TBSTATE_HIDDEN)
            continue;
        if (vertical) {
            size.width = std::max(size.width, shown_width(shown) + 4);
            size.height += (shown.style & TBSTYLE_SEP) ? shown.width : button_height();
        } else {
            size.width += shown_width(shown);
            size.height = button_height() + 4;
        }
    }
    layout_mode_ = 0;
    if (mode & LM_COMMIT)
        commit_layout(vertical);
    return size;
}

int CToolBarXP::label_width(const std::string& label) const
{
    // Measures with the system measuring context and adds a fixed 6 pixels.
    return CDisplayIC(system_measuring()).text_extent(label).width + 6;
}

// The pending flag is cleared first. Plain separators and places whose id has no carried control
// are skipped. The place is unhidden before item_rect is read, so the rectangle is the shown
// place. A control whose width equals the inset width keeps its own height at the inset top-left;
// any other control takes the whole inset rectangle.
void CToolBarXP::commit_layout(bool vertical)
{
    layout_pending_ = false;
    for (int i = 0; i < button_count(); ++i) {
        const Button& place = button(i);
        if (!is_control_place(place))
            continue;
        ToolControl* carried = control(place.command);
        if (!carried)
            continue;
        if (vertical) {
            SetButtonState(i, place.state | TBSTATE_HIDDEN);
            carried->visible = false;
            continue;
        }
        SetButtonState(i, place.state & ~TBSTATE_HIDDEN);
        const rect item = item_rect(i);
        const rect inner {item.left + 1, item.top + 1, item.right - 1, item.bottom - 1};
        if (carried->width == inner.width())
            carried->place = {inner.left, inner.top, inner.left + carried->width, inner.top + carried->place.height()};
        else
            carried->place = inner;
        carried->visible = true;
    }
}

std::intptr_t CToolBarXP::OnDropDown(MessageQueue& queue, int button_id)
{
    // The frame is the bar window's owner; with no window the message goes to 0.
    const window_id frame = window() != 0 ? queue.owner(window()) : 0;
    // The 16-bit negation of the button id: 32820 becomes 32716.
    const auto command = static_cast<std::uintptr_t>((0x10000 - button_id) & 0xFFFF);
    return queue.send(frame, WM_COMMAND, command, 0) == 0 ? TBDDRET_TREATPRESSED : TBDDRET_DEFAULT;
}

void CToolBarXP::paint(platform::gfx::bitmap& picture, const paint_resources& resources, const rect& clip,
    std::optional<std::pair<int, int>> pointer, bool left_button_down)
{
    const point at = pointer ? point {pointer->first, pointer->second} : point {-1, -1};
    int hot = -1;
    // The first enabled, shown non-separator button under the pointer becomes hot. With no pointer
    // the loop doesn't run, and hot stays -1, clearing the hot item.
    for (int i = 0; pointer && i < button_count() && hot < 0; ++i) {
        const Button& shown = button(i);
        const bool takes_pointer = !(shown.style & TBSTYLE_SEP) && !(shown.state & TBSTATE_HIDDEN)
            && (shown.state & TBSTATE_ENABLED);
        if (takes_pointer && contains(item_rect(i), at))
            hot = i;
    }
    SetHotItem(hot);
    // A carried control is hot while the pointer rests on it.
    for (const auto& carried : controls()) {
        const auto face = face_rect(carried.id);
        control(carried.id)->hot = pointer && face && contains(*face, at);
    }
    Canvas canvas(picture, resources);
    OnPaint(canvas, clip, at, left_button_down);
}

void CToolBarXP::OnPaint(Canvas& target, const rect& clip, point pointer, bool left_button_down)
{
    // Commits the horizontal layout before drawing so newly inserted controls have places.
    if (layout_pending_)
        CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | LM_COMMIT);
    paint_buttons(target, clip, pointer, left_button_down);
    // The controls their owners paint show over their separators' places.
    for (const auto& carried : controls()) {
        const auto face = face_rect(carried.id);
        if (!carried.paint || !face || !meets(*face, clip))
            continue;
        const point origin = target.origin();
        carried.paint(target.picture(), target.resources(),
            {face->left - origin.x, face->top - origin.y, face->right - origin.x, face->bottom - origin.y});
    }
}

void CToolBarXP::paint_buttons(Canvas& target, const rect& clip, point pointer, bool left_button_down)
{
    // Drawing goes to a buffer covering the clip; the clip is first filled with the button face
    // lightened by 20.
    CBufferDC buffer(target, clip);
    Canvas& canvas = buffer.canvas();
    canvas.SetBkMode(background_mode::transparent);
    scoped_stock_object font(canvas, stock_object::default_gui_font);
    const color face = canvas.sys_color(COLOR_BTNFACE);
    const color highlight = canvas.sys_color(COLOR_HIGHLIGHT);
    canvas.fill(clip, adjust_color_hls(face, 20, 0));
    const rect client {0, 0, total_width(), docked_height()};
    const color initial_text = canvas.text_color();
    const int button_side = button_height();

    for (int i = 0; i < button_count(); ++i) {
        const Button& shown = button(i);
        const rect item = item_rect(i);
        if ((shown.state & TBSTATE_HIDDEN) || !meets(item, clip))
            continue;
        // r is the item shrunk by one pixel at top and bottom.
        rect r {item.left, item.top + 1, item.right, item.bottom - 1};
        const bool enabled = (shown.state & TBSTATE_ENABLED) != 0;
        const bool indeterminate = (shown.state & TBSTATE_INDETERMINATE) != 0;
        const bool drop_down = (shown.style & TBSTYLE_DROPDOWN) != 0;
        // Only an enabled button can be hot.
        bool hot = i == hot_item_ && enabled;
        bool pressed = false;

        // An indeterminate button gets only a shadow outline, no fill, and is then treated as hot
        // for its image and silhouette.
        if (indeterminate) {
            scoped_pen pen(canvas, canvas.sys_color(COLOR_BTNSHADOW));
            canvas.line({r.left, r.top}, {r.left, r.bottom});
            canvas.line({r.left, r.top}, {r.right, r.top});
            canvas.line({r.right - 1, r.top}, {r.right - 1, r.bottom});
            canvas.line({r.left, r.bottom - 1}, {r.right, r.bottom - 1});
            hot = true;
        } else if (hot || (shown.state & TBSTATE_CHECKED)) {
            const bool checked = (shown.state & TBSTATE_CHECKED) != 0;
            // Pressed needs the left button down with the pointer inside r, and for a drop-down,
            // left of r.right − 13; a press on the arrow part leaves the whole button merely hot.
            pressed = left_button_down && contains(r, pointer) && (!drop_down || pointer.x < r.right - body_end);
            const rect body {r.left, r.top, (drop_down && pressed) ? r.right - body_end : r.right, r.bottom};
            // Pressed, or hot and checked, gives the darkest tint; hot alone the middle one;
            // checked alone the lightest.
            const color fill = (pressed || (hot && checked)) ? adjust_color_hls(highlight, 50, -50)
                : hot                                        ? adjust_color_hls(highlight, 70, -57)
                                                             : adjust_color_hls(highlight, 80, -66);
            {
                scoped_pen pen(canvas, highlight);
                scoped_brush brush(canvas, fill);
                canvas.Rectangle(body);
            }
            if (drop_down) {
                // A pressed drop-down gets its own filled arrow box; otherwise only a divider at
                // r.right − 14 marks the arrow part.
                if (pressed) {
                    scoped_pen pen(canvas, highlight);
                    scoped_brush brush(canvas, adjust_color_hls(highlight, 70, -66));
                    canvas.Rectangle({r.right - arrow_part, r.top, r.right, r.bottom});
                } else {
                    scoped_pen pen(canvas, highlight);
                    canvas.line({r.right - arrow_part, r.top}, {r.right - arrow_part, r.bottom});
                }
            }
        }

        if (shown.style & TBSTYLE_SEP) {
            // Control places (nonzero command) draw nothing here. A wrapping separator draws a
            // horizontal line across the client width; others draw a vertical line at the middle
            // minus one, which is x 51 for a separator from 48 to 56.
            if (shown.command == 0) {
                scoped_pen pen(canvas, adjust_color_hls(face, -15, 0));
                if (shown.state & TBSTATE_WRAP) {
                    canvas.line({client.left + 2, r.bottom - 4}, {client.right - 2, r.bottom - 4});
                } else {
                    const int x = (r.left + r.right) / 2 - 1;
                    canvas.line({x, r.top + 2}, {x, r.bottom - 2});
                }
            }
        } else {
            if (drop_down) {
                const int m = (r.top + r.bottom) / 2;
                // Black only when hot and not indeterminate; otherwise button text, or grey text
                // when disabled.
                const color arrow = (hot && !indeterminate) ? color {0, 0, 0}
                    : enabled                               ? canvas.sys_color(COLOR_BTNTEXT)
                                                            : canvas.sys_color(COLOR_GRAYTEXT);
                scoped_pen pen(canvas, arrow);
                canvas.line({r.right - 9, m - 1}, {r.right - 4, m - 1});
                canvas.line({r.right - 8, m}, {r.right - 5, m});
                canvas.set_pixel(r.right - 7, m + 1, arrow);
                // Narrowing r keeps the image and label clear of the arrow part.
                r.right -= arrow_part;
            }
            const auto& images = GetImageList();
            if (images && shown.image >= 0) {
                // A disabled button gets only the silhouette, at offset 3. A hot, unpressed one
                // gets a silhouette at 4 under its image at 2, raising the image; pressed or plain
                // buttons draw the image at 3 with no silhouette.
                if (!enabled || (hot && !pressed)) {
                    const int offset = hot ? 4 : 3;
                    const color silhouette = (hot && indeterminate) ? adjust_color_hls(face, -20, 0)
                        : hot                                       ? adjust_color_hls(highlight, 50, -66)
                                                                    : adjust_color_hls(face, -27, 0);
                    draw_list_silhouette(canvas, *images, shown.image, r.left + offset, r.top + offset, silhouette);
                }
                if (enabled) {
                    const int offset = (hot && !pressed) ? 2 : 3;
                    draw_list_image(canvas, *images, shown.image, r.left + offset, r.top + offset);
                }
            }
        }

        if (!shown.label.empty()) {
            // Grey only for a disabled button that also has an image; the text starts one button
            // height right of r.left.
            const bool grey = !enabled && GetImageList() && shown.image >= 0;
            scoped_text_color ink(canvas, grey ? canvas.sys_color(COLOR_BTNSHADOW) : initial_text);
            rect text {r.left + button_side, r.top, r.right, r.bottom};
            canvas.draw_text(shown.label, text, DT_VCENTER | DT_SINGLELINE);
        }
    }
}

}
