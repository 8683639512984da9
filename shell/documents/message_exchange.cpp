// The document manager's side of opening and saving a message: the body-parts file, the
// object files between the message folder and the working folder, and the manifest.
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/working_copy_paths.h"

#include "core/files/file_path.h"
#include "core/files/file_tree.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/markup/link_analyzer.h"
#include "core/url/file_url.h"
#include "core/util/folders.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "shell/app_context.h"
#include "shell/documents/body_parts.h"
#include "shell/documents/manifest.h"
#include "shell/documents/wizard_doc.h"
#include "objects/object_file_name.h"
#include "objects/shell_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

constexpr unsigned IDS_ATTACHMENTS_IN_USE = 242;

// A file copied onto a file (never into a folder of that name).

// Every object record of a record map, with its nested ones: the pull file and its picture.
template <class Visit>
void each_object(object_maps& maps, Visit visit)
{
    for (auto& [id, record] : maps.pictures)
        visit(0, id, false, static_cast<object_record&>(record));
    for (auto& [id, record] : maps.flashfiles)
        visit(1, id, false, record);
    for (auto& [id, record] : maps.pullfiles) {
        visit(2, id, false, record.file);
        visit(2, id, true, static_cast<object_record&>(record.picture));
    }
    for (auto& [id, record] : maps.clicktos) {
        visit(3, id, false, record.file);
        visit(3, id, true, static_cast<object_record&>(record.picture));
    }
}

// The known record that stands for a referenced one (same kind, number and place).
object_record* known_twin(object_maps& known, int object_kind, std::int32_t id, bool picture_part)
{
    switch (object_kind) {
    case 0: {
        auto found = known.pictures.find(id);
        return found == known.pictures.end() ? nullptr : &found->second;
    }
    case 1: {
        auto found = known.flashfiles.find(id);
        return found == known.flashfiles.end() ? nullptr : &found->second;
    }
    case 2: {
        auto found = known.pullfiles.find(id);
        if (found == known.pullfiles.end())
            return nullptr;
        return picture_part ? static_cast<object_record*>(&found->second.picture) : &found->second.file;
    }
    default: {
        auto found = known.clicktos.find(id);
        if (found == known.clicktos.end())
            return nullptr;
        return picture_part ? static_cast<object_record*>(&found->second.picture) : &found->second.file;
    }
    }
}

bool travels(const object_record& record)
{
    return record.pulled == 0 && !record.source.empty();
}

}

class CTalverinDocManager::body_dictionary final : public core::marker_dictionary {
public:
    explicit body_dictionary(ObjectDictionary& dictionary) : dictionary_(dictionary) { }
    void remove_pull_file(int kind, int number) override { dictionary_.referenced(kind).pullfiles.erase(number); }
    void remove_click_to(int kind, int number) override { dictionary_.referenced(kind).clicktos.erase(number); }

private:
    ObjectDictionary& dictionary_;
};

void CTalverinDocManager::StripObjectMarkers(std::string& body, int kind)
{
    body_dictionary dictionary(dictionary_);
    core::strip_object_markers(body, kind, dictionary);
}

std::vector<core::link_analyzer::span> CTalverinDocManager::TakeObjectMarkers(std::string_view body, int kind,
    const std::function<void(std::size_t)>& read_up_to)
{
    auto markers = core::find_object_markers(body, read_up_to);
    body_dictionary dictionary(dictionary_);
    core::forget_marked_objects(markers, kind, dictionary);
    return markers;
}

std::string CTalverinDocManager::body_source_file(int kind) const
{
    auto path = GetDocFileName(kind, true);
    return path.empty() || kind == 0 ? path : replace_extension(path, ".htm");
}

bool CTalverinDocManager::SaveBodyParts(const std::string& path) const
{
    std::array<std::string, 3> sources;
    std::array<bool, 3> present {};
    for (std::size_t kind = 0; kind < sources.size(); ++kind) {
        sources[kind] = body_source_file(static_cast<int>(kind));
        present[kind] = !sources[kind].empty() && core::file_path(sources[kind]).exists();
    }
    try {
        // The bodies go through in pieces: a large message is never held in memory here.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const auto written = [&] {
            if (!out)
                throw std::runtime_error("Cannot write the file " + path + ": " + std::strerror(errno));
        };
        written();
        std::vector<char> buffer(1 << 20);
        write_body_parts(
            present,
            [&](std::string_view piece) {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                written();
            },
            [&](int kind) {
                const auto& source = sources[static_cast<std::size_t>(kind)];
                std::ifstream in(source, std::ios::binary);
                while (in) {
                    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                    out.write(buffer.data(), in.gcount());
                    written();
                }
                // A body that cannot be read whole fails the save: an empty or cut body must
                // not be stored as the message.
                if (!in.eof())
                    throw std::runtime_error("Cannot read the file " + source + ": " + std::strerror(errno));
            });
        out.close();
        written();
    } catch (const std::exception& e) {
        TRACE_LOG("CTalverinDocManager::SaveBodyParts() -- %s\n", e.what());
        save_problem_ = e.what();
        return false;
    }
    return true;
}

