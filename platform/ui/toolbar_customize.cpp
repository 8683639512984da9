/*
 * Runs the toolbar customisation dialog against a ToolBar whose owner answers through
 * OnCustomizeNotify. fill rebuilds both lists: it asks the owner for buttons by index with
 * TBN_GETBUTTONINFO, records their texts, and offers a separator plus each listed button the bar
 * does not carry, while the current list mirrors the bar. Add, remove and the moves ask the owner,
 * change the bar, send TBN_TOOLBARCHANGE and refill with a chosen selection, so available_ and
 * texts_ match the lists after each change.
 */
#include "platform/ui/toolbar_customize.h"

#include "platform/ui/messages.h"

#include <algorithm>

namespace platform::ui {

namespace {

// An owner that never stops listing buttons still ends the list.
constexpr int most_buttons_listed = 4096;

bool is_separator(const ToolBar::Button& button)
{
    return (button.style & TBSTYLE_SEP) != 0;
}

}

CustomizeToolbarDialog::CustomizeToolbarDialog(const DialogTemplates& dialogs, UiHost& host, ToolBar& bar)
    : Dialog(dialogs.get(IDD_CUSTOMIZE_TOOLBAR), host), bar_(bar)
{
}

bool CustomizeToolbarDialog::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    const auto& declared = item(IDC_AVAILABLE_BUTTONS).declared.items;
    // The first declared item of the available list names the separator; with none declared,
    // separators show as empty text.
    separator_text_ = declared.empty() ? std::string() : declared.front();
    fill(-1);
    return true;
}

bool CustomizeToolbarDialog::ask(int code, int item, const ToolBar::Button& button)
{
    NMTOOLBAR notification;
    notification.header = {bar_.window(), bar_.id(), code};
    notification.item = item;
    notification.button = button;
    return bar_.OnCustomizeNotify(notification);
}

void CustomizeToolbarDialog::tell(int code)
{
    ask(code, -1, {});
}

std::string CustomizeToolbarDialog::text_of(const ToolBar::Button& button) const
{
    // Command 0 is never looked up, so a button with command 0 falls back to the separator text or
    // "0".
    if (auto found = texts_.find(button.command); found != texts_.end() && button.command != 0)
        return found->second;
    return is_separator(button) ? separator_text_ : std::to_string(button.command);
}

void CustomizeToolbarDialog::fill(int current_selection)
{
    texts_.clear();
    std::vector<ToolBar::Button> listed;
    // Asks for item 0, 1, 2 ... until the owner answers false or the cap is reached; separators
    // the owner lists are skipped because available_ starts with its own.
    for (int i = 0; i < most_buttons_listed; ++i) {
        NMTOOLBAR info;
        info.header = {bar_.window(), bar_.id(), TBN_GETBUTTONINFO};
        info.item = i;
        if (!bar_.OnCustomizeNotify(info))
            break;
        if (is_separator(info.button))
            continue;
        texts_[info.button.command] = info.text;
        listed.push_back(info.button);
    }
    ToolBar::Button separator;
    separator.style = TBSTYLE_SEP;
    separator.width = 8;
    // The separator stays first, so index 0 of the available list, selected after each fill, is
    // the separator.
    available_ = {separator};
    for (const auto& button : listed) {
        // CommandToIndex < 0 keeps only buttons the bar does not already carry.
        if (bar_.CommandToIndex(button.command) < 0)
            available_.push_back(button);
    }
    auto& available = item(IDC_AVAILABLE_BUTTONS);
    available.items.clear();
    for (const auto& button : available_)
        available.items.push_back(text_of(button));
    set_cur_sel(IDC_AVAILABLE_BUTTONS, 0);
    auto& current = item(IDC_CURRENT_BUTTONS);
    current.items.clear();
    for (const auto& button : bar_.buttons())
        current.items.push_back(text_of(button));
    set_cur_sel(IDC_CURRENT_BUTTONS, current_selection);
}

void CustomizeToolbarDialog::add()
{
    const int chosen = get_cur_sel(IDC_AVAILABLE_BUTTONS);
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= available_.size())
        return;
    const int selected = get_cur_sel(IDC_CURRENT_BUTTONS);
    // With nothing selected on the bar, the button goes at the end.
    const int at = selected < 0 ? bar_.button_count() : selected;
    const auto button = available_[static_cast<std::size_t>(chosen)];
    if (!ask(TBN_QUERYINSERT, at, button))
        return;
    bar_.insert_button(at, button);
    tell(TBN_TOOLBARCHANGE);
    fill(at);
}

void CustomizeToolbarDialog::remove()
{
    const int selected = get_cur_sel(IDC_CURRENT_BUTTONS);
    if (selected < 0 || selected >= bar_.button_count())
        return;
    if (!ask(TBN_QUERYDELETE, selected, bar_.button(selected)))
        return;
    bar_.DeleteButton(selected);
    tell(TBN_TOOLBARCHANGE);
    // Keeps the same index selected, or the new last one; removing a bar's only button gives -1,
    // no selection.
    fill(std::min(selected, bar_.button_count() - 1));
}

void CustomizeToolbarDialog::move(int step)
{
    const int selected = get_cur_sel(IDC_CURRENT_BUTTONS);
    const int target = selected + step;
    if (selected < 0 || target < 0 || target >= bar_.button_count())
        return;
    const auto button = bar_.button(selected);
    if (!ask(TBN_QUERYINSERT, target, button))
        return;
    // Deleting first makes target an index into the shortened bar: moving index 1 down deletes it
    // and inserts at 2, after the button that slid up to 1.
    bar_.DeleteButton(selected);
    bar_.insert_button(target, button);
    tell(TBN_TOOLBARCHANGE);
    fill(target);
}

void CustomizeToolbarDialog::OnCommand(int control, int code)
{
    // Only clicks are handled here; other codes, and clicks on controls not listed below, go to
    // Dialog.
    if (code != BN_CLICKED) {
        Dialog::OnCommand(control, code);
        return;
    }
    switch (control) {
    case IDC_ADD_BUTTON:
        add();
        break;
    case IDC_REMOVE_BUTTON:
        remove();
        break;
    case IDC_MOVE_UP:
        move(-1);
        break;
    case IDC_MOVE_DOWN:
        move(1);
        break;
    case IDC_RESET_TOOLBAR:
        // The owner restores its buttons; both lists are rebuilt with nothing selected on the bar.
        tell(TBN_RESET);
        fill(-1);
        break;
    case IDC_CUSTOMIZE_HELP:
        tell(TBN_CUSTHELP);
        break;
    default:
        Dialog::OnCommand(control, code);
        break;
    }
}

int CustomizeToolBar(ToolBar& bar, UiHost& host, const DialogTemplates& dialogs)
{
    CustomizeToolbarDialog dialog(dialogs, host, bar);
    return dialog.DoModal();
}

}
