#include "shell/documents/message_commands.h"

#include "core/log/trace_log.h"
#include "platform/files/atomic_write.h"
#include "platform/ui/menu_model.h"
#include "shell/app_context.h"
#include "shell/documents/page_bodies.h"
#include "shell/documents/talverin_doc.h"
#include "shell/documents/talverin_doc_manager.h"

#include <optional>
#include <stdexcept>

namespace shell {

namespace {

constexpr unsigned IDS_CANNOT_OPEN = 34986; // "%1 cannot be opened: %2"

// The first body of the kind made from the view's page: its markup for the HTML-lite
// editor; for the text editor, which shows its file as text, the page rewritten for a
// text body and its text read back. Throws on failure, naming the step.
std::string first_body(AppContext& context, MessageView& view, int kind)
{
    auto page = view.page_text(page_flags_save);
    if (!page)
        throw std::runtime_error("the message's page could not be read");
    if (kind == 1)
        return std::move(*page);
    if (!context.conversion)
        throw std::runtime_error("no message conversion");
    return text_body_of_page(*context.conversion, *page);
}

// Opens the body part of the kind in its own editor, its file made the first time; a
// failure is told and leaves the manager without a file for the kind.
void edit_body_part(AppContext& context, platform::ui::Application& app, int kind)
{
    auto* manager = dynamic_cast<CTalverinDocManager*>(app.doc_manager());
    auto* document = context.current_document;
    auto* view = document ? document->view() : nullptr;
    if (!manager || !view)
        return;
    platform::ui::WaitCursor wait(context.services.ui);
    auto file = manager->GetDocFileName(kind, true);
    try {
        if (file.empty()) {
            const auto body = first_body(context, *view, kind);
            file = manager->MakeDocFileName(kind);
            if (file.empty() || !manager->SetDocFileName(kind, file))
                throw std::runtime_error("no body file can be made in " + manager->GetTempFolder());
            if (auto error = platform::files::atomic_write(file, body, 0600)) {
                manager->DeleteDocFile(kind);
                throw std::runtime_error("\"" + file + "\": " + error.message());
            }
            // The new body names the page's objects by their numbers: it takes their records, a
            // click-to with its address (read from its link it would take its page's path).
            manager->dictionary().known(kind) = manager->dictionary().known(0);
        }
    } catch (const std::exception& error) {
        TRACE_LOG("CTalverinDoc::OnEditBodyPart() - kind %d: %s\n", kind, error.what());
        const auto name = context.services.ui.strings().text(body_part_name_id(kind));
        context.services.ui.message_box(IDS_CANNOT_OPEN, platform::prompts::MB_OK | platform::prompts::MB_ICONERROR,
            {name, error.what()});
        return;
    }
    if (manager->open_document_file(file) != platform::ui::DocManager::Outcome::opened)
        TRACE_LOG("CTalverinDoc::OnEditBodyPart() - %s not opened\n", file.c_str());
}

}

void register_message_commands(AppContext& context, platform::ui::Application& app)
{
    auto& router = app.commands();
    router.on_update(ID_TEMPLATE_FIRST, ID_TEMPLATE_LAST, [&context](platform::ui::CmdUI& ui) {
        const int index = ui.id - ID_TEMPLATE_FIRST;
        // The item shows the template's name as it is written ("&" is no mnemonic there);
        // an unnamed one keeps the menu's own text, and one without a file cannot be chosen.
        const auto name = context.current_config.GetTemplateName(index);
        if (!name.empty())
            ui.SetText(platform::ui::literal_menu_text(name));
        ui.Enable(!context.current_config.GetTemplateFile(index).empty());
    });
    router.on_command(ID_TEMPLATE_FIRST, ID_TEMPLATE_LAST, [&context, &app](int id) {
        const auto file = context.current_config.GetTemplateFile(id - ID_TEMPLATE_FIRST);
        auto* manager = dynamic_cast<CTalverinDocManager*>(app.doc_manager());
        if (file.empty() || !manager)
            return;
        // Opening the template names it among the messages last opened; it is not one, and
        // choosing it there would open the template itself for editing.
        std::optional<CRecentFileListEx> recent;
        if (context.recent_files)
            recent = *context.recent_files;
        const auto opened = manager->open_template_file(file);
        if (recent)
            *context.recent_files = *recent;
        if (opened != platform::ui::DocManager::Outcome::opened)
            return;
        if (context.current_document)
            context.current_document->DetachFromFile();
    });
    for (int kind : {1, 2})
        router.on_command(kind == 1 ? ID_EDIT_LITE_BODY : ID_EDIT_TEXT_BODY,
            [&context, &app, kind](int) { edit_body_part(context, app, kind); });
}

}
