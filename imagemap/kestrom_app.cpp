/*
 * Starts the editor and routes commands to its one frame. InitInstance parses the command line
 * into the shared context, registers the one template whose factories build document, frame and
 * view on that context, and opens it. The frame and view are looked up through the document
 * manager on each call. A greyed command or a refused close ends the run with status 1 through the
 * queue's quit request.
 */
#include "imagemap/kestrom_app.h"

#include "imagemap/kestrom_doc.h"
#include "imagemap/kestrom_frame.h"
#include "imagemap/kestrom_view.h"
#include "platform/strings/string_table.h"

namespace imagemap {

using namespace platform::ui;

CKestromApp::CKestromApp(KestromContext& context, std::vector<std::string> arguments)
    : Application(context.queue, context.host), context_(context), arguments_(std::move(arguments))
{
}

bool CKestromApp::InitInstance()
{
    auto parsed = parse_kestrom_command_line(arguments_);
    // Stored before any factory runs, so the document, frame and view made while opening already
    // see the settings.
    context_.settings = parsed.settings;
    for (const auto& warning : parsed.warnings) {
        if (context_.warn)
            context_.warn(warning);
    }
    DocTemplate::Factories factories;
    factories.document = [this] { return std::make_unique<CKestromDoc>(context_); };
    factories.frame = [this] { return std::make_unique<CKestromFrame>(context_); };
    factories.view = [this] { return std::make_unique<CKestromView>(context_); };
    set_doc_manager(std::make_unique<DocManager>());
    doc_manager()->AddDocTemplate(
        std::make_unique<DocTemplate>(IDR_MAINFRAME, context_.host.strings().text(IDR_MAINFRAME), std::move(factories)));
    if (process_shell_command(*doc_manager(), {}) != DocManager::Outcome::opened)
        return false;
    if (auto* shown = frame())
        shown->ActivateFrame();
    return true;
}

CKestromFrame* CKestromApp::frame()
{
    auto* manager = doc_manager();
    return manager ? dynamic_cast<CKestromFrame*>(manager->frame()) : nullptr;
}

CKestromView* CKestromApp::view()
{
    auto* shown = frame();
    return shown ? dynamic_cast<CKestromView*>(shown->GetActiveView()) : nullptr;
}

bool CKestromApp::execute_command(int id)
{
    auto* shown = frame();
    if (!shown || shown->window() == 0)
        return Application::execute_command(id);
    CmdUI state;
    state.id = id;
    shown->UpdateCommand(state);
    // A greyed item cannot be chosen on a screen: a script that asks for one no longer fits
    // what is shown, so the run stops with status 1, saying why.
    if (!state.enabled) {
        ui_trace("CKestromApp -- command " + std::to_string(id) + " is disabled\n");
        if (context_.warn)
            context_.warn("command " + std::to_string(id) + " is greyed here, so the run stops");
        queue().post_quit(1);
        return true;
    }
    return shown->OnCommand(id);
}

bool CKestromApp::CloseWhenIdle()
{
    auto* shown = frame();
    // Once a quit is posted this does nothing and returns false, so later idle calls neither close
    // again nor post a second quit.
    if (!shown || shown->window() == 0 || queue().quit_pending())
        return false;
    // A false return from OnClose is taken as the user refusing, the unsaved-changes case.
    if (shown->OnClose())
        return true;
    if (context_.warn)
        context_.warn("the map has changes that were not saved; it was left as it was");
    queue().post_quit(1);
    return true;
}

}
