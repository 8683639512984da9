/*
 * Implements the two click-to commands and their enabled state. find_clickto_at_point finds the
 * click-to under the context-menu point, either as a click-to link or as an image-map area whose
 * decoded address matches a record, and both commands start from it. Customizing runs the program
 * hidden on the page, then registers the pictures listed in a private hand-back file and deletes
 * the child's own copies. Renaming checks the name with check_clickto_page_name, copies the page
 * under renamed_page_file's name, then points the record and area at the copy. Every deletion
 * first checks with lstat that the entry is of the expected kind and owned by the effective user.
 */
#include "shell/lite/clickto_commands.h"

#include "broadcast/child/run_hidden_and_wait.h"
#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/markup/html_tag.h"
#include "core/url/mailto.h"
#include "core/vocab/pull_placeholders.h"
#include "editing/dialogs/attachment_dialogs.h"
#include "editing/document/marked_objects.h"
#include "platform/files/copy_file.h"
#include "shell/app_context.h"
#include "shell/command_line.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/working_copy_paths.h"
#include "shell/lite/clickto_handback.h"
#include "shell/lite/image_map_hit_test.h"
#include "shell/lite/pointed_object.h"
#include "shell/view/wizard_view.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace fs = std::filesystem;

namespace {

constexpr unsigned IDS_CUSTOMIZE_NOT_STARTED = 297; // "The click-to page could not be opened for customizing:\n%1"
constexpr unsigned IDS_EXISTING_FILE_NAME = 33116;  // "Existing filename.\nEnter another name."
constexpr unsigned IDS_EMPTY_FILE_NAME = 33117;     // "Not valid filename.\nEnter a file name."

// A copies folder of the child's is removed once the last of its files is gone; only a
// folder of ours, never through a link.
void remove_copies_folder_when_empty(const std::string& folder)
{
    // lstat keeps a link from being followed. rmdir fails on a folder that still holds files,
    // which is how only an empty folder is removed; that failure is ignored.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        (void)::rmdir(folder.c_str());
}

void delete_child_copy(const std::string& path)
{
    // Only a regular file owned by the effective user is removed; anything else is left alone
    // without a log line.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return;
    if (::unlink(path.c_str()) != 0)
        TRACE_LOG("OnCustomizeClickToPage() -- %s not deleted\n", path.c_str());
}

// The file a click-to page takes under a new name: a page named by its pull placeholder
// (as the click-to dialogs make them) keeps that form, which the service fills in with
// the page's address; a page named plainly keeps that.
std::string renamed_page_file(const fs::path& page, std::string_view name)
{
    // The page keeps its naming form: a file named in placeholder form gets
    // make_pull_placeholder(name), any other file gets the plain name.
    const auto current = page.filename().string();
    if (current.starts_with(core::pull_placeholder_prefix) && current.ends_with(']'))
        return core::make_pull_placeholder(name);
    return std::string(name);
}

}

std::optional<std::int32_t> clickto_of_area_address(const clickto_map& table, std::string_view decoded_href)
{
    std::string name(decoded_href);
    // When the address is a placeholder, GetPullPlaceholderName leaves name holding the
    // placeholder's name, which is compared with record titles; a plain address is compared with
    // each record's page.
    const bool placeholder = core::GetPullPlaceholderName(name);
    for (const auto& [number, record] : table) {
        // A record with no page is skipped, so an empty address never matches it.
        if (placeholder ? record.file.title == name : (!record.file.source.empty() && record.file.source == decoded_href))
            return number;
    }
    return std::nullopt;
}

page_name_refusal check_clickto_page_name(const clickto_map& table, std::int32_t number, std::string_view name)
{
    // A backslash is refused like a slash.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return page_name_refusal::not_a_name;
    const auto own = table.find(number);
    // The record's own title is skipped, so keeping the current name is allowed.
    for (const auto& [other, record] : table) {
        if (other != number && record.file.title == name)
            return page_name_refusal::taken;
    }
    // With no record or no page there is no file on disk to collide with.
    if (own == table.end() || own->second.file.source.empty())
        return page_name_refusal::none;
    const fs::path page(own->second.file.source.str());
    const auto target = page.parent_path() / renamed_page_file(page, name);
    std::error_code ec;
    // symlink_status counts a dangling link as taken, and an error reading the entry (type none)
    // also counts as taken. Only a target equal to the page itself is let through.
    if (target != page && fs::symlink_status(target, ec).type() != fs::file_type::not_found)
        return page_name_refusal::taken;
    return page_name_refusal::none;
}

std::optional<clickto_at_point> find_clickto_at_point(CWizardView& view, CTalverinDocManager& manager)
{
    clickto_at_point found;
    found.document_kind = view.GetDocumentKind() == 0 ? 0 : 1;
    const auto& table = manager.dictionary().known(found.document_kind).clicktos;
    const auto object = object_at_point(view).id;
    // A click-to link under the point must still be in the table of its document kind.
    if (object.kind == core::clickto) {
        if (!table.contains(object.number))
            return std::nullopt;
        found.number = object.number;
        return found;
    }
    int kind = 0;
    std::string href;
    std::string alt;
    // Otherwise the selected picture's map is hit-tested, and the area found is kept in found.area
    // for the rename to update.
    if (!HitTestImageMap(view, kind, href, alt, &found.area) || kind != core::clickto)
        return std::nullopt;
    // The address is percent-decoded first, because record titles and pages are compared
    // unescaped.
    const auto number = clickto_of_area_address(table, core::percent_decode(href));
    if (!number)
        return std::nullopt;
    found.number = *number;
    return found;
}

