#include "shell/view/object_dialog_services.h"

#include "core/log/trace_log.h"
#include "editing/spelling/speller_engines.h"
#include "platform/spell/dictionary_catalogue.h"
#include "shell/app_context.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/view/preview/special_preview.h"
#include "shell/view/wizard_view.h"

namespace shell {

namespace {

// The integrated speller's dictionary, whatever the language setting says.
const char* const own_dictionary = "en_US";

}

ObjectDialogServices::ObjectDialogServices(AppContext& context, std::function<CTalverinDocManager*()> manager)
    : context_(context), manager_(std::move(manager))
{
}

bool ObjectDialogServices::has(int command) const
{
    return command == ID_PREVIEW_AS_TEXT || command == ID_CHECK_SPELLING;
}

std::optional<InsertChoice> ObjectDialogServices::run_insert_dialog(int, int, const editing::document_pair&)
{
    return std::nullopt;
}

int ObjectDialogServices::run_bookmark_dialog(const editing::document_pair&, std::string&, html::element_ptr&)
{
    return platform::ui::IDCANCEL;
}

bool ObjectDialogServices::has_click_to_talk(int, const editing::document_pair&) { return false; }

bool ObjectDialogServices::run_click_to_talk_dialog(int, const editing::document_pair&, std::string&, std::string&)
{
    return false;
}

void ObjectDialogServices::show_text_preview(const std::string& html, const std::string& title,
    const std::optional<platform::ui::rect>& view_area)
{
    const auto& settings = context_.settings;
    special_text_preview preview(html, title, {settings.current_font, GetNearestFontSize(settings.size, nullptr)});
    preview.show(make_preview_window(context_.services.ui, context_.temporary_paths, view_area));
}

std::unique_ptr<editing::CSpellChecker> ObjectDialogServices::make_speller(int engine,
    const std::string& user_dictionary, int lcid)
{
    editing::speller_services services {context_.services.ui, context_.services.dialogs, spell_place_,
        [this](std::string_view reference) {
            const auto* manager = manager_ ? manager_() : nullptr;
            return manager && manager->markup_declarations().IsKnownEntity(reference);
        }};
    if (engine != 0)
        return std::make_unique<editing::CCSSpell>(std::move(services), context_.services.dictionary_folders,
            user_dictionary, lcid);
    return std::make_unique<editing::CVSSpellChk>(std::move(services),
        platform::spell::dictionary_files_of(platform::spell::system_dictionary_folder, own_dictionary),
        user_dictionary, [this](const std::string& message, std::uint32_t error) {
            TRACE_LOG("ObjectDialogServices -- %s (error %u)\n", message.c_str(), error);
            if (context_.services.warn)
                context_.services.warn(message);
        });
}

}
