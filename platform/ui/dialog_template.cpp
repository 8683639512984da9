/*
 * Reads a line-based text description of dialogs and their controls into a map of templates keyed
 * by dialog id. load reads the whole file, passes the text to parse, then gives every dialog the
 * "bitmaps" folder beside that file. parse walks the lines with a word_reader cursor and keeps a
 * pointer to the dialog opened by a "dialog" line until its "end". Each control line in between is
 * appended to that dialog. Any malformed line throws dialog_template_error, prefixed with the file
 * name and line number.
 */
#include "platform/ui/dialog_template.h"

#include "platform/text/line_reader.h"
#include "platform/text/quoted_text.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform::ui {

namespace {

// A forward-only cursor over one line. word stops before blanks, '=' and '"', so the caller can
// look at the character at pos to see whether an option value or quoted text follows.
struct word_reader {
    std::string_view line;
    std::size_t pos = 0;

    void skip_blanks()
    {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
    }
    bool at_end()
    {
        skip_blanks();
        return pos >= line.size();
    }
    // Returns an empty view when pos already sits on '=', on '"' or at the end of the line; parse
    // treats an empty option name as an unexpected character.
    std::string_view word()
    {
        skip_blanks();
        auto start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '=' && line[pos] != '"')
            ++pos;
        return line.substr(start, pos - start);
    }
};

// Succeeds only if the whole text is one decimal integer in int range: "12" gives 12, while "12a",
// "" and "+5" fail, because from_chars takes no leading plus and the parse must reach the end of
// the text.
bool to_int(std::string_view text, int& out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Maps each control keyword to its kind; parse rejects any keyword that is neither listed here nor
// "dialog".
const std::map<std::string_view, ControlKind> kinds {
    {"static", ControlKind::static_text},
    {"image", ControlKind::image},
    {"edit", ControlKind::edit},
    {"button", ControlKind::push_button},
    {"check", ControlKind::check_box},
    {"radio", ControlKind::radio_button},
    {"combo", ControlKind::combo_box},
    {"list", ControlKind::list_box},
    {"updown", ControlKind::up_down},
    {"listview", ControlKind::list_view},
    {"datetime", ControlKind::date_time},
    {"progress", ControlKind::progress},
    {"box", ControlKind::group_box},
};

// "<a>x<b>" as two numbers.
bool to_size(std::string_view text, int& width, int& height)
{
    // Splits at the first 'x': "200x120" gives width 200 and height 120. "200" fails for lack of
    // an x, and "-1x5" fails on the sign check. Either output may already have been written when
    // the result is false.
    const auto x = text.find('x');
    return x != std::string_view::npos && to_int(text.substr(0, x), width) && to_int(text.substr(x + 1), height)
        && width >= 0 && height >= 0;
}

// "<x>,<y>,<width>,<height>", the size not negative.
bool to_unit_rect(std::string_view text, unit_rect& place)
{
    // Fills the fields in order through pointers. The first three end at a comma and the last
    // takes the rest, so "4,8,50,14" gives x 4, y 8, width 50, height 14. "4,8,50" fails when no
    // third comma is found, and "4,8,50,14,2" fails because "14,2" is not a number.
    int* parts[] = {&place.x, &place.y, &place.width, &place.height};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto comma = i < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos || !to_int(text.substr(0, comma), *parts[i]))
            return false;
        // After the last field, removing its length leaves the view empty.
        text.remove_prefix(i < 3 ? comma + 1 : comma);
    }
    return place.width >= 0 && place.height >= 0;
}

// Splits on '|' and keeps empty pieces: "a||b" gives "a", "", "b". Because the loop runs while
// start <= size, an empty text gives one empty item, and "a|" gives "a" and "".
std::vector<std::string> split_items(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

}

DialogTemplates DialogTemplates::load(const std::string& path)
{
    // Opened in binary mode so the text reaches parse byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw dialog_template_error(path + ": cannot read the dialog templates");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto templates = parse(text, path);
    // "dialogs/app.txt" gives "dialogs/bitmaps". Templates made by parse alone keep an empty
    // pictures folder.
    const auto pictures = (std::filesystem::path(path).parent_path() / "bitmaps").string();
    for (auto& [id, dialog] : templates.dialogs_)
        dialog.pictures = pictures;
    return templates;
}

