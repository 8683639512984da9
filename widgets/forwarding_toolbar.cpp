/*
 * Extends the flat toolbar with customisation by the user and forwarding of its controls'
 * commands. WindowProc handles right-button releases, WM_COMMAND and TB_CUSTOMIZE before the base
 * class; the right-click menu's one entry sends TB_CUSTOMIZE back to the bar, which then runs the
 * customisation. OnCustomizeNotify answers it from the default buttons and texts that
 * SetDefaultButtons keeps index for index.
 */
#include "widgets/forwarding_toolbar.h"

#include "core/util/utf8.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/toolbar_customize.h"
#include "platform/ui/ui_host.h"

namespace widgets {

using namespace platform::ui;

CForwardingToolBar::CForwardingToolBar(FrameWnd& frame, UiHost& host, const DialogTemplates& dialogs)
    : frame_(frame), host_(host), dialogs_(dialogs)
{
}

void CForwardingToolBar::SetDefaultButtons(std::vector<Button> buttons, std::vector<std::string> texts)
{
    // Texts are padded with empty strings or cut to the button count, so any index valid for
    // default_buttons_ is also valid for texts_.
    texts.resize(buttons.size());
    default_buttons_ = std::move(buttons);
    texts_ = std::move(texts);
}

void CForwardingToolBar::SaveDefaultButtons()
{
    std::vector<std::string> texts;
    for (const auto& button : buttons())
        texts.push_back((button.style & TBSTYLE_SEP) ? std::string() : frame_.GetToolTipText(button.command));
    SetDefaultButtons(buttons(), std::move(texts));
}

std::intptr_t CForwardingToolBar::WindowProc(const message& received)
{
    switch (received.id) {
    case WM_RBUTTONUP:
        OnRButtonUp(lparam_x(received.lparam), lparam_y(received.lparam));
        return 0;
    case WM_COMMAND:
        OnCommand(received.wparam, received.lparam);
        return 0;
    case TB_CUSTOMIZE:
        CustomizeToolBar(*this, host_, dialogs_);
        return 0;
    default:
        return CToolBarXP::WindowProc(received);
    }
}

void CForwardingToolBar::OnRButtonUp(int x, int y)
{
    // A bar without CCS_ADJUSTABLE ignores right clicks.
    if (!(style() & CCS_ADJUSTABLE))
        return;
    MenuModel menu;
    MenuItem customize;
    customize.id = customize_command;
    customize.text = std::string(customize_text);
    customize.default_item = true;
    menu.append(std::move(customize));
    // x and y are in the bar; the bar's place converted to the screen gives the menu's screen
    // point.
    const rect on_screen = frame_.client_to_screen(place());
    if (host_.track_popup_menu(menu, on_screen.left + x, on_screen.top + y) == customize_command)
        frame_.queue().send(window(), TB_CUSTOMIZE);
}

void CForwardingToolBar::OnCommand(std::uintptr_t wparam, std::intptr_t lparam)
{
    NMHDR header;
    const int command = static_cast<int>(wparam & 0xFFFF);
    if (command == 1 && lparam == 0) {
        header.from = 0;
        // For NM_RETURN the sender stays 0 and the id is the control that has the focus.
        header.id = focus_control();
        header.code = NM_RETURN;
    } else {
        header.from = static_cast<window_id>(lparam);
        header.id = command;
        // The high word of wparam is the control's notification code.
        header.code = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
    }
    // An owner set with SetOwner wins; else the queue's owner of the bar; with neither, nothing is
    // sent.
    const window_id target = owner_ != 0 ? owner_ : frame_.queue().owner(window());
    if (target != 0)
        frame_.queue().send(target, WM_NOTIFY, static_cast<std::uintptr_t>(header.id), reinterpret_cast<std::intptr_t>(&header));
}

bool CForwardingToolBar::OnCustomizeNotify(NMTOOLBAR& notification)
{
    switch (notification.header.code) {
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
        return true;
    case TBN_GETBUTTONINFO: {
        // False past the last default button, which is how the customisation's list ends.
        if (notification.item < 0 || static_cast<std::size_t>(notification.item) >= default_buttons_.size())
            return false;
        const auto index = static_cast<std::size_t>(notification.item);
        notification.button = default_buttons_[index];
        // One byte is kept for the terminator: capacity 8 gives at most 7 bytes, capacity 0 an
        // empty text.
        const std::size_t room = notification.text_capacity > 0 ? notification.text_capacity - 1 : 0;
        notification.text = std::string(core::utf8_prefix(texts_[index], room));
        return true;
    }
    case TBN_TOOLBARCHANGE:
        frame_.RecalcLayout();
        return true;
    case TBN_RESET:
        // Deletes the first button until none is left, then refills with the defaults.
        while (DeleteButton(0)) { }
        AddButtons(default_buttons_);
        frame_.RecalcLayout();
        return true;
    case TBN_CUSTHELP:
        host_.help(customize_help_context);
        return true;
    default:
        return false;
    }
}

}
