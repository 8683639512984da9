/*
 * Implements the program's document manager. The constructor makes a private working folder and
 * loads the markup declarations, and the destructor deletes that folder. Body files are tracked
 * per kind as bare names inside that folder. The file dialog builds its filters and the save
 * options panel, then records the chosen folder, the message name and the save mask in the
 * profile. File New and the open commands point the context's current document at the first
 * template's message document. Body scans go through a fresh BodyScanner over the shared
 * declarations and object dictionary.
 */
#include "shell/documents/talverin_doc_manager.h"

#include "core/files/file_path.h"
#include "core/files/path_parts.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "platform/files/full_path.h"
#include "platform/strings/string_table.h"
#include "shell/app_context.h"
#include "shell/documents/talverin_doc.h"
#include "shell/documents/document_layout.h"
#include "shell/documents/file_dialog_ex.h"
#include "shell/documents/save_options_panel.h"
#include "objects/shell_text.h"
#include "shell/settings.h"
#include "core/files/delete_path.h"
#include "shell/temporary_paths.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

namespace shell {

namespace {

// Profile section holding "LastPath", the folder the file dialog starts in next time.
constexpr const char* save_settings_section = "SaveSettings";

// The working folder: a fresh folder in the program's private temporary folder.
std::string make_working_folder()
{
    auto folder = core::temp_folder_name_init(core::standard_folder_path(0), "", false);
    return folder.path();
}

// Returns the text without surrounding spaces, tabs and line breaks; an all-blank text gives
// empty. For example, "  .htm\n" has first 2 and last 5, so substr(2, 4) gives ".htm".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}

CTalverinDocManager::CTalverinDocManager(AppContext& context, ConversionServices& conversion)
    : context_(context), conversion_(conversion), working_folder_(make_working_folder()),
      dictionary_(conversion, working_folder_)
{
    TRACE_LOG("CTalverinDocManager::CTalverinDocManager() -- working folder %s\n", working_folder_.c_str());
    // A failed load leaves the declarations cleared, so scanners get an empty set rather than
    // whatever the failed load left behind.
    if (!core::LoadStandardDTD(dtd_, core::standard_dtd_folder(context_.services.locations.resources))) {
        TRACE_LOG("CTalverinDocManager::CTalverinDocManager() -- markup declarations not loaded\n");
        dtd_.Clear();
    }
}

CTalverinDocManager::~CTalverinDocManager()
{
    // A destructor cannot report anything, so a failed removal is only logged.
    if (auto failure = core::delete_temporary_path(working_folder_); !failure.empty())
        TRACE_LOG("CTalverinDocManager::~CTalverinDocManager() -- %s\n", failure.c_str());
    else
        TRACE_LOG("CTalverinDocManager::~CTalverinDocManager() -- working folder %s removed\n", working_folder_.c_str());
}

CTalverinDocManager::prompt_answer CTalverinDocManager::DoPromptFileName(std::string& file_name, unsigned title_id,
    bool open, const platform::ui::DocTemplate* doc_template)
{
    auto& host = context_.services.ui;
    const auto& strings = host.strings();
    auto& profile = context_.services.profile;
    CFileDialogEx dialog(open, host, attachments_in_use_);
    auto& request = dialog.request();
    // Start in the last folder used. A name handed in overrides this below.
    request.initial_folder = profile.get_string(save_settings_section, "LastPath", "");
    // A name handed in is proposed, in its own folder.
    if (!file_name.empty()) {
        const core::file_path proposed(file_name);
        request.default_name = proposed.file_name();
        if (const auto folder = proposed.parent_folder(); !folder.empty())
            request.initial_folder = folder;
    }

    // Only the save dialog gets the panel. It lives here until DoModal returns, because the
    // request holds only a raw pointer to it.
    std::unique_ptr<SaveOptionsPanel> panel;
    if (!open) {
        panel = std::make_unique<SaveOptionsPanel>(context_.services.dialogs.get(IDD_SAVE_OPTIONS), host, *this,
            single_body_view_);
        request.panel = panel.get();
    }
    request.title = strings.text(title_id);

    // With no template given, the first registered template supplies the filter.
    if (!doc_template && !templates().empty())
        doc_template = templates().front().get();
    std::string filter;
    if (doc_template) {
        const auto& name = doc_template->GetDocString(platform::ui::DocTemplate::filterName);
        const auto& extension = doc_template->GetDocString(platform::ui::DocTemplate::filterExt);
        // Adds a pair such as "Messages|*.htm|" and makes it the selected filter, with the default
        // extension stripped of its dot ("htm").
        if (!name.empty() && !extension.empty()) {
            filter += name + "|*" + extension + "|";
            request.filter_index = 1;
            request.default_extension = extension.front() == '.' ? extension.substr(1) : extension;
        }
    }
    if (open) {
        filter += strings.text(IDS_HTML_FILTER) + "|*.htm;*.html|";
        filter += strings.text(IDS_TEXT_FILTER) + "|*.txt|";
        filter += strings.text(IDS_ALL_FILES_FILTER) + "|*.*|";
    }
    // The extra "|" closes the list, so it ends in "||".
    request.filter = filter + "|";
    // The places a message saved under the chosen name takes: the page's extension added as
    // the save adds it.
    const std::string extension = doc_template ? doc_template->GetDocString(platform::ui::DocTemplate::filterExt) : "";
    // Maps a chosen name to the message's files. For example, with extension ".htm", "/a/msg"
    // becomes "/a/msg.htm", while "/a/msg.HTM" is kept as it is because case is ignored. A
    // relative name is resolved against the current directory, or "/" when that cannot be read.
    const auto places_of = [this, extension](const std::string& chosen) {
        auto page = chosen;
        if (!extension.empty() && !core::equal_ignoring_case("." + core::file_path(chosen).extension(), extension))
            page += extension;
        char here[PATH_MAX];
        return document_files_for(document_base_path(page, ::getcwd(here, sizeof here) ? here : "/"), extension,
            dictionaries_folder());
    };
    if (!open) {
        // The open message's own body-parts file in the dictionaries folder; empty when no message
        // name is set.
        const auto own = document_name_.empty() ? std::string() : join_path(dictionaries_folder(), document_name_ + ".dndtf");
        dialog.set_message_places(places_of, own);
    }

    // The save panel is handed this manager and may change the mask, so a cancelled dialog puts
    // the mask back.
    const std::int32_t mask_before = save_mask_;
    auto choice = dialog.DoModal();
    // Filter indexes above 3 are not remembered.
    if (choice && choice->filter_index <= 3)
        filter_index_ = choice->filter_index;
    if (!choice) {
        save_mask_ = mask_before;
        return prompt_answer::cancelled;
    }
    if (choice->skipped)
        return prompt_answer::skipped;

    file_name = choice->path;
    if (!open) {
        // The message name is the stem of its body-parts file: ".../x.dndtf" gives "x". The save
        // mask is then stored under that name.
        if (auto places = places_of(file_name))
            document_name_ = std::filesystem::path(places->body_parts).stem().string();
        remember_save_mask();
    }
    // A failure to write LastPath is only logged; the chosen name still stands.
    if (profile.write_string(save_settings_section, "LastPath", core::file_path(file_name).parent_folder())
        != platform::registry::status::ok)
        TRACE_LOG("CTalverinDocManager::DoPromptFileName() -- LastPath not written\n");
    return prompt_answer::chosen;
}

platform::ui::DocManager::Outcome CTalverinDocManager::on_file_new()
{
    if (templates().empty()) {
        TRACE_LOG("Error: no document templates registered with CWinApp.\n");
        context_.services.ui.message_box(IDS_NO_DOCUMENT_CREATED, platform::ui::MB_OK);
        return Outcome::failed;
    }
    // The current document refused to close, so it stays open.
    if (!current_may_go())
        return Outcome::kept;
    // A new message starts with the HTML body alone (bit 0). The name and base are cleared, so the
    // previous message's stored mask and Pull_Files folder no longer apply.
    save_mask_ = 1;
    document_name_.clear();
    document_base_.clear();
    context_.object_counters.reset();
    auto made = make_new_document();
    if (made == Outcome::opened)
        context_.current_document = dynamic_cast<CTalverinDoc*>(current_document());
    return made;
}

platform::ui::DocManager::Outcome CTalverinDocManager::open_document_file(const std::string& path)
{
    auto opened = DocManager::open_document_file(path);
    // The HTML message stays the current one while a body part opens beside it.
    if (opened == Outcome::opened && !templates().empty())
        context_.current_document = dynamic_cast<CTalverinDoc*>(document_of(*templates().front()));
    return opened;
}

platform::ui::DocManager::Outcome CTalverinDocManager::open_template_file(const std::string& path)
{
    if (templates().empty())
        return Outcome::failed;
    const auto& message_template = *templates().front();
    if (!current_may_go(&message_template))
        return Outcome::kept;
    // The full path is used, so a relative name does not depend on the current directory.
    auto opened = open_file(platform::files::full_path(path));
    if (opened == Outcome::opened)
        context_.current_document = dynamic_cast<CTalverinDoc*>(document_of(message_template));
    return opened;
}

// Empty for a kind with no name or an empty one. Otherwise the name, joined to the working folder
// when a full path is asked for.
std::string CTalverinDocManager::GetDocFileName(int kind, bool full_path) const
{
    auto found = body_files_.find(kind);
    if (found == body_files_.end() || found->second.empty())
        return {};
    return full_path ? core::path_combine(working_folder_, found->second) : found->second;
}

// Only the file name is kept, so "/x/qbw12.htm" is stored as "qbw12.htm" and always resolves
// inside the working folder. An empty name, "." or ".." is refused.
bool CTalverinDocManager::SetDocFileName(int kind, const std::string& path)
{
    auto name = core::file_path(path).file_name();
    if (name.empty() || name == "." || name == "..")
        return false;
    body_files_[kind] = name;
    return true;
}

bool CTalverinDocManager::DocFileExists(int kind) const
{
    auto path = GetDocFileName(kind, true);
    return !path.empty() && core::file_path(path).exists();
}

std::string CTalverinDocManager::MakeDocFileName(int kind) const
{
    auto made = core::temp_file_name_init(working_folder_, "", "tmp", false, "qbw");
    if (made.path().empty())
        return {};
    // A kind with no registered extension gets an empty one.
    auto extension = extensions().find(kind);
    return replace_extension(made.path(), extension == extensions().end() ? std::string() : extension->second);
}

void CTalverinDocManager::DeleteDocFile(int kind)
{
    auto path = GetDocFileName(kind, true);
    // Unlink results are ignored. Kinds 1 and 2 also lose their ".htm" sibling, and every kind
    // loses its ".tmp" sibling. The entry is erased even when no name was stored.
    if (!path.empty()) {
        ::unlink(path.c_str());
        if (kind == 1 || kind == 2)
            ::unlink(replace_extension(path, ".htm").c_str());
        ::unlink(replace_extension(path, ".tmp").c_str());
    }
    body_files_.erase(kind);
}

void CTalverinDocManager::DeleteDocFiles()
{
    // Deletes the files of kinds 0-2 only; the clear also drops the entries of any other kind.
    for (int kind = 0; kind < 3; ++kind)
        DeleteDocFile(kind);
    body_files_.clear();
}

int CTalverinDocManager::GetTemplateIndexByExtension(const std::string& extension) const
{
    // Searches indexes 0-2. For example, " .HTM " trimmed to ".HTM" matches a stored ".htm".
    const auto wanted = trimmed(extension);
    for (int index = 0; index < 3; ++index) {
        auto stored = extensions().find(index);
        if (stored != extensions().end() && core::equal_ignoring_case(stored->second, wanted))
            return index;
    }
    return 3;
}

void CTalverinDocManager::remember_save_mask()
{
    // Nothing is stored for a message without a name, and a failed write is only logged.
    if (!document_name_.empty() && !write_save_mask(context_.services.profile, document_name_, std::to_string(save_mask_)))
        TRACE_LOG("CTalverinDocManager::remember_save_mask() -- SaveMask not written for %s\n", document_name_.c_str());
}

namespace {

// The mask of the body parts a saved message has: its HTML body always, and each other body
// whose file is in its Message_Files folder.
int mask_of_saved_parts(const std::string& base)
{
    // Bit 0 is always set. If only the text body file (kind 2) exists, the mask is 1 | 4 = 5. An
    // empty base gives 1. The error code turns a failed check into "missing" instead of an
    // exception.
    int mask = 1;
    for (int kind = 1; !base.empty() && kind < 3; ++kind) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(message_part_path(base, kind, {}), ignored))
            mask |= 1 << kind;
    }
    return mask;
}

}

