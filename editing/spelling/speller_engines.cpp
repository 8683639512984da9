/*
 * Builds the two speller commands on one engine wrapper. Check opens the engine from dictionary
 * files, opens the user's word list, loads its words into the engine and hands an engine_speller
 * to run_spell_check. CVSSpellChk checks fixed files and reports a missing one to its failure
 * handler. CCSSpell finds its files by language number in IsReady and caches them. Either Check
 * stops with a message box before the page is touched if the engine or the word list cannot be
 * opened.
 */
#include "editing/spelling/speller_engines.h"

#include "core/errors/mapi_errors.h"
#include "core/log/trace_log.h"
#include "core/markup/page_charset.h"
#include "platform/locale/lcid.h"
#include "platform/spell/dictionary_catalogue.h"
#include "platform/spell/user_word_list.h"

#include <filesystem>

namespace editing {

namespace {

// An engine with the user's words in it, as the run asks for it.
class engine_speller final : public word_speller {
public:
    engine_speller(std::unique_ptr<platform::spell::spell_engine> engine, platform::spell::user_word_list user_words,
        platform::ui::UiHost& host)
        : engine_(std::move(engine)), user_words_(std::move(user_words)), host_(host)
    {
        // The user's words go into the engine before any check, so they pass from the first word;
        // lines holding no word are only logged.
        for (const auto& word : user_words_.words())
            engine_->add(word);
        for (const auto& line : user_words_.skipped())
            TRACE_LOG("engine_speller -- %s: %s holds no word, skipped\n", user_words_.path().c_str(), line.c_str());
    }

    bool check(std::string_view word) override { return engine_->check(word); }
    std::vector<std::string> suggest(std::string_view word) override { return engine_->suggest(word); }
    void ignore(std::string_view word) override { engine_->ignore(word); }
    void add(std::string_view word) override
    {
        // The engine learns the word first, so it passes for the rest of this run even when
        // appending to the list fails; an empty problem means the append succeeded.
        engine_->add(word);
        const auto problem = user_words_.append(word);
        if (problem.empty())
            return;
        TRACE_LOG("engine_speller -- \"%.*s\" not kept in %s: %s\n", static_cast<int>(word.size()), word.data(),
            user_words_.path().c_str(), problem.c_str());
        // The user counts on the word being known next time: they are told it will not be.
        host_.message_box("\"" + std::string(word) + "\" is accepted until this check ends but is not kept for the next: "
                + user_words_.path() + " " + problem + ".",
            platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
    }
    const platform::spell::word_characters& word_chars() const override { return engine_->word_chars(); }

private:
    std::unique_ptr<platform::spell::spell_engine> engine_;
    platform::spell::user_word_list user_words_;
    platform::ui::UiHost& host_;
};

// The user's list: one the Windows program wrote is in its code page (perhaps with UTF-8
// words added since) or in UTF-16 when saved so.
platform::spell::user_word_list open_user_words(const std::string& path)
{
    return platform::spell::user_word_list::open(path, core::decode_plain_lines);
}

spell_run_setup run_setup(const speller_services& services, bool spaced)
{
    // The two spellers' runs differ only in spaced: false gives markers like "#...#", true gives "
    // #...# ".
    return {services.host, services.dialogs, services.place, services.known_entity, spaced};
}

}

CVSSpellChk::CVSSpellChk(speller_services services, platform::spell::dictionary_files dictionary,
    std::string user_dictionary, failure_handler report_binding_failure)
    : services_(std::move(services)), dictionary_(std::move(dictionary)), user_dictionary_(std::move(user_dictionary)),
      report_binding_failure_(std::move(report_binding_failure))
{
}

bool CVSSpellChk::IsReady()
{
    // Both files must exist; an error from exists counts as missing, and only the first missing
    // file is reported.
    for (const auto* file : {&dictionary_.aff, &dictionary_.dic}) {
        std::error_code error;
        if (!std::filesystem::exists(*file, error)) {
            core::library_binding binding {false, report_binding_failure_, 2};
            core::report_binding_failure(binding, "Missing dictionary: %s", file->c_str());
            return false;
        }
    }
    return true;
}

void CVSSpellChk::Check(const document_pair& pair)
{
    std::string problem;
    // The engine is opened anew for each Check, so Ignore All lasts only for this run, while Add
    // also reaches the user's list.
    auto engine = platform::spell::spell_engine::open(dictionary_, problem);
    if (!engine) {
        TRACE_LOG("CVSSpellChk::Check() -- the dictionary cannot be used: %s\n", problem.c_str());
        services_.host.message_box(IDS_SPELL_LIBRARY_FAILED, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
        return;
    }
    auto user_words = open_user_words(user_dictionary_);
    if (!user_words.usable()) {
        TRACE_LOG("CVSSpellChk::Check() -- %s %s\n", user_dictionary_.c_str(), user_words.error().c_str());
        services_.host.message_box(IDS_SPELL_DICTIONARIES_FAILED,
            platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
        return;
    }
    engine_speller speller(std::move(engine), std::move(user_words), services_.host);
    run_spell_check(pair, speller, run_setup(services_, false));
}

CCSSpell::CCSSpell(speller_services services, std::vector<std::string> dictionary_folders,
    std::string user_dictionary, int lcid)
    : services_(std::move(services)), folders_(std::move(dictionary_folders)),
      user_dictionary_(std::move(user_dictionary)), lcid_(lcid)
{
}

bool CCSSpell::IsReady()
{
    // The catalogue is read on each call; the first entry with the setting's language number wins,
    // and its files are cached for Check.
    for (const auto& language : platform::spell::dictionary_catalogue(folders_)) {
        if (language.lcid == lcid_) {
            dictionary_ = language.files;
            return true;
        }
    }
    // The name serves only the log; a number with no name is logged as "unknown".
    const auto name = platform::locale::locale_name_of(lcid_);
    TRACE_LOG("CCSSpell::IsReady() -- no dictionary is installed for language %d (%s)\n", lcid_,
        name.empty() ? "unknown" : platform::locale::locale_display_name(name).c_str());
    return false;
}

void CCSSpell::Check(const document_pair& pair)
{
    // IsReady runs here only when nothing is cached, so Check works without an earlier IsReady
    // call, and later checks reuse the cached files.
    if (!dictionary_ && !IsReady())
        return;
    std::string problem;
    auto engine = platform::spell::spell_engine::open(*dictionary_, problem);
    if (!engine) {
        TRACE_LOG("CCSSpell::Check() -- the dictionary cannot be used: %s\n", problem.c_str());
        // The message carries the engine's cause, unlike the fixed string resource CVSSpellChk
        // shows.
        services_.host.message_box("Spelling cannot be checked: the dictionary cannot be used (" + problem + ").",
            platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
        return;
    }
    auto user_words = open_user_words(user_dictionary_);
    if (!user_words.usable()) {
        TRACE_LOG("CCSSpell::Check() -- %s %s\n", user_dictionary_.c_str(), user_words.error().c_str());
        services_.host.message_box("Spelling cannot be checked: the list of your words " + user_dictionary_ + " "
                + user_words.error() + ".",
            platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
        return;
    }
    engine_speller speller(std::move(engine), std::move(user_words), services_.host);
    run_spell_check(pair, speller, run_setup(services_, true));
}

}
