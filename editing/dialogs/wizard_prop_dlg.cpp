/*
 * Puts the shared property-dialog conventions into code: edit limits, the Help button, and the
 * base dialog's tool tips. OnToolTipNeedText maps a file field to its browse button and its hint
 * string. It shows the hint only while that button exists and is disabled.
 */
#include "editing/dialogs/wizard_prop_dlg.h"

#include "core/util/utf8.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"

namespace editing {

using namespace platform::ui;

void limit_property_edits(Dialog& dialog, std::initializer_list<int> text_edits, std::initializer_list<int> number_edits)
{
    for (int id : text_edits)
        dialog.SendDlgItemMessage(id, EM_LIMITTEXT, property_text_limit);
    for (int id : number_edits)
        dialog.SendDlgItemMessage(id, EM_LIMITTEXT, property_number_limit);
}

bool on_property_help(Dialog& dialog, int control, int code)
{
    if (control != IDHELP || code != BN_CLICKED)
        return false;
    dialog.host().help(dialog.help_context());
    return true;
}

bool CWizardPropDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    EnableToolTips(true);
    return true;
}

std::optional<std::string> CWizardPropDlg::OnToolTipNeedText(int control)
{
    int button = 0;
    unsigned hint = 0;
    if (control == IDC_IMAGE_FILE) {
        button = IDC_IMAGE_BROWSE;
        hint = IDS_IMAGE_URL_HINT;
    } else if (control == IDC_PULL_FILE) {
        button = IDC_PULL_BROWSE;
        hint = IDS_PULL_URL_HINT;
    } else {
        return std::nullopt;
    }
    // A button the dialog lacks gives no hint either, and item() is only reached when has_item()
    // is true.
    if (!has_item(button) || item(button).enabled)
        return std::nullopt;
    return std::string(core::utf8_prefix(host().strings().text(hint), hint_bytes));
}

void CWizardPropDlg::OnCommand(int control, int code)
{
    // on_property_help is false for anything but a Help click, so every other command still
    // reaches the dialog layer.
    if (!on_property_help(*this, control, code))
        Dialog::OnCommand(control, code);
}

}
