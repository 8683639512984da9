#pragma once

#include "platform/ui/control_bars.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/windows_version.h"
#include "widgets/canvas.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace widgets {

// CalcDynamicLayout's modes, with the platform's numbers.
inline constexpr unsigned LM_STRETCH = 0x01;
inline constexpr unsigned LM_HORZ = 0x02;
inline constexpr unsigned LM_HORZDOCK = 0x08;
inline constexpr unsigned LM_VERTDOCK = 0x10;
inline constexpr unsigned LM_COMMIT = 0x40;

// A drop-down button's answer: the button stays pressed while its menu shows.
inline constexpr std::intptr_t TBDDRET_DEFAULT = 0;
inline constexpr std::intptr_t TBDDRET_TREATPRESSED = 2;

// The toolbar of the program's frames: flat buttons in the colours of the XP-style menus,
// drop-down arrows whose clicks reach the frame as commands, and controls carried in the
// places of separators, hidden while the bar is docked vertically.
class CToolBarXP : public platform::ui::ToolBar {
public:
    explicit CToolBarXP(int windows_version = platform::ui::windows_later) : version_(windows_version) { }
    void set_windows_version(int version) { version_ = version; }

    // The resource's buttons with drop-down arrows on; before XP the borders 1, 3, 6, 4.
    bool LoadToolBar(const platform::ui::ToolbarResource* resource) override;
    // The bar's borders, left, top, right and bottom; none set: the framework's.
    const rect& borders() const { return borders_; }

    // A separator of the control's width carrying its id at the position (below 0 or past
    // the last button: at the end), and the control; the layout follows before the next paint.
    bool InsertControl(int position, platform::ui::ToolControl control);
    bool layout_pending() const { return layout_pending_; }

    // The bar's size for the mode; with LM_COMMIT the controls take their places (hidden
    // with their separators when docked vertically).
    extent CalcDynamicLayout(int length, unsigned mode);
    // TB_GETBUTTON as the layout reads it: a control's separator is hidden during a vertical
    // layout and shown during any other.
    Button GetButton(int index) const;
    // 0 while no layout runs, 1 during a vertical one, 2 during another.
    std::uint8_t layout_mode() const { return layout_mode_; }

    // TBN_DROPDOWN of the button: WM_COMMAND (0x10000 - id) to the frame holding the bar;
    // TBDDRET_TREATPRESSED when the frame answers 0, else TBDDRET_DEFAULT.
    std::intptr_t OnDropDown(platform::ui::MessageQueue& queue, int button_id);

    // The hot button (TB_GETHOTITEM); -1 for none.
    int hot_item() const { return hot_item_; }
    void SetHotItem(int index) { hot_item_ = index; }

    // Paints the buttons meeting the clip box into the canvas (the bar's client area), and
    // over them the carried controls that their owners paint: the pointer in client
    // coordinates and whether the left button is down.
    void OnPaint(Canvas& canvas, const rect& clip, point pointer, bool left_button_down);
    // A screen's painting: the enabled button and the carried control under the pointer
    // are the hot ones, then OnPaint.
    bool paints_itself() const override { return true; }
    void paint(platform::gfx::bitmap& picture, const paint_resources& resources, const rect& clip,
        std::optional<std::pair<int, int>> pointer, bool left_button_down) override;

protected:
    // The label in the interface font, with a little space after it.
    int label_width(const std::string& label) const override;

private:
    void commit_layout(bool vertical);
    // The buttons, through a double buffer over the clip box.
    void paint_buttons(Canvas& target, const rect& clip, point pointer, bool left_button_down);

    int version_;
    rect borders_;
    bool layout_pending_ = false;
    std::uint8_t layout_mode_ = 0;
    int hot_item_ = -1;
};

}