DialogTemplates DialogTemplates::parse(std::string_view text, std::string_view file_name)
{
    DialogTemplates result;
    // Points into result.dialogs_ at the dialog still waiting for its "end". std::map keeps
    // element addresses stable across later emplace calls, so the pointer stays valid.
    DialogTemplate* open = nullptr;
    text::line_reader lines(text);
    std::string_view line;
    while (lines.next(line)) {
        word_reader reader {line};
        // Builds the error without throwing it, prefixed "file:line: " with the reader's current
        // line number; every caller writes throw fail(...).
        auto fail = [&](const std::string& reason) {
            return dialog_template_error(std::string(file_name) + ":" + std::to_string(lines.number()) + ": " + reason);
        };
        // Only a '#' as the first non-blank character makes a comment line; a '#' later in a line
        // is read as part of it.
        if (reader.at_end() || reader.line[reader.pos] == '#')
            continue;
        auto keyword = reader.word();
        if (keyword == "end") {
            if (!open)
                throw fail("\"end\" outside a dialog");
            open = nullptr;
            continue;
        }
        bool is_dialog = keyword == "dialog";
        auto kind = kinds.find(keyword);
        if (!is_dialog && kind == kinds.end())
            throw fail("unknown keyword \"" + std::string(keyword) + "\"");
        // A dialog line is allowed only when none is open, and a control line only when one is;
        // the single equality test covers both cases.
        if (is_dialog == (open != nullptr))
            throw fail(is_dialog ? "dialog inside a dialog" : "control outside a dialog");
        int id = 0;
        if (!to_int(reader.word(), id))
            throw fail("expected a number after \"" + std::string(keyword) + "\"");
        std::string quoted;
        // The quoted caption or text is optional. read_quoted moves pos past the closing quote or
        // gives the reason it failed.
        if (!reader.at_end() && reader.line[reader.pos] == '"') {
            std::string reason;
            if (!text::read_quoted(reader.line, reader.pos, quoted, reason))
                throw fail(reason);
        }
        // One option loop fills both a dialog and a control from the same line; only the one
        // matching is_dialog is kept afterwards.
        DialogTemplate dialog;
        ControlTemplate control;
        dialog.id = control.id = id;
        dialog.caption = control.text = quoted;
        if (kind != kinds.end())
            control.kind = kind->second;
        while (!reader.at_end()) {
            std::string name(reader.word());
            std::string value;
            if (name.empty())
                throw fail("unexpected character");
            // An option is either a bare name (a flag with an empty value) or name=value, the
            // value quoted or a bare word. "name=" with nothing after it gives an empty value.
            if (reader.pos < reader.line.size() && reader.line[reader.pos] == '=') {
                ++reader.pos;
                if (reader.pos < reader.line.size() && reader.line[reader.pos] == '"') {
                    std::string reason;
                    if (!text::read_quoted(reader.line, reader.pos, value, reason))
                        throw fail(reason);
                } else {
                    value = reader.word();
                }
            }
            int number = 0;
            // Throws unless the value is a whole int, so a bare "limit" written without "=" fails
            // on its empty value.
            auto need_number = [&] {
                if (!to_int(value, number))
                    throw fail(name + " needs a number");
                return number;
            };
            if (is_dialog && name == "help") {
                dialog.help_context = need_number();
            } else if (is_dialog && name == "min") {
                if (!to_size(value, dialog.min_width, dialog.min_height))
                    throw fail("min needs <width>x<height>");
            } else if (is_dialog && name == "size") {
                if (!to_size(value, dialog.width, dialog.height))
                    throw fail("size needs <width>x<height>");
            } else if (is_dialog && name == "font") {
                // The font option takes the quoted face as its value and the next word as the
                // size: font="Tahoma" 8 gives face Tahoma at 8 points. An empty face, or points of
                // zero or below, fail.
                if (value.empty() || !to_int(reader.word(), dialog.font_points) || dialog.font_points <= 0)
                    throw fail("font needs \"<face>\" <points>");
                dialog.font_face = value;
            } else if (is_dialog) {
                throw fail("unknown dialog option " + name);
            } else if (name == "password") {
                control.password = true;
            } else if (name == "limit") {
                control.limit = need_number();
            } else if (name == "auto") {
                control.auto_radio = true;
            } else if (name == "group") {
                control.group = true;
            } else if (name == "editable") {
                control.editable = true;
            } else if (name == "items") {
                // items="a|b" gives two items; a later items option on the same line replaces the
                // earlier list.
                control.items = split_items(value);
            } else if (name == "range") {
                // Splits at the first "..": range=0..10 gives low 0 and high 10, and "-5..5" gives
                // -5 and 5. Nothing here requires low to be at most high.
                auto dots = value.find("..");
                if (dots == std::string::npos || !to_int(std::string_view(value).substr(0, dots), control.low)
                    || !to_int(std::string_view(value).substr(dots + 2), control.high))
                    throw fail("range needs <low>..<high>");
            } else if (name == "buddy") {
                control.buddy = need_number();
            } else if (name == "bitmap") {
                control.bitmap = need_number();
            } else if (name == "tip") {
                control.tooltip = need_number();
            } else if (name == "help") {
                control.help_context = need_number();
            } else if (name == "multi") {
                control.multi = true;
            } else if (name == "sorted") {
                control.sorted = true;
            } else if (name == "time") {
                control.time_of_day = true;
            } else if (name == "columns") {
                for (const auto& column : split_items(value)) {
                    // Splitting at the last ':' lets a title contain colons: "Time: start:80"
                    // gives the title "Time: start" and width 80.
                    const auto colon = column.rfind(':');
                    ListColumn parsed;
                    if (colon == std::string::npos || !to_int(std::string_view(column).substr(colon + 1), parsed.width))
                        throw fail("columns need <title>:<width>");
                    parsed.title = column.substr(0, colon);
                    control.columns.push_back(std::move(parsed));
                }
            } else if (name == "disabled") {
                control.enabled = false;
            } else if (name == "hidden") {
                control.visible = false;
            } else if (name == "ownerdraw") {
                // The kind was already set from the keyword, so kind-specific options can be
                // checked while they are read.
                if (control.kind != ControlKind::combo_box && control.kind != ControlKind::list_box
                    && control.kind != ControlKind::push_button)
                    throw fail("ownerdraw is for combo, list and button controls");
                control.owner_draw = true;
            } else if (name == "smallicons") {
                if (control.kind != ControlKind::list_view)
                    throw fail("smallicons is for listview controls");
                control.small_icons = true;
            } else if (name == "at") {
                unit_rect place;
                if (!to_unit_rect(value, place))
                    throw fail("at needs <x>,<y>,<width>,<height>");
                control.at = place;
            } else if (name == "default") {
                if (control.kind != ControlKind::push_button)
                    throw fail("default is for button controls");
                control.default_button = true;
            } else if (name == "multiline") {
                control.multiline = true;
            } else if (name == "readonly") {
                control.read_only = true;
            } else if (name == "noprefix") {
                if (control.kind != ControlKind::static_text)
                    throw fail("noprefix is for static controls");
                control.no_prefix = true;
            } else {
                throw fail("unknown control option " + name);
            }
        }
        if (is_dialog) {
            // emplace leaves the map unchanged when the id is already present, and the duplicate
            // is then reported.
            auto [it, added] = result.dialogs_.emplace(id, std::move(dialog));
            if (!added)
                throw fail("duplicate dialog " + std::to_string(id));
            open = &it->second;
        } else {
            // Control ids above zero must be unique within a dialog; zero and negative ids may
            // repeat.
            for (const auto& other : open->controls) {
                if (other.id == id && id > 0)
                    throw fail("duplicate control " + std::to_string(id));
            }
            open->controls.push_back(std::move(control));
        }
    }
    // The text ended while a dialog was still open.
    if (open)
        throw dialog_template_error(std::string(file_name) + ": dialog " + std::to_string(open->id) + " has no \"end\"");
    return result;
}

const DialogTemplate& DialogTemplates::get(int id) const
{
    auto it = dialogs_.find(id);
    if (it == dialogs_.end())
        throw dialog_template_error("no dialog template " + std::to_string(id));
    return it->second;
}

}
