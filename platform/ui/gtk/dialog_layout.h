#pragma once

// Where the controls of a template without places go: a grid in template order. Pure: no
// toolkit header.
//
// - A static and the input control after it (edit, combo box, date, spin) make one row,
//   the static's mnemonic naming that field; a push button right after a field joins its
//   row ("Browse", "..."), even at the template's end or with an action id.
// - Checks, radios, lists, list views and progress bars take whole rows, as does a static
//   with no field after it (wrapped) and a group box (a heading); an image takes the start
//   of a row whose rest is the static after it.
// - Buttons 1-7 and 9 and the push buttons that end the template form the action row;
//   other push buttons share a row with the push buttons next to them.
// - An up-down with its buddy is shown as the buddy (a spin field) and has no cell.

#include "platform/ui/dialog_template.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace platform::ui::gtk {

inline constexpr int layout_columns = 3; // label, field, side button

struct layout_cell {
    std::size_t control = 0; // index in the template
    int column = 0;
    int span = 1;
    bool operator==(const layout_cell&) const = default;
};

struct layout_plan {
    std::vector<std::vector<layout_cell>> rows;
    std::vector<std::size_t> actions;               // the action row's buttons in order
    std::vector<std::pair<std::size_t, std::size_t>> mnemonics; // static, the field it names
    std::vector<std::size_t> wrapped;               // statics that wrap
};

layout_plan plan_layout(const std::vector<ControlTemplate>& controls);

// Whether an up-down is shown as its buddy (a spin field in the buddy's place).
bool shown_as_buddy(const std::vector<ControlTemplate>& controls, std::size_t index);
// The up-down that counts in this edit; none when no up-down names it as its buddy.
std::optional<std::size_t> spin_of(const std::vector<ControlTemplate>& controls, std::size_t edit);

// A button of the action row by its id: OK, Cancel, Abort, Retry, Ignore, Yes, No, Help.
bool is_action_id(int id);
// Whether the push button is the field's before it ("Browse", "..."), shown beside it even
// with an action id or at the template's end: any but OK, Cancel and Help, unless another
// push button of no action id follows it (buttons of their own, as "Add New..." "Remove").
bool is_side_button(const std::vector<ControlTemplate>& controls, std::size_t index);

}
