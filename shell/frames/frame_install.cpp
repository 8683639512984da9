/*
 * Fills in each frame service the caller left empty, then gives each of the three document
 * factories a maker for its frame. The default clean-up answers call the supplied callback on
 * every use. They therefore follow whatever document manager it returns at that moment, and they
 * answer false when that manager is not a CTalverinDocManager. The default view and route lookups
 * cast the frame's own active view or document. A frame whose active view is not a CWizardView
 * gets no editing view and no view stop on its route.
 */
#include "shell/frames/frame_install.h"

#include "shell/documents/talverin_doc.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/wizard_doc.h"
#include "shell/frames/main_frame.h"
#include "shell/view/wizard_view.h"


namespace shell {

void install_frames(AppContext& context, FrameServices& services, std::function<platform::ui::DocManager*()> manager)
{
    // Each default is installed only when its slot is empty, so an answer set before this call is
    // kept.
    if (!services.doc_file_exists) {
        services.doc_file_exists = [manager](int kind) {
            auto* documents = dynamic_cast<CTalverinDocManager*>(manager());
            return documents && documents->DocFileExists(kind);
        };
    }
    if (!services.in_working_folder) {
        services.in_working_folder = [manager](const std::string& path) {
            auto* documents = dynamic_cast<CTalverinDocManager*>(manager());
            // The temp folder is read from the manager at the time of asking, not captured when
            // the service is installed.
            return documents && lies_in_folder(path, documents->GetTempFolder());
        };
    }
    // Each frame's own active view and document, as it and its command route see them: the
    // message's window stays open beside a body's editor, and its bars and commands keep
    // acting on the message.
    if (!services.active_view)
        services.active_view = [](const platform::ui::Frame& frame) -> FrameView* {
            return dynamic_cast<CWizardView*>(frame.GetActiveView());
        };
    if (!services.route.view) {
        services.route.view = [](const platform::ui::Frame& frame) -> platform::ui::CommandRouter* {
            auto* view = dynamic_cast<CWizardView*>(frame.GetActiveView());
            return view ? &view->commands() : nullptr;
        };
    }
    if (!services.route.document) {
        services.route.document = [](const platform::ui::Frame& frame) -> platform::ui::CommandRouter* {
            auto* document = frame.GetActiveDocument();
            if (auto* wizard = dynamic_cast<CWizardDoc*>(document))
                return &wizard->commands();
            // A document of neither type gives the route no document stop.
            if (auto* message = dynamic_cast<CTalverinDoc*>(document))
                return &message->commands();
            return nullptr;
        };
    }
    // The makers capture the services by reference, so a frame made after the services are gone
    // would hold a dangling reference. document_factories must have at least three entries.
    context.document_factories[0].frame = [&services] { return std::make_unique<CMainFrame>(services); };
    context.document_factories[1].frame = [&services] { return std::make_unique<CHTMLLiteWizardFrame>(services); };
    context.document_factories[2].frame = [&services] { return std::make_unique<CWizardFrame>(services); };
}

}
