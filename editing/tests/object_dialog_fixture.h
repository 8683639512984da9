/*
 * Gives the object dialog tests their dependencies. memory_store implements ObjectStore over three
 * in-memory maps, one per kind. It refuses any source whose path contains "unplaceable", logs each
 * update it accepts in calls, and names records the way the tests expect. object_dialog_parts
 * builds the test services, the scripted host, the store, the counters, the profile and the
 * ObjectDialogContext the dialogs take. Its members are declared in the order they depend on each
 * other, so reordering them would hand uninitialised members to the later ones.
 */
#pragma once

// What the object dialogs' tests make them with: a store in memory, scripted answers and
// the test services.

#include "editing/dialogs/object_store.h"
#include "editing/tests/document_fixture.h"
#include "platform/registry/profile.h"
#include "platform/testing/test_services.h"
#include "platform/ui/testing/scripted_host.h"

#include <filesystem>
#include <string>
#include <vector>

namespace editing::testing {

// Returns only the last path component, so "/pics/a.gif" gives "a.gif" and a path ending in a
// separator gives an empty name.
inline std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Records as the document manager keeps them: a file that travels is named in the working
// folder, one hosted outside keeps its address; a source under "unplaceable" cannot be placed.
class memory_store final : public ObjectStore {
public:
    // The folder given here is where records with a zero pulled flag are placed, and GetTempFolder
    // reports it.
    explicit memory_store(std::string folder) : folder_(std::move(folder)) { }

    // A refused source returns nullopt before maps_ or calls change. An accepted one creates or
    // overwrites the record under kind and id, so writing id 1 twice leaves one record and two
    // "picture 1" entries in calls.
    std::optional<shell::picture_record> UpdatePicture(int kind, const std::string& source, const std::string& text,
        std::int32_t pulled, std::int32_t id) override
    {
        if (!placeable(source))
            return std::nullopt;
        auto& record = maps_[kind].pictures[id];
        place(record, source, pulled);
        record.alternate_text = text;
        calls.push_back("picture " + std::to_string(id));
        return record;
    }
    std::optional<shell::flash_record> UpdateFlashFile(int kind, const std::string& source, std::int32_t pulled,
        std::int32_t id) override
    {
        if (!placeable(source))
            return std::nullopt;
        auto& record = maps_[kind].flashfiles[id];
        place(record, source, pulled);
        calls.push_back("flashfile " + std::to_string(id));
        return record;
    }
    // Both sources must pass placeable, and an empty picture source passes. The picture part is
    // placed only when a picture source is given, but its alternate text is always set.
    std::optional<shell::pullfile_record> UpdatePullFile(int kind, const std::string& source, std::int32_t pulled,
        const std::string& picture_source, const std::string& picture_text, std::int32_t picture_pulled,
        std::int32_t show_size, std::int32_t id) override
    {
        if (!placeable(source) || !placeable(picture_source))
            return std::nullopt;
        auto& record = maps_[kind].pullfiles[id];
        place(record.file, source, pulled);
        if (!picture_source.empty())
            place(record.picture, picture_source, picture_pulled);
        record.picture.alternate_text = picture_text;
        record.show_size = show_size;
        calls.push_back("pullfile " + std::to_string(id));
        return record;
    }
    // The second argument is ignored and this never fails. The file is always named
    // clickto<id>.html with pulled 0, so id 1 gives the source folder + "/[pull
    // name=clickto1.html]".
    std::optional<shell::clickto_record> UpdateClickTo(int kind, const std::string&, const std::string& target,
        const std::string& picture_source, const std::string& picture_text, std::int32_t picture_pulled,
        std::int32_t id) override
    {
        auto& record = maps_[kind].clicktos[id];
        record.target = target;
        place(record.file, "clickto" + std::to_string(id) + ".html", 0);
        if (!picture_source.empty())
            place(record.picture, picture_source, picture_pulled);
        record.picture.alternate_text = picture_text;
        calls.push_back("clickto " + std::to_string(id));
        return record;
    }
    // maps_ has three entries, so kind must be 0, 1 or 2.
    const shell::object_maps& known(int kind) override { return maps_[kind]; }
    std::string GetTempFolder() override { return folder_; }

    // Public so tests can check the order and the ids of the updates the store accepted.
    std::vector<std::string> calls;
    shell::object_maps maps_[3];

private:
    static bool placeable(const std::string& source) { return source.find("unplaceable") == std::string::npos; }
    // The title comes from the file name. A nonzero pulled flag keeps the source as given; zero
    // rewrites it into the working folder, e.g. "/pics/a.gif" under folder "/w" becomes "/w/[pull
    // name=a.gif]".
    void place(shell::object_record& record, const std::string& source, std::int32_t pulled)
    {
        record.title = file_name(source);
        record.pulled = pulled;
        record.source = pulled != 0 ? source : folder_ + "/[pull name=" + record.title.str() + "]";
    }
    std::string folder_;
};

// The object dialogs' context over the memory store and a scripted host.
struct object_dialog_parts {
    platform::testing::test_services services;
    // The host is built from the services' strings, so services must be declared first.
    platform::ui::testing::ScriptedHost ui {services.services.strings};
    // The working folder is only named here, not created; tests that copy files into it create it
    // themselves.
    memory_store store {services.root.path() + "/work"};
    core::object_name_counters counters;
    platform::registry::profile profile {*services.services.registry, "Software\\Holvane\\Talverin"};
    std::string last_picture_folder;
    // Declared last because it takes every member above it.
    ObjectDialogContext context {program_templates(), ui, store, counters, profile, last_picture_folder, "/share/talverin"};
};

}
