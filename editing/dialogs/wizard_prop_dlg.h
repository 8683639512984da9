#pragma once

// The base of the element property dialogs and the conventions every property dialog keeps.

#include "platform/ui/dialog.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace editing {

// The conventions shared by the property dialogs, whether built on CWizardPropDlg or
// directly on a dialog: name and value edits take at most 255 characters, numeric width
// and line-count edits 4; the Help button (9) and F1 open the dialog's help topic; OK runs
// the exchange and stays open, with a trace line, when it fails (the dialog layer's OnOK);
// Cancel writes nothing.
inline constexpr int IDHELP = 9;
inline constexpr int property_text_limit = 255;
inline constexpr int property_number_limit = 4;

// Limits the edits, as OnInitDialog does.
void limit_property_edits(platform::ui::Dialog& dialog, std::initializer_list<int> text_edits,
    std::initializer_list<int> number_edits);
// A click on Help (9) opens the dialog's help topic; true when the command was that.
bool on_property_help(platform::ui::Dialog& dialog, int control, int code);

// A link-image or picture file field and a pull-file field, each with the browse button
// that is disabled while the file is hosted outside the service, and the hints then shown.
inline constexpr int IDC_IMAGE_FILE = 1006;
inline constexpr int IDC_IMAGE_BROWSE = 4;
inline constexpr int IDC_PULL_FILE = 1003;
inline constexpr int IDC_PULL_BROWSE = 3;
inline constexpr unsigned IDS_IMAGE_URL_HINT = 1171;
inline constexpr unsigned IDS_PULL_URL_HINT = 1172;
// The most bytes a dialog's own hint shows (the platform's 80-character buffer with its
// terminator).
inline constexpr std::size_t hint_bytes = 79;

// The base of the element property dialogs: tool tips switched on once the dialog is
// made, and the hints of the file fields while their browse buttons are disabled.
class CWizardPropDlg : public platform::ui::Dialog {
public:
    using Dialog::Dialog;

    // The dialog layer's initialisation; only when it succeeded are tool tips switched on.
    bool OnInitDialog() override;
    // Control 1006 while button 4 is disabled: string 1171; control 1003 while button 3 is
    // disabled: string 1172; nothing for any other control, or while the button is enabled
    // (or missing). Cut to 79 bytes, on a character's boundary.
    std::optional<std::string> OnToolTipNeedText(int control) override;
    // Help (9) opens the help topic; the rest is the dialog layer's.
    void OnCommand(int control, int code) override;
};

}
