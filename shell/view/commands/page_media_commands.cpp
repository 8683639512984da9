/*
 * Carries the view's page and media commands: horizontal rules, scripts, Flash movies, marquees,
 * background picture and sound, character set and symbols. Each handler takes the view's document
 * pair afresh, opens a dialog and changes the page only when it ends with OK. Commands that record
 * a file with the message's objects go through binding_, made only when a document manager is
 * given; without it they return at once and the set commands are greyed. Flash and marquee
 * properties act on the element under the context-menu point, looked up again on each command and
 * each update.
 */
#include "shell/view/commands/page_media_commands.h"

#include "core/util/strings.h"
#include "core/vocab/object_kinds.h"
#include "editing/dialogs/element_properties.h"
#include "core/markup/ascii.h"
#include "core/vocab/markup_snippets.h"
#include "editing/dialogs/flash_dialogs.h"
#include "editing/dialogs/insert_script_dlg.h"
#include "editing/dialogs/page_dialogs.h"
#include "editing/dialogs/rule_marquee_dialogs.h"
#include "editing/dialogs/symbol_dialog.h"
#include "editing/document/click_to_markers.h"
#include "editing/document/marked_objects.h"
#include "shell/app_context.h"
#include "shell/view/object_dialog_services.h"
#include "shell/view/wizard_view.h"

