/*
 * Wires the Properties and Customize Click-To commands onto a view's command router, each with an
 * update handler. Every handler checks the document manager, and Properties also checks the
 * program's object dialogs, at the moment it runs rather than at registration.
 */
#include "shell/lite/object_commands.h"

#include "shell/app_context.h"
#include "shell/lite/clickto_commands.h"
#include "shell/lite/object_properties.h"
#include "shell/view/object_dialog_services.h"
#include "shell/view/wizard_view.h"

namespace shell {

namespace {

const editing::ObjectDialogContext* object_dialogs(AppContext& context)
{
    // The dialogs exist only when the context's view objects are ObjectDialogServices; any other
    // type, or null, gives none.
    const auto* services = dynamic_cast<ObjectDialogServices*>(context.view_objects);
    return services ? &services->dialog_context() : nullptr;
}

}

void register_object_commands(CWizardView& view, AppContext& context, CTalverinDocManager* manager)
{
    auto& router = view.commands();
    // The handlers keep references to view and context, so both must outlive the router's use of
    // them; manager is held as a pointer and tested on each call.
    router.on_command(ID_OBJECT_PROPERTIES, [&view, &context, manager](int) {
        if (const auto* dialogs = object_dialogs(context); dialogs && manager)
            OnObjectProperties(view, context, *manager, *dialogs);
    });
    router.on_update(ID_OBJECT_PROPERTIES, [&view, &context, manager](platform::ui::CmdUI& ui) {
        if (!object_dialogs(context) || !manager) {
            ui.Enable(false);
            return;
        }
        OnUpdateObjectProperties(view, ui);
    });
    router.on_command(ID_CUSTOMIZE_CLICKTO_PAGE, [&view, &context, manager](int) {
        if (manager)
            OnCustomizeClickToPage(view, context, *manager);
    });
    router.on_command(ID_CUSTOMIZE_CLICKTO_FILENAME, [&view, &context, manager](int) {
        if (manager)
            OnCustomizeClickToFilename(view, context, *manager);
    });
    // Both click-to commands share one status rule.
    for (const int id : {ID_CUSTOMIZE_CLICKTO_PAGE, ID_CUSTOMIZE_CLICKTO_FILENAME}) {
        router.on_update(id, [&view, manager](platform::ui::CmdUI& ui) {
            if (!manager) {
                ui.Enable(false);
                return;
            }
            OnUpdateClickToCommand(view, ui);
        });
    }
}

}
