#pragma once

#include "platform/env/locations.h"
#include "platform/spell/spell_engine.h"

#include <string>
#include <vector>

namespace platform::spell {

// Where Debian's dictionary packages put their files.
inline constexpr const char* system_dictionary_folder = "/usr/share/hunspell";

// The folders dictionaries are looked for in, in order: those of $DICPATH (separated by
// ":"), then the system's.
std::vector<std::string> dictionary_folders(const env::environment& environment);

// One language the spellers can check.
struct catalogued_dictionary {
    std::string tag;          // "en_US", the files' name
    int lcid = 0;             // the language's number
    std::string display_name; // "English (United States)"
    dictionary_files files;
};

// The languages whose "<tag>.aff" and "<tag>.dic" are both readable in the folders, by
// display name: one per language number, the tag that names the number exactly preferred
// ("de_DE" over "de_DE_frami"), then the first folder, then the first tag in order. Tags of
// no known language are left out.
std::vector<catalogued_dictionary> dictionary_catalogue(const std::vector<std::string>& folders);

// The two files of a tag in a folder.
dictionary_files dictionary_files_of(const std::string& folder, const std::string& tag);

}
