#pragma once

// Spelling Setup: the integrated speller, or the one registered for a language.

#include "platform/spell/dictionary_catalogue.h"
#include "platform/ui/dialog.h"

#include <vector>

namespace editing {

class CSpellingSetupDialog final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 352;
    static constexpr int IDC_INTEGRATED = 1255;
    static constexpr int IDC_REGISTERED = 1261;
    static constexpr int IDC_LANGUAGES = 1263;

    // Edits the two settings: the speller (0 integrated, 1 registered) and the language
    // number, offering the catalogue's languages. They change only on OK.
    CSpellingSetupDialog(const platform::ui::DialogTemplates& templates, platform::ui::UiHost& host,
        std::vector<platform::spell::catalogued_dictionary> languages, int& spell_checker, int& lcid);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnCommand(int control, int code) override;
    void OnOK() override;

private:
    void enable_languages();

    std::vector<platform::spell::catalogued_dictionary> languages_; // in the order of the list
    int& spell_checker_;
    int& lcid_;
    int choice_ = 0;
};

}
