#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

class Dialog;

// One thing a user does in a dialog before pressing its closing button.
struct headless_step {
    enum class action { type, select, click, check };
    action what = action::click;
    int control = 0;
    std::string text; // type: the text typed; select: the item's text, or "#<index>"
};

// A menu command or a mouse message the script plays once the program waits, in the
// order written. Mouse messages go to the active view's window: `message` is WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE or WM_RBUTTONUP, `key_flags` MK_LBUTTON
// while the left button is held (from a "down" to the next "up").
struct scripted_input {
    enum class kind { command, mouse };
    kind what = kind::command;
    int command = 0;
    std::uint32_t message = 0;
    std::uintptr_t key_flags = 0;
    int x = 0;
    int y = 0;
    bool operator==(const scripted_input&) const = default;
};

// A message box answered by a script: the box with that string id, or whose text starts
// with `text_start` (case ignored), gets `button` (an ID* answer).
struct box_answer {
    int string_id = 0; // 0: the box is found by its text
    std::string text_start;
    int button = 0;
};

// A property sheet answered by a script: steps on its pages (each page made active before
// its step, as a user clicks its tab), then OK or Cancel.
struct sheet_step {
    int page = 0; // counted from 0
    headless_step step;
};
struct sheet_answers {
    std::vector<sheet_step> steps;
    int button = 0; // IDOK or IDCANCEL; 0: none written (the sheet is cancelled)
};

// Scripted answers of a host without a screen, one line each; blank lines and "#"
// comments are skipped:
//   <dialog id> <button id>                the button that closes the dialog
//   <dialog id> type <control> <text>      text typed into an edit (the rest of the line)
//   <dialog id> select <control> <item>    the item with that text, or "#<index>", selected
//   <dialog id> click <control>            a button clicked that keeps the dialog open
//   <dialog id> check <control>            a check box clicked unless it is ticked already
//   command <id>                           a menu command chosen once the program waits
//   mouse <down|up|double|move|right-up> <x> <y>
//                                          a mouse message to the active view, in turn
//                                          with the commands (client coordinates)
//   child: <line>                          a line of the next child program's answers
//   file <path>                            the file (folder) in the next file dialog (folder chooser)
//   color #RRGGBB                          the colour chosen in the next colour dialog
//   box <string id> <button>               a message box's answer: ok, cancel, yes, no,
//   box "<first words>" <button>             abort, retry or ignore
//   sheet <id> page <n> type|select|click ...  a step on page n (from 1) of a property sheet
//   sheet <id> ok|cancel                   the button that closes the sheet
//   <dialog id> cancel at <percent>        a dialog that runs by itself (a status dialog) gets
//                                          its Cancel pressed once its bar shows that percent
// Steps run in the order written, each time the dialog opens; commands and mouse messages,
// files, colours and box answers are taken once each, in order (a box takes the first unused
// answer that names it). The "child:" lines, joined, are the answers of the next child program
// started; later children get none. A line that is none of these is reported in `problems`.
struct HeadlessAnswers {
    std::map<int, int> buttons;
    std::map<int, std::vector<headless_step>> steps;
    std::vector<scripted_input> inputs;
    std::string child_answers;
    std::vector<std::string> files;
    std::vector<gfx::color> colors;
    std::map<int, int> cancel_at; // dialog id: the bar's percent (0-100)
    std::vector<box_answer> boxes;
    std::map<int, sheet_answers> sheets;
    std::vector<std::string> problems;
};
HeadlessAnswers parse_headless_answers(std::string_view text);

// The colour of a "color" line's rest ("#RRGGBB", hex digits in either case); none for
// any other text.
std::optional<gfx::color> parse_color_answer(std::string_view text);

// The ID* answer a button word names ("yes", "No"...); 0 for none.
int box_button_from_word(std::string_view word);
// The button word of an ID* answer ("yes"); empty for none.
std::string box_button_word(int button);
// The ID* answers of a message box's buttons (its MB_* type), in the order shown.
std::vector<int> box_buttons(unsigned type);

// The answer lines a user could write for a dialog the script left unanswered: its
// title, each control with its id and current text, each button with the line that
// presses it.
std::vector<std::string> describe_unanswered_dialog(const Dialog& dialog);

// The answers of a run without anyone at the screen, taken in turn: each command or mouse
// message, file and colour once.
class answer_script {
public:
    answer_script() = default;
    explicit answer_script(HeadlessAnswers answers) : answers_(std::move(answers)) { }

    const HeadlessAnswers& answers() const { return answers_; }
    // The dialog has a button or steps to play.
    bool answers_dialog(int id) const { return answers_.buttons.count(id) != 0 || answers_.steps.count(id) != 0; }
    std::optional<scripted_input> next_input();
    std::optional<std::string> next_file();
    // The "child:" lines, for the next child program only.
    std::string take_child_answers() { return std::exchange(answers_.child_answers, std::string()); }
    std::optional<gfx::color> next_color();
    // The first unused box answer that `names` accepts, marked used; none when none is left.
    const box_answer* take_box_answer(const std::function<bool(const box_answer&)>& names);

private:
    HeadlessAnswers answers_;
    std::size_t next_input_ = 0;
    std::size_t next_file_ = 0;
    std::size_t next_color_ = 0;
    std::set<std::size_t> used_boxes_;
};

// How a step reaches the dialog on a screen: through its widgets, as a user's input does.
class step_actor {
public:
    virtual ~step_actor() = default;
    virtual void type(int control, const std::string& text) = 0;
    // `several`: the control keeps a set of selected items (a multiple list, a list view).
    virtual void select(int control, int index, bool several) = 0;
    virtual void click(int control) = 0;
};

// Does one step as a user would, through the actor when one is given; false (and why, in
// `problem`) when the control is missing, disabled or hidden, or the item is not there.
bool perform_headless_step(Dialog& dialog, const headless_step& step, std::string& problem, step_actor* actor = nullptr);

}
