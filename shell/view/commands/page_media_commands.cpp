#include "shell/view/commands/page_media_commands.h"

#include "editing/dialogs/insert_script_dlg.h"
#include "editing/dialogs/rule_marquee_dialogs.h"
#include "editing/document/marked_objects.h"
#include "shell/app_context.h"
#include "shell/view/object_dialog_services.h"
#include "shell/view/wizard_view.h"

namespace shell {

using platform::prompts::IDOK;

std::string palette_rule_markup(int command)
{
    return "<hr width=\"100 % \" size=\"" + std::to_string(command - ID_HORIZONTAL_LINE_CUSTOM) + "\" noshade >";
}

std::string script_block_markup(const std::string& script, int language)
{
    if (language == 1)
        return "&nbsp<script Language=VBScript>\n<!-- \n" + script + "\n'  -->\n</script>";
    return "&nbsp<script Language=JScript>\n<!-- \n" + script + "\n//  -->\n</script>";
}

PageMediaCommands::PageMediaCommands(AppContext& context, CWizardView& view, CTalverinDocManager* manager)
    : context_(context), view_(view)
{
    if (manager)
        binding_ = std::make_unique<ObjectDialogBinding>(context, *manager);
}

PageMediaCommands::~PageMediaCommands() = default;

void PageMediaCommands::register_commands(platform::ui::CommandRouter& router)
{
    router.on_command(ID_HORIZONTAL_LINE_CUSTOM, ID_HORIZONTAL_LINE_8, [this](int id) { OnHorizontalLine(id); });
    router.on_command(ID_INSERT_SCRIPT, [this](int) { OnInsertScript(); });
    router.on_command(ID_INSERT_MARQUEE, [this](int) { OnInsertMarquee(); });
    router.on_command(ID_MARQUEE_PROPERTIES, [this](int) { OnMarqueeProperties(); });
    router.on_update(ID_MARQUEE_PROPERTIES, [this](platform::ui::CmdUI& ui) { OnUpdateMarqueeProperties(ui); });
}

html::element_ptr PageMediaCommands::element_at_point()
{
    html::element_ptr element;
    std::string tag;
    view_.GetElementAtPoint(element, tag);
    return element;
}

void PageMediaCommands::show_message(unsigned id, unsigned type)
{
    context_.services.ui.message_box(context_.services.ui.strings().text(id), type);
}

void PageMediaCommands::OnHorizontalLine(int command)
{
    if (auto* frame = view_.GetParentFrame())
        frame->HideLineStylesBar();
    auto pair = view_.GetHTMLDocument();
    if (command != ID_HORIZONTAL_LINE_CUSTOM) {
        editing::paste_marked_html(pair, palette_rule_markup(command), false);
        return;
    }
    editing::CHrProperties dialog(context_.services.dialogs, context_.services.ui);
    if (dialog.DoModal() == IDOK)
        editing::paste_marked_html(pair, dialog.markup, false);
}

void PageMediaCommands::OnInsertScript()
{
    editing::CInsertScriptDlg dialog(context_.services.dialogs, context_.services.ui);
    dialog.script = "Insert your script here:";
    if (dialog.DoModal() != IDOK)
        return;
    auto pair = view_.GetHTMLDocument();
    if (!pair.document)
        return;
    auto selection = pair.document->selection();
    auto range = selection ? selection->create_range() : nullptr;
    auto target = range ? range->parent_element() : nullptr;
    if (target)
        (void)target->insert_adjacent_html(html::adjacency::before_end, script_block_markup(dialog.script, dialog.language));
}

void PageMediaCommands::OnInsertMarquee()
{
    editing::CMarqueeProps dialog(context_.services.dialogs, context_.services.ui);
    if (dialog.DoModal() != IDOK)
        return;
    if (auto marquee = editing::insert_element_at_selection(view_.GetHTMLDocument(), html::tag_id::marquee, false))
        dialog.ApplyToMarquee(marquee);
}

void PageMediaCommands::OnMarqueeProperties()
{
    auto marquee = element_at_point();
    if (!marquee || !marquee->has(html::facet::marquee))
        return;
    editing::CMarqueeProps dialog(marquee, context_.services.dialogs, context_.services.ui);
    if (dialog.DoModal() == IDOK)
        dialog.ApplyToMarquee(marquee);
}

void PageMediaCommands::OnUpdateMarqueeProperties(platform::ui::CmdUI& ui)
{
    auto element = element_at_point();
    ui.Enable(element && element->has(html::facet::marquee));
}

}