void CTalverinDocManager::SetDocumentName(const std::string& name, const std::string& base)
{
    document_name_ = name;
    document_base_ = base;
    // An unnamed message gets 1. A named one gets its stored mask, or, when none is kept, the mask
    // of the parts found on disk.
    save_mask_ = name.empty() ? 1 : read_save_mask(context_.services.profile, name, mask_of_saved_parts(base));
}

BodyScanner CTalverinDocManager::body_scanner(int kind, unsigned flags)
{
    TRACE_LOG("Function AdjustDictContent()\n");
    // Recording clears the kind's body dictionary first, so its referenced objects are rebuilt
    // from this body only.
    if (flags & scan_record)
        dictionary_.ClearBodyDictionary(kind);
    // The open message's Pull_Files folder, where click-to pages are found when their own
    // path is gone.
    std::string pull_folder;
    // The folder is "<base>_files/Pull_Files"; it stays empty when no message base is set.
    if (!document_base_.empty())
        pull_folder = core::path_combine(document_base_ + "_files", "Pull_Files");
    return BodyScanner({dtd_, dictionary_, context_.redirector_path, pull_folder, &context_.object_counters});
}

std::string CTalverinDocManager::AdjustDictContent(int kind, std::string_view body, unsigned flags)
{
    // Both overloads build a fresh scanner per call, so the clearing above happens on every
    // recording scan.
    return body_scanner(kind, flags).ScanBodyObjects(kind, body, dictionary_.referenced(kind), flags, false);
}

void CTalverinDocManager::AdjustDictContent(int kind, std::string_view body, unsigned flags,
    const body_scan_output& output)
{
    body_scanner(kind, flags).ScanBodyObjects(kind, body, dictionary_.referenced(kind), flags, output);
}

bool is_body_kind_in_save_mask(const CTalverinDocManager& manager, int kind)
{
    // Kinds outside 0-30 give false, which keeps the shift within a 32-bit int.
    return kind >= 0 && kind < 31 && (manager.save_mask() & (1 << kind)) != 0;
}

}
