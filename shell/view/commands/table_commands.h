#pragma once

// The table commands of the HTML message's view: Insert Table through the table dialog, the
// row, column and cell commands the editing component carries out, and the properties of
// the table, caption or cell under the context-menu point.

#include "editing/dialogs/object_store.h"
#include "html/document.h"
#include "platform/ui/command_router.h"

#include <array>
#include <memory>
#include <string>

namespace shell {

struct AppContext;
class CWizardView;
class CTalverinDocManager;
struct ObjectDialogBinding;

inline constexpr int ID_INSERT_TABLE = 32867;
inline constexpr int ID_TABLE_INSERT_ROW = 32868;
inline constexpr int ID_TABLE_DELETE_CELLS = 32875;
inline constexpr int ID_TABLE_PROPERTIES = 33032;
inline constexpr int ID_CAPTION_PROPERTIES = 33033;
inline constexpr int ID_CELL_PROPERTIES = 33034;

// One row of the table command map: the program's command, the component's command, and
// whether it prepares an argument or shows its errors (none of the eight does).
struct table_command_entry {
    int id;
    int command;
    bool argument_prepared;
    bool show_errors;
};

inline constexpr std::array<table_command_entry, 8> table_command_map {{
    {32868, 14, false, false}, // Insert Row
    {32869, 15, false, false}, // Insert Column
    {32870, 16, false, false}, // Delete Rows
    {32871, 17, false, false}, // Delete Columns
    {32872, 18, false, false}, // Merge Cells
    {32873, 19, false, false}, // Split Cell
    {32874, 20, false, false}, // Insert Cell
    {32875, 21, false, false}, // Delete Cells
}};

// The component's command of a table command; -1 for an id not in the map.
int table_command_number(int id);

// The element under the context-menu point, or the nearest enclosing TABLE, CAPTION, TD or
// TH; null when the walk reaches the BODY or the top. `tag` gets its tag name.
html::element_ptr enclosing_table_element(const html::element_ptr& start, std::string& tag);

class TableCommands {
public:
    // Without a document manager there is nowhere to record a background picture, and the
    // table dialogs stay closed.
    TableCommands(AppContext& context, CWizardView& view, CTalverinDocManager* manager);
    ~TableCommands();

    void register_commands(platform::ui::CommandRouter& router);

    void OnInsertTable();
    void OnTableCommand(int id);
    void OnUpdateTableCommand(platform::ui::CmdUI& ui);
    void OnTableProperties(int id);
    void OnUpdateTableProperties(platform::ui::CmdUI& ui);

private:
    html::element_ptr enclosing_element(std::string& tag);

    AppContext& context_;
    CWizardView& view_;
    std::unique_ptr<ObjectDialogBinding> binding_;
};

}
