#pragma once

#include "platform/ui/control_bars.h"
#include "widgets/toolbar_xp.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class DialogTemplates;
class FrameWnd;
class UiHost;
}

namespace widgets {

// A toolbar of the frames' flat look that the user may customise and that forwards the
// commands of the controls it carries to its owner as notifications.
class CForwardingToolBar : public CToolBarXP {
public:
    // The help topic of the customisation.
    static constexpr int customize_help_context = 110;
    // The only entry of the right-click menu.
    static constexpr int customize_command = 1;
    static constexpr std::string_view customize_text = "Customize...";

    // `frame` is the bar's parent frame, which lays the bars out again after a change.
    CForwardingToolBar(platform::ui::FrameWnd& frame, platform::ui::UiHost& host, const platform::ui::DialogTemplates& dialogs);

    // The default button set, the source of the customisation's list and of its reset;
    // each button's text is the one the customisation shows.
    void SetDefaultButtons(std::vector<Button> buttons, std::vector<std::string> texts);
    // The buttons the bar carries now become the default set, each with its command's
    // tool tip as its text (a separator's empty).
    void SaveDefaultButtons();
    const std::vector<Button>& default_buttons() const { return default_buttons_; }

    // The window the notifications go to; 0 (the default) sends them to the parent frame.
    void SetOwner(platform::ui::window_id owner) { owner_ = owner; }

    // WM_RBUTTONUP (lParam the point in the bar), WM_COMMAND (forwarded) and TB_CUSTOMIZE.
    std::intptr_t WindowProc(const platform::ui::message& received) override;
    // TBN_QUERYINSERT and TBN_QUERYDELETE: yes; TBN_GETBUTTONINFO: the default button of the
    // index and its text, no past the last; TBN_TOOLBARCHANGE: the frame lays out again;
    // TBN_RESET: the default buttons again; TBN_CUSTHELP: the help topic.
    bool OnCustomizeNotify(platform::ui::NMTOOLBAR& notification) override;

private:
    // A customisable bar offers "Customize..." at the point; choosing it customises.
    void OnRButtonUp(int x, int y);
    // The command as a WM_NOTIFY to the owner, else the parent. Command 1 without a control
    // (Enter in a control on the bar) comes as NM_RETURN from the control with the focus.
    void OnCommand(std::uintptr_t wparam, std::intptr_t lparam);

    platform::ui::FrameWnd& frame_;
    platform::ui::UiHost& host_;
    const platform::ui::DialogTemplates& dialogs_;
    std::vector<Button> default_buttons_;
    std::vector<std::string> texts_;
    platform::ui::window_id owner_ = 0;
};

}
