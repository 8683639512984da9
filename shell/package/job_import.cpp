/*
 * Imports a job package into a destination folder in stages, each refusing by throwing
 * job_package_error. A .gz is copied into a private work folder and its names and totals are
 * listed with unzip and judged before it is unpacked; a .tar is copied as it is. The tar is listed
 * and judged, unpacked into a folder of its own, and the tree on disk is walked again for types
 * and limits. The body-parts file and the manifest are then moved out and checked, an interrupted
 * earlier save is recovered, confirm_replace is asked, and install_message puts the message in
 * place. import_job_package turns any refusal into a shown message and an empty result; the last
 * two members find and delete what an import left.
 */
#include "shell/package/job_import.h"

#include "core/files/file_path.h"
#include "core/files/file_text.h"
#include "core/log/trace_log.h"
#include "core/markup/page_charset.h"
#include "core/tools/console_tool.h"
#include "shell/documents/body_parts.h"
#include "shell/documents/document_layout.h"
#include "shell/documents/save_transaction.h"
#include "shell/package/job_package_error.h"
#include "shell/package/private_folder.h"
#include "shell/package/tool_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace shell {

namespace {

// Tool listings are read whole; none of a sound package comes near this.
constexpr std::uint64_t listing_cap = std::uint64_t(64) << 20;

// Lowers byte by byte through unsigned char, so "GZ" and "Gz" both compare as "gz"; bytes of other
// letters stay as they are.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Takes the bytes unchanged. A file that cannot be opened fails without reaching end of file, so
// it throws like a read cut short.
std::string read_whole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.eof() && file.fail())
        throw job_package_error("Cannot read " + path);
    return text;
}

