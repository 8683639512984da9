#pragma once

// The check of a page that both spellers run: the page's hidden parts behind markers, each
// questioned word put to the user in the Spelling dialog, the answers applied to the page.

#include "editing/document/editing_commands.h"
#include "editing/spelling/spell_dialog.h"
#include "platform/spell/next_word.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace editing {

// What the run asks of a speller engine.
class word_speller {
public:
    virtual ~word_speller() = default;
    virtual bool check(std::string_view word) = 0;
    virtual std::vector<std::string> suggest(std::string_view word) = 0;
    // Ignore All: the word passes for the rest of the run.
    virtual void ignore(std::string_view word) = 0;
    // Add: the word goes into the user's list and the live dictionary.
    virtual void add(std::string_view word) = 0;
    virtual const platform::spell::word_characters& word_chars() const = 0;
};

struct spell_run_setup {
    platform::ui::UiHost& host;
    const platform::ui::DialogTemplates& dialogs;
    spell_dialog_place& place;
    // Whether a reference ("&nbsp;") names a character the HTML declarations know.
    std::function<bool(std::string_view reference)> known_entity;
    // The markers of the speller registered for a language stand apart from the words.
    bool spaced_markers = false;
};

struct spell_run_result {
    int dialogs = 0;     // questions put to the user
    int write_backs = 0; // times the page was written
    bool cancelled = false;
};

// Checks the BODY of the page. Changes reach the page before each question and at the end,
// so the page shows every change whenever the user is asked; a page without changes is never
// written. A "Change to" text goes in as text, never as markup.
spell_run_result run_spell_check(const document_pair& pair, word_speller& speller, const spell_run_setup& setup);

}
