/*
 * Draws a flat combo box that sits either on a dialog or on a toolbar. CComboBoxXP reaches its
 * control only through a combo_site: dialog_combo forwards to the dialog's item and messages, and
 * toolbar_combo to the bar's control record and its window's message queue. SubclassDlgItem or
 * Create installs the site and the paint, measure, draw and key hooks; before that, Paint does
 * nothing and PreTranslateKey takes no key. OnWindowPosChanging and OnSize work as a pair, turning
 * a requested height into the dropped list's height and the field's.
 */
#include "widgets/combo_box_xp.h"

#include "platform/ui/control_bars.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"
#include "widgets/colors.h"
#include "widgets/hot_tracking.h"

#include <cstdlib>
#include <stdexcept>

namespace widgets {

using namespace platform::ui;

namespace {

// The height a subclassed dialog combo box asks for.
constexpr int subclassed_height = 100;

class dialog_combo final : public combo_site {
public:
    dialog_combo(Dialog& dialog, int id) : dialog_(dialog), id_(id) { }
    int id() const override { return id_; }
    const std::vector<std::string>& items() const override { return dialog_.item(id_).items; }
    int selection() const override { return dialog_.get_cur_sel(id_); }
    bool enabled() const override { return dialog_.item(id_).enabled; }
    bool focused() const override { return dialog_.focus() == id_; }
    // On a dialog, hot means the dialog's mouse capture is on this control.
    bool hot() const override { return dialog_.GetCapture() == id_; }
    bool dropped() const override { return dialog_.item(id_).dropped; }
    void show_dropdown(bool open) override { dialog_.SendDlgItemMessage(id_, CB_SHOWDROPDOWN, open ? 1 : 0); }
    // Reports the control's id with a notification code of 0.
    void command_parent() override { dialog_.OnCommand(id_, 0); }
    void invalidate() override { dialog_.InvalidateItem(id_); }

private:
    Dialog& dialog_;
    int id_;
};

class toolbar_combo final : public combo_site {
public:
    toolbar_combo(ToolBar& bar, MessageQueue& queue, int id) : bar_(bar), queue_(queue), id_(id) { }
    int id() const override { return id_; }
    const std::vector<std::string>& items() const override { return control().items; }
    int selection() const override { return control().selection; }
    bool enabled() const override { return control().enabled; }
    bool focused() const override { return bar_.focus_control() == id_; }
    bool hot() const override { return control().hot; }
    bool dropped() const override { return control().dropped; }
    // The dialog's list is opened by a message, while the toolbar control only records the flag
    // and repaints the bar.
    void show_dropdown(bool open) override
    {
        control().dropped = open;
        invalidate();
    }
    // WM_COMMAND carries the control id in wparam, and this is also how a Return key press is
    // reported.
    void command_parent() override { queue_.send(bar_.window(), WM_COMMAND, static_cast<std::uintptr_t>(id_), 0); }
    void invalidate() override { queue_.invalidate(bar_.window()); }

private:
    // The record is looked up again on every call rather than held. A bar without the id throws
    // std::logic_error.
    ToolControl& control() const
    {
        auto* found = bar_.control(id_);
        if (!found)
            throw std::logic_error("the toolbar has no control " + std::to_string(id_));
        return *found;
    }

