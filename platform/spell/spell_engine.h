#pragma once

#include "platform/spell/next_word.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class Hunspell;

namespace platform::spell {

struct converters;

// A dictionary's two files: its affix rules and its word list.
struct dictionary_files {
    std::string aff;
    std::string dic;
};

// A dictionary opened for checking. Words come and go as UTF-8; a dictionary kept in
// another encoding (its SET) gets them converted, and a word it cannot hold is passed over
// as correct.
class spell_engine {
public:
    ~spell_engine();
    spell_engine(spell_engine&&) noexcept;
    spell_engine& operator=(spell_engine&&) noexcept;

    // The engine, or in `error` why the files cannot serve (missing, unreadable, empty, a
    // word list without its count, an encoding the system cannot convert).
    static std::unique_ptr<spell_engine> open(const dictionary_files& files, std::string& error);

    bool check(std::string_view word) const;
    // The dictionary's suggestions in its own order.
    std::vector<std::string> suggest(std::string_view word) const;
    // Accepts the word, with either apostrophe, for as long as the engine lives.
    void ignore(std::string_view word);
    // Adds the word to the live dictionary, with either apostrophe.
    void add(std::string_view word);
    // The characters the dictionary counts in words beside letters.
    const word_characters& word_chars() const { return word_chars_; }
    // The encoding the dictionary keeps its words in ("UTF-8", "ISO8859-1"...).
    const std::string& encoding() const { return encoding_; }

private:
    spell_engine() = default;
    // The word in the dictionary's encoding; false when it cannot be written there.
    bool to_dictionary(std::string_view word, std::string& out) const;
    std::string from_dictionary(const std::string& word) const;

    std::unique_ptr<Hunspell> hunspell_;
    std::unique_ptr<converters> converters_; // for a dictionary not kept in UTF-8
    std::string encoding_;
    bool utf8_ = true;
    word_characters word_chars_;
    std::unordered_set<std::string> ignored_;
};

}
