#include "platform/ui/headless_answers.h"

#include "platform/gfx/color_text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <charconv>

namespace platform::ui {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || is_blank(line.back())))
        line.remove_suffix(1);
    while (!line.empty() && is_blank(line.front()))
        line.remove_prefix(1);
    return line;
}

// The next word of `rest` (blanks before it skipped); `rest` keeps what follows it.
std::string_view next_word(std::string_view& rest)
{
    while (!rest.empty() && is_blank(rest.front()))
        rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end]))
        ++end;
    auto word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

bool to_int(std::string_view word, int& value)
{
    if (word.empty())
        return false;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The index of the item named `text` in a list, combo box or list view: "#<n>" by position,
// else the first item (or row, any column) with that text, exact before ignoring case.
int find_item(const Control& control, const std::string& text)
{
    int index = -1;
    if (text.size() > 1 && text.front() == '#' && to_int(std::string_view(text).substr(1), index))
        return index >= 0 ? index : -1;
    for (bool exact : {true, false}) {
        auto same = [&](const std::string& item) { return exact ? item == text : equal_ignoring_case(item, text); };
        for (std::size_t i = 0; i < control.items.size(); ++i)
            if (same(control.items[i]))
                return static_cast<int>(i);
        for (std::size_t i = 0; i < control.rows.size(); ++i)
            for (std::size_t column = 0; column < control.declared.columns.size(); ++column)
                if (same(control.row_text(i, column)))
                    return static_cast<int>(i);
    }
    return -1;
}

// A "color #RRGGBB" line: its colour kept, or the line reported. False for any other line.
bool take_color_line(std::string_view line, std::size_t line_number, HeadlessAnswers& answers)
{
    auto rest = line;
    if (next_word(rest) != "color")
        return false;
    if (auto colour = parse_color_answer(trimmed(rest)))
        answers.colors.push_back(*colour);
    else
        answers.problems.push_back(
            "line " + std::to_string(line_number) + ": \"" + std::string(line) + "\" is not \"color #RRGGBB\"");
    return true;
}

// A "mouse <action> <x> <y>" line: its message kept, or the line reported. False for any
// other line. `left_down` follows the left button from line to line.
bool take_mouse_line(std::string_view line, std::size_t line_number, bool& left_down, HeadlessAnswers& answers)
{
    auto rest = line;
    if (next_word(rest) != "mouse")
        return false;
    static constexpr std::pair<std::string_view, std::uint32_t> actions[] {{"down", WM_LBUTTONDOWN},
        {"up", WM_LBUTTONUP}, {"double", WM_LBUTTONDBLCLK}, {"move", WM_MOUSEMOVE}, {"right-up", WM_RBUTTONUP}};
    const auto action = next_word(rest);
    scripted_input input {scripted_input::kind::mouse};
    const auto known = std::find_if(std::begin(actions), std::end(actions), [&](const auto& a) { return a.first == action; });
    if (known == std::end(actions) || !to_int(next_word(rest), input.x) || !to_int(next_word(rest), input.y)
        || !trimmed(rest).empty()) {
        answers.problems.push_back("line " + std::to_string(line_number) + ": \"" + std::string(line)
            + "\" is not \"mouse <down|up|double|move|right-up> <x> <y>\"");
        return true;
    }
    input.message = known->second;
    if (input.message == WM_LBUTTONDOWN || input.message == WM_LBUTTONDBLCLK)
        left_down = true;
    else if (input.message == WM_LBUTTONUP)
        left_down = false;
    input.key_flags = left_down ? MK_LBUTTON : 0;
    answers.inputs.push_back(input);
    return true;
}

// A "child: <line>" line: the rest, as written, joins the next child's answers. False for
// any other line.
bool take_child_line(std::string_view line, HeadlessAnswers& answers)
{
    constexpr std::string_view prefix = "child:";
    if (!line.starts_with(prefix))
        return false;
    answers.child_answers += std::string(trimmed(line.substr(prefix.size()))) + "\n";
    return true;
}

}