void OnCustomizeClickToPage(CWizardView& view, AppContext& context, CTalverinDocManager& manager)
{
    const auto found = find_clickto_at_point(view, manager);
    auto* queue = context.services.ui.ui_queue();
    // The child can only be run and waited on through the UI queue.
    if (!found || !queue)
        return;
    // at() cannot miss here, because find_clickto_at_point returned a number present in this
    // table.
    const auto page = manager.dictionary().known(found->document_kind).clicktos.at(found->number).file.source.str();
    if (page.empty())
        return;
    // The hand-back file lives in the program's private folder, where no one else can plant it.
    const auto handback = core::create_private_temp_file(core::standard_folder_path(0), "", true);
    // The message names the private folder the file could not be made in.
    if (handback.path().empty()) {
        context.services.ui.message_box(IDS_CUSTOMIZE_NOT_STARTED, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION,
            {core::standard_folder_path(0)});
        return;
    }
    // Blocks until the child exits; the child is given the hand-back path and the page it edits.
    const auto result = broadcast::run_hidden_and_wait(*queue, context.services.ui, context.talverin_program,
        clickto_customize_arguments(handback.path(), page));
    TRACE_LOG("OnCustomizeClickToPage() -- %s ran: %s, exit %d\n", context.talverin_program.c_str(),
        result.started ? "started" : result.error.c_str(), result.exit_code);
    if (!result.started) {
        context.services.ui.message_box(IDS_CUSTOMIZE_NOT_STARTED, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION,
            {result.error});
        return;
    }
    // An unreadable hand-back file ends the command with the page as the child left it.
    std::ifstream in(handback.path(), std::ios::binary);
    if (!in)
        return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The system temporary folder is what read_clickto_handback uses to recognise the child's
    // copies folders.
    const auto temporary_folder = fs::temp_directory_path().string();
    std::set<std::string> copies_folders;
    for (const auto& picture : read_clickto_handback(text, temporary_folder)) {
        // A picture number is taken from the counter for every picture, whether or not registering
        // it succeeds.
        const auto number = context.object_counters.next(core::picture);
        const bool registered
            = manager.dictionary().UpdatePicture(found->document_kind, picture.path, "", picture.pulled, number).has_value();
        // Pictures that are not child copies are never deleted, and their folders are not
        // considered for removal.
        if (!picture.child_copy)
            continue;
        // A copy that could not be registered stays, so the picture is not lost.
        if (registered)
            delete_child_copy(picture.path);
        // The folder is noted even when its copy is kept; remove_copies_folder_when_empty then
        // leaves it because it is not empty.
        copies_folders.insert(fs::path(picture.path).parent_path().string());
    }
    for (const auto& folder : copies_folders)
        remove_copies_folder_when_empty(folder);
    // The child saved the page naming its pictures by their copies in its own working
    // folder, which went with it; the pictures handed back are now in this one.
    if (auto problem = relocate_working_copies_in_file(page, manager.GetTempFolder()); !problem.empty())
        TRACE_LOG("OnCustomizeClickToPage() -- %s\n", problem.c_str());
}

void OnCustomizeClickToFilename(CWizardView& view, AppContext& context, CTalverinDocManager& manager)
{
    const auto found = find_clickto_at_point(view, manager);
    if (!found)
        return;
    auto& table = manager.dictionary().known(found->document_kind).clicktos;
    auto& record = table.at(found->number);
    editing::CClicktoFilenameDlg dialog(context.services.dialogs, context.services.ui);
    // The dialog is given the table and the record so it can check names itself; the name it
    // returns is still trimmed and checked again below.
    dialog.records = &table;
    dialog.named = &record;
    dialog.file_name = record.file.title;
    // A record without a page has nothing to copy, so nothing changes.
    if (dialog.DoModal() != platform::ui::IDOK || record.file.source.empty())
        return;
    const auto name = std::string(core::trim_view(dialog.file_name));
    switch (check_clickto_page_name(table, found->number, name)) {
    case page_name_refusal::not_a_name:
        context.services.ui.message_box(IDS_EMPTY_FILE_NAME, platform::ui::MB_OK | platform::ui::MB_ICONSTOP);
        return;
    case page_name_refusal::taken:
        context.services.ui.message_box(IDS_EXISTING_FILE_NAME, platform::ui::MB_OK | platform::ui::MB_ICONSTOP);
        return;
    case page_name_refusal::none:
        break;
    }
    const fs::path page(record.file.source.str());
    const auto copy = (page.parent_path() / renamed_page_file(page, name)).string();
    // When the name leads to the same file, nothing is copied and only the title can change.
    if (copy != record.file.source) {
        // An existing target is kept, never overwritten; a failed copy is shown with its reason,
        // and the record stays as it was.
        if (const auto error = platform::files::copy_regular_file(record.file.source.str(), copy,
                platform::files::existing_target::keep)) {
            context.services.ui.message_box(copy + ": " + error.message(), platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
            return;
        }
    }
    // The record is updated only after the copy exists, and the old page file stays in place.
    record.file.title = name;
    record.file.source = copy;
    // A click-to link has no area, so only the record changes.
    if (found->area)
        found->area->set_attribute("href", html::value(copy), html::attribute_keep_case);
}

void OnUpdateClickToCommand(CWizardView& view, platform::ui::CmdUI& ui)
{
    const auto object = object_at_point(view).id;
    html::element_ptr selected;
    std::string tag_name;
    view.GetSelectionElement(selected, tag_name);
    const bool picture = core::equal_ignoring_case(tag_name, "IMG");
    // A click-to link under the point enables the command whatever the selection is.
    if (object.kind == core::clickto) {
        ui.Enable(true);
        return;
    }
    int kind = 0;
    std::string href;
    std::string alt;
    // Otherwise the selection must be an IMG whose map has a click-to area at the point.
    ui.Enable(picture && HitTestImageMap(view, kind, href, alt, nullptr) && kind == core::clickto);
}

}
