/*
 * Plans a grid for a dialog template's controls in template order, with no toolkit involved.
 * plan_layout first marks the up-downs shown as their edit's spin field as already placed. It then
 * takes the action row's push buttons out, and walks the rest: each control not yet placed starts
 * a row and may pull in the next unplaced controls as its field or side button. shown_as_buddy,
 * spin_of and is_side_button are also used by the view when it builds widgets. The plan holds
 * indices into the template, never widgets.
 */
#include "platform/ui/gtk/dialog_layout.h"

namespace platform::ui::gtk {

namespace {

// Kinds that sit in the field column, after a label.
bool is_field(ControlKind kind)
{
    return kind == ControlKind::edit || kind == ControlKind::combo_box || kind == ControlKind::date_time
        || kind == ControlKind::up_down;
}

// Kinds that take all layout_columns of a row when they start one.
bool full_row(ControlKind kind)
{
    return kind == ControlKind::check_box || kind == ControlKind::radio_button || kind == ControlKind::list_box
        || kind == ControlKind::list_view || kind == ControlKind::progress || kind == ControlKind::group_box;
}

}

bool is_action_id(int id) { return (id >= 1 && id <= 7) || id == 9; }

bool is_side_button(const std::vector<ControlTemplate>& controls, std::size_t index)
{
    const auto& button = controls.at(index);
    // OK, Cancel and Help are never side buttons.
    if (button.kind != ControlKind::push_button || button.id == 1 || button.id == 2 || button.id == 9)
        return false;
    // Up-downs shown as a buddy have no cell, so they are skipped when looking back: with an edit,
    // its up-down and then the button, the edit still counts as the field before the button.
    std::size_t before = index;
    while (before > 0 && shown_as_buddy(controls, before - 1))
        --before;
    // The button must follow a field. A first control, or one after a static or a check, is not a
    // side button.
    if (before == 0 || !is_field(controls[before - 1].kind))
        return false;
    std::size_t after = index + 1;
    while (after < controls.size() && shown_as_buddy(controls, after))
        ++after;
    // It stays a side button at the template's end, before a control that is not a push button, or
    // before an action-id button. A following ordinary push button makes both buttons of their own
    // row: a field followed by "Add" (id 100) and "Remove" (id 101) gives no side button.
    return after == controls.size() || controls[after].kind != ControlKind::push_button || is_action_id(controls[after].id);
}

bool shown_as_buddy(const std::vector<ControlTemplate>& controls, std::size_t index)
{
    const auto& control = controls.at(index);
    // Needs a nonzero buddy id and an edit with that id anywhere in the template; an up-down whose
    // buddy is a combo box keeps a cell of its own.
    if (control.kind != ControlKind::up_down || control.buddy == 0)
        return false;
    for (const auto& other : controls) {
        if (other.id == control.buddy && other.kind == ControlKind::edit)
            return true;
    }
    return false;
}

std::optional<std::size_t> spin_of(const std::vector<ControlTemplate>& controls, std::size_t edit)
{
    const auto& field = controls.at(edit);
    if (field.kind != ControlKind::edit)
        return std::nullopt;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // The first up-down naming this edit wins. An edit with id 0 never gets a spin.
        if (controls[i].kind == ControlKind::up_down && controls[i].buddy == field.id && field.id != 0)
            return i;
    }
    return std::nullopt;
}

layout_plan plan_layout(const std::vector<ControlTemplate>& controls)
{
    layout_plan plan;
    const std::size_t count = controls.size();
    // placed starts true for buddied up-downs, so no row ever picks them up.
    std::vector<bool> placed(count, false);
    for (std::size_t i = 0; i < count; ++i)
        placed[i] = shown_as_buddy(controls, i);

    // The push buttons that end the template, and those with an action id, go to the action
    // row; a field's own button stays beside it.
    std::size_t trailing = count;
    // trailing stops at the first control of the final run of push buttons, and buddied up-downs
    // do not break the run. For [static, edit, OK, Cancel] trailing is 2.
    while (trailing > 0 && (controls[trailing - 1].kind == ControlKind::push_button || placed[trailing - 1]))
        --trailing;
    for (std::size_t i = 0; i < count; ++i) {
        // A side button is kept out even when it trails or has an action id, so that it lands
        // beside its field below.
        if (controls[i].kind == ControlKind::push_button && (i >= trailing || is_action_id(controls[i].id))
            && !is_side_button(controls, i)) {
            plan.actions.push_back(i);
            placed[i] = true;
        }
    }

    // The next control still to place after `i`.
    auto next_after = [&](std::size_t i) {
        // Skips placed controls and returns count when none is left.
        std::size_t j = i + 1;
        while (j < count && placed[j])
            ++j;
        return j;
    };

    for (std::size_t i = 0; i < count; ++i) {
        if (placed[i])
            continue;
        // Marked first, so next_after never hands back the row's own control.
        placed[i] = true;
        const auto kind = controls[i].kind;
        std::vector<layout_cell> row;
        // field stays count unless the row gets a field, which may then take a side button in
        // column 2.
        std::size_t field = count;
        if (kind == ControlKind::static_text) {
            const std::size_t j = next_after(i);
            if (j < count && is_field(controls[j].kind)) {
                // Label in column 0 and its field in column 1, with the pair kept for the
                // mnemonic.
                row.push_back({i, 0, 1});
                row.push_back({j, 1, 1});
                plan.mnemonics.emplace_back(i, j);
                placed[j] = true;
                field = j;
            } else {
                // With no field after it the static spans the row and wraps.
                row.push_back({i, 0, layout_columns});
                plan.wrapped.push_back(i);
            }
        } else if (kind == ControlKind::image) {
            row.push_back({i, 0, 1});
            const std::size_t j = next_after(i);
            if (j < count && controls[j].kind == ControlKind::static_text) {
                // The static after an image fills the two columns that are left.
                row.push_back({j, 1, layout_columns - 1});
                plan.wrapped.push_back(j);
                placed[j] = true;
            }
        } else if (kind == ControlKind::push_button) {
            // Push buttons side by side, in a row of their own.
            int column = 0;
            row.push_back({i, column++, 1});
            // Takes the following unplaced push buttons until a control of another kind or the
            // last column. With four ordinary buttons in a row, the fourth starts the next row.
            for (std::size_t j = next_after(i); j < count && controls[j].kind == ControlKind::push_button
                 && column < layout_columns;
                 j = next_after(j)) {
                row.push_back({j, column++, 1});
                placed[j] = true;
            }
        } else if (is_field(kind)) {
            // A field with no label before it still sits in column 1, leaving column 0 empty.
            row.push_back({i, 1, 1});
            field = i;
        } else {
            row.push_back({i, 0, full_row(kind) ? layout_columns : 1});
        }
        if (field < count) {
            // The next unplaced control after the field takes column 2 if it is a push button;
            // buttons already sent to the action row are stepped over.
            const std::size_t j = next_after(field);
            if (j < count && controls[j].kind == ControlKind::push_button) {
                row.push_back({j, 2, 1});
                placed[j] = true;
            }
        }
        plan.rows.push_back(std::move(row));
    }
    return plan;
}

}
