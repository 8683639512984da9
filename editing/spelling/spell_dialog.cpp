/*
 * Shows one questioned word with the engine's suggestions and ends with the id of the pressed
 * button as its answer. Change, Change All, Enter and a double-click on a suggestion first read
 * the Change-to box back into change_to; Ignore, Ignore All and Add close at once. The caller's
 * spell_dialog_place carries the window's place from one dialog to the next.
 */
#include "editing/spelling/spell_dialog.h"

#include "platform/ui/messages.h"

namespace editing {

CSpellDialog::CSpellDialog(const platform::ui::DialogTemplates& templates, platform::ui::UiHost& host,
    spell_dialog_place& place)
    : Dialog(templates.get(IDD), host), place_(place)
{
}

CSpellDialog::~CSpellDialog()
{
    // A dialog that never got a window leaves the last place unchanged.
    if (window_rect())
        place_.rect = window_rect();
}

bool CSpellDialog::OnInitDialog()
{
    if (place_.rect)
        set_window_rect(*place_.rect);
    SetDlgItemText(IDC_WORD, word);
    if (!suggestions.empty()) {
        for (const auto& suggestion : suggestions)
            add_string(IDC_SUGGESTIONS, suggestion);
        change_to = suggestions.front();
        set_cur_sel(IDC_SUGGESTIONS, 0);
    }
    UpdateData(false);
    return true;
}

void CSpellDialog::DoDataExchange(platform::ui::DataExchange& dx) { dx.text(IDC_CHANGE_TO, change_to); }

void CSpellDialog::end_reading_back(int answer)
{
    // The dialog closes only if the read-back succeeds.
    if (UpdateData(true))
        EndDialog(answer);
}

void CSpellDialog::OnCommand(int control, int code)
{
    using namespace platform::ui;
    if (control == IDC_SUGGESTIONS) {
        const int chosen = get_cur_sel(IDC_SUGGESTIONS);
        if (code == LBN_SELCHANGE && chosen >= 0)
            SetDlgItemText(IDC_CHANGE_TO, item(IDC_SUGGESTIONS).items.at(static_cast<std::size_t>(chosen)));
        else if (code == LBN_DBLCLK && chosen >= 0)
            end_reading_back(IDC_CHANGE);
        return;
    }
    if (code != BN_CLICKED) {
        Dialog::OnCommand(control, code);
        return;
    }
    switch (control) {
    case IDC_IGNORE:
    case IDC_IGNORE_ALL:
    case IDC_ADD:
        EndDialog(control);
        break;
    case IDC_CHANGE:
    case IDC_CHANGE_ALL:
        end_reading_back(control);
        break;
    default:
        Dialog::OnCommand(control, code);
    }
}

}
