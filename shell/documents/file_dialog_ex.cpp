/*
 * Wraps the host's file dialog so that each confirmed name passes OnFileNameOK before the dialog
 * closes. DoModal installs that check as the request's keep_open callback only for the length of
 * one call. In an open dialog, the check requires a readable file and explains why a file cannot
 * be used. In a save dialog, it works out the page through the places callback, refuses a folder
 * in the page's place, checks places left by another message, and then asks before replacing an
 * existing page. When the user agrees and the attachments are locked, it sets the caller's
 * attachments_in_use flag. PromptOpenFileName builds an open dialog's title and filter from the
 * string table.
 */
#include "shell/documents/file_dialog_ex.h"

#include "core/files/file_path.h"
#include "core/util/folders.h"
#include "platform/files/regular_file.h"
#include "platform/strings/string_table.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

std::string companion_folder(const std::string& file_path, const char* inner)
{
    core::file_path file(file_path);
    const auto folder = core::path_combine(file.parent_folder(), file.file_name(false) + "_files");
    return core::path_combine(folder, inner);
}

CFileDialogEx::CFileDialogEx(bool open, platform::ui::UiHost& host, bool& attachments_in_use)
    : open_(open), host_(host), attachments_in_use_(attachments_in_use)
{
    // A dialog that is not for opening asks the host for a save dialog.
    request_.save = !open;
}

std::optional<platform::ui::FileChoice> CFileDialogEx::DoModal()
{
    request_.keep_open = [this](const std::string& path) { return OnFileNameOK(path); };
    auto choice = host_.open_file(request_);
    // The callback captures `this`, so it is cleared after the call and the request no longer
    // refers to this dialog.
    request_.keep_open = nullptr;
    return choice;
}

bool CFileDialogEx::OnFileNameOK(const std::string& path)
{
    using namespace platform::ui;
    if (open_) {
        const int error = platform::files::read_open_error(path);
        // Zero means the file opened for reading. Returning false lets the dialog end with this
        // name.
        if (error == 0)
            return false;
        // A file that is there but may not be read is told so, not as one not found.
        if (error == ENOENT || error == ENOTDIR)
            host_.message_box(IDS_FILE_NOT_FOUND, MB_OK | MB_ICONEXCLAMATION, {path});
        else
            host_.message_box(IDS_FILE_UNREADABLE, MB_OK | MB_ICONEXCLAMATION, {path, std::strerror(error)});
        // After the message, the dialog stays open so another name can be chosen.
        return true;
    }
    // The page the save writes: a name typed without the message's extension gets it there.
    const auto places = places_ ? places_(path) : std::nullopt;
    // Without a places callback, or for a name that is not a message's, the chosen path itself is
    // taken as the page.
    const std::string page = places ? places->anchor : path;
    const bool page_exists = core::file_path(page).exists();
    // A folder cannot become the page: the save would fail at its very end.
    if (page_exists && core::file_path(page).is_directory()) {
        host_.message_box(IDS_FOLDER_IN_PAGE_PLACE, MB_OK | MB_ICONEXCLAMATION, {page});
        return true;
    }
    // This runs before the existence test, so a new name over another message's leftover folder or
    // body-parts file still gets its questions.
    if (refuses_foreign_places(places, page_exists))
        return true;
    if (!page_exists)
        return false;
    // The message counts as in use when any file in its Pull_Files or Push_Files folder is locked.
    const bool in_use = core::FolderHasLockedFile(companion_folder(page, "Pull_Files"))
        || core::FolderHasLockedFile(companion_folder(page, "Push_Files"));
    const int answer
        = host_.message_box(in_use ? IDS_REPLACE_IN_USE : IDS_REPLACE_EXISTING, MB_YESNO | MB_ICONEXCLAMATION, {page});
    // Any answer other than Yes keeps the dialog open.
    if (answer != IDYES)
        return true;
    // The flag is only ever set here, and only after a Yes. It is never cleared here.
    if (in_use)
        attachments_in_use_ = true;
    return false;
}

bool CFileDialogEx::refuses_foreign_places(const std::optional<document_files>& places, bool page_exists)
{
    using namespace platform::ui;
    // When the body-parts file is the saved message's own, its places belong to that message and
    // are not questioned.
    if (!places || places->body_parts == own_body_parts_)
        return false;
    struct stat info {};
    const bool folder_there = ::lstat(places->companion.c_str(), &info) == 0;
    // lstat does not follow links, so a link in the companion folder's place, even one pointing to
    // a folder, is refused as a plain file.
    if (folder_there && !S_ISDIR(info.st_mode)) {
        host_.message_box(IDS_FILE_IN_FOLDER_PLACE, MB_OK | MB_ICONEXCLAMATION, {places->companion});
        return true;
    }
    // An existing page brings the question that covers its whole message.
    if (page_exists)
        return false;
    const bool parts_there = ::lstat(places->body_parts.c_str(), &info) == 0;
    // The user is asked once for each place that exists, the folder first and then the body-parts
    // file. The first answer other than Yes stops the checks and keeps the dialog open.
    for (const auto* place : {folder_there ? &places->companion : nullptr, parts_there ? &places->body_parts : nullptr}) {
        if (place && host_.message_box(IDS_REPLACE_EXISTING, MB_YESNO | MB_ICONEXCLAMATION, {*place}) != IDYES)
            return true;
    }
    return false;
}

bool PromptOpenFileName(platform::ui::UiHost& host, std::string& path, unsigned title_id, int filter_index,
    const std::string& initial_folder, unsigned filter_id)
{
    // The check never sets this flag for an open dialog. The local only satisfies the
    // constructor's reference.
    bool unused_in_use = false;
    CFileDialogEx dialog(true, host, unused_in_use);
    auto& request = dialog.request();
    request.title = host.strings().text(title_id);
    auto filter = host.strings().text(filter_id);
    // The filter's fields are separated by '|'. For example, "Pages (*.htm)\n*.htm" becomes "Pages
    // (*.htm)|*.htm|All Files (*.*)|*.*||".
    for (auto& c : filter) {
        if (c == '\n')
            c = '|';
    }
    if (!filter.empty() && filter.back() != '|')
        filter += '|';
    request.filter = filter + host.strings().text(IDS_ALL_FILES_FILTER) + "|*.*||";
    request.filter_index = filter_index;
    request.initial_folder = initial_folder;
    auto choice = dialog.DoModal();
    // A choice the host marks as skipped counts as no choice, and `path` is left unchanged.
    if (!choice || choice->skipped)
        return false;
    path = choice->path;
    return true;
}

}
