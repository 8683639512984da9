/*
 * Reads a line-based answer script into a HeadlessAnswers value, then hands those answers out and
 * applies them to dialogs. parse_headless_answers sends each line through a chain of take_*
 * readers. Each reader claims a line by its first words and either stores its answer or adds a
 * problem text, so one bad line never stops the rest. answer_script gives out inputs, files and
 * colours in script order through its own cursors, and gives out each box answer at most once.
 * perform_headless_step applies a dialog step, either to the Dialog itself or through a
 * step_actor. describe_unanswered_dialog lists a dialog's visible controls together with answer
 * lines ready to paste.
 */
#include "platform/ui/headless_answers.h"

#include "platform/gfx/color_text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <charconv>

namespace platform::ui {

namespace {

// Only spaces and tabs count as blanks; newlines never reach here because the text is split into
// lines first.
bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Strips a trailing carriage return along with blanks, so a file with CRLF line ends reads the
// same as one with LF.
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
    // The word is empty when nothing but blanks remains, and an empty word matches none of the
    // keywords that callers compare against.
    auto word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// The whole word must be a number: "12x" fails, "-3" gives -3, and "+3" fails because from_chars
// takes no plus sign.
bool to_int(std::string_view word, int& value)
{
    if (word.empty())
        return false;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// Folds only ASCII letters; every other byte must match exactly.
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
    // "#2" gives index 2 and "#-1" gives -1. A lone "#" and text such as "#abc" fall through to
    // the text search.
    if (text.size() > 1 && text.front() == '#' && to_int(std::string_view(text).substr(1), index))
        return index >= 0 ? index : -1;
    // Makes two passes, exact text first and ignoring case second, so an exact "Red" wins over an
    // earlier "red". Within each pass, plain items are searched before rows.
    for (bool exact : {true, false}) {
        auto same = [&](const std::string& item) { return exact ? item == text : equal_ignoring_case(item, text); };
        for (std::size_t i = 0; i < control.items.size(); ++i)
            if (same(control.items[i]))
                return static_cast<int>(i);
        // Each declared column of every row is compared, and the row's index is returned.
        for (std::size_t i = 0; i < control.rows.size(); ++i)
            for (std::size_t column = 0; column < control.declared.columns.size(); ++column)
                if (same(control.row_text(i, column)))
                    return static_cast<int>(i);
    }
    return -1;
}

// The items a select step can name, as the failure lists them.
std::string listed_items(const Control& control)
{
    // The count is the larger of items and rows. Beyond the plain items, the text comes from row
    // column 0, so a list view with 0 items and 3 rows lists its rows.
    const auto count = std::max(control.items.size(), control.rows.size());
    if (count == 0)
        return "it has no items";
    std::string list = "its items are";
    for (std::size_t i = 0; i < count; ++i) {
        list += i == 0 ? " " : ", ";
        list += "#" + std::to_string(i) + " \"";
        list += i < control.items.size() ? control.items[i] : control.row_text(i, 0);
        list += "\"";
        if (i < control.rows.size() && control.row_image(i) >= 0)
            list += " picture " + std::to_string(control.row_image(i));
    }
    return list;
}

// The one table that both box_button_from_word and box_button_word read, so reading and writing
// box answers always use the same words.
constexpr std::pair<int, const char*> button_words[] {
    {IDOK, "ok"}, {IDCANCEL, "cancel"}, {IDYES, "yes"}, {IDNO, "no"},
    {IDABORT, "abort"}, {IDRETRY, "retry"}, {IDIGNORE, "ignore"},
};

// Any kind not listed falls back to "control".
const char* control_kind_word(ControlKind kind)
{
    switch (kind) {
    case ControlKind::static_text: return "text";
    case ControlKind::image: return "picture";
    case ControlKind::edit: return "edit";
    case ControlKind::push_button: return "button";
    case ControlKind::check_box: return "check box";
    case ControlKind::radio_button: return "radio button";
    case ControlKind::combo_box: return "combo box";
    case ControlKind::list_box: return "list";
    case ControlKind::up_down: return "spin";
    case ControlKind::list_view: return "list view";
    case ControlKind::date_time: return "date";
    case ControlKind::progress: return "progress bar";
    case ControlKind::group_box: return "group box";
    }
    return "control";
}

// A "color #RRGGBB" line: its colour kept, or the line reported. False for any other line.
bool take_color_line(std::string_view line, std::size_t line_number, HeadlessAnswers& answers)
{
    auto rest = line;
    if (next_word(rest) != "color")
        return false;
    // The colour must begin with '#'. Anything after "color" that fails parse_color_answer is
    // reported, yet the line is still claimed.
    if (auto colour = parse_color_answer(trimmed(rest)))
        answers.colors.push_back(*colour);
    else
        answers.problems.push_back(
            "line " + std::to_string(line_number) + ": \"" + std::string(line) + "\" is not \"color #RRGGBB\"");
    return true;
}

// A "<dialog id> cancel at <percent>" line: its percent kept, or the line reported. False
// for any other line.
bool take_cancel_line(std::string_view line, std::size_t line_number, HeadlessAnswers& answers)
{
    auto rest = line;
    int dialog = 0;
    // Only a line of a number followed by "cancel" is claimed. For example, "12 cancel at 50" sets
    // cancel_at[12] = 50, "12 cancel at 150" is reported, and a later line for the same dialog
    // overwrites the earlier value.
    if (!to_int(next_word(rest), dialog) || next_word(rest) != "cancel")
        return false;
    int percent = -1;
    if (next_word(rest) == "at" && to_int(next_word(rest), percent) && percent >= 0 && percent <= 100
        && trimmed(rest).empty())
        answers.cancel_at[dialog] = percent;
    else
        answers.problems.push_back("line " + std::to_string(line_number) + ": \"" + std::string(line)
            + "\" is not \"<dialog id> cancel at <percent 0-100>\"");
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
    // The line is taken whole or not at all: an unknown action, a non-numeric coordinate or
    // trailing words leave nothing in inputs.
    if (known == std::end(actions) || !to_int(next_word(rest), input.x) || !to_int(next_word(rest), input.y)
        || !trimmed(rest).empty()) {
        answers.problems.push_back("line " + std::to_string(line_number) + ": \"" + std::string(line)
            + "\" is not \"mouse <down|up|double|move|right-up> <x> <y>\"");
        return true;
    }
    input.message = known->second;
    // The button state carries from line to line. Down and double set it, up clears it, and move
    // and right-up keep it, so "mouse down 5 5" followed by "mouse move 9 9" sends the move with
    // MK_LBUTTON.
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
    // "child:   3 1" appends "3 1\n". The text is only collected here and never checked.
    answers.child_answers += std::string(trimmed(line.substr(prefix.size()))) + "\n";
    return true;
}

// The step a "type", "select", "click" or "check" word begins, from the words after it (the control
// and, for type and select, the text); false when they do not make one.
bool read_step(std::string_view word, std::string_view rest, headless_step& step)
{
    int control = 0;
    if (!to_int(next_word(rest), control))
        return false;
    // Only one blank is removed, so "type 4  x" types " x". Type may have empty text, select needs
    // some text, and click and check take none.
    if (!rest.empty() && is_blank(rest.front()))
        rest.remove_prefix(1); // the one separator; the rest is the text as written
    if (word == "type") {
        step = {headless_step::action::type, control, std::string(rest)};
        return true;
    }
    if (word == "select" && !trimmed(rest).empty()) {
        step = {headless_step::action::select, control, std::string(trimmed(rest))};
        return true;
    }
    if ((word == "click" || word == "check") && trimmed(rest).empty()) {
        step = {word == "click" ? headless_step::action::click : headless_step::action::check, control, {}};
        return true;
    }
    return false;
}

void report_line(HeadlessAnswers& answers, std::size_t line_number, std::string_view line, const char* expected)
{
    answers.problems.push_back(
        "line " + std::to_string(line_number) + ": \"" + std::string(line) + "\" is not " + expected);
}

// A "box" line: `box <string id> <button>` or `box "<first words>" <button>`. False for
// any other line.
bool take_box_line(std::string_view line, std::size_t line_number, HeadlessAnswers& answers)
{
    auto rest = line;
    if (next_word(rest) != "box")
        return false;
    rest = trimmed(rest);
    box_answer answer;
    bool named = false;
    // Takes the text between the first two quotes. It must not be empty and must be followed by a
    // blank or the line's end. There is no escape for a quote inside the text.
    if (!rest.empty() && rest.front() == '"') {
        const auto close = rest.find('"', 1);
        if (close != std::string_view::npos && close > 1) {
            answer.text_start = std::string(rest.substr(1, close - 1));
            rest.remove_prefix(close + 1);
            named = rest.empty() || is_blank(rest.front());
        }
    } else {
        // The numbered form needs a positive string id.
        named = to_int(next_word(rest), answer.string_id) && answer.string_id > 0;
    }
    // The button word is read ignoring case. An unknown word gives 0, which rejects the line.
    answer.button = box_button_from_word(next_word(rest));
    if (named && answer.button != 0 && trimmed(rest).empty())
        answers.boxes.push_back(std::move(answer));
    else
        report_line(answers, line_number, line, "\"box <string id> <button>\" or \"box \"<text>\" <button>\"");
    return true;
}

// A "sheet" line: `sheet <id> page <n> type|select|click ...` or `sheet <id> ok|cancel`.
// False for any other line.
bool take_sheet_line(std::string_view line, std::size_t line_number, HeadlessAnswers& answers)
{
    auto rest = line;
    if (next_word(rest) != "sheet")
        return false;
    int sheet = 0;
    int page = 0;
    const bool named = to_int(next_word(rest), sheet);
    const auto word = next_word(rest);
    if (named && (word == "ok" || word == "cancel") && trimmed(rest).empty()) {
        // A later ok or cancel line for the same sheet replaces the earlier one.
        answers.sheets[sheet].button = word == "ok" ? IDOK : IDCANCEL;
        return true;
    }
    headless_step step;
    if (named && word == "page" && to_int(next_word(rest), page) && page >= 1) {
        const auto action = next_word(rest);
        if (read_step(action, rest, step)) {
            // Pages are numbered from 1 in the script and stored from 0: "sheet 5 page 2 click 10"
            // stores page 1.
            answers.sheets[sheet].steps.push_back({page - 1, std::move(step)});
            return true;
        }
    }
    report_line(answers, line_number, line,
        "\"sheet <id> page <n> type|select|click <control> ...\" or \"sheet <id> ok|cancel\"");
    return true;
}

}

HeadlessAnswers parse_headless_answers(std::string_view text)
{
    HeadlessAnswers answers;
    std::size_t line_number = 0;
    bool left_down = false;
    // The loop runs while at <= size, so a last line with no newline is still read. A trailing
    // newline adds one empty line, which is skipped.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        ++line_number;
        // A line is a comment only when '#' is its first character after trimming.
        if (line.empty() || line.front() == '#')
            continue;
        // Each reader returns true once its first words match, even when it only reports the line.
        // Cancel lines must be claimed here, because the dialog-line reading below would otherwise
        // report them.
        if (take_color_line(line, line_number, answers) || take_cancel_line(line, line_number, answers)
            || take_mouse_line(line, line_number, left_down, answers) || take_child_line(line, answers)
            || take_box_line(line, line_number, answers) || take_sheet_line(line, line_number, answers))
            continue;
        auto rest = line;
        if (auto first = next_word(rest); first == "command" || first == "file") {
            int command = 0;
            if (first == "file" && !trimmed(rest).empty()) {
                // The path keeps its inner blanks; a "file" line with nothing after it is
                // reported.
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
        const bool named = to_int(next_word(rest), dialog);
        const auto word = next_word(rest);
        // "101 1" sets buttons[101] = 1, and a later line for the same dialog overwrites it.
        if (named && to_int(word, button) && trimmed(rest).empty()) {
            answers.buttons[dialog] = button;
            continue;
        }
        headless_step step;
        // Steps keep script order within each dialog.
        if (named && read_step(word, rest, step))
            answers.steps[dialog].push_back(std::move(step));
        else
            report_line(answers, line_number, line,
                "\"<dialog id> <button id>\", \"<dialog id> type <control> <text>\", "
                "\"<dialog id> select <control> <item>\" or \"<dialog id> click <control>\"");
    }
    return answers;
}

std::optional<gfx::color> parse_color_answer(std::string_view text)
{
    if (text.empty() || text.front() != '#')
        return std::nullopt;
    return gfx::read_hex_digits(text.substr(1));
}

// Each entry is returned once, in order; after the last one every call gives nullopt.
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

// Returns the first unused answer the predicate accepts and marks it used, so a box shown twice
// takes the next matching line. The pointer refers into answers_.boxes.
const box_answer* answer_script::take_box_answer(const std::function<bool(const box_answer&)>& names)
{
    for (std::size_t i = 0; i < answers_.boxes.size(); ++i) {
        if (used_boxes_.count(i) == 0 && names(answers_.boxes[i])) {
            used_boxes_.insert(i);
            return &answers_.boxes[i];
        }
    }
    return nullptr;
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
    // The presence and then the state of the control are checked before any action, and each
    // failure gives its own problem text.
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
        // The index is checked against the larger of items and rows, so "#9" on a three-item list
        // fails and the failure lists the items.
        if (index < 0 || static_cast<std::size_t>(index) >= count) {
            problem = name + " has no item \"" + step.text + "\"; " + listed_items(control);
            return false;
        }
        // List views and multi-select controls get a set of one index instead of a single
        // selection.
        const bool several = control.declared.kind == ControlKind::list_view || control.declared.multi;
        if (actor)
            actor->select(step.control, index, several);
        else if (several)
            dialog.user_select_items(step.control, {index});
        else
            dialog.user_select(step.control, index);
        return true;
    }
    case headless_step::action::check:
        // Check clicks only an unchecked control, so it never unchecks one; otherwise it falls
        // through to the click case.
        if (control.checked)
            return true;
        [[fallthrough]];
    case headless_step::action::click:
        if (actor)
            actor->click(step.control);
        else
            dialog.user_click(step.control);
        return true;
    }
    // Reached only for an action value the switch does not list.
    return false;
}

