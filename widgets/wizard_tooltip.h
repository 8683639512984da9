#pragma once

#include "platform/gfx/text_engine.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/sys_colors.h"
#include "widgets/canvas.h"

#include <string>

namespace platform::strings {
class string_table;
}

namespace widgets {

// A pale-yellow tip: a top-most popup window of the message queue that shows a text below
// an anchor point. Moving the anchor hides the tip and sets the re-show flag; its owner
// shows it again.
class CWizardToolTip {
public:
    static constexpr color tip_color {251, 252, 225};
    static constexpr color border_color {0, 0, 0};

    CWizardToolTip(platform::ui::MessageQueue& queue, const platform::strings::string_table& strings,
        const platform::gfx::text_engine& text);
    ~CWizardToolTip();
    CWizardToolTip(const CWizardToolTip&) = delete;
    CWizardToolTip& operator=(const CWizardToolTip&) = delete;

    // The hidden window, without owner, painting itself as Paint does; false when it could
    // not be made.
    bool Create();
    platform::ui::window_id window() const { return window_; }

    // A positive flag shows the tip, with the string resource as its new text when one is
    // given: the text and a blank measured in the default interface font, the height 8
    // more, placed a third of its width left of the anchor and its own height below it,
    // shown without activation. 0 hides it at size 0.
    void ShowTip(int show, unsigned string_id = 0);
    // A new anchor: the tip, when it exists, is hidden and the re-show flag set; the same
    // point changes nothing.
    void SetPosition(point anchor);

    point anchor() const { return anchor_; }
    const std::string& text() const { return text_; }
    bool reshow() const { return reshow_; }
    void clear_reshow() { reshow_ = false; }

    // WM_PAINT: the text at (0, 3) in the default interface font on the tip colour.
    void Paint(Canvas& canvas) const;

private:
    platform::ui::MessageQueue& queue_;
    const platform::strings::string_table& strings_;
    const platform::gfx::text_engine& measuring_;
    platform::ui::window_id window_ = 0;
    bool reshow_ = false;
    point anchor_;
    std::string text_;
    platform::ui::system_colors colors_;
};

}
