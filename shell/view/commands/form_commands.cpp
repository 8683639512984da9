/*
 * Wires the form menu to the view and edits the page's form fields. register_commands binds an ID
 * range: ID_FORM_CREATION toggles Form Creation mode, and each other ID in the range opens the
 * matching field dialog, whose markup is pasted at the selection. Form Field Properties reopens
 * the same dialog kinds on the element under the context-menu point, picked by its tag and, for
 * INPUT, by its type attribute, and writes back only on OK. The mode and the secure submission
 * flag are references into the view, so a change made here is the view's own value at once.
 */
#include "shell/view/commands/form_commands.h"

#include "core/markup/ascii.h"
#include "editing/dialogs/drop_down_dialogs.h"
#include "editing/dialogs/form_field_dialogs.h"
#include "editing/document/form_scripts.h"
#include "editing/document/marked_objects.h"
#include "shell/app_context.h"
#include "shell/view/view_frame.h"
#include "shell/view/wizard_view.h"

namespace shell {

namespace {

using namespace editing;
using platform::prompts::IDOK;

editing::form_dialog_context dialog_context(AppContext& context)
{
    // Built fresh for each command from the shared context, so every field dialog gets the same
    // services and element names.
    return {context.services.dialogs, context.services.ui, context.element_names};
}

// The markup of a new field whose dialog ended with OK; empty otherwise.
template <class Dialog, class... Arguments>
std::string new_field_markup(Arguments&&... arguments)
{
    // The arguments pass through unchanged, so one helper serves each dialog built from the
    // context and the document pair; a cancelled dialog gives an empty string, which insert_field
    // reads as nothing to paste.
    Dialog dialog(std::forward<Arguments>(arguments)...);
    return dialog.DoModal() == IDOK ? dialog.markup : std::string();
}

bool is_field_tag(const std::string& tag)
{
    // These four tags are the ones OnFormFieldProperties handles; INPUT also needs a known type
    // and TEXTAREA and SELECT their facet, so the command can be enabled here yet open nothing.
    return tag == "INPUT" || tag == "TEXTAREA" || tag == "LABEL" || tag == "SELECT";
}

}

void FormCommands::register_commands(platform::ui::CommandRouter& router)
{
    // The command range starts at ID_FORM_CREATION (34003) but the update range below starts at
    // ID_FORM_ONE_LINE_TEXT (34004), so the mode toggle is never greyed by OnUpdateFormElement.
    router.on_command(ID_FORM_CREATION, ID_FORM_DROP_DOWN, [this](int id) { OnFormElement(id); });
    router.on_update(ID_FORM_ONE_LINE_TEXT, ID_FORM_DROP_DOWN, [this](platform::ui::CmdUI& ui) { OnUpdateFormElement(ui); });
    router.on_command(ID_FORM_FIELD_PROPERTIES, [this](int) { OnFormFieldProperties(); });
    router.on_update(ID_FORM_FIELD_PROPERTIES, [this](platform::ui::CmdUI& ui) { OnUpdateFormFieldProperties(ui); });
}

void FormCommands::OnFormElement(int id)
{
    if (id == ID_FORM_CREATION)
        switch_form_creation_mode();
    else
        insert_field(id);
}

void FormCommands::switch_form_creation_mode()
{
    // The flag flips first, so the frame's check mark and the form removal below both follow the
    // new value; switching the mode off leaves the page as it is.
    form_creation_mode_ = !form_creation_mode_;
    if (auto* frame = view_.GetParentFrame())
        frame->CheckFormCreationMode(form_creation_mode_);
    auto pair = view_.GetHTMLDocument();
    if (!form_creation_mode_ || !pair.document)
        return;
    // The page's forms go, their fields and text stay; the page writer wraps the message's
    // one form around them.
    auto forms = pair.document->forms();
    // Walking down from the last index means a collection that shrinks as forms go still has an
    // item at each index left to visit; with three forms i runs 2, 1, 0, and a null collection
    // starts at -1 so the loop never runs.
    for (long i = forms ? forms->length() - 1 : -1; i >= 0; --i) {
        if (auto form = forms->item(i))
            (void)pair.document->markup().remove_element(form);
    }
}

void FormCommands::insert_field(int id)
{
    auto pair = view_.GetHTMLDocument();
    const auto context = dialog_context(context_);
    std::string markup;
    // An ID without a case returns before anything is pasted.
    switch (id) {
    case ID_FORM_ONE_LINE_TEXT:
        markup = new_field_markup<COneLineEditBoxDlg>(context, pair);
        break;
    case ID_FORM_SCROLLING_TEXT:
        markup = new_field_markup<CScrollingLineDlg>(context, pair);
        break;
    case ID_FORM_PUSH_BUTTON: {
        CButtonDlg dialog(context, pair);
        // Only a Submit button chosen with OK sets how the message's form is submitted.
        if (dialog.DoModal() == IDOK) {
            markup = dialog.markup;
            if (dialog.type == 1)
                secure_submission_ = dialog.secure != 0;
        }
        break;
    }
    case ID_FORM_CHECK_BOX:
    case ID_FORM_RADIO_BUTTON: {
        // The radio flag picks both the dialog template and the group handling below.
        const bool radio = id == ID_FORM_RADIO_BUTTON;
        CCheckRadioDlg dialog(radio, radio ? CCheckRadioDlg::IDD_RADIO : CCheckRadioDlg::IDD_CHECK_BOX, context, pair);
        if (dialog.DoModal() == IDOK) {
            markup = dialog.markup;
            // The group is unchecked before the paste further down, while the new button is not
            // yet on the page.
            if (radio && dialog.checked)
                uncheck_radio_group(pair, dialog.name);
        }
        break;
    }
    case ID_FORM_LABEL:
        markup = new_field_markup<CLabelPropertiesDlg>(context, pair);
        break;
    case ID_FORM_HIDDEN_FIELD:
        markup = new_field_markup<CHiddenFieldPropDlg>(context, pair);
        break;
    case ID_FORM_DROP_DOWN:
        markup = new_field_markup<CDropDownPropertiesDlg>(context, pair);
        break;
    default:
        return;
    }
    if (!markup.empty())
        paste_marked_html(pair, markup, false);
}

void FormCommands::OnUpdateFormElement(platform::ui::CmdUI& ui)
{
    auto pair = view_.GetHTMLDocument();
    // Insertion is offered only in Form Creation mode, and not while a control is selected or the
    // active element is outside the body.
    ui.Enable(form_creation_mode_ && !is_control_selection(pair) && !is_non_body_element_active(pair));
}

void FormCommands::OnFormFieldProperties()
{
    html::element_ptr element;
    std::string tag;
    // No element under the point ends the command; the tag decides which dialog opens.
    view_.GetElementAtPoint(element, tag);
    if (!element)
        return;
    auto pair = view_.GetHTMLDocument();
    const auto context = dialog_context(context_);
    if (tag == "INPUT") {
        html::value read;
        // A failed read or an empty type attribute ends the command without a dialog.
        if (platform::com::failed(element->get(html::facet::input, "type", read)) || read.to_text().empty())
            return;
        // Lowercased first, so "TEXT" and "Text" both open the one-line dialog.
        const auto type = core::ascii_lowercase(read.to_text());
        if (type == "text") {
            COneLineEditBoxDlg dialog(context, element, pair);
            if (dialog.DoModal() == IDOK)
                dialog.write_text_box_element();
        } else if (type == "checkbox" || type == "radio") {
            const bool radio = type == "radio";
            CCheckRadioDlg dialog(radio, radio ? CCheckRadioDlg::IDD_RADIO : CCheckRadioDlg::IDD_CHECK_BOX, context,
                element, pair);
            if (dialog.DoModal() == IDOK) {
                if (radio && dialog.checked)
                    uncheck_radio_group(pair, dialog.name);
                dialog.write_check_radio_element();
            }
        } else if (type == "button" || type == "reset" || type == "submit") {
            // The dialog starts from the current secure_submission_ value and, for the same type
            // that sets it on insertion, writes it back.
            CButtonDlg dialog(context, element, secure_submission_, pair);
            if (dialog.DoModal() == IDOK) {
                dialog.write_button_element();
                if (dialog.type == 1)
                    secure_submission_ = dialog.secure != 0;
            }
        } else if (type == "hidden") {
            CHiddenFieldPropDlg dialog(context, element, pair);
            if (dialog.DoModal() == IDOK)
                dialog.write_hidden_element();
        }
    } else if (tag == "TEXTAREA" && element->has(html::facet::textarea)) {
        CScrollingLineDlg dialog(context, element, pair);
        if (dialog.DoModal() == IDOK)
            dialog.write_text_area_element();
    } else if (tag == "LABEL") {
        CLabelPropertiesDlg dialog(context, element, pair);
        if (dialog.DoModal() == IDOK)
            dialog.write_label_element();
    } else if (tag == "SELECT" && element->has(html::facet::select)) {
        CDropDownPropertiesDlg dialog(context, element, pair);
        if (dialog.DoModal() == IDOK)
            dialog.write_select_element();
    }
}

void FormCommands::OnUpdateFormFieldProperties(platform::ui::CmdUI& ui)
{
    html::element_ptr element;
    std::string tag;
    view_.GetElementAtPoint(element, tag);
    ui.Enable(element && is_field_tag(tag));
}

}
