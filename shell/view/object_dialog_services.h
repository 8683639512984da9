#pragma once

// The program's binding of the views' dialogs and services (ViewObjectServices): the
// picture, pull-file, link, bookmark and click-to-talk dialogs over the document manager's
// object dictionary, the plain-text preview and the spellers.

#include "editing/dialogs/object_store.h"
#include "editing/spelling/spell_dialog.h"
#include "shell/view/view_services.h"

namespace shell {

struct AppContext;
class CTalverinDocManager;

// The object dialogs' store: the document manager's object dictionary and working folder.
class DictionaryObjectStore final : public editing::ObjectStore {
public:
    explicit DictionaryObjectStore(CTalverinDocManager& manager) : manager_(manager) { }

    std::optional<picture_record> UpdatePicture(int kind, const std::string& source, const std::string& text,
        std::int32_t pulled, std::int32_t id) override;
    std::optional<flash_record> UpdateFlashFile(int kind, const std::string& source, std::int32_t pulled,
        std::int32_t id) override;
    std::optional<pullfile_record> UpdatePullFile(int kind, const std::string& source, std::int32_t pulled,
        const std::string& picture_source, const std::string& picture_text, std::int32_t picture_pulled,
        std::int32_t show_size, std::int32_t id) override;
    std::optional<clickto_record> UpdateClickTo(int kind, const std::string& text, const std::string& target,
        const std::string& picture_source, const std::string& picture_text, std::int32_t picture_pulled,
        std::int32_t id) override;
    const object_maps& known(int kind) override;
    std::string GetTempFolder() override;

private:
    CTalverinDocManager& manager_;
};

// The program's object dialogs over a document manager: its store and what the dialogs are
// made with.
struct ObjectDialogBinding {
    ObjectDialogBinding(AppContext& context, CTalverinDocManager& manager);
    ObjectDialogBinding(const ObjectDialogBinding&) = delete;
    ObjectDialogBinding& operator=(const ObjectDialogBinding&) = delete;

    DictionaryObjectStore store;
    editing::ObjectDialogContext dialog_context;
};

// Commands 32771-32776 (hyperlink, picture, pull file, click-to, forward to a friend,
// mail-to), 32778 (bookmark), 291 and 292 (click-to-talk form and button), 32824 (text
// preview) and 32793 (spelling).
class ObjectDialogServices final : public ViewObjectServices {
public:
    // The document manager's markup declarations also tell character references apart for
    // the spellers.
    ObjectDialogServices(AppContext& context, CTalverinDocManager& manager);

    bool has(int command) const override;
    std::optional<InsertChoice> run_insert_dialog(int command, int document_kind,
        const editing::document_pair& pair) override;
    int run_bookmark_dialog(const editing::document_pair& pair, std::string& anchor_html,
        html::element_ptr& existing) override;
    bool has_click_to_talk(int command, const editing::document_pair& pair) override;
    bool run_click_to_talk_dialog(int command, const editing::document_pair& pair, CWizardConfig& config) override;
    // The text preview in the editor's default font.
    void show_text_preview(const std::string& html, const std::string& title,
        const std::optional<platform::ui::rect>& view_area) override;
    // 0: the integrated speller with the program's own dictionary (Debian's en_US); any
    // other: the speller registered for the language.
    std::unique_ptr<editing::CSpellChecker> make_speller(int engine, const std::string& user_dictionary,
        int lcid) override;

    // What the object dialogs are made with, for the commands of other parts.
    const editing::ObjectDialogContext& dialog_context() const { return binding_.dialog_context; }

private:
    AppContext& context_;
    CTalverinDocManager& manager_;
    ObjectDialogBinding binding_;
    editing::spell_dialog_place spell_place_;
};

}
