#pragma once

#include "widgets/canvas.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class Dialog;
class MessageQueue;
class ToolBar;
}

namespace widgets {

// The drop button of a flat combo box: a flat arrow in the button text colour (grey when
// disabled) on the face; hot, it takes the menus' highlighted look, and pressed (the list
// dropped) a deeper shade of it.
class CDrawButton {
public:
    static constexpr int width = 13;
    struct state {
        bool disabled = false;
        bool dropped = false;
        bool hot = false;
    };
    void Draw(Canvas& canvas, const rect& area, state look) const;
};

// The combo box a flat combo box draws and takes keys for: a dialog's or a toolbar's.
class combo_site {
public:
    virtual ~combo_site() = default;
    virtual int id() const = 0;
    virtual const std::vector<std::string>& items() const = 0;
    virtual int selection() const = 0;
    virtual bool enabled() const = 0;
    virtual bool focused() const = 0;
    virtual bool hot() const = 0;
    virtual bool dropped() const = 0;
    virtual void show_dropdown(bool open) = 0;
    // WM_COMMAND with the control's id to its parent.
    virtual void command_parent() = 0;
    virtual void invalidate() = 0;
};

// A flat combo box with its drop button, on a dialog's combo box or a toolbar's control.
class CComboBoxXP {
public:
    // Items shown by the open list.
    static constexpr int list_items = 7;
    // The window height the height rule gives a request: the open list's items, a border
    // each, and the selection field.
    static int dropped_height(int item_height, int field_height);

    CComboBoxXP() = default;
    CComboBoxXP(const CComboBoxXP&) = delete;
    CComboBoxXP& operator=(const CComboBoxXP&) = delete;

    // Takes over a created dialog's combo box: a drop-down list with owner-drawn items
    // measured in `measuring`'s font, the drop button, and its window height asked to be
    // 100. `focus_view` gives the focus to the active view of the parent frame.
    void SubclassDlgItem(platform::ui::Dialog& dialog, int id, const TextContext& measuring, std::function<void()> focus_view);
    // Makes a toolbar's control a flat combo box: a drop-down list in the default interface
    // font with owner-drawn items; its parent is the toolbar's window. The bar paints its
    // face (Paint), a screen its open list (MeasureItem, DrawItem), both in the control's
    // font, and its keys come to PreTranslateKey first.
    void Create(platform::ui::ToolBar& bar, platform::ui::MessageQueue& queue, int id, const TextContext& measuring,
        std::function<void()> focus_view);

    // The height rule. A new size asked while none is pending is remembered and replaced by
    // dropped_height(); the answer is the height to apply.
    int OnWindowPosChanging(int requested_height);
    // The size was applied: the selection field becomes the remembered height less 6.
    void OnSize();
    int item_height() const { return item_height_; }
    int field_height() const { return field_height_; }
    // -1 when no size is pending.
    int pending_height() const { return pending_height_; }

    // Keys before translation, while the control is active: Enter sends WM_COMMAND with
    // its id to the parent; Escape closes an open list, or else gives the focus to the
    // active view. True when it took the key.
    bool PreTranslateKey(int virtual_key);

    // Each item as tall as a line of its font.
    void MeasureItem(const TextContext& measuring, platform::ui::measure_item& request) const;
    // The item's text, vertically centred on one line: black on white in the selection
    // field, the highlight colours for another selected item, the canvas's colours else.
    void DrawItem(Canvas& canvas, const platform::ui::draw_item& request) const;
    // WM_PAINT: the client area in the button face lightened by 20 %, its 1-pixel frame in
    // the highlight colour while the list is open or the mouse is over it, grey text colour
    // when disabled, else the button shadow while it has the focus and the window colour
    // while not; the field in the window colour (the face when disabled) with the selected
    // entry's text, and the drop button.
    void Paint(Canvas& canvas, const rect& client) const;

    const CDrawButton& drop_button() const { return button_; }

private:
    void attach(std::unique_ptr<combo_site> site, const TextContext& measuring, std::function<void()> focus_view);
    // The control's messages first: repaints for the mouse and focus.
    std::optional<std::intptr_t> on_message(std::uint32_t message);

    std::unique_ptr<combo_site> site_;
    std::function<void()> focus_view_;
    CDrawButton button_;
    int item_height_ = 0;
    int field_height_ = -1;
    int pending_height_ = -1;
};

}
