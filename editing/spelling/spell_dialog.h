#pragma once

// The Spelling dialog: one questioned word, the engine's suggestions and the user's answer.

#include "platform/ui/dialog.h"

#include <optional>
#include <string>
#include <vector>

namespace editing {

// Where the last spelling dialog stood, so the next one opens there; kept for the run of
// the program.
struct spell_dialog_place {
    std::optional<platform::ui::rect> rect;
};

class CSpellDialog final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 153;
    static constexpr int IDC_CHANGE_TO = 100;
    static constexpr int IDC_SUGGESTIONS = 101;
    static constexpr int IDC_IGNORE = 102;
    static constexpr int IDC_IGNORE_ALL = 103;
    static constexpr int IDC_CHANGE = 104;
    static constexpr int IDC_CHANGE_ALL = 105;
    static constexpr int IDC_ADD = 106;
    static constexpr int IDC_WORD = 107;

    CSpellDialog(const platform::ui::DialogTemplates& templates, platform::ui::UiHost& host, spell_dialog_place& place);
    // Keeps the dialog's place for the next one.
    ~CSpellDialog() override;

    std::string word;
    std::vector<std::string> suggestions;
    // The "Change to" text: the first suggestion when there is one; read back on Change and
    // Change All.
    std::string change_to;

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnCommand(int control, int code) override;
    // Enter presses the default button, Change.
    void OnOK() override { end_reading_back(IDC_CHANGE); }

private:
    void end_reading_back(int answer);

    spell_dialog_place& place_;
};

}
