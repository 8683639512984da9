/*
 * Finds the spelling dictionaries on disk. dictionary_folders lists where to look, tags_in
 * collects the sorted tags in one folder whose .aff and .dic are both readable regular files, and
 * dictionary_catalogue merges the folders in order into one entry per language number before
 * sorting by display name.
 */
#include "platform/spell/dictionary_catalogue.h"

#include "platform/locale/lcid.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::spell {

namespace {

bool readable_file(const std::string& path)
{
    struct stat status {};
    // Must be a regular file and readable by this process: a folder named x.aff, or a file without
    // read permission, does not count.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// The tags of the folder's readable pairs, in order.
std::vector<std::string> tags_in(const std::string& folder)
{
    std::vector<std::string> tags;
    std::error_code error;
    // With the error_code form, a missing or unreadable folder gives no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        // A file named just ".aff" has no tag and is passed over.
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".aff") != 0)
            continue;
        const auto tag = name.substr(0, name.size() - 4);
        const auto files = dictionary_files_of(folder, tag);
        if (readable_file(files.aff) && readable_file(files.dic))
            tags.push_back(tag);
    }
    std::sort(tags.begin(), tags.end());
    return tags;
}

}

dictionary_files dictionary_files_of(const std::string& folder, const std::string& tag)
{
    // An empty folder gives the bare tag, and a trailing slash is not doubled: "/b/" with "en_US"
    // gives "/b/en_US".
    const std::string base = folder.empty() || folder.back() == '/' ? folder + tag : folder + "/" + tag;
    return {base + ".aff", base + ".dic"};
}

std::vector<std::string> dictionary_folders(const env::environment& environment)
{
    std::vector<std::string> folders;
    if (auto named = environment.find("DICPATH"); named != environment.end()) {
        std::string_view rest = named->second;
        while (!rest.empty()) {
            const auto end = rest.find(':');
            // Empty pieces, as in "/a::/b/" or a leading or trailing ":", add no folder.
            if (end != 0)
                folders.emplace_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    folders.emplace_back(system_dictionary_folder);
    return folders;
}

std::vector<catalogued_dictionary> dictionary_catalogue(const std::vector<std::string>& folders)
{
    std::map<int, catalogued_dictionary> chosen;
    for (const auto& folder : folders) {
        for (const auto& tag : tags_in(folder)) {
            const int lcid = locale::lcid_of(tag);
            if (lcid == 0)
                continue;
            const bool exact = locale::locale_name_of(lcid) == tag;
            auto [kept, added] = chosen.try_emplace(lcid);
            // A later tag replaces the kept one only when it names the number exactly and the kept
            // one does not. Otherwise the first seen stays, in folder order and then tag order:
            // de_DE_frami in the first folder gives way to de_DE in the second.
            if (!added && (kept->second.tag == locale::locale_name_of(lcid) || !exact))
                continue;
            kept->second = {tag, lcid, locale::locale_display_name(tag), dictionary_files_of(folder, tag)};
        }
    }
    std::vector<catalogued_dictionary> catalogue;
    for (auto& [lcid, entry] : chosen)
        catalogue.push_back(std::move(entry));
    // stable_sort keeps entries with equal display names in language-number order, which is the
    // map's order.
    std::stable_sort(catalogue.begin(), catalogue.end(),
        [](const auto& a, const auto& b) { return a.display_name < b.display_name; });
    return catalogue;
}

}