std::optional<ConversionServices::generated_page> CTalverinDocManager::LoadBodyParts(const std::string& path)
{
    loading_bodies_ = true;
    const struct loaded {
        bool& loading;
        ~loaded() { loading = false; }
    } loaded {loading_bodies_};
    DeleteDocFiles();
    load_problem_.clear();
    std::optional<ConversionServices::generated_page> html_page;
    std::optional<std::string> html_section;
    for (int kind = 0; kind < 3; ++kind) {
        std::string text;
        if (!read_marked_section(path, kind, text))
            continue;
        // A body whose page is the message's own HTML body was made from the page by a save:
        // it is made from the page again whenever it is wanted, never kept as a file.
        if (kind == 0)
            html_section = text;
        else if (text == html_section)
            continue;
        const auto made = MakeDocFileName(kind);
        if (made.empty() || !SetDocFileName(kind, made)) {
            load_problem_ = "no body file can be made in " + working_folder_;
            return std::nullopt;
        }
        if (!conversion_.replace_generated_text(text)) {
            DeleteDocFile(kind);
            if (kind == 0) {
                load_problem_ = "its HTML body could not be read from " + path;
                return std::nullopt;
            }
            continue;
        }
        relocate_working_copies(text, working_folder_);
        try {
            write_string_to_file(text, body_source_file(kind));
            if (kind == 0) {
                html_page = conversion_.generate_meta_and_form(text);
                if (!html_page) {
                    DeleteDocFile(kind);
                    load_problem_ = "its HTML body could not be read from " + path;
                    return std::nullopt;
                }
                continue;
            }
            auto body = kind == 1 ? conversion_.convert_file_for_aol(body_source_file(kind))
                                  : conversion_.get_page_text(core::make_file_url(body_source_file(kind)));
            if (!body) {
                TRACE_LOG("CTalverinDocManager::LoadBodyParts() -- body of kind %d not made\n", kind);
                DeleteDocFile(kind);
                continue;
            }
            write_string_to_file(*body, made);
        } catch (const std::exception& e) {
            TRACE_LOG("CTalverinDocManager::LoadBodyParts() -- %s\n", e.what());
            DeleteDocFile(kind);
            if (kind == 0) {
                load_problem_ = e.what();
                return std::nullopt;
            }
        }
    }
    return html_page.value_or(ConversionServices::generated_page {});
}

