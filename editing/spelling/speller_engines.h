#pragma once

// The two spellers, both over the platform's hunspell layer: the integrated one with the
// program's own dictionary, and the one registered for the language of the setting.

#include "editing/spelling/spell_checker.h"
#include "editing/spelling/spell_run.h"
#include "platform/spell/spell_engine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editing {

inline constexpr unsigned IDS_SPELL_DICTIONARIES_FAILED = 20040; // "Failed to initialize spell checker Dictionaries"
inline constexpr unsigned IDS_SPELL_LIBRARY_FAILED = 20041;      // "Failed to initialize spell checking library"

// What a speller needs of the program beside its dictionary.
struct speller_services {
    platform::ui::UiHost& host;
    const platform::ui::DialogTemplates& dialogs;
    spell_dialog_place& place;
    std::function<bool(std::string_view reference)> known_entity;
};

// The integrated speller: the program's own dictionary whatever the language, markers
// without blanks. A missing dictionary is reported to the binding-failure handler ("Missing
// dictionary: <file>") and leaves it not ready; one that cannot be used shows 20041, a user
// list that cannot be opened or made 20040, and the check is abandoned.
class CVSSpellChk final : public CSpellChecker {
public:
    using failure_handler = std::function<void(const std::string& message, std::uint32_t error)>;

    CVSSpellChk(speller_services services, platform::spell::dictionary_files dictionary, std::string user_dictionary,
        failure_handler report_binding_failure);

    bool IsReady() override;
    void Check(const document_pair& pair) override;

private:
    speller_services services_;
    platform::spell::dictionary_files dictionary_;
    std::string user_dictionary_;
    failure_handler report_binding_failure_;
};

// The speller registered for a language: the catalogue's dictionary of the language number,
// markers with a blank on each side. No dictionary for the language leaves it not ready;
// a dictionary or user list that cannot be used is told, with its cause, and ends the check.
class CCSSpell final : public CSpellChecker {
public:
    CCSSpell(speller_services services, std::vector<std::string> dictionary_folders, std::string user_dictionary,
        int lcid);

    bool IsReady() override;
    void Check(const document_pair& pair) override;

private:
    speller_services services_;
    std::vector<std::string> folders_;
    std::string user_dictionary_;
    int lcid_;
    std::optional<platform::spell::dictionary_files> dictionary_;
};

}