int box_button_from_word(std::string_view word)
{
    for (const auto& [button, name] : button_words)
        if (equal_ignoring_case(word, name))
            return button;
    return 0;
}

std::string box_button_word(int button)
{
    for (const auto& [answer, name] : button_words)
        if (answer == button)
            return name;
    return {};
}

// Only the MB_TYPEMASK bits count: MB_YESNO | MB_ICONQUESTION gives {IDYES, IDNO}, and MB_OK or
// any unlisted type gives only IDOK.
std::vector<int> box_buttons(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

std::vector<std::string> describe_unanswered_dialog(const Dialog& dialog)
{
    const auto id = std::to_string(dialog.id());
    std::vector<std::string> lines {"dialog " + id + " \"" + dialog.GetWindowText() + "\" was not answered; it asks:"};
    std::vector<std::string> presses;
    for (const auto& control : dialog.controls()) {
        // Controls with id -1 are left out because no answer line can name them.
        if (!control.visible || control.declared.id == -1)
            continue;
        const auto control_id = std::to_string(control.declared.id);
        auto line = "  " + std::string(control_kind_word(control.declared.kind)) + " " + control_id;
        const bool secret = control.declared.password;
        if (!control.text.empty())
            line += " \"" + (secret ? std::string("(hidden)") : control.text) + "\"";
        if (control.declared.kind == ControlKind::check_box || control.declared.kind == ControlKind::radio_button)
            line += control.checked ? " (checked)" : " (not checked)";
        if (!control.enabled)
            line += " (disabled)";
        if (control.declared.kind == ControlKind::push_button && control.enabled)
            presses.push_back("  " + id + " " + control_id + "    presses \"" + control.text + "\"");
        else if (control.declared.kind == ControlKind::combo_box || control.declared.kind == ControlKind::list_box
            || control.declared.kind == ControlKind::list_view)
            line += "; " + listed_items(control);
        lines.push_back(std::move(line));
    }
    // The hint and the press lines are added only when at least one enabled push button exists.
    if (!presses.empty()) {
        lines.push_back("answer lines (TALVERIN_HEADLESS_ANSWERS), before them \"" + id
            + " type|select|click <control> ...\" as needed:");
        lines.insert(lines.end(), presses.begin(), presses.end());
    }
    return lines;
}

}
