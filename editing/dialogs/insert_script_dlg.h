#pragma once

#include "platform/ui/dialog.h"

#include <string>

namespace editing {

// "Insert Script": the script text and its language, before the script command inserts it.
class CInsertScriptDlg final : public platform::ui::Dialog {
public:
    static constexpr int template_id = 158;
    static constexpr int IDC_JSCRIPT = 125;
    static constexpr int IDC_SCRIPT = 126;
    static constexpr int IDC_VBSCRIPT = 127;

    CInsertScriptDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);

    // The exchange, then "JScript" checked.
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    // "JScript" chooses language 0, "VBScript" 1.
    void OnCommand(int control, int code) override;

    std::string script; // the caller presets it
    int language = 0;   // 0 JScript, 1 VBScript
};

}
