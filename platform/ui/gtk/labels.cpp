/*
 * Turns the program's menu texts, which mark a mnemonic with '&' and put a shortcut after a tab,
 * into the forms the toolkit takes: a mnemonic label, a plain label and an accelerator string.
 * before_tab and same_no_case are shared helpers, and key_names maps the menus' key words to the
 * toolkit's key names. Every function works on string_views and keeps no state.
 */
#include "platform/ui/gtk/labels.h"

#include <array>
#include <utility>

namespace platform::ui::gtk {

namespace {

// With no tab the whole text is returned.
std::string_view before_tab(std::string_view text)
{
    const auto tab = text.find('\t');
    return tab == std::string_view::npos ? text : text.substr(0, tab);
}

// ASCII only: bytes outside A to Z, UTF-8 bytes included, pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An ASCII case-insensitive equality; texts of different lengths never match.
bool same_no_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Key names the menus use, and the toolkit's names for them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> key_names {{
    {"Del", "Delete"}, {"Delete", "Delete"}, {"Ins", "Insert"}, {"Insert", "Insert"}, {"Esc", "Escape"},
    {"Escape", "Escape"}, {"Enter", "Return"}, {"Return", "Return"}, {"Tab", "Tab"}, {"Backspace", "BackSpace"},
    {"Bksp", "BackSpace"}, {"Home", "Home"}, {"End", "End"}, {"PgUp", "Page_Up"}, {"PgDn", "Page_Down"},
    {"Up", "Up"}, {"Down", "Down"}, {"Left", "Left"}, {"Right", "Right"}, {"Space", "space"}, {"Plus", "plus"},
    {"Minus", "minus"},
}};

}

std::string mnemonic_label(std::string_view text)
{
    text = before_tab(text);
    std::string out;
    // Room for a couple of doubled underscores; the string grows past that if needed.
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "&&" is tested first so that a literal ampersand is not taken for a mnemonic: "Save &&
        // &Quit" becomes "Save & _Quit".
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (text[i] == '&') {
            out += '_';
        } else if (text[i] == '_') {
            // Doubling stops a text's own underscore from becoming a mnemonic: "file_name" becomes
            // "file__name".
            out += "__";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string plain_label(std::string_view text)
{
    text = before_tab(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // text[++i] appends the second '&' and steps past it, while a lone '&' is dropped: "&Open"
        // gives "Open", "A&&B" gives "A&B", and a trailing '&' disappears.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            out += text[++i];
        else if (text[i] != '&')
            out += text[i];
    }
    return out;
}

std::string_view shortcut_of(std::string_view menu_text)
{
    const auto tab = menu_text.find('\t');
    // "Save\tCtrl+S" gives "Ctrl+S"; a tab as the last character gives an empty view.
    return tab == std::string_view::npos ? std::string_view() : menu_text.substr(tab + 1);
}

std::string accelerator_name(std::string_view shortcut)
{
    std::string modifiers;
    // Each pass peels one "Word+" prefix off as a modifier. A '+' that ends the text is kept as
    // the key, so "Ctrl++" leaves "+". For "Ctrl+Shift+S", the passes add "<Control>" and then
    // "<Shift>", which leaves "S" and gives "<Control><Shift>s".
    for (;;) {
        const auto plus = shortcut.find('+');
        if (plus == std::string_view::npos || plus + 1 == shortcut.size())
            break;
        const auto word = shortcut.substr(0, plus);
        if (same_no_case(word, "Ctrl") || same_no_case(word, "Control"))
            modifiers += "<Control>";
        else if (same_no_case(word, "Shift"))
            modifiers += "<Shift>";
        else if (same_no_case(word, "Alt"))
            modifiers += "<Alt>";
        else
            return {};
        shortcut.remove_prefix(plus + 1);
    }
    if (shortcut.size() == 1) {
        const char key = shortcut[0];
        if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9'))
            return modifiers + lower(key);
        if (key == '+')
            return modifiers + "plus";
        if (key == '-')
            return modifiers + "minus";
        return {};
    }
    // "F12" gives 12 and then "F12", while "F0", "F25" and "Fx" give empty. A lone "F" never gets
    // here: the single-character branch above treats it as the letter f.
    if (shortcut.size() >= 2 && (shortcut[0] == 'F' || shortcut[0] == 'f')) {
        int number = 0;
        for (char digit : shortcut.substr(1)) {
            if (digit < '0' || digit > '9')
                return {};
            number = number * 10 + (digit - '0');
        }
        if (number >= 1 && number <= 24)
            return modifiers + "F" + std::to_string(number);
        return {};
    }
    // Named keys are matched without case, so "pgdn" gives "Page_Down"; a word missing from the
    // table, such as "Pause", gives empty.
    for (const auto& [name, key] : key_names) {
        if (same_no_case(shortcut, name))
            return modifiers + std::string(key);
    }
    return {};
}

}
