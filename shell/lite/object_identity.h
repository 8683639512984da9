#pragma once

// Changing link objects between hyperlinks and click-tos: Change Identity of the Current
// Object (33053) for the link under the context-menu point, and Change All Hyperlinks to
// Clicktos (33099) or All Clicktos to Hyperlinks (33100) for the whole page. Map areas stay.

#include "platform/ui/command_router.h"

#include <string>
#include <string_view>

namespace shell {

struct AppContext;
class CTalverinDocManager;
class CWizardView;

inline constexpr int ID_CHANGE_IDENTITY = 33053;
inline constexpr int ID_HYPERLINKS_TO_CLICKTOS = 33099;
inline constexpr int ID_CLICKTOS_TO_HYPERLINKS = 33100;

// A hyperlink's address as a click-to's target: URL escapes decoded, a file URL as its
// local path, one trailing "/" taken off.
std::string clickto_target_of_href(std::string_view href);

// The three commands and the status of 33053 on the view's router; without a document
// manager they are disabled.
void register_identity_commands(CWizardView& view, AppContext& context, CTalverinDocManager* manager);

}
