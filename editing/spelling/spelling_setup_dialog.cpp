/*
 * Lets the user choose the integrated or the registered speller and the registered speller's
 * language. The caller's two ints are held by reference and written only in OnOK. DoDataExchange
 * maps the radio pair to choice_, and the language list is enabled only while the registered
 * button is checked.
 */
#include "editing/spelling/spelling_setup_dialog.h"

#include "platform/ui/messages.h"

namespace editing {

CSpellingSetupDialog::CSpellingSetupDialog(const platform::ui::DialogTemplates& templates, platform::ui::UiHost& host,
    std::vector<platform::spell::catalogued_dictionary> languages, int& spell_checker, int& lcid)
    : Dialog(templates.get(IDD), host), languages_(std::move(languages)), spell_checker_(spell_checker), lcid_(lcid),
      choice_(spell_checker != 0 ? 1 : 0)
{
}

bool CSpellingSetupDialog::OnInitDialog()
{
    int selected = -1;
    for (std::size_t i = 0; i < languages_.size(); ++i) {
        add_string(IDC_LANGUAGES, languages_[i].display_name);
        // The first match wins if the catalogue lists a number twice. With no match the first
        // language is selected; an empty catalogue leaves -1.
        if (languages_[i].lcid == lcid_ && selected < 0)
            selected = static_cast<int>(i);
    }
    if (selected < 0 && !languages_.empty())
        selected = 0;
    set_cur_sel(IDC_LANGUAGES, selected);
    EnableItem(IDC_REGISTERED, !languages_.empty());
    UpdateData(false);
    enable_languages();
    return true;
}

void CSpellingSetupDialog::DoDataExchange(platform::ui::DataExchange& dx) { dx.radio(IDC_INTEGRATED, choice_); }

void CSpellingSetupDialog::enable_languages() { EnableItem(IDC_LANGUAGES, IsDlgButtonChecked(IDC_REGISTERED)); }

void CSpellingSetupDialog::OnCommand(int control, int code)
{
    if ((control == IDC_INTEGRATED || control == IDC_REGISTERED) && code == platform::ui::BN_CLICKED) {
        enable_languages();
        return;
    }
    Dialog::OnCommand(control, code);
}

void CSpellingSetupDialog::OnOK()
{
    if (!UpdateData(true))
        return;
    spell_checker_ = choice_ == 1 ? 1 : 0;
    // With nothing selected the language number keeps its old value.
    if (const int chosen = get_cur_sel(IDC_LANGUAGES); chosen >= 0)
        lcid_ = languages_.at(static_cast<std::size_t>(chosen)).lcid;
    EndDialog(platform::ui::IDOK);
}

}
