#pragma once

// The object commands the message views share, registered on a view's router: Properties
// (33012), Customize Click-To Page (33061) and Customize Click-To Filename (33102), each with
// its status.

namespace shell {

struct AppContext;
class CTalverinDocManager;
class CWizardView;

// Without a document manager, or for Properties without the program's object dialogs, a
// command is disabled.
void register_object_commands(CWizardView& view, AppContext& context, CTalverinDocManager* manager);

}
