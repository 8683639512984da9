/*
 * Routes the view's table commands. Insert Table pastes markup built by the table dialog. The
 * eight row, column and cell commands go through table_command_map to the editing component. The
 * property commands open a dialog for the table, caption or cell found by walking up from the
 * element under the context-menu point. binding_ supplies the dialog context and exists only when
 * a document manager was given; without it Insert Table and all three property commands do nothing
 * and stay disabled.
 */
#include "shell/view/commands/table_commands.h"

#include "core/markup/ascii.h"
#include "editing/dialogs/table_dialogs.h"
#include "editing/document/editing_commands.h"
#include "editing/document/marked_objects.h"
#include "shell/app_context.h"
#include "shell/view/object_dialog_services.h"
#include "shell/view/wizard_view.h"

namespace shell {

using platform::prompts::IDOK;

// Linear search over the eight entries: for example, 32870 (Delete Rows) gives 16, and an id
// outside the map gives -1.
int table_command_number(int id)
{
    for (const auto& entry : table_command_map)
        if (entry.id == id)
            return entry.command;
    return -1;
}

html::element_ptr enclosing_table_element(const html::element_ptr& start, std::string& tag)
{
    tag.clear();
    // The first table part found wins, so a point inside a nested table's cell yields that inner
    // cell, not the outer table. A null start, or reaching BODY, gives null and an empty tag.
    for (auto element = start; element; element = element->parent()) {
        const auto name = core::ascii_lowercase(element->tag_name());
        if (name == "body")
            return nullptr;
        if (name == "table" || name == "caption" || name == "td" || name == "th") {
            // The tag is stored as the element reports it, not lowercased; callers compare it with
            // "CAPTION", "TD" and "TH".
            tag = element->tag_name();
            return element;
        }
    }
    return nullptr;
}

TableCommands::TableCommands(AppContext& context, CWizardView& view, CTalverinDocManager* manager)
    : context_(context), view_(view)
{
    // binding_ stays null without a manager, and each dialog-based command below checks it.
    if (manager)
        binding_ = std::make_unique<ObjectDialogBinding>(context, *manager);
}

TableCommands::~TableCommands() = default;

void TableCommands::register_commands(platform::ui::CommandRouter& router)
{
    router.on_command(ID_INSERT_TABLE, [this](int) { OnInsertTable(); });
    router.on_update(ID_INSERT_TABLE, [this](platform::ui::CmdUI& ui) {
        auto pair = view_.GetHTMLDocument();
        // Insert Table needs the binding and a caret in the body: no control selection and no
        // active element outside the body.
        ui.Enable(binding_ && !editing::is_control_selection(pair) && !editing::is_non_body_element_active(pair));
    });
    router.on_command(ID_TABLE_INSERT_ROW, ID_TABLE_DELETE_CELLS, [this](int id) { OnTableCommand(id); });
    router.on_update(ID_TABLE_INSERT_ROW, ID_TABLE_DELETE_CELLS, [this](platform::ui::CmdUI& ui) { OnUpdateTableCommand(ui); });
    router.on_command(ID_TABLE_PROPERTIES, ID_CELL_PROPERTIES, [this](int id) { OnTableProperties(id); });
    router.on_update(ID_TABLE_PROPERTIES, ID_CELL_PROPERTIES, [this](platform::ui::CmdUI& ui) { OnUpdateTableProperties(ui); });
}

void TableCommands::OnInsertTable()
{
    if (!binding_)
        return;
    editing::CTablePropertiesDlg dialog(binding_->dialog_context);
    if (dialog.DoModal() == IDOK)
        editing::paste_marked_html(view_.GetHTMLDocument(), dialog.BuildTableMarkup(), false);
}

void TableCommands::OnTableCommand(int id)
{
    // For example, 32872 (Merge Cells) becomes component command 18, which is run with no
    // argument.
    const int command = table_command_number(id);
    // The component reports nothing here: a command it cannot carry out changes nothing.
    if (command >= 0)
        (void)view_.ExecCommand(command, nullptr, nullptr, false);
}

void TableCommands::OnUpdateTableCommand(platform::ui::CmdUI& ui)
{
    const int command = table_command_number(ui.id);
    auto pair = view_.GetHTMLDocument();
    std::uint32_t flags = 0;
    // The item is enabled only when the component itself reports the command enabled. A missing
    // command target or a failed status query disables it.
    ui.Enable(command >= 0 && pair.target
        && pair.target->query_status(html::edit_command_group, command, flags) == html::S_OK
        && (flags & html::OLECMDF_ENABLED) != 0);
}

html::element_ptr TableCommands::enclosing_element(std::string& tag)
{
    html::element_ptr element;
    std::string at_point;
    // The point's own tag is discarded; enclosing_table_element fills `tag` with the matched
    // element's tag instead.
    view_.GetElementAtPoint(element, at_point);
    return enclosing_table_element(element, tag);
}

void TableCommands::OnTableProperties(int id)
{
    std::string tag;
    auto element = enclosing_element(tag);
    if (!element || !binding_)
        return;
    if (id == ID_TABLE_PROPERTIES) {
        auto table = element;
        // From a caption or cell, walk up to its TABLE. The comparison is with the exact text
        // "TABLE".
        while (table && table->tag_name() != "TABLE")
            table = table->parent();
        // Without the table facet the dialog has nothing to read or write, so the command does
        // nothing.
        if (!table || !table->has(html::facet::table))
            return;
        editing::CTablePropertiesDlg dialog(binding_->dialog_context, table);
        if (dialog.DoModal() == IDOK)
            dialog.ApplyToTable(table);
    } else if (id == ID_CAPTION_PROPERTIES && tag == "CAPTION") {
        // The caption's place is its vAlign, which only some readers honour; the others (our
        // page among them) place a caption by its align, which is written beside it and read
        // when vAlign says nothing.
        html::value place;
        (void)element->get(html::facet::caption, "vAlign", place);
        if (place.to_text().empty())
            (void)element->get_attribute("align", place);
        // Any value other than "bottom" (case ignored), including empty, starts the dialog at the
        // top: for example, align="BOTTOM" gives 1.
        int at_bottom = core::equal_ignoring_case(place.to_text(), "bottom") ? 1 : 0;
        editing::CCaptionPropertiesDlg dialog(context_.services.dialogs, context_.services.ui, at_bottom);
        if (dialog.DoModal() == IDOK) {
            // Both vAlign and align get the same side, so readers of either attribute place the
            // caption alike.
            const html::value side(std::string(at_bottom ? "bottom" : "top"));
            (void)element->put(html::facet::caption, "vAlign", side);
            (void)element->set_attribute("align", side);
        }
    } else if (id == ID_CELL_PROPERTIES && (tag == "TD" || tag == "TH")) {
        editing::CCellPropertiesDlg dialog(binding_->dialog_context, element);
        if (dialog.DoModal() == IDOK)
            dialog.ApplyToCell(element);
    }
}

void TableCommands::OnUpdateTableProperties(platform::ui::CmdUI& ui)
{
    std::string tag;
    const auto element = enclosing_element(tag);
    const bool caption = tag == "CAPTION";
    const bool cell = tag == "TD" || tag == "TH";
    // Table Properties is enabled for any table part found, since OnTableProperties walks from a
    // caption or cell up to its TABLE. Caption and cell properties need the matching tag.
    ui.Enable(element && binding_
        && (ui.id == ID_TABLE_PROPERTIES || (ui.id == ID_CAPTION_PROPERTIES && caption)
            || (ui.id == ID_CELL_PROPERTIES && cell)));
}

}
