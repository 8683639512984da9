#pragma once

// What the object dialogs ask of the document manager, and what every one of them is made
// with. The program binds the store over the document manager's object dictionary; tests
// pass their own.

#include "core/vocab/object_names.h"
#include "objects/object_records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::registry {
class profile;
}

namespace platform::ui {
class DialogTemplates;
class UiHost;
}

namespace editing {

// The object dictionary of the open message, by document kind (0 HTML, 1 HTML-lite, 2 text).
// An update stores a new record under a new number (its file placed in the working folder
// unless it stays outside) or changes the known one; nothing when a file could not be placed.
class ObjectStore {
public:
    virtual ~ObjectStore() = default;
    virtual std::optional<shell::picture_record> UpdatePicture(int kind, const std::string& source,
        const std::string& text, std::int32_t pulled, std::int32_t id) = 0;
    virtual std::optional<shell::flash_record> UpdateFlashFile(int kind, const std::string& source,
        std::int32_t pulled, std::int32_t id) = 0;
    virtual std::optional<shell::pullfile_record> UpdatePullFile(int kind, const std::string& source,
        std::int32_t pulled, const std::string& picture_source, const std::string& picture_text,
        std::int32_t picture_pulled, std::int32_t show_size, std::int32_t id) = 0;
    virtual std::optional<shell::clickto_record> UpdateClickTo(int kind, const std::string& text,
        const std::string& target, const std::string& picture_source, const std::string& picture_text,
        std::int32_t picture_pulled, std::int32_t id) = 0;
    // The known records of the kind (an unknown number has no record).
    virtual const shell::object_maps& known(int kind) = 0;
    // The folder object files are placed in.
    virtual std::string GetTempFolder() = 0;
};

// What the object dialogs share for a run of the program.
struct ObjectDialogContext {
    const platform::ui::DialogTemplates& dialogs;
    platform::ui::UiHost& host;
    ObjectStore& store;
    // Every new object number is drawn here, once per dialog, at its first write.
    core::object_name_counters& counters;
    // The settings store: the last pull-file and attachment folders.
    platform::registry::profile& profile;
    // The folder a picture was last chosen from, for the run.
    std::string& last_picture_folder;
    // The program's resources (the send-to-a-friend picture STF.GIF).
    std::string resources_folder;
};

}