// Leaves out "." and ".." and keeps readdir's order, so the names come unsorted.
std::vector<std::string> folder_names(const std::string& folder)
{
    DIR* handle = ::opendir(folder.c_str());
    if (!handle)
        throw job_package_error("Cannot read the unpacked folder " + folder + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (auto* item = ::readdir(handle)) {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(handle);
    return names;
}

// What the tar really unpacked, seen again without following links: only plain files and
// folders, within the limits; folders opened to their owner and files made readable; a name
// that is not UTF-8 read in the Windows code page.
struct tree_walk {
    // A reference: the limits must outlive the walk.
    const job_archive_limits& limits;
    // Counts every entry, folders included; bytes sums the sizes of plain files only.
    std::uint64_t members = 0;
    std::uint64_t bytes = 0;

    void walk(const std::string& folder)
    {
        for (const auto& name : folder_names(folder)) {
            auto path = folder + "/" + name;
            struct stat status;
            if (::lstat(path.c_str(), &status) != 0)
                throw job_package_error("Cannot read the unpacked " + path);
            // Counted before the type is looked at, so an entry that is then refused still used up
            // one member.
            if (++members > limits.members)
                throw job_package_error("The archive unpacked more than " + std::to_string(limits.members) + " entries");
            // The folder is opened to 0755 before it is walked, so a folder that tar left
            // unreadable can still be listed.
            if (S_ISDIR(status.st_mode)) {
                ::chmod(path.c_str(), 0755);
                walk(path);
            } else if (S_ISREG(status.st_mode)) {
                // Compared with the room left rather than bytes plus size, so the sum cannot
                // overflow; bytes never passes limits.bytes, so the subtraction cannot wrap. E.g.
                // with 1 GiB allowed and 1023 MiB counted, a 2 MiB file is refused.
                if (std::uint64_t(status.st_size) > limits.bytes - bytes)
                    throw job_package_error("The archive unpacked more than " + std::to_string(limits.bytes) + " bytes");
                bytes += std::uint64_t(status.st_size);
                ::chmod(path.c_str(), 0644);
            } else {
                throw job_package_error("The archive unpacked " + name + ", which is neither a file nor a folder");
            }
            // A folder's own name is turned into text after its contents were walked under the old
            // name.
            if (!core::valid_utf8(name))
                name_as_text(folder, name);
        }
    }

    // Reads the name in Windows-1252 and refuses when an entry of the converted name already
    // exists, since the rename would otherwise replace it.
    static void name_as_text(const std::string& folder, const std::string& name)
    {
        const auto text = windows_package_text(name);
        const auto from = folder + "/" + name;
        const auto to = folder + "/" + text;
        struct stat status;
        if (::lstat(to.c_str(), &status) == 0)
            throw job_package_error("The archive holds " + text + " twice, once named in the Windows code page");
        if (std::rename(from.c_str(), to.c_str()) != 0)
            throw job_package_error("Cannot rename the unpacked " + to + ": " + std::strerror(errno));
    }
};

bool exists_unfollowed(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

bool is_regular_file(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Every run gets a cap on file size: listing_cap for the listings, the import's file_size_cap for
// unzipping and unpacking.
core::console_tool tool(int id, std::vector<std::string> arguments, platform::process::spawn_options options,
    std::uint64_t cap)
{
    core::console_tool run(core::console_tool_init_from_resource(id), std::move(arguments), std::move(options));
    run.limit_file_size(cap);
    return run;
}

}

job_package_importer::job_package_importer(platform::prompts::prompt& prompt,
    const platform::strings::string_table& strings, std::string dictionaries_folder, std::string anchor_extension,
    job_import_limits limits)
    : prompt_(prompt), strings_(strings), dictionaries_folder_(std::move(dictionaries_folder)),
      anchor_extension_(std::move(anchor_extension)), limits_(limits)
{
}

// The zip and tar listings are judged before anything is unpacked; the unpacked tree is checked
// again because what lands on disk is not bound to what was listed.
std::string job_package_importer::ImportJobPackage(const std::string& package, const std::string& destination)
{
    core::file_path source(package);
    const auto extension = lower(source.extension());
    // A package the Windows program named is taken under its name as text, as its members are.
    const auto stem = windows_package_text(source.file_name(false));
    if ((extension != "gz" && extension != "tar") || stem.empty())
        throw job_package_error(package + " is not a job package (a .gz or .tar file)");
    struct stat status;
    if (::stat(destination.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw job_package_error("The destination " + destination + " is not a folder");

    private_folder work(destination, ".talverin-import-");
    const auto tar_file = work.file("package.tar");
    if (extension == "gz") {
        const auto zip_file = work.file("package.gz");
        if (!source.copy_to(zip_file, false))
            throw job_package_error("Cannot read the package " + package);
        platform::process::spawn_options listing(work.path());
        listing.output_file = work.file("names.txt");
        // The names and the totals both go to names.txt; each check reads the file before the next
        // run overwrites it.
        auto names = tool(core::unzip_tool_id, {"-Z1", "package.gz"}, listing, listing_cap);
        run_package_tool(names, "read the package " + package);
        if (auto refused = check_job_zip_listing(read_whole(listing.output_file), stem); !refused.empty())
            throw job_package_error(refused);
        auto totals = tool(core::unzip_tool_id, {"-Zt", "package.gz"}, listing, listing_cap);
        run_package_tool(totals, "read the package " + package);
        if (auto refused = check_job_zip_totals(read_whole(listing.output_file), limits_.file_size_cap); !refused.empty())
            throw job_package_error(refused);
        // Into a folder of its own: whatever unzip makes there, only one plain file is taken.
        const auto unzipped = work.file("unzipped");
        if (::mkdir(unzipped.c_str(), 0700) != 0)
            throw job_package_error("Cannot make the folder " + unzipped);
        // Run inside "unzipped", so the package is one folder up.
        auto unzip = tool(core::unzip_tool_id, {"-qq", "../package.gz"}, unzipped, limits_.file_size_cap);
        run_package_tool(unzip, "unzip the package " + package);
        auto entries = folder_names(unzipped);
        // Checked on disk as well, whatever the listing said.
        if (entries.size() != 1 || !is_regular_file(unzipped + "/" + entries.front()))
            throw job_package_error("The package must hold exactly one file, " + stem + ".tar");
        if (std::rename((unzipped + "/" + entries.front()).c_str(), tar_file.c_str()) != 0)
            throw job_package_error("Cannot move the unzipped archive: " + std::string(std::strerror(errno)));
    } else if (!source.copy_to(tar_file, false)) {
        throw job_package_error("Cannot read the package " + package);
    }

    platform::process::spawn_options listing(work.path());
    listing.output_file = work.file("listing.txt");
    // LC_ALL=C keeps the listing in the form check_job_archive_listing reads, whatever the user's
    // locale.
    listing.environment = {"LC_ALL=C"};
    auto list = tool(core::tar_tool_id, {"-tv", "--numeric-owner", "--quoting-style=c", "-f", "package.tar"}, listing,
        listing_cap);
    run_package_tool(list, "read the archive in " + package);
    if (auto refused = check_job_archive_listing(read_whole(listing.output_file), stem, limits_.archive);
        !refused.empty())
        throw job_package_error(refused);

    const auto tree = work.file("tree");
    if (::mkdir(tree.c_str(), 0700) != 0)
        throw job_package_error("Cannot make the folder " + tree);
    // Owners and modes from the archive are not applied; the walk then sets folders to 0755 and
    // files to 0644.
    auto extract = tool(core::tar_tool_id, {"-x", "--no-same-owner", "--no-same-permissions", "-f", "../package.tar"},
        tree, limits_.file_size_cap);
    run_package_tool(extract, "unpack the archive in " + package);
    tree_walk {limits_.archive}.walk(tree);
    const auto top = stem + "_files";
    auto unpacked = folder_names(tree);
    // The tree must hold exactly one entry, named S_files.
    if (unpacked != std::vector<std::string> {top})
        throw job_package_error("The archive must hold only the folder " + top);

    const auto companion = tree + "/" + top;
    unpacked_message message;
    message.companion = companion;
    message.body_parts = work.file("message.dndtf");
    message.manifest = work.file("message.objects");
    // Moved out of the companion folder so that it holds only the message's folder contents; a
    // missing entry, or one that is not a plain file, refuses the package.
    for (auto [inside, outside] : {std::pair {companion + "/" + stem + ".dndtf", message.body_parts},
             std::pair {companion + "/" + stem + ".objects", message.manifest}}) {
        if (!is_regular_file(inside) || std::rename(inside.c_str(), outside.c_str()) != 0)
            throw job_package_error("The archive lacks " + top + "/" + core::file_path(inside).file_name());
    }
    // A manifest that is not valid UTF-8 is rewritten as its Windows-1252 reading; a UTF-8 one
    // stays as it is.
    if (const auto manifest = read_whole(message.manifest); !core::valid_utf8(manifest)) {
        std::ofstream text(message.manifest, std::ios::binary | std::ios::trunc);
        text << windows_package_text(manifest);
        if (!text.flush())
            throw job_package_error("Cannot write " + message.manifest);
    }
    // An empty or cut body-parts file holds no message: opened, its first save would leave the
    // message empty and its files gone.
    if (const auto parts = read_body_parts_text(message.body_parts); !parts || parts->empty() || body_parts_cut_short(*parts))
        throw job_package_error("The archive's " + top + "/" + stem + ".dndtf holds no whole message");
    std::error_code ec;
    // Made absolute and normal, then trailing slashes are cut while the root "/" is kept. ec is
    // not looked at.
    auto folder = std::filesystem::absolute(destination, ec).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const auto base_path = core::path_combine(folder, stem);
    auto files = document_files_for(base_path, anchor_extension_, dictionaries_folder_);
    if (!files)
        throw job_package_error("The document path is too long to name its files: " + base_path);
    // recover_document runs before anything in the destination is judged, so the checks below see
    // the files after any recovery.
    if (auto reason = recover_document(*files); !reason.empty())
        throw job_package_error(reason);
    struct stat companion_status {};
    // A non-folder lying where the companion folder goes is refused rather than replaced.
    if (::lstat(files->companion.c_str(), &companion_status) == 0 && !S_ISDIR(companion_status.st_mode))
        throw job_package_error(files->companion + " is a file where the message's folder goes");
    // A page of the message's name is asked about for its whole message and kept as it is
    // (only a missing page is made); without one, the folder and the body-parts file another
    // message left are asked about by name.
    const bool page_there = exists_unfollowed(files->anchor);
    if (page_there)
        message.page = files->anchor;
    // With no callback set, nothing is asked and the install goes ahead. A single No returns empty
    // without an error and without installing.
    if (confirm_replace) {
        const auto places = page_there ? std::vector<std::string> {files->anchor}
                                       : std::vector<std::string> {files->companion, files->body_parts};
        for (const auto& place : places) {
            if (exists_unfollowed(place) && !confirm_replace(place))
                return {};
        }
    }
    // Made before install_message, which is given the document's files, the body-parts file and
    // the manifest among them.
    if (!core::file_path(dictionaries_folder_).create_folder())
        throw job_package_error("Cannot make the folder " + dictionaries_folder_);
    if (auto reason = install_message(*files, message); !reason.empty())
        throw job_package_error(reason);
    return files->anchor;
}

// Catches std::runtime_error only, traces it and shows it under IDS_IMPORT_FAILED; any other
// exception passes to the caller.
std::string job_package_importer::import_job_package(const std::string& package, const std::string& destination)
{
    std::string reason;
    try {
        return ImportJobPackage(package, destination);
    } catch (const std::runtime_error& error) {
        reason = error.what();
    }
    TRACE_LOG("job_package_importer::import_job_package() -- %s into %s: %s\n", package.c_str(), destination.c_str(),
        reason.c_str());
    prompt_.message_box(strings_.text(IDS_IMPORT_FAILED) + "\n\n" + reason,
        platform::prompts::MB_OK | platform::prompts::MB_ICONSTOP);
    return {};
}

// Takes the package name's stem as it stands, without windows_package_text. The page is given only
// when it and the body-parts file are both plain files.
std::string job_package_importer::installed_document(const std::string& package, const std::string& destination) const
{
    const auto stem = core::file_path(package).file_name(false);
    if (stem.empty())
        return {};
    const auto files = document_files_for(core::path_combine(destination, stem), anchor_extension_, dictionaries_folder_);
    return files && is_regular_file(files->anchor) && is_regular_file(files->body_parts) ? files->anchor : std::string();
}

// Looks only at plain files directly in the folder whose extension equals anchor_extension_. It
// removes their body-parts files and manifests, wherever document_files_for puts them, then the
// whole folder; every error is ignored.
void job_package_importer::remove_imported_folder(const std::string& folder)
{
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        const auto& path = item.path();
        if (path.extension() != anchor_extension_ || !item.is_regular_file(ec))
            continue;
        const auto base = (path.parent_path() / path.stem()).string();
        if (const auto files = document_files_for(base, anchor_extension_, dictionaries_folder_)) {
            std::filesystem::remove(files->body_parts, ec);
            std::filesystem::remove(files->manifest, ec);
        }
    }
    std::filesystem::remove_all(folder, ec);
}

}