HeadlessAnswers parse_headless_answers(std::string_view text)
{
    HeadlessAnswers answers;
    std::size_t line_number = 0;
    bool left_down = false;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        ++line_number;
        if (line.empty() || line.front() == '#')
            continue;
        if (take_color_line(line, line_number, answers) || take_mouse_line(line, line_number, left_down, answers)
            || take_child_line(line, answers))
            continue;
        auto rest = line;
        if (auto first = next_word(rest); first == "command" || first == "file") {
            int command = 0;
            if (first == "file" && !trimmed(rest).empty()) {
                answers.files.emplace_back(trimmed(rest));
                continue;
            }
            if (first == "command" && to_int(next_word(rest), command) && trimmed(rest).empty()) {
                answers.inputs.push_back({scripted_input::kind::command, command});
                continue;
            }
            answers.problems.push_back("line " + std::to_string(line_number) + ": \"" + std::string(line)
                + "\" is not \"command <id>\" or \"file <path>\"");
            continue;
        }
        rest = line;
        int dialog = 0;
        int button = 0;
        int control = 0;
        const bool named = to_int(next_word(rest), dialog);
        const auto word = next_word(rest);
        if (named && to_int(word, button) && trimmed(rest).empty()) {
            answers.buttons[dialog] = button;
            continue;
        }
        const bool has_control = named && to_int(next_word(rest), control);
        if (has_control && !rest.empty() && is_blank(rest.front()))
            rest.remove_prefix(1); // the one separator; the rest is the text as written
        if (has_control && word == "type") {
            answers.steps[dialog].push_back({headless_step::action::type, control, std::string(rest)});
        } else if (has_control && word == "select" && !trimmed(rest).empty()) {
            answers.steps[dialog].push_back({headless_step::action::select, control, std::string(trimmed(rest))});
        } else if (has_control && word == "click" && trimmed(rest).empty()) {
            answers.steps[dialog].push_back({headless_step::action::click, control, {}});
        } else {
            answers.problems.push_back("line " + std::to_string(line_number) + ": \"" + std::string(line)
                + "\" is not \"<dialog id> <button id>\", \"<dialog id> type <control> <text>\", "
                  "\"<dialog id> select <control> <item>\" or \"<dialog id> click <control>\"");
        }
    }
    return answers;
}

std::optional<gfx::color> parse_color_answer(std::string_view text)
{
    if (text.empty() || text.front() != '#')
        return std::nullopt;
    return gfx::read_hex_digits(text.substr(1));
}

std::optional<scripted_input> answer_script::next_input()
{
    if (next_input_ >= answers_.inputs.size())
        return std::nullopt;
    return answers_.inputs[next_input_++];
}

std::optional<std::string> answer_script::next_file()
{
    if (next_file_ >= answers_.files.size())
        return std::nullopt;
    return answers_.files[next_file_++];
}

std::optional<gfx::color> answer_script::next_color()
{
    if (next_color_ >= answers_.colors.size())
        return std::nullopt;
    return answers_.colors[next_color_++];
}

bool perform_headless_step(Dialog& dialog, const headless_step& step, std::string& problem, step_actor* actor)
{
    const auto name = "control " + std::to_string(step.control);
    if (!dialog.has_item(step.control)) {
        problem = name + " is missing";
        return false;
    }
    const auto& control = dialog.item(step.control);
    if (!control.enabled || !control.visible) {
        problem = name + " is disabled or hidden";
        return false;
    }
    switch (step.what) {
    case headless_step::action::type:
        if (actor)
            actor->type(step.control, step.text);
        else
            dialog.user_type(step.control, step.text);
        return true;
    case headless_step::action::select: {
        const int index = find_item(control, step.text);
        const auto count = std::max(control.items.size(), control.rows.size());
        if (index < 0 || static_cast<std::size_t>(index) >= count) {
            problem = name + " has no item \"" + step.text + "\"";
            return false;
        }
        const bool several = control.declared.kind == ControlKind::list_view || control.declared.multi;
        if (actor)
            actor->select(step.control, index, several);
        else if (several)
            dialog.user_select_items(step.control, {index});
        else
            dialog.user_select(step.control, index);
        return true;
    }
    case headless_step::action::click:
        if (actor)
            actor->click(step.control);
        else
            dialog.user_click(step.control);
        return true;
    }
    return false;
}

}
