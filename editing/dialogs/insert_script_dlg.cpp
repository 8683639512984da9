/*
 * Collects a script and its language: the edit exchanges the script text, "JScript" starts
 * checked, and clicks on either language radio button set language to 0 or 1.
 */
#include "editing/dialogs/insert_script_dlg.h"

#include "platform/ui/messages.h"

namespace editing {

using namespace platform::ui;

CInsertScriptDlg::CInsertScriptDlg(const DialogTemplates& dialogs, UiHost& host) : Dialog(dialogs.get(template_id), host)
{
}

bool CInsertScriptDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    CheckDlgButton(IDC_JSCRIPT, true);
    return true;
}

void CInsertScriptDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_SCRIPT, script);
}

void CInsertScriptDlg::OnCommand(int control, int code)
{
    // Any other command goes to the base dialog.
    if (code == BN_CLICKED && control == IDC_JSCRIPT)
        language = 0;
    else if (code == BN_CLICKED && control == IDC_VBSCRIPT)
        language = 1;
    else
        Dialog::OnCommand(control, code);
}

}
