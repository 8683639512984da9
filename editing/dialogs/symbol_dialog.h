#pragma once

// "Symbol": special characters inserted as numeric character references at the caret while
// the dialog stays open.

#include "editing/document/editing_commands.h"
#include "platform/ui/dialog.h"

#include <string>

namespace editing {

// The symbols the dialog lists.
inline constexpr int symbol_count = 192;

// The character code of item i: 32-126 for the first 95, then 128 and 153, then 161-255.
int symbol_code(int item);
// The symbol as the list shows it (Windows-1252 for 128 and 153, Latin-1 otherwise), UTF-8.
std::string symbol_text(int item);

class CInsertSymbol final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 271;
    static constexpr int IDC_SYMBOLS = 1200;
    static constexpr int IDC_INSERT = 1199;

    CInsertSymbol(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host, const document_pair& pair);

    // One item per symbol.
    bool OnInitDialog() override;
    // Insert pastes the selected symbol's reference ("&#%d;") and keeps the dialog open;
    // with no symbol selected it does nothing.
    void OnCommand(int control, int code) override;

private:
    document_pair pair_;
};

}
