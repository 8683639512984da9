/*
 * Runs the File menu's job-package commands against a UiHost. The export shows a notice, saves the
 * document with every body part written, checks that the three saved parts exist, asks for a
 * package name and hands the parts to export_job_package. It then removes again the body parts the
 * user's save mask leaves out. The import asks for a package and a destination folder, then calls
 * the importer with a replace-confirmation callback that is set only for that one call. Failures
 * of either are shown in a message box, not thrown.
 */
#include "shell/package/job_commands.h"

#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "shell/documents/document_layout.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/package/job_export.h"
#include "shell/package/job_package_error.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// True only for a non-empty path that stat reaches; stat follows links, so a link to an existing
// file counts as existing.
bool exists(const std::string& path)
{
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// Replaces only the first "%s"; text without one comes back unchanged, e.g. "Written to %s" with
// "a.gz" gives "Written to a.gz".
std::string with_argument(std::string text, const std::string& argument)
{
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

}

void export_job_command(platform::ui::UiHost& host, CTalverinDocManager& manager, const std::function<bool()>& save,
    const std::function<std::string()>& base_path, const std::string& anchor_extension)
{
    using namespace platform::prompts;
    const auto& strings = host.strings();
    host.message_box(strings.text(IDS_EXPORT_NOTICE), MB_OK | MB_ICONINFORMATION);
    // The flag is on only for this save, so the package gets every body part; it is cleared before
    // the result is looked at, so a failed save does not leave it on.
    manager.set_write_every_part(1);
    bool saved = save();
    manager.set_write_every_part(0);
    if (!saved)
        return;

    const auto base = base_path();
    auto files = document_files_for(base, anchor_extension, manager.dictionaries_folder());
    // document_files_for can give nothing; the companion folder, the body-parts file and the
    // manifest must all be on disk before a package name is asked for.
    if (!files || !exists(files->companion) || !exists(files->body_parts) || !exists(files->manifest)) {
        host.message_box(strings.text(IDS_EXPORT_MISSING_FILES), MB_OK | MB_ICONSTOP);
        return;
    }
    core::file_path base_file(base);
    platform::ui::OpenFileRequest request;
    request.title = strings.text(IDS_EXPORT_TITLE);
    request.filter = strings.text(IDS_EXPORT_FILTER);
    request.initial_folder = base_file.parent_folder();
    // E.g. base /home/u/msg proposes msg.gz in /home/u.
    request.default_name = base_file.file_name() + ".gz";
    request.default_extension = "gz";
    request.save = true;
    request.overwrite_prompt = true;
    // The package is written under the chosen name with the extension ".gz": a file of that name
    // is asked about also when the name was typed without it or with another.
    request.keep_open = [&host](const std::string& chosen) {
        // Returning true keeps the dialog open. The user is asked only when the package path
        // differs from the chosen name (e.g. "job.tar" becomes "job.gz") and that file exists,
        // because overwrite_prompt covers only the name as chosen; any answer but Yes keeps the
        // dialog open.
        const auto package = job_package_path(chosen);
        return package != chosen && ::access(package.c_str(), F_OK) == 0
            && host.message_box(IDS_REPLACE_DOCUMENT, MB_YESNO | MB_ICONEXCLAMATION, {package}) != IDYES;
    };
    auto choice = host.open_file(request);
    if (choice && !choice->path.empty()) {
        try {
            // Only job_package_error is caught here; any other exception leaves the command.
            auto package = export_job_package({files->companion, files->body_parts, files->manifest, choice->path});
            host.message_box(with_argument(strings.text(IDS_EXPORT_DONE), package), MB_OK | MB_ICONINFORMATION);
        } catch (const job_package_error& error) {
            TRACE_LOG("export_job_command() -- %s\n", error.what());
            host.message_box(strings.text(IDS_EXPORT_FAILED) + "\n\n" + error.what(), MB_OK | MB_ICONSTOP);
        }
    }
    // The save wrote every part; the message keeps only those the user chose.
    for (int kind = 0; kind < 3; ++kind) {
        if (!is_body_kind_in_save_mask(manager, kind))
            std::remove((message_files_folder(base) + "/" + std::string(message_part_name(kind))).c_str());
    }
}

std::string import_job_command(platform::ui::UiHost& host, job_package_importer& importer)
{
    using namespace platform::prompts;
    const auto& strings = host.strings();
    platform::ui::OpenFileRequest request;
    request.title = strings.text(IDS_IMPORT_TITLE);
    request.filter = strings.text(IDS_IMPORT_FILTER);
    request.file_must_exist = true;
    auto package = host.open_file(request);
    if (!package || package->path.empty())
        return {};
    auto destination = host.browse_folder(strings.text(IDS_IMPORT_FOLDER_TITLE), "");
    if (!destination)
        return {};
    importer.confirm_replace = [&](const std::string& place) {
        return host.message_box(IDS_REPLACE_DOCUMENT, MB_YESNO | MB_ICONEXCLAMATION, {place}) == IDYES;
    };
    auto document = importer.import_job_package(package->path, *destination);
    importer.confirm_replace = nullptr;
    return document;
}

}
