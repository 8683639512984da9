/*
 * Turns the editor's argument list into settings plus terminal warnings: each argument's second
 * character, lowered, picks the field, and the text after it is the value. Width and height pass
 * through display_size, which keeps 1-32767 and otherwise falls back to 0.
 */
#include "imagemap/command_line.h"

#include "core/markup/ascii.h"
#include "imagemap/areas.h"

namespace imagemap {

namespace {

constexpr int largest_display_side = 32767;

// A display size: the number when it is 1-32767, else 0 (the picture's own), warned
// unless it was written as 0.
int display_size(const std::string& argument, std::vector<std::string>& warnings)
{
    const std::string value = argument.substr(2);
    // Read as atoi reads: "-w640px" gives 640; "-w40000" gives 40000, out of range, so 0 with a
    // warning; "-w0" gives 0 silently; "-wabc" also reads 0 but is warned, since its text is not
    // "0".
    const int size = read_coord(value);
    if (size >= 1 && size <= largest_display_side)
        return size;
    if (value != "0")
        warnings.push_back("\"" + argument + "\": the size must be 1 to " + std::to_string(largest_display_side)
            + "; the picture's own size is used");
    return 0;
}

}

kestrom_command_line parse_kestrom_command_line(const std::vector<std::string>& arguments)
{
    kestrom_command_line parsed;
    auto& settings = parsed.settings;
    for (const auto& argument : arguments) {
        // A lone "-" or text without a leading "-" gets '\0' and lands in the warning; a repeated
        // switch overwrites the earlier value.
        const char letter = argument.size() >= 2 && argument[0] == '-' ? core::ascii_lower(argument[1]) : '\0';
        switch (letter) {
        case 'f':
            settings.map_path = argument.substr(2);
            break;
        case 'i':
            settings.picture_path = argument.substr(2);
            break;
        case 'w':
            settings.display_width = display_size(argument, parsed.warnings);
            break;
        case 'h':
            settings.display_height = display_size(argument, parsed.warnings);
            break;
        default:
            parsed.warnings.push_back("\"" + argument + "\" is not -f<map file>, -i<picture>, -w<width> or -h<height>; ignored");
        }
    }
    return parsed;
}

}
