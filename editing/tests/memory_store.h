/*
 * An in-memory ObjectStore for the dialog tests, keeping records in three object_maps indexed by
 * kind and keyed by id. Each successful update logs a line in calls and returns a copy of the
 * stored record. Picture and pull-file updates return nullopt without touching the maps when a
 * source contains "unplaceable", and flash updates always return nullopt. place fills a record's
 * title from the source's file name. It keeps the source itself only when pulled is nonzero and
 * otherwise stores a placeholder under the working folder.
 */
#pragma once

// An object store for the object dialogs' tests.

#include "editing/dialogs/object_store.h"

#include <filesystem>
#include <string>
#include <vector>

namespace editing::testing {

// Last path component only: "a/b.gif" gives "b.gif".
inline std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Records as the document manager keeps them: a file that travels is named in the working
// folder, one hosted outside keeps its address; a source under "unplaceable" cannot be placed.
class memory_store final : public ObjectStore {
public:
    explicit memory_store(std::string folder) : folder_(std::move(folder)) { }

    std::optional<shell::picture_record> UpdatePicture(int kind, const std::string& source, const std::string& text,
        std::int32_t pulled, std::int32_t id) override
    {
        if (!placeable(source))
            return std::nullopt;
        // kind must be 0 to 2 because maps_ has three entries. operator[] creates the record on
        // first use, so a repeated id overwrites the same record.
        auto& record = maps_[kind].pictures[id];
        place(record, source, pulled);
        record.alternate_text = text;
        calls.push_back("picture " + std::to_string(id));
        return record;
    }
    std::optional<shell::flash_record> UpdateFlashFile(int, const std::string&, std::int32_t, std::int32_t) override
    {
        return std::nullopt;
    }
    std::optional<shell::pullfile_record> UpdatePullFile(int kind, const std::string& source, std::int32_t pulled,
        const std::string& picture_source, const std::string& picture_text, std::int32_t picture_pulled,
        std::int32_t show_size, std::int32_t id) override
    {
        // An empty picture source contains no "unplaceable", so a pull file without a picture
        // passes this check.
        if (!placeable(source) || !placeable(picture_source))
            return std::nullopt;
        auto& record = maps_[kind].pullfiles[id];
        place(record.file, source, pulled);
        // With no picture source the picture's location is left as it was, but its alternate text
        // and the show size are still written.
        if (!picture_source.empty())
            place(record.picture, picture_source, picture_pulled);
        record.picture.alternate_text = picture_text;
        record.show_size = show_size;
        calls.push_back("pullfile " + std::to_string(id));
        return record;
    }
    std::optional<shell::clickto_record> UpdateClickTo(int kind, const std::string&, const std::string& target,
        const std::string& picture_source, const std::string& picture_text, std::int32_t picture_pulled,
        std::int32_t id) override
    {
        auto& record = maps_[kind].clicktos[id];
        record.target = target;
        // The click-to file is always named from the id with pulled 0, so id 3 gets source folder
        // + "/[pull name=clickto3.html]".
        place(record.file, "clickto" + std::to_string(id) + ".html", 0);
        if (!picture_source.empty())
            place(record.picture, picture_source, picture_pulled);
        record.picture.alternate_text = picture_text;
        calls.push_back("clickto " + std::to_string(id));
        return record;
    }
    const shell::object_maps& known(int kind) override { return maps_[kind]; }
    std::string GetTempFolder() override { return folder_; }

    // Public so tests can assert the order of successful updates, such as "picture 2".
    std::vector<std::string> calls;
    shell::object_maps maps_[3];

private:
    static bool placeable(const std::string& source) { return source.find("unplaceable") == std::string::npos; }
    void place(shell::object_record& record, const std::string& source, std::int32_t pulled)
    {
        record.title = file_name(source);
        record.pulled = pulled;
        // With folder "tmp", source "a/b.gif" and pulled 0 this gives "tmp/[pull name=b.gif]"; any
        // nonzero pulled keeps "a/b.gif".
        record.source = pulled != 0 ? source : folder_ + "/[pull name=" + record.title + "]";
    }
    std::string folder_;
};

}
