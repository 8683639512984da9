/*
 * Walks the page body once as text, with its tags, comments, scripts and pull placeholders swapped
 * for markers. Each word goes to the speller, and each word it rejects goes to the user. Verdicts
 * are cached per word, and Change All answers become automatic replacements. Changes collect in
 * text_ until write_back restores the hidden parts and replaces the body's inner HTML, which
 * happens before each question and at the end, and only when something changed.
 */
#include "editing/spelling/spell_run.h"

#include "core/log/trace_log.h"
#include "core/markup/escape.h"
#include "editing/document/editing_commands.h"
#include "editing/spelling/tag_markers.h"

#include <optional>
#include <unordered_map>

namespace editing {

namespace {

// The wait cursor goes while the user is asked and comes back after.
class wait_cursor_pause {
public:
    // Ends the wait cursor on construction and restarts it on destruction, so the scope in ask
    // covers only DoModal.
    explicit wait_cursor_pause(platform::ui::UiHost& host) : host_(host) { host_.end_wait_cursor(); }
    ~wait_cursor_pause() { host_.begin_wait_cursor(); }
    wait_cursor_pause(const wait_cursor_pause&) = delete;
    wait_cursor_pause& operator=(const wait_cursor_pause&) = delete;

private:
    platform::ui::UiHost& host_;
};

// The name inside a character reference ("nbsp" of "&nbsp;").
bool is_entity_name(std::string_view text, const platform::spell::word_span& word, const spell_run_setup& setup)
{
    const auto end = word.offset + word.length;
    // Example: in "a&nbsp;b" the word "nbsp" has offset 2 and length 4, so text[1] is '&' and
    // text[6] is ';', and "&nbsp;" goes to known_entity. A word at either end of the text, or a
    // setup without known_entity, is never an entity name.
    if (word.offset == 0 || end >= text.size() || text[word.offset - 1] != '&' || text[end] != ';' || !setup.known_entity)
        return false;
    return setup.known_entity(text.substr(word.offset - 1, word.length + 2));
}

// One run over one page.
class spell_run {
public:
    spell_run(const document_pair& pair, word_speller& speller, const spell_run_setup& setup)
        : pair_(pair), body_(pair.document ? pair.document->body() : nullptr), speller_(speller), setup_(setup)
    {
    }

    spell_run_result run()
    {
        platform::ui::WaitCursor wait(setup_.host);
        std::string page;
        // A missing document or body, or a failed read, returns the empty result before
        // write_back, so body_ is never used null.
        if (!body_ || html::failed(body_->inner_html(page))) {
            TRACE_LOG("spell_run -- the page has no body to check\n");
            return result_;
        }
        // The marker words are chosen so that neither occurs in the page; tags_ must be set before
        // any marker lookup or put_back.
        tags_.emplace(choose_marker_words(page), setup_.spaced_markers);
        text_ = tags_->hide_tags(page);
        std::size_t at = 0;
        while (!result_.cancelled) {
            const auto word = platform::spell::next_word(text_, at, speller_.word_chars());
            if (!word)
                break;
            at = word->offset + word->length;
            if (word->offset > 0) {
                // A word just after a '#' may be a marker's prefix word; the whole marker is
                // skipped so its number is never checked, and a length of 0 means no marker starts
                // there.
                if (const auto marker = tags_->marker_length_at(text_, word->offset - 1)) {
                    at = word->offset - 1 + marker;
                    continue;
                }
            }
            if (is_entity_name(text_, *word, setup_))
                continue;
            const std::string questioned = text_.substr(word->offset, word->length);
            if (is_correct(questioned))
                continue;
            // Only words the speller rejected reach this point, so a Change All answer replaces
            // later rejected copies without asking.
            if (auto automatic = change_all_.find(questioned); automatic != change_all_.end()) {
                at = replace(*word, automatic->second);
                continue;
            }
            at = ask(*word, questioned);
        }
        write_back();
        return result_;
    }

private:
    bool is_correct(const std::string& word)
    {
        // The false placeholder is inserted first, and the speller is asked only when the word is
        // new. Ignore All and Add overwrite the verdict with true.
        auto [known, added] = verdicts_.try_emplace(word, false);
        if (added)
            known->second = speller_.check(word);
        return known->second;
    }

    // Asks about the word and applies the answer; where the check goes on.
    std::size_t ask(const platform::spell::word_span& word, const std::string& questioned)
    {
        // Pending changes reach the page first so the user sees them; write_back leaves text_ as
        // it is, so word offsets stay valid.
        write_back();
        CSpellDialog dialog(setup_.dialogs, setup_.host, setup_.place);
        dialog.word = questioned;
        dialog.suggestions = speller_.suggest(questioned);
        int answer = 0;
        {
            wait_cursor_pause pause(setup_.host);
            answer = dialog.DoModal();
        }
        ++result_.dialogs;
        switch (answer) {
        case CSpellDialog::IDC_IGNORE_ALL:
            speller_.ignore(questioned);
            verdicts_[questioned] = true;
            break;
        case CSpellDialog::IDC_CHANGE_ALL:
            change_all_[questioned] = dialog.change_to;
            return replace(word, dialog.change_to);
        case CSpellDialog::IDC_CHANGE:
            return replace(word, dialog.change_to);
        case CSpellDialog::IDC_ADD:
            speller_.add(questioned);
            verdicts_[questioned] = true;
            break;
        case platform::ui::IDCANCEL:
            result_.cancelled = true;
            break;
        default: // Ignore, or the dialog could not be shown
            break;
        }
        return word.offset + word.length;
    }

    // The word replaced by the text, escaped; where the check goes on.
    std::size_t replace(const platform::spell::word_span& word, const std::string& replacement)
    {
        // The check resumes after the escaped text: a word at offset 10 replaced by 6 escaped
        // characters resumes at 16, so the replacement is not checked again.
        const auto escaped = core::escape_text(replacement, core::escape_mode::exact);
        text_.replace(word.offset, word.length, escaped);
        pending_ = true;
        return word.offset + escaped.size();
    }

    void write_back()
    {
        // pending_ is cleared before writing, so a failed write is not retried and write_backs
        // counts attempts.
        if (!pending_)
            return;
        pending_ = false;
        ++result_.write_backs;
        if (html::failed(body_->put_inner_html(tags_->put_back(text_)))) {
            TRACE_LOG("spell_run -- the checked text could not be put back into the page\n");
            return;
        }
        // The page's content is new: the caret goes to its start rather than around all of it,
        // where the next key typed would replace the whole message.
        if (auto range = get_selection_text_range(pair_);
            range && html::succeeded(range->move_to_element_text(body_)) && html::succeeded(range->collapse(true)))
            (void)range->select();
    }

    const document_pair& pair_;
    html::element_ptr body_;
    word_speller& speller_;
    const spell_run_setup& setup_;
    std::optional<hidden_tags> tags_;
    std::string text_;
    std::unordered_map<std::string, bool> verdicts_;
    std::unordered_map<std::string, std::string> change_all_;
    bool pending_ = false;
    spell_run_result result_;
};

}

spell_run_result run_spell_check(const document_pair& pair, word_speller& speller, const spell_run_setup& setup)
{
    return spell_run(pair, speller, setup).run();
}

}