bool CTalverinDocManager::warn_attachments_in_use(const std::string& pull_folder, const std::string& push_folder)
{
    const bool in_use = core::FolderHasLockedFile(pull_folder) || core::FolderHasLockedFile(push_folder);
    if (in_use && !attachments_in_use_)
        context_.services.ui.message_box(IDS_ATTACHMENTS_IN_USE, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
    attachments_in_use_ = false;
    return in_use;
}

std::string CTalverinDocManager::dictionaries_folder() const
{
    return core::path_combine(context_.services.locations.data, "dictionaries");
}

bool CTalverinDocManager::open_dictionary(const std::string& pull_folder, const std::string& push_folder,
    const std::string& manifest_path)
{
    for (int kind = 0; kind < 3; ++kind) {
        dictionary_.ClearKnownDictionary(kind);
        dictionary_.ClearBodyDictionary(kind);
    }
    dictionary_.ClearPushFiles();
    open_problems_.clear();
    // Working copies made in this exchange: by source, and the names given; the sources that
    // could not be copied, each told once however many kinds name it.
    std::map<std::string, std::string> copies;
    std::set<std::string> given;
    std::set<std::string> unread;
    for (int kind = 0; kind < 3; ++kind) {
        auto& known = dictionary_.known(kind);
        read_manifest(kind, pull_folder, push_folder, manifest_path, known, dictionary_.push_files(),
            context_.object_counters);
        each_object(known, [&](int object_kind, std::int32_t, bool picture_part, object_record& record) {
            if (!travels(record))
                return;
            const core::file_path source(record.source.str());
            const auto from = core::path_combine(source.parent_folder(), object_file_name(record.title));
            if (unread.contains(from))
                return;
            auto copied = copies.find(from);
            if (copied == copies.end()) {
                const auto name = free_file_name(object_file_name(source.file_name()), given);
                const auto to = core::path_combine(GetTempFolder(), name);
                // A working copy that holds the file's bytes already (the message was saved
                // from this working folder) is the copy: writing it again changes nothing.
                if (!core::same_file_bytes(from, to)) {
                    if (auto problem = copy_file_over(from, to); !problem.empty()) {
                        TRACE_LOG("CTalverinDocManager::ExchangeDictionary() -- %s not copied\n", from.c_str());
                        unread.insert(from);
                        open_problems_.push_back(problem);
                        return;
                    }
                }
                given.insert(file_name_key(name));
                copied = copies.emplace(from, to).first;
                // A click-to page names its pictures by their copies in the working folder of
                // the session that saved it; theirs are now in this one.
                if (object_kind == core::clickto && !picture_part) {
                    if (auto problem = relocate_working_copies_in_file(to, GetTempFolder()); !problem.empty())
                        TRACE_LOG("CTalverinDocManager::ExchangeDictionary() -- %s\n", problem.c_str());
                }
            }
            record.source = copied->second;
            record.copy_folder = GetTempFolder();
        });
        dictionary_.referenced(kind) = known;
    }
    for (auto& record : dictionary_.push_files()) {
        if (!record.copied && !make_working_copy(record, GetTempFolder())) {
            TRACE_LOG("CTalverinDocManager::ExchangeDictionary() -- push file %s not copied\n", record.path.c_str());
            open_problems_.push_back("\"" + record.path + "\" could not be copied");
        }
    }
    return open_problems_.empty();
}

bool CTalverinDocManager::save_dictionary(const std::string& pull_folder, const std::string& push_folder,
    const std::string& manifest_path)
{
    for (const auto& folder : {pull_folder, push_folder}) {
        if (!core::file_path(folder).create_folder()) {
            save_problem_ = "cannot make the folder \"" + folder + "\"";
            return false;
        }
    }
    // One file name per object file in the pull folder (case ignored); objects of one
    // source share it. The sources are the records' own, which stay where they are while
    // the message is saved.
    std::map<std::string_view, std::string> names;
    std::set<std::string> given;
    for (int kind = 0; kind < 3; ++kind) {
        auto& known = dictionary_.known(kind);
        each_object(dictionary_.referenced(kind),
            [&](int object_kind, std::int32_t id, bool picture_part, object_record& record) {
            if (!travels(record))
                return;
            auto named = names.find(record.source);
            if (named == names.end()) {
                auto name = free_file_name(object_file_name(record.title), given);
                given.insert(file_name_key(name));
                named = names.emplace(record.source, name).first;
            }
            if (auto* twin = known_twin(known, object_kind, id, picture_part); twin && twin->source == record.source)
                twin->title = named->second;
            record.title = named->second;
        });
    }
    try {
        for (int kind = 0; kind < 3; ++kind)
            write_manifest(kind, manifest_path, dictionary_.referenced(kind), dictionary_.push_files(),
                context_.services.file_version);
    } catch (const std::exception& e) {
        TRACE_LOG("CTalverinDocManager::ExchangeDictionary() -- %s\n", e.what());
        save_problem_ = e.what();
        return false;
    }
    bool complete = true;
    left_out_.clear();
    for (const auto& [source, name] : names) {
        std::string from(source);
        if (!core::file_path(from).exists()) {
            // A download kept under its placeholder name lies under the plain name.
            core::file_path placeholder(from);
            auto file = placeholder.file_name();
            if (file.rfind(core::pull_placeholder_prefix, 0) == 0 && file.size() > core::pull_placeholder_prefix.size())
                from = core::path_combine(placeholder.parent_folder(),
                    file.substr(core::pull_placeholder_prefix.size(), file.size() - core::pull_placeholder_prefix.size() - 1));
        }
        // A file that was to arrive in the working folder and never did (its download failed
        // or is still running) holds nothing to keep: the message is saved without it.
        struct stat info {};
        if (::lstat(from.c_str(), &info) != 0 && errno == ENOENT && lies_in_folder(from, GetTempFolder())) {
            TRACE_LOG("CTalverinDocManager::ExchangeDictionary() -- %s has not arrived, left out\n", from.c_str());
            left_out_.push_back(name);
            continue;
        }
        if (auto problem = copy_file_over(from, core::path_combine(pull_folder, name)); !problem.empty()) {
            TRACE_LOG("CTalverinDocManager::ExchangeDictionary() -- %s not saved: %s\n", from.c_str(), problem.c_str());
            if (complete)
                save_problem_ = problem;
            complete = false;
        }
    }
    for (const auto& record : dictionary_.push_files()) {
        if (auto problem = copy_into_folder(record, push_folder); !problem.empty()) {
            TRACE_LOG("CTalverinDocManager::ExchangeDictionary() -- push file %s not saved: %s\n", record.path.c_str(),
                problem.c_str());
            if (complete)
                save_problem_ = problem;
            complete = false;
        }
    }
    return complete;
}

bool CTalverinDocManager::ExchangeDictionary(int mode, const std::string& pull_folder, const std::string& push_folder,
    const std::string& manifest_path)
{
    return mode == 0 ? open_dictionary(pull_folder, push_folder, manifest_path)
                     : save_dictionary(pull_folder, push_folder, manifest_path);
}

}
