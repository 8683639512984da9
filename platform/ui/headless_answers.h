#pragma once

#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

class Dialog;

// One thing a user does in a dialog before pressing its closing button.
struct headless_step {
    enum class action { type, select, click };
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

// Scripted answers of a host without a screen, one line each; blank lines and "#"
// comments are skipped:
//   <dialog id> <button id>                the button that closes the dialog
//   <dialog id> type <control> <text>      text typed into an edit (the rest of the line)
//   <dialog id> select <control> <item>    the item with that text, or "#<index>", selected
//   <dialog id> click <control>            a button clicked that keeps the dialog open
//   command <id>                           a menu command chosen once the program waits
//   mouse <down|up|double|move|right-up> <x> <y>
//                                          a mouse message to the active view, in turn
//                                          with the commands (client coordinates)
//   child: <line>                          a line of the next child program's answers
//   file <path>                            the file named in the next file dialog
//   color #RRGGBB                          the colour chosen in the next colour dialog
// Steps run in the order written, each time the dialog opens; commands and mouse messages,
// files and colours are taken once each, in order. The "child:" lines, joined, are the
// answers of the next child program started; later children get none. A line that is none of these is reported in `problems`.
struct HeadlessAnswers {
    std::map<int, int> buttons;
    std::map<int, std::vector<headless_step>> steps;
    std::vector<scripted_input> inputs;
    std::string child_answers;
    std::vector<std::string> files;
    std::vector<gfx::color> colors;
    std::vector<std::string> problems;
};
HeadlessAnswers parse_headless_answers(std::string_view text);

// The colour of a "color" line's rest ("#RRGGBB", hex digits in either case); none for
// any other text.
std::optional<gfx::color> parse_color_answer(std::string_view text);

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

private:
    HeadlessAnswers answers_;
    std::size_t next_input_ = 0;
    std::size_t next_file_ = 0;
    std::size_t next_color_ = 0;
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
