#pragma once

// The click-to commands of the message views: Customize Click-To Page (33061) edits a
// click-to's intermediary page in a child copy of the program and takes back the pictures
// put on it; Customize Click-To Filename (33102) renames the page. Both act on the click-to
// under the point where the context menu was opened: a click-to link or a click-to area of
// the selected picture's map.

#include "html/document.h"
#include "objects/object_records.h"
#include "platform/ui/command_router.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct AppContext;
class CTalverinDocManager;
class CWizardView;

inline constexpr int ID_CUSTOMIZE_CLICKTO_PAGE = 33061;
inline constexpr int ID_CUSTOMIZE_CLICKTO_FILENAME = 33102;

// The record of an area's address: with a pull placeholder, the record whose title is the
// placeholder's whole name; else the record whose page the address is. The first in table
// order; nothing when none.
std::optional<std::int32_t> clickto_of_area_address(const clickto_map& table, std::string_view decoded_href);

// Why a new page name is refused; none when it may be used.
enum class page_name_refusal { none, not_a_name, taken };
// A name with a separator, ".", ".." or nothing is no name; another record's page name, or
// a file other than the record's own page in its folder, is taken.
page_name_refusal check_clickto_page_name(const clickto_map& table, std::int32_t number, std::string_view name);

// The click-to under the context-menu point: its table's document kind (0 for the HTML
// message's view, else 1), its number, and the map area it was found through (null for a
// link).
struct clickto_at_point {
    int document_kind = 0;
    std::int32_t number = 0;
    html::element_ptr area;
};
std::optional<clickto_at_point> find_clickto_at_point(CWizardView& view, CTalverinDocManager& manager);

// 33061: the page edited in the child copy; the pictures it hands back registered as the
// message's, the child's own copies then deleted. A child that cannot be started is told
// with the reason; nothing changes.
void OnCustomizeClickToPage(CWizardView& view, AppContext& context, CTalverinDocManager& manager);
// 33102: the page copied under the name the user gives (trimmed), the record and the area
// pointing at the copy; the old file stays. A refused name is told; nothing changes.
void OnCustomizeClickToFilename(CWizardView& view, AppContext& context, CTalverinDocManager& manager);
// The status of both: enabled for a click-to link under the point, or when the selected
// picture's map has a click-to area there.
void OnUpdateClickToCommand(CWizardView& view, platform::ui::CmdUI& ui);

}
