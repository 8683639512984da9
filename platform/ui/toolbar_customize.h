#pragma once

#include "platform/ui/control_bars.h"
#include "platform/ui/dialog.h"

#include <map>
#include <string>
#include <vector>

namespace platform::ui {

// "Customize Toolbar" and its controls.
inline constexpr int IDD_CUSTOMIZE_TOOLBAR = 29100;
inline constexpr int IDC_AVAILABLE_BUTTONS = 201; // its declared item names the separator
inline constexpr int IDC_CURRENT_BUTTONS = 202;
inline constexpr int IDC_ADD_BUTTON = 203;
inline constexpr int IDC_REMOVE_BUTTON = 204;
inline constexpr int IDC_MOVE_UP = 205;
inline constexpr int IDC_MOVE_DOWN = 206;
inline constexpr int IDC_RESET_TOOLBAR = 207;
inline constexpr int IDC_CUSTOMIZE_HELP = 9;

// The customisation of a toolbar: the buttons it may carry (a separator, then those its
// owner lists through TBN_GETBUTTONINFO that it does not carry) and those it carries. Add,
// Remove and the moves ask the owner first (TBN_QUERYINSERT, TBN_QUERYDELETE) and tell it
// each change (TBN_TOOLBARCHANGE); Reset and Help are the owner's (TBN_RESET, TBN_CUSTHELP);
// Close ends it. The owner's answers come through the bar's OnCustomizeNotify.
class CustomizeToolbarDialog final : public Dialog {
public:
    CustomizeToolbarDialog(const DialogTemplates& dialogs, UiHost& host, ToolBar& bar);

    bool OnInitDialog() override;
    void OnCommand(int control, int code) override;

private:
    // The owner's answer to a notification about a button at a place.
    bool ask(int code, int item, const ToolBar::Button& button);
    void tell(int code);
    // Both lists again from the owner's buttons and the bar's.
    void fill(int current_selection);
    std::string text_of(const ToolBar::Button& button) const;
    void add();
    void remove();
    void move(int step);

    ToolBar& bar_;
    std::string separator_text_;
    std::map<int, std::string> texts_;           // the owner's text of each command
    std::vector<ToolBar::Button> available_;     // as the available list shows them
};

// Runs the customisation of the bar; the dialog's end code.
int CustomizeToolBar(ToolBar& bar, UiHost& host, const DialogTemplates& dialogs);

}
