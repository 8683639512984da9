#pragma once

// The view of the HTML message: the editing view with the page written out for saving (the
// form wrapper, the validation script and the program's head declarations), the unchanged
// test against the stored page, and the message document's access to the page.

#include "shell/documents/message_view.h"
#include "shell/view/commands/form_commands.h"
#include "shell/view/commands/page_media_commands.h"
#include "shell/view/commands/redirect_link_commands.h"
#include "shell/view/commands/table_commands.h"
#include "shell/lite/html_lite_wizard_view.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr int ID_BULLET = 32790;
inline constexpr int ID_NUMBERED_LIST = 32791;
inline constexpr int ID_SINGLE_SPACING = 33076;
inline constexpr int ID_PREVIEW_HTML = 32820;
inline constexpr int ID_COLORS_TOOLBAR = 32799;
inline constexpr int ID_DEFAULT_FONT = 33000;
inline constexpr int ID_LINE_BREAK = 32817;
inline constexpr int ID_HORIZONTAL_LINE_PALETTE = 33009;
inline constexpr int ID_UNUSED_32910 = 32910;
inline constexpr int ID_UNUSED_32985 = 32985;

class CTalverinView final : public CHTMLLiteWizardView, public MessageView {
public:
    CTalverinView(AppContext& context, CTalverinDocManager* manager);

    // The page ready to save: the validation script rewritten first, then the page copied
    // through the form wrapper (form-registration mode, secure submission, Form Creation
    // mode, validation) and its head stamped with the program's declarations.
    void WritePageHTML(unsigned flags, const page_output& output) override;
    // The page's text as the off-screen page loader reads it; with `store` the document
    // manager also learns which objects the text refers to.
    std::string GetPageText(bool store) override;
    // The start page; Form Creation mode ends.
    void LoadBlankPage() override;
    // The message's HTML-lite body (flags 17) as the HTML-lite preview.
    void ShowLitePreview() override;

    // MessageView
    bool has_page() const override;
    bool write_page_text(unsigned flags, const page_output& output) override;
    void show_page(std::string html) override;
    void navigate_to_start_page() override { LoadBlankPage(); }
    bool form_creation_mode() const override { return form_creation_mode_; }
    // The mode, shown on the frame's Form Creation button and menu item.
    void set_form_creation_mode(bool on) override;
    // Whether the message's form posts to the service's secure address.
    bool secure_submission() const { return secure_submission_; }
    void set_secure_submission(bool secure) override { secure_submission_ = secure; }
    bool is_page_unchanged(const stored_page& stored) override;
    std::string form_field(std::string_view name) override;
    void set_form_registration(const std::string& form_name, const std::string& database) override;
    bool has_submit_input() override;
    const shell::broadcast_form& broadcast_form() const override { return broadcast_form_; }
    void set_broadcast_form(shell::broadcast_form form) override { broadcast_form_ = std::move(form); }
    void UpdateRedirectScript() override;
    // Image Map Editor (299): the chosen picture's map edited in the image-map editor and
    // put back in front of the picture, its links registered with the message's objects.
    void OnEditImageMap();

protected:
    // A page the document handed over before the site existed, else the start page.
    void LoadInitialPage() override;
    // A page the document handed over is loaded: the document learns how the editor writes it.
    void OnPageComplete() override;

private:
    // The page as the unchanged test writes it.
    bool write_page_for_unchanged_test(const page_output& output);
    // Loads the page into the site's document.
    void load_page(html::document& document, std::string html);
    void register_commands();
    void OnListCommand(html::command editing_command);
    void OnSingleSpacing();
    // Enabled while the editing component enables its colour command.
    void OnUpdateColorsToolbar(platform::ui::CmdUI& ui);
    // Enabled while the document's selection gives a text range.
    void OnUpdateDefaultFont(platform::ui::CmdUI& ui);
    // The page as it is saved, shown under "HTML Document Preview" from the working folder,
    // where its pictures' relative names resolve.
    void OnPreviewHtml();
    // The insert commands are enabled unless a control is selected or an element other
    // than the BODY is active.
    bool may_insert();

    bool form_creation_mode_ = false;
    // Whether the message's form posts to the service's secure address.
    bool secure_submission_ = false;
    shell::broadcast_form broadcast_form_;
    std::optional<std::string> page_to_show_;
    FormCommands form_commands_ {context(), *this, form_creation_mode_, secure_submission_};
    TableCommands table_commands_ {context(), *this, manager()};
    PageMediaCommands page_media_commands_ {context(), *this, manager()};
    RedirectLinkCommands redirect_link_commands_ {context(), *this};
};

// The factory of the first template's view, over the document manager `manager` gives.
void install_message_view(AppContext& context, std::function<platform::ui::DocManager*()> manager);

}
