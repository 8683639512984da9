#pragma once

// The Properties command of the message views (33012): the property dialog of the object the
// user points at, its result written back into the page and the message's object tables.
// In this order: a click-to-talk form placeholder, a click-to-talk button placeholder, an
// area of the selected picture's map, a marked object in or around the selection.

#include "platform/ui/command_router.h"

namespace editing {
struct ObjectDialogContext;
}

namespace shell {

struct AppContext;
class CTalverinDocManager;
class CWizardView;

inline constexpr int ID_OBJECT_PROPERTIES = 33012;

void OnObjectProperties(CWizardView& view, AppContext& context, CTalverinDocManager& manager,
    const editing::ObjectDialogContext& dialogs);
// Enabled for an object under the point other than a Flash file; without one, for a
// selection in an OBJECT, else for a map area of a known kind under the point.
void OnUpdateObjectProperties(CWizardView& view, platform::ui::CmdUI& ui);

}
