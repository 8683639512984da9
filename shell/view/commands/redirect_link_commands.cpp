/*
 * Inserts links to the form's redirector and edits the text of an existing one. Insert pastes
 * markup built by redirect_link_markup from the dialog's text. The properties command and its
 * update handler both test the element under the context-menu point with is_redirect_link, so the
 * menu item is enabled only when the command would open its dialog.
 */
#include "shell/view/commands/redirect_link_commands.h"

#include "conversion/bodies/text_body.h"
#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/vocab/pull_placeholders.h"
#include "editing/dialogs/link_dialogs.h"
#include "editing/document/marked_objects.h"
#include "shell/app_context.h"
#include "shell/view/wizard_view.h"

namespace shell {

using platform::prompts::IDOK;

std::string redirect_link_markup(const std::string& link_text)
{
    // is_redirect_link recognises this link by finding redirector_placeholder in the href, so the
    // placeholder has to survive in the href as written here.
    return "<a href=\"" + core::make_pull_placeholder(conversion::redirector_placeholder) + "\" target=_blank>"
        + core::escape_text(link_text, core::escape_mode::exact) + "</a>";
}

bool is_redirect_link(const html::element_ptr& element)
{
    if (!element || !core::equal_ignoring_case(element->tag_name(), "A"))
        return false;
    html::value href;
    // An element whose href cannot be read counts as no redirect link rather than as an error.
    if (platform::com::failed(element->get(html::facet::anchor, "href", href)))
        return false;
    return href.to_text().find(conversion::redirector_placeholder) != std::string::npos;
}

RedirectLinkCommands::RedirectLinkCommands(AppContext& context, CWizardView& view) : context_(context), view_(view)
{
}

void RedirectLinkCommands::register_commands(platform::ui::CommandRouter& router)
{
    router.on_command(ID_INSERT_REDIRECT_LINK, [this](int) { OnInsertRedirectLink(); });
    router.on_command(ID_REDIRECT_LINK_PROPERTIES, [this](int) { OnRedirectLinkProperties(); });
    router.on_update(ID_REDIRECT_LINK_PROPERTIES, [this](platform::ui::CmdUI& ui) { OnUpdateRedirectLinkProperties(ui); });
}

html::element_ptr RedirectLinkCommands::element_at_point()
{
    html::element_ptr element;
    std::string tag;
    view_.GetElementAtPoint(element, tag);
    return element;
}

void RedirectLinkCommands::OnInsertRedirectLink()
{
    editing::CRedirectLinkPropsDlg dialog(context_.services.dialogs, context_.services.ui);
    if (dialog.DoModal() == IDOK)
        editing::paste_marked_html(view_.GetHTMLDocument(), redirect_link_markup(dialog.link_text), false);
}

void RedirectLinkCommands::OnRedirectLinkProperties()
{
    auto anchor = element_at_point();
    if (!is_redirect_link(anchor))
        return;
    // The dialog is given the anchor so it starts from the link's current text; only OK writes the
    // text back.
    editing::CRedirectLinkPropsDlg dialog(context_.services.dialogs, context_.services.ui, anchor);
    if (dialog.DoModal() == IDOK)
        dialog.WriteLinkText(anchor);
}

void RedirectLinkCommands::OnUpdateRedirectLinkProperties(platform::ui::CmdUI& ui)
{
    ui.Enable(is_redirect_link(element_at_point()));
}

}