    ToolBar& bar_;
    MessageQueue& queue_;
    int id_;
};

// The font a bar's control shows its texts in: its own, else the default interface font.
platform::gfx::font_spec control_font(const ToolControl& control)
{
    auto font = platform::gfx::default_gui_font();
    if (!control.font_face.empty())
        font.face = control.font_face;
    // The stored height may be negative, so its magnitude is used, and a height of 0 keeps the
    // default.
    if (control.font_height != 0)
        font.height = std::abs(control.font_height);
    return font;
}

}

void CDrawButton::Draw(Canvas& canvas, const rect& area, state look) const
{
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    // A disabled button never shows as hot or dropped. The dropped face is the highlight lightened
    // 50% and desaturated 50%, the hot one lightened 70% and desaturated 57%.
    if (!look.disabled && (look.dropped || look.hot)) {
        canvas.fill(area, look.dropped ? adjust_color_hls(canvas.sys_color(COLOR_HIGHLIGHT), 50, -50)
                                       : adjust_color_hls(canvas.sys_color(COLOR_HIGHLIGHT), 70, -57));
        canvas.frame(area, canvas.sys_color(COLOR_HIGHLIGHT));
    } else {
        canvas.fill(area, canvas.sys_color(COLOR_BTNFACE));
    }
    // A downward arrow of three rows, 5, 3 and 1 pixels wide, in the middle.
    const color ink = canvas.sys_color(look.disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    const int middle = area.left + area.width() / 2;
    // Centred vertically: a 13-pixel area puts the top row 5 rows down.
    const int top = area.top + (area.height() - 3) / 2;
    for (int row = 0; row < 3; ++row)
        canvas.fill({middle - 2 + row, top + row, middle + 3 - row, top + row + 1}, ink);
}

int CComboBoxXP::dropped_height(int item_height, int field_height)
{
    // Each list row adds one system border to the field's height.
    return list_items * item_height + list_items * GetSystemMetrics(SM_CYBORDER) + field_height;
}

void CComboBoxXP::attach(std::unique_ptr<combo_site> site, const TextContext& measuring, std::function<void()> focus_view)
{
    site_ = std::move(site);
    focus_view_ = std::move(focus_view);
    measure_item item;
    MeasureItem(measuring, item);
    // Both heights start at one measured line, and OnSize may later change the field's.
    item_height_ = item.height;
    field_height_ = item.height;
    // A value of -1 means no resize is waiting.
    pending_height_ = -1;
}

void CComboBoxXP::SubclassDlgItem(Dialog& dialog, int id, const TextContext& measuring, std::function<void()> focus_view)
{
    auto& control = dialog.item(id);
    if (control.declared.kind != ControlKind::combo_box)
        throw std::invalid_argument("control " + std::to_string(id) + " is no combo box");
    // The box is made a list without an edit field.
    control.declared.editable = false;
    attach(std::make_unique<dialog_combo>(dialog, id), measuring, std::move(focus_view));
    control.drawing = owner_drawing(*this);
    control.subclass = [this, &dialog, id](std::uint32_t message, std::uintptr_t wparam, std::intptr_t) -> std::optional<std::intptr_t> {
        // Mouse moves feed hot tracking. A key that PreTranslateKey takes is answered with 0 and
        // goes no further, and everything else goes to on_message.
        if (message == WM_MOUSEMOVE)
            track_hot(dialog, id);
        if (message == WM_KEYDOWN && PreTranslateKey(static_cast<int>(wparam)))
            return 0;
        return on_message(message);
    };
    // With nothing pending, the 100-pixel request is stored and the dropped list's height comes
    // back. OnSize then sets the field to 100 - 6 = 94.
    control.place.height = OnWindowPosChanging(subclassed_height);
    OnSize();
}

void CComboBoxXP::Create(ToolBar& bar, MessageQueue& queue, int id, const TextContext& measuring, std::function<void()> focus_view)
{
    auto* control = bar.control(id);
    if (!control)
        throw std::invalid_argument("the toolbar has no control " + std::to_string(id));
    // The bar's record gets a drop list, the box's row count and the default interface font, so
    // control_font later finds a face and a height.
    control->drop_list = true;
    control->list_items = list_items;
    const auto font = platform::gfx::default_gui_font();
    control->font_face = font.face;
    control->font_height = font.height;
    attach(std::make_unique<toolbar_combo>(bar, queue, id), measuring, std::move(focus_view));
    // The bar paints the face and a screen the open list, both in the control's font.
    auto font_of = [&bar, id] { return control_font(*bar.control(id)); };
    // Each hook reads the control's font through font_of at the time it runs, so a font changed on
    // the record after Create is used at the next paint.
    control->paint = [this, font_of](platform::gfx::bitmap& picture, const paint_resources& resources, const rect& face) {
        Canvas canvas(picture, resources);
        // Clipping to the face keeps Paint inside the control's part of the bar picture.
        canvas.set_clip(face);
        canvas.SelectFont(font_of());
        Paint(canvas, face);
    };
    control->drawing.measure = [this, font_of](const paint_resources& resources, measure_item& request) {
        CDisplayIC measuring_font(resources);
        measuring_font.SelectFont(font_of());
        MeasureItem(measuring_font, request);
    };
    control->drawing.draw = [this, font_of](platform::gfx::bitmap& picture, const paint_resources& resources,
                                const draw_item& request) {
        Canvas canvas(picture, resources);
        canvas.SelectFont(font_of());
        DrawItem(canvas, request);
    };
    control->key = [this](int virtual_key) { return PreTranslateKey(virtual_key); };
}

std::optional<std::intptr_t> CComboBoxXP::on_message(std::uint32_t message)
{
    // The frame colour depends on focus and, on a dialog, on mouse capture, so each of these
    // changes repaints the box. The message is left unanswered.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_CAPTURECHANGED)
        site_->invalidate();
    return std::nullopt;
}

int CComboBoxXP::OnWindowPosChanging(int requested_height)
{
    // A second call before OnSize passes the request through, so only the first one is turned into
    // the dropped height.
    if (pending_height_ >= 0)
        return requested_height;
    pending_height_ = requested_height;
    return dropped_height(item_height_, field_height_);
}

void CComboBoxXP::OnSize()
{
    if (pending_height_ < 0)
        return;
    // The 6 pixels come off the height that was requested, not the one returned for it.
    field_height_ = pending_height_ - 6;
    pending_height_ = -1;
}

bool CComboBoxXP::PreTranslateKey(int virtual_key)
{
    if (!site_)
        return false;
    if (virtual_key == VK_RETURN) {
        site_->command_parent();
        return true;
    }
    if (virtual_key == VK_ESCAPE) {
        // Escape closes an open list, and only otherwise hands focus to the view. It is consumed
        // in both cases, as Return is.
        if (site_->dropped())
            site_->show_dropdown(false);
        else if (focus_view_)
            focus_view_();
        return true;
    }
    return false;
}

void CComboBoxXP::MeasureItem(const TextContext& measuring, measure_item& request) const
{
    // A whole line: two rows less, as the platform's lists measured, would cut the
    // accents of capitals or the descenders of the system font.
    request.height = measuring.metrics().height;
}

void CComboBoxXP::DrawItem(Canvas& canvas, const draw_item& request) const
{
    // With no site, or an item out of range, an empty text is drawn on the painted background.
    const auto& items = site_ ? site_->items() : std::vector<std::string> {};
    const std::string text = request.item >= 0 && static_cast<std::size_t>(request.item) < items.size()
        ? items[static_cast<std::size_t>(request.item)]
        : std::string();
    const unsigned field = ODS_SELECTED | ODS_FOCUS | ODS_COMBOBOXEDIT;
    color ink = canvas.text_color();
    color paper = canvas.bk_color();
    // The closed box's own field (selected, focused and the edit part at once) is black on white.
    // A selected list row takes the highlight colours instead.
    if ((request.state & field) == field) {
        ink = {0, 0, 0};
        paper = {255, 255, 255};
    } else if (request.state & ODS_SELECTED) {
        ink = canvas.sys_color(COLOR_HIGHLIGHTTEXT);
        paper = canvas.sys_color(COLOR_HIGHLIGHT);
    }
    canvas.fill(request.area, paper);
    scoped_text_color text_color(canvas, ink);
    const auto mode = canvas.SetBkMode(background_mode::transparent);
    rect area = request.area;
    canvas.draw_text(text, area, DT_SINGLELINE | DT_VCENTER);
    canvas.SetBkMode(mode);
}

void CComboBoxXP::Paint(Canvas& canvas, const rect& client) const
{
    if (!site_ || client.right <= client.left || client.bottom <= client.top)
        return;
    const bool enabled = site_->enabled();
    const bool dropped = site_->dropped();
    const bool hot = site_->hot();
    canvas.fill(client, adjust_color_hls(canvas.sys_color(COLOR_BTNFACE), 20, 0));
    // Dropped or hot gives the highlight frame, then disabled gives grey, then focus gives the
    // shadow, and otherwise the window colour.
    int frame = site_->focused() ? COLOR_BTNSHADOW : COLOR_WINDOW;
    if (dropped || hot)
        frame = COLOR_HIGHLIGHT;
    else if (!enabled)
        frame = COLOR_GRAYTEXT;
    canvas.frame(client, canvas.sys_color(frame));
    // The button sits inside the one-pixel frame at the right. The field starts two pixels in and
    // stops one pixel short of the button.
    const rect button {client.right - 1 - CDrawButton::width, client.top + 1, client.right - 1, client.bottom - 1};
    const rect field {client.left + 2, client.top + 2, button.left - 1, client.bottom - 2};
    canvas.fill(field, canvas.sys_color(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    const int selected = site_->selection();
    const auto& items = site_->items();
    // With no valid selection the field is left empty.
    if (selected >= 0 && static_cast<std::size_t>(selected) < items.size()) {
        scoped_text_color text(canvas, canvas.sys_color(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        const auto mode = canvas.SetBkMode(background_mode::transparent);
        rect area {field.left + 2, field.top, field.right, field.bottom};
        canvas.draw_text(items[static_cast<std::size_t>(selected)], area, DT_SINGLELINE | DT_VCENTER);
        canvas.SetBkMode(mode);
    }
    button_.Draw(canvas, button, {!enabled, dropped, hot});
}

}