namespace shell {

using platform::prompts::IDOK;

std::string palette_rule_markup(int command)
{
    // The page's width as "100%": written with spaces ("100 % ") a browser reads 100 pixels.
    return "<hr width=\"100%\" size=\"" + std::to_string(command - ID_HORIZONTAL_LINE_CUSTOM) + "\" noshade >";
}

std::string script_block_markup(const std::string& script, int language)
{
    // Language 1 gives a VBScript block and any other value JScript; each hides the script in an
    // HTML comment closed with that language's own comment mark, ' or //.
    if (language == 1)
        return "&nbsp<script Language=VBScript>\n<!-- \n" + script + "\n'  -->\n</script>";
    return "&nbsp<script Language=JScript>\n<!-- \n" + script + "\n//  -->\n</script>";
}

PageMediaCommands::PageMediaCommands(AppContext& context, CWizardView& view, CTalverinDocManager* manager)
    : context_(context), view_(view)
{
    // binding_ stays null without a manager, and every handler that uses it checks it first.
    if (manager)
        binding_ = std::make_unique<ObjectDialogBinding>(context, *manager);
}

PageMediaCommands::~PageMediaCommands() = default;

void PageMediaCommands::register_commands(platform::ui::CommandRouter& router)
{
    // The range runs from the custom rule, which opens a dialog, through the palette sizes, which
    // paste at once.
    router.on_command(ID_HORIZONTAL_LINE_CUSTOM, ID_HORIZONTAL_LINE_8, [this](int id) { OnHorizontalLine(id); });
    router.on_command(ID_INSERT_SCRIPT, [this](int) { OnInsertScript(); });
    router.on_command(ID_INSERT_FLASH, [this](int) { OnInsertFlash(); });
    router.on_command(ID_FLASH_PROPERTIES, [this](int) { OnFlashProperties(); });
    router.on_command(ID_ACTIVATE_FLASH, [this](int) { OnActivateFlash(); });
    // One handler greys both Flash commands unless binding_ exists and a Flash object sits under
    // the point.
    router.on_update(ID_FLASH_PROPERTIES, ID_ACTIVATE_FLASH, [this](platform::ui::CmdUI& ui) { OnUpdateFlashCommand(ui); });
    router.on_command(ID_INSERT_MARQUEE, [this](int) { OnInsertMarquee(); });
    router.on_command(ID_MARQUEE_PROPERTIES, [this](int) { OnMarqueeProperties(); });
    router.on_update(ID_MARQUEE_PROPERTIES, [this](platform::ui::CmdUI& ui) { OnUpdateMarqueeProperties(ui); });
    router.on_command(ID_SET_BACKGROUND_IMAGE, [this](int) { OnSetBackgroundImage(); });
    router.on_command(ID_CLEAR_BACKGROUND_IMAGE, [this](int) { OnClearBackgroundImage(); });
    router.on_command(ID_SET_BACKGROUND_SOUND, [this](int) { OnSetBackgroundSound(); });
    router.on_command(ID_CLEAR_BACKGROUND_SOUND, [this](int) { OnClearBackgroundSound(); });
    router.on_command(ID_CHARSET, [this](int) { OnCharset(); });
    router.on_command(ID_INSERT_SYMBOL, [this](int) { OnInsertSymbol(); });
    // Without a document manager there is nowhere to record the picture or the sound.
    for (int id : {ID_SET_BACKGROUND_IMAGE, ID_SET_BACKGROUND_SOUND})
        router.on_update(id, [this](platform::ui::CmdUI& ui) { ui.Enable(binding_ != nullptr); });
}

html::element_ptr PageMediaCommands::element_at_point()
{
    html::element_ptr element;
    std::string tag;
    // The tag is dropped; callers test the element's tag or facet themselves.
    view_.GetElementAtPoint(element, tag);
    return element;
}

html::element_ptr PageMediaCommands::selected_flash_object()
{
    auto element = element_at_point();
    if (!element || !core::equal_ignoring_case(element->tag_name(), "OBJECT"))
        return nullptr;
    html::value classid;
    // A failed classid read counts as no match, so only an OBJECT whose classid equals
    // GetFlashClassId, ignoring case, is taken for a movie.
    if (platform::com::failed(element->get(html::facet::object, "classid", classid))
        || !core::equal_ignoring_case(classid.to_text(), core::GetFlashClassId()))
        return nullptr;
    return element;
}

void PageMediaCommands::show_message(unsigned id, unsigned type)
{
    context_.services.ui.message_box(context_.services.ui.strings().text(id), type);
}

void PageMediaCommands::OnHorizontalLine(int command)
{
    // The line-styles bar is hidden on either path, even when the custom dialog is cancelled.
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

void PageMediaCommands::OnInsertFlash()
{
    auto pair = view_.GetHTMLDocument();
    if (!pair.document || !binding_)
        return;
    editing::CFlashPropSheet sheet(binding_->dialog_context, context_.element_names, pair);
    if (sheet.DoModal() != IDOK)
        return;
    // The movie is recorded before the page changes: one that cannot be leaves the page as it was.
    const auto markup = sheet.BuildObjectMarkup(true);
    if (markup.empty())
        return;
    // A bare OBJECT goes in at the selection first; its outer HTML is swapped for the built markup
    // below.
    auto object = editing::insert_element_at_selection(pair, html::tag_id::object, false);
    if (!object)
        return;
    // The caret goes behind the movie, so that typing does not land among its parameters.
    auto behind = pair.document->markup().create_pointer();
    (void)behind->move_adjacent_to_element(object, html::adjacency::after_end);
    // Right gravity keeps the pointer behind content inserted at its spot, so it still marks the
    // place after the movie once the outer HTML is swapped.
    behind->set_gravity(html::gravity::right);
    // A failed swap ends the command before the caret moves or the message shows.
    if (platform::com::failed(object->put_outer_html(markup)))
        return;
    (void)editing::collapse_selection_at(pair, *behind);
    show_message(editing::IDS_FLASH_INSERTED, platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION);
}

void PageMediaCommands::OnFlashProperties()
{
    auto object = selected_flash_object();
    if (!object || !binding_)
        return;
    editing::CFlashPropSheet sheet(binding_->dialog_context, object, view_.GetHTMLDocument());
    // The existing object is rebuilt from the sheet only on OK.
    if (sheet.DoModal() == IDOK)
        (void)sheet.ReplaceObjectElement(object);
}

void PageMediaCommands::OnActivateFlash()
{
    // Anything under the point that is not a Flash object is ignored.
    if (auto object = selected_flash_object())
        (void)object->focus();
}

void PageMediaCommands::OnUpdateFlashCommand(platform::ui::CmdUI& ui)
{
    ui.Enable(binding_ && selected_flash_object());
}

void PageMediaCommands::OnInsertScript()
{
    editing::CInsertScriptDlg dialog(context_.services.dialogs, context_.services.ui);
    // The dialog opens with this text in its script box, and whatever the box holds on OK is
    // inserted.
    dialog.script = "Insert your script here:";
    if (dialog.DoModal() != IDOK)
        return;
    auto pair = view_.GetHTMLDocument();
    if (!pair.document)
        return;
    auto selection = pair.document->selection();
    auto range = selection ? selection->create_range() : nullptr;
    auto target = range ? range->parent_element() : nullptr;
    // No selection, range or parent element ends the command after the dialog, with nothing
    // inserted.
    if (!target)
        return;
    const auto markup = script_block_markup(dialog.script, dialog.language);
    // The service replaces a click-to placeholder with its own content, which would take a
    // script inside it away: the script follows the placeholder instead.
    if (auto placeholder = editing::enclosing_c2t_placeholder(target))
        (void)placeholder->insert_adjacent_html(html::adjacency::after_end, markup);
    else
        (void)target->insert_adjacent_html(html::adjacency::before_end, markup);
}

void PageMediaCommands::OnInsertMarquee()
{
    editing::CMarqueeProps dialog(context_.services.dialogs, context_.services.ui);
    if (dialog.DoModal() != IDOK)
        return;
    const auto pair = view_.GetHTMLDocument();
    // The marquee takes the dialog's settings once it is on the page, and the selection then moves
    // behind it.
    if (auto marquee = editing::insert_element_at_selection(pair, html::tag_id::marquee, false)) {
        dialog.ApplyToMarquee(marquee);
        (void)editing::select_after_element(pair, marquee);
    }
}

void PageMediaCommands::OnMarqueeProperties()
{
    auto marquee = element_at_point();
    // Only an element with the marquee facet opens the dialog, matching OnUpdateMarqueeProperties.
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

void PageMediaCommands::OnSetBackgroundImage()
{
    auto pair = view_.GetHTMLDocument();
    auto body = pair.document ? pair.document->body() : nullptr;
    if (!body || !body->has(html::facet::body) || !binding_)
        return;
    html::value background;
    (void)body->get(html::facet::body, "background", background);
    // Whatever the read of the background attribute left in the value seeds the dialog; the body
    // changes only on OK.
    editing::CBgImgPropsDlg dialog(binding_->dialog_context, background.to_text());
    if (dialog.DoModal() == IDOK)
        (void)dialog.ApplyToBody(body);
}

void PageMediaCommands::OnClearBackgroundImage()
{
    auto pair = view_.GetHTMLDocument();
    auto body = pair.document ? pair.document->body() : nullptr;
    // Clearing needs no binding_, so it works without a document manager.
    if (!body || !body->has(html::facet::body))
        return;
    // The picture's record stays with the message's objects.
    (void)body->put(html::facet::body, "background", html::value());
    (void)body->set_attribute("quorbis_id", html::value(std::string()));
}

void PageMediaCommands::OnSetBackgroundSound()
{
    auto pair = view_.GetHTMLDocument();
    if (!pair.document || !binding_)
        return;
    auto sound = editing::find_bgsound_element(pair);
    // With no sound on the page the dialog starts from a loop of -1, number 0 and an empty
    // location.
    int loop = -1;
    std::int32_t number = 0;
    std::string location;
    if (sound) {
        int kind = core::unknown;
        int read = 0;
        editing::read_element_object_id(sound, read, kind);
        // The number is kept only when the element's object kind is pullfile; any other kind gives
        // 0.
        number = kind == core::pullfile ? read : 0;
        html::value value;
        (void)sound->get_attribute("quorbis_src_bgsound", value);
        location = value.to_text();
        // A failed loop read keeps -1 rather than whatever the value held.
        loop = platform::com::failed(sound->get(html::facet::bgsound, "loop", value)) ? -1 : value.to_int32();
    }
    editing::CBgSound dialog(binding_->dialog_context, context_.last_sound_folder, loop, number, location);
    if (dialog.DoModal() != IDOK)
        return;
    // Marks an element created here, so only such an element is removed when recording fails
    // below.
    const bool made = !sound;
    if (made) {
        auto& markup = pair.document->markup();
        auto at = markup.create_pointer();
        auto body = pair.document->body();
        // The new element goes in at the start of the body; a missing body or any failed step
        // shows a message and records nothing.
        if (!body || platform::com::failed(markup.create_element(html::tag_id::bgsound, "", sound))
            || platform::com::failed(at->move_adjacent_to_element(body, html::adjacency::after_begin))
            || platform::com::failed(markup.insert_element(sound, *at, *at))) {
            show_message(IDS_BGSOUND_NOT_INSERTED, platform::prompts::MB_OK | platform::prompts::MB_ICONSTOP);
            return;
        }
    }
    // A sound that could not be recorded leaves no element of its own behind.
    if (!dialog.ApplyToBgSound(sound) && made)
        (void)pair.document->markup().remove_element(sound);
}

void PageMediaCommands::OnClearBackgroundSound()
{
    // The message shows only when remove_bgsound reports a sound removed.
    if (editing::remove_bgsound(view_.GetHTMLDocument()))
        show_message(IDS_BGSOUND_DELETED, platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION);
}

void PageMediaCommands::OnCharset()
{
    auto pair = view_.GetHTMLDocument();
    if (!pair.document)
        return;
    editing::CCharsetDlg dialog(context_.services.dialogs, context_.services.ui);
    // The dialog starts from the page's current character set.
    dialog.charset = pair.document->charset();
    if (dialog.DoModal() != IDOK)
        return;
    // A charset the page refuses is named in the message, and the setting below keeps its old
    // value.
    if (platform::com::failed(pair.document->put_charset(dialog.charset))) {
        context_.services.ui.message_box(
            core::format_text_arguments(context_.services.ui.strings().text(IDS_CHARSET_REFUSED), {dialog.charset}),
            platform::prompts::MB_OK | platform::prompts::MB_ICONEXCLAMATION);
        return;
    }
    // The setting is stored only after the page has taken the charset.
    context_.settings.doc_charset = dialog.charset;
}

void PageMediaCommands::OnInsertSymbol()
{
    // The symbol bitmaps are read from the resources location; the dialog's result is not used
    // here.
    editing::CInsertSymbol dialog(context_.services.dialogs, context_.services.ui, view_.GetHTMLDocument(),
        context_.services.locations.resources + "/talverin/bitmaps");
    (void)dialog.DoModal();
}

}
