#pragma once

// The program's binding of the views' dialogs and services (ViewObjectServices): the
// plain-text preview and the spellers so far; the insert dialogs join it as they come.

#include "editing/spelling/spell_dialog.h"
#include "shell/view/view_services.h"

#include <functional>

namespace shell {

struct AppContext;
class CTalverinDocManager;

class ObjectDialogServices final : public ViewObjectServices {
public:
    // `manager` gives the document manager, whose markup declarations tell character
    // references apart; none while it does not exist.
    ObjectDialogServices(AppContext& context, std::function<CTalverinDocManager*()> manager);

    bool has(int command) const override;
    // The insert, bookmark and click-to-talk dialogs are not bound yet: `has` keeps their
    // commands disabled, so these are never asked; they answer as a cancelled dialog.
    std::optional<InsertChoice> run_insert_dialog(int command, int document_kind,
        const editing::document_pair& pair) override;
    int run_bookmark_dialog(const editing::document_pair& pair, std::string& anchor_html,
        html::element_ptr& existing) override;
    bool has_click_to_talk(int command, const editing::document_pair& pair) override;
    bool run_click_to_talk_dialog(int command, const editing::document_pair& pair, std::string& center,
        std::string& service) override;
    // The text preview in the editor's default font.
    void show_text_preview(const std::string& html, const std::string& title,
        const std::optional<platform::ui::rect>& view_area) override;
    // 0: the integrated speller with the program's own dictionary (Debian's en_US); any
    // other: the speller registered for the language.
    std::unique_ptr<editing::CSpellChecker> make_speller(int engine, const std::string& user_dictionary,
        int lcid) override;

private:
    AppContext& context_;
    std::function<CTalverinDocManager*()> manager_;
    editing::spell_dialog_place spell_place_;
};

}
