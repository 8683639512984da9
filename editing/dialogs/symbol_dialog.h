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
// The symbol as its picture shows it (Windows-1252 for 128 and 153, Latin-1 otherwise), UTF-8.
std::string symbol_text(int item);

// The symbols' pictures: one every 21 pixels of bitmap 272, on magenta where they are clear.
inline constexpr int symbol_picture_width = 21;
inline constexpr platform::gfx::color symbol_picture_mask {255, 0, 255};
inline constexpr int symbol_bitmap_id = 272;

class CInsertSymbol final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 271;
    static constexpr int IDC_SYMBOLS = 1200;
    static constexpr int IDC_INSERT = 1199;

    // The symbols' pictures are bitmap 272 of the bitmaps folder.
    CInsertSymbol(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host, const document_pair& pair,
        std::string bitmaps_folder);

    // One item per symbol, showing its picture; the symbol itself as its text only when the
    // pictures cannot be read.
    bool OnInitDialog() override;
    // Insert pastes the selected symbol's reference ("&#%d;") and keeps the dialog open;
    // with no symbol selected it does nothing.
    void OnCommand(int control, int code) override;

private:
    document_pair pair_;
    std::string bitmaps_folder_;
};

}
