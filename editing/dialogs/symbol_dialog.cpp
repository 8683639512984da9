/*
 * Maps the symbol list's item numbers to character codes, and to UTF-8 text for display. The
 * dialog fills one list row per symbol, drawn from a bitmap strip or, failing that, as text.
 * Insert pastes the selected symbol as a numeric character reference into the document pair while
 * the dialog stays open.
 */
#include "editing/dialogs/symbol_dialog.h"

#include "core/util/utf8.h"
#include "editing/document/marked_objects.h"
#include "platform/ui/messages.h"

namespace editing {

using namespace platform::ui;

// The items occupy three runs. For example, item 0 gives 32, 94 gives 126, 95 gives 128, 96 gives
// 153, 97 gives 161 and 191 gives 255.
int symbol_code(int item)
{
    if (item < 95)
        return item + 32;
    if (item == 95)
        return 128;
    if (item == 96)
        return 153;
    return item + 64;
}

std::string symbol_text(int item)
{
    const int code = symbol_code(item);
    std::string text;
    // Codes 128 and 153 become U+20AC and U+2122; every other code is used as its own code point.
    core::append_utf8(text, code == 128 ? U'\u20AC' : code == 153 ? U'\u2122' : static_cast<char32_t>(code));
    return text;
}

CInsertSymbol::CInsertSymbol(const DialogTemplates& dialogs, UiHost& host, const document_pair& pair, std::string bitmaps_folder)
    : Dialog(dialogs.get(IDD), host), pair_(pair), bitmaps_folder_(std::move(bitmaps_folder))
{
}

bool CInsertSymbol::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    auto& list = item(IDC_SYMBOLS);
    list.rows.resize(symbol_count);
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        list.rows[i] = i;
    // The picture file is named after the bitmap id inside the bitmaps folder and is cut into
    // symbol_picture_width cells.
    auto pictures = ImageList::load(bitmaps_folder_ + "/" + std::to_string(symbol_bitmap_id) + ".png", symbol_picture_width,
        symbol_picture_mask);
    if (pictures) {
        list.small_images = std::make_shared<const ImageList>(std::move(*pictures));
        // Picture index equals row index, so the strip must hold the symbols in item order.
        list.image_of = [](std::size_t symbol) { return static_cast<int>(symbol); };
    } else {
        list.cell_text = [](std::size_t symbol, std::size_t) { return symbol_text(static_cast<int>(symbol)); };
    }
    return true;
}

void CInsertSymbol::OnCommand(int control, int code)
{
    if (control != IDC_INSERT || code != BN_CLICKED) {
        Dialog::OnCommand(control, code);
        return;
    }
    // Before any choice the mark is -1: there is nothing to insert.
    const int chosen = item(IDC_SYMBOLS).selection_mark;
    // Guards the -1 mark and any index past the list.
    if (chosen < 0 || chosen >= symbol_count)
        return;
    // For example, item 95 pastes "&#128;".
    paste_marked_html(pair_, "&#" + std::to_string(symbol_code(chosen)) + ";", false);
}

}
