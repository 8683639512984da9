/*
 * Keeps a dialog's controls as in-memory state, moves values between them and a dialog's members,
 * and acts out what a user's typing and clicks do. Each DataExchange method records the control it
 * touches, then reads it when saving or writes it when loading; a failed parse or range check
 * shows a message, focuses that control through Fail and throws, and UpdateData turns that into
 * false. create builds the controls from the template and runs OnInitDialog, which by default
 * exchanges values in. The user_* methods change a control, move the focus and raise notifications
 * that reach the control's subclass before OnCommand. PropertySheet creates a page on its first
 * activation, exchanges into it on later ones, and asks the active page before leaving it or
 * ending with OK.
 */
#include "platform/ui/dialog.h"

#include "platform/strings/string_table.h"
#include "platform/text/code_points.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace platform::ui {

namespace {

// Thrown inside an exchange after the user was told; UpdateData turns it into false.
struct exchange_failure { };

// A whole integer, blanks allowed around it: "12x" and "" are not integers.
std::optional<int> parse_int(const std::string& text)
{
    const char* begin = text.c_str();
    // Only spaces and tabs are skipped here, so a text of blanks alone is caught by the next test
    // rather than by strtol.
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0')
        return std::nullopt;
    // errno is cleared so that ERANGE can only come from this strtol call.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(begin, &end, 10);
    // Out-of-int values are rejected even where long is wider: "3000000000" fits a 64-bit long but
    // fails the INT32_MAX test.
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything after the trailing blanks rejects the text: for "12x", strtol stops at 'x', so the
    // result is none; " -7 " gives -7.
    if (*end != '\0')
        return std::nullopt;
    return static_cast<int>(value);
}

bool less_ignoring_case(const std::string& a, const std::string& b)
{
    // Characters are compared as unsigned char, so tolower never gets a negative value for bytes
    // above 127.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

bool equal_ignoring_case(const std::string& a, const std::string& b)
{
    // The size test comes first; two strings are then equal when neither orders before the other.
    return a.size() == b.size() && !less_ignoring_case(a, b) && !less_ignoring_case(b, a);
}

}

void DataExchange::Fail()
{
    // With no control exchanged yet (0), or a control since removed, the focus stays where it is.
    if (last_control_ != 0 && dialog_.has_item(last_control_))
        dialog_.GotoDlgCtrl(last_control_);
    throw exchange_failure {};
}

void DataExchange::text(int id, std::string& value)
{
    // Recording the id lets a later int_range or max_chars call report against this control and
    // focus it.
    last_control_ = id;
    if (save_)
        value = dialog_.GetDlgItemText(id);
    else
        dialog_.SetDlgItemText(id, value);
}

void DataExchange::text(int id, int& value)
{
    last_control_ = id;
    if (!save_) {
        dialog_.SetDlgItemText(id, std::to_string(value));
        return;
    }
    auto parsed = parse_int(dialog_.GetDlgItemText(id));
    if (!parsed) {
        dialog_.host().message_box(IDP_PARSE_INT, MB_OK | MB_ICONEXCLAMATION);
        // Fail throws, so the assignment below only runs with a parsed value.
        Fail();
    }
    value = *parsed;
}

void DataExchange::check(int id, int& value)
{
    last_control_ = id;
    if (save_)
        value = dialog_.IsDlgButtonChecked(id) ? 1 : 0;
    else
        dialog_.CheckDlgButton(id, value != 0);
}

void DataExchange::radio(int first_id, int& value)
{
    last_control_ = first_id;
    // The group: the radios from first_id up to the next group start.
    std::vector<int> group;
    // Controls are scanned in template order: the group is first_id plus the controls after it, up
    // to one flagged as a group start or one that is not a radio. For A(radio), B(radio),
    // C(radio), D(edit) and first_id A, the group is A, B, C. An unknown first_id gives an empty
    // group.
    bool inside = false;
    for (const auto& control : dialog_.controls()) {
        if (control.declared.id == first_id) {
            inside = true;
        } else if (inside && (control.declared.group || control.declared.kind != ControlKind::radio_button)) {
            break;
        }
        if (inside)
            group.push_back(control.declared.id);
    }
    if (save_) {
        // When several radios are checked, the last one wins; with none checked the value stays
        // -1.
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (dialog_.IsDlgButtonChecked(group[i]))
                value = static_cast<int>(i);
        }
    } else {
        // A value of -1, or one past the group's end, leaves every radio unchecked.
        for (std::size_t i = 0; i < group.size(); ++i)
            dialog_.CheckDlgButton(group[i], static_cast<int>(i) == value);
    }
}

void DataExchange::combo_string(int id, std::string& value)
{
    last_control_ = id;
    auto& combo = dialog_.item(id);
    if (save_) {
        // An editable combo, or one with no selection, gives its typed text; otherwise the
        // selected item, through at(), which throws for a selection past the items.
        value = combo.declared.editable || combo.selection < 0 ? combo.text
                                                           : combo.items.at(static_cast<std::size_t>(combo.selection));
        return;
    }
    // Selects the first item that starts with the value, as the platform's select-string does.
    auto found = std::find_if(combo.items.begin(), combo.items.end(),
        [&](const std::string& item) { return item.compare(0, value.size(), value) == 0; });
    // The prefix match is case-sensitive and takes the first hit: "ab" against "abc", "ab" selects
    // "abc". When nothing matches, a drop-down list keeps its selection and an editable combo
    // shows the value as typed.
    if (found != combo.items.end())
        dialog_.set_cur_sel(id, static_cast<int>(found - combo.items.begin()));
    else if (combo.declared.editable)
        combo.text = value;
}

void DataExchange::list_string(int id, std::string& value)
{
    last_control_ = id;
    auto& list = dialog_.item(id);
    if (save_) {
        // A selection outside the items gives an empty string rather than throwing.
        value = list.selection >= 0 && static_cast<std::size_t>(list.selection) < list.items.size()
            ? list.items[static_cast<std::size_t>(list.selection)]
            : std::string();
        return;
    }
    // ASCII letters only are folded, so the match does not depend on the locale.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    auto found = std::find_if(list.items.begin(), list.items.end(), [&](const std::string& item) {
        return item.size() >= value.size()
            && std::equal(value.begin(), value.end(), item.begin(), [&](char a, char b) { return lower(a) == lower(b); });
    });
    // When no item matches, the selection is cleared to -1.
    dialog_.set_cur_sel(id, found == list.items.end() ? -1 : static_cast<int>(found - list.items.begin()));
}

void DataExchange::combo_index(int id, int& value)
{
    last_control_ = id;
    if (save_)
        value = dialog_.get_cur_sel(id);
    else
        dialog_.set_cur_sel(id, value);
}

void DataExchange::date_time(int id, calendar_time& value)
{
    last_control_ = id;
    auto& picker = dialog_.item(id);
    // The picker's moment is copied directly, without a notification.
    if (save_)
        value = picker.moment;
    else
        picker.moment = value;
}

void DataExchange::int_range(long long value, int low, int high)
{
    // Checks only run when saving; loading never fails on range. With low 1, high 10 and 11, the
    // message gets "1" and "10", then Fail focuses the last control exchanged.
    if (!save_ || (value >= low && value <= high))
        return;
    dialog_.host().message_box(IDP_PARSE_INT_RANGE, MB_OK | MB_ICONEXCLAMATION,
        {std::to_string(low), std::to_string(high)});
    Fail();
}

void DataExchange::max_chars(const std::string& value, std::size_t most)
{
    // size() counts the string's bytes.
    if (!save_ || value.size() <= most)
        return;
    dialog_.host().message_box(IDP_PARSE_STRING_SIZE, MB_OK | MB_ICONEXCLAMATION, {std::to_string(most)});
    Fail();
}

// The template is held by reference and must outlive the dialog; the caption starts as a copy of
// it.
Dialog::Dialog(const DialogTemplate& dialog_template, UiHost& host)
    : template_(dialog_template), host_(host), caption_(dialog_template.caption)
{
}

Dialog::~Dialog()
{
    // exchange(0) takes the window exactly once, so EndDialog followed by destruction destroys it
    // a single time.
    if (auto window = window_.exchange(0))
        host_.ui_queue()->destroy_window(window);
}

int Dialog::DoModal()
{
    const int code = host_.run_modal(*this);
    // The list is emptied before the actions run, so an action queued during this loop is kept for
    // a later call instead of running now.
    for (auto& action : std::exchange(after_end_, {}))
        action();
    return code;
}

void Dialog::EndDialog(int code)
{
    // The code is stored before the window goes, so ended() is already true and post answers false
    // from then on.
    end_code_ = code;
    if (auto window = window_.exchange(0))
        host_.ui_queue()->destroy_window(window);
}

bool Dialog::post(std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam)
{
    // An atomic load, since post may be called from any thread while the user-interface thread
    // ends the dialog.
    const auto window = window_.load();
    return window != 0 && host_.ui_queue()->post(window, id, wparam, lparam);
}

void Dialog::set_range(int id, int low, int high)
{
    auto& control = item(id);
    control.declared.low = low;
    // A high below the low collapses the range: set_range(id, 5, 2) gives 5..5. The current
    // position is then clamped into the new range.
    control.declared.high = std::max(low, high);
    set_position(id, control.position);
}

void Dialog::set_position(int id, int position)
{
    auto& control = item(id);
    control.position = std::clamp(position, control.declared.low, control.declared.high);
}

bool Dialog::create()
{
    // Clearing first makes a second create rebuild from the template, dropping controls added by
    // add_control.
    controls_.clear();
    for (const auto& options : template_.controls) {
        Control control;
        control.declared = options;
        control.text = options.text;
        control.items = options.items;
        if (options.sorted)
            std::stable_sort(control.items.begin(), control.items.end(), less_ignoring_case);
        control.enabled = options.enabled;
        control.visible = options.visible;
        control.read_only = options.read_only;
        control.image = options.bitmap;
        // A progress or up-down control starts at the bottom of its range.
        control.position = options.low;
        control.limit = options.limit;
        // A tooltip of 0 means none; any other value is looked up in the host's string table.
        if (options.tooltip != 0)
            control.tooltip = host_.strings().text(static_cast<unsigned>(options.tooltip));
        controls_.push_back(std::move(control));
    }
    created_ = true;
    end_code_.reset();
    hot_ = 0;
    capture_ = 0;
    // A window is made only when the host has a queue and none exists yet; its handler passes only
    // messages at WM_USER or above to OnMessage.
    if (auto* queue = host_.ui_queue(); queue && window_.load() == 0) {
        window_options options;
        options.text = template_.caption;
        options.handler = [this](const message& posted) -> std::intptr_t {
            if (posted.id >= WM_USER)
                OnMessage(posted.id, posted.wparam, posted.lparam);
            return 0;
        };
        window_.store(queue->create_window(std::move(options)));
    }
    // An OnInitDialog that answers false without ending gets the code -1; one that already ended
    // keeps its own code.
    if (!OnInitDialog() && !ended())
        EndDialog(-1);
    return !ended();
}

bool Dialog::UpdateData(bool save)
{
    DataExchange exchange(*this, save);
    try {
        // Only exchange_failure is turned into false; a missing control's out_of_range from item
        // still propagates.
        DoDataExchange(exchange);
    } catch (const exchange_failure&) {
        return false;
    }
    return true;
}

bool Dialog::OnInitDialog()
{
    // A failed exchange in ends the dialog with -1, so create sees it ended and reports false.
    if (!UpdateData(false)) {
        EndDialog(-1);
        return false;
    }
    return true;
}

void Dialog::OnOK()
{
    // On a failed save the dialog stays open, with the focus on the control whose check failed.
    if (!UpdateData(true)) {
        ui_trace("UpdateData failed during dialog termination.\n");
        return;
    }
    EndDialog(IDOK);
}

void Dialog::OnCommand(int control, int code)
{
    // Only clicks on IDOK and IDCANCEL are handled; every other notification is ignored.
    if (code != BN_CLICKED)
        return;
    if (control == IDOK)
        OnOK();
    else if (control == IDCANCEL)
        OnCancel();
}

void Dialog::OnHelp(int control)
{
    // An unknown id, or a control whose help context is 0, falls back to the dialog's topic: the
    // template's help context, else its id.
    if (has_item(control) && item(control).declared.help_context != 0)
        host_.help(item(control).declared.help_context, help_style::popup);
    else
        host_.help(help_context());
}

bool Dialog::has_item(int id) const
{
    return std::any_of(controls_.begin(), controls_.end(), [&](const Control& c) { return c.declared.id == id; });
}

Control& Dialog::item(int id)
{
    // The const lookup does the search; casting away const is sound because this overload is only
    // reached through a non-const Dialog.
    return const_cast<Control&>(static_cast<const Dialog&>(*this).item(id));
}

const Control& Dialog::item(int id) const
{
    // The first control with the id wins, which matters for statics sharing -1.
    for (const auto& control : controls_) {
        if (control.declared.id == id)
            return control;
    }
    throw std::out_of_range("dialog " + std::to_string(template_.id) + " has no control " + std::to_string(id));
}

void Dialog::set_text_notifying(Control& control, const std::string& text)
{
    int id = control.declared.id;
    control.text = text;
    // The text is set before notifying, so handlers read the new text; only edits notify,
    // EN_UPDATE before EN_CHANGE.
    if (control.declared.kind == ControlKind::edit) {
        notify(id, EN_UPDATE);
        notify(id, EN_CHANGE);
    }
}

void Dialog::SetDlgItemText(int id, const std::string& text)
{
    set_text_notifying(item(id), text);
}

void Dialog::set_cur_sel(int id, int index)
{
    auto& combo = item(id);
    // Any index outside the items clears the selection: with 3 items, index 5 becomes -1 and a
    // combo's text becomes empty.
    if (index < -1 || index >= static_cast<int>(combo.items.size()))
        index = -1;
    combo.selection = index;
    // A combo box shows the selected item as its text; a list box keeps its caption.
    if (combo.declared.kind != ControlKind::list_box)
        combo.text = index < 0 ? std::string() : combo.items[static_cast<std::size_t>(index)];
}

int Dialog::add_string(int id, const std::string& text)
{
    auto& list = item(id);
    auto at = list.items.end();
    if (list.declared.sorted)
        at = std::upper_bound(list.items.begin(), list.items.end(), text, less_ignoring_case);
    const int index = static_cast<int>(at - list.items.begin());
    list.items.insert(at, text);
    // Selections after the new item move with their items.
    for (int& selected : list.selected) {
        if (selected >= index)
            ++selected;
    }
    if (list.selection >= index)
        ++list.selection;
    return index;
}

void Dialog::delete_string(int id, int index)
{
    auto& list = item(id);
    // An index outside the items is ignored.
    if (index < 0 || index >= static_cast<int>(list.items.size()))
        return;
    list.items.erase(list.items.begin() + index);
    std::vector<int> kept;
    for (int selected : list.selected) {
        // The deleted index is dropped from the selected items and later ones move down, so the
        // list stays ascending.
        if (selected != index)
            kept.push_back(selected > index ? selected - 1 : selected);
    }
    list.selected = std::move(kept);
    if (list.selection == index)
        list.selection = -1;
    else if (list.selection > index)
        --list.selection;
}

int Dialog::find_string_exact(int id, const std::string& text) const
{
    const auto& items = item(id).items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (equal_ignoring_case(items[i], text))
            return static_cast<int>(i);
    }
    return -1;
}

void Dialog::set_selected_items(int id, std::vector<int> indices)
{
    auto& list = item(id);
    // A list view's selections index its rows; any other list's index its items.
    const int count = static_cast<int>(list.declared.kind == ControlKind::list_view ? list.rows.size() : list.items.size());
    // Indices are filtered, sorted and deduplicated: with 3 entries, {2, -1, 2, 0, 5} becomes {0,
    // 2}.
    std::erase_if(indices, [count](int i) { return i < 0 || i >= count; });
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    list.selected = std::move(indices);
}

void Dialog::move_focus(int id)
{
    const int losing = focus_;
    // No messages are sent when the focus does not change.
    if (losing == id)
        return;
    // focus_ is updated before the messages, so both subclasses see the new focus; each message's
    // wparam names the other control.
    focus_ = id;
    to_subclass(losing, WM_KILLFOCUS, static_cast<std::uintptr_t>(id), 0);
    to_subclass(id, WM_SETFOCUS, static_cast<std::uintptr_t>(losing), 0);
}

void Dialog::GotoDlgCtrl(int id)
{
    move_focus(id);
    auto& control = item(id);
    // The whole text is selected, as when the focus is tabbed into an edit.
    control.selection_start = 0;
    control.selection_end = control.text.size();
}

std::vector<int> Dialog::radio_group(int id) const
{
    std::size_t at = 0;
    while (at < controls_.size() && controls_[at].declared.id != id)
        ++at;
    std::size_t start = at;
    // Walks back over preceding radios until a control flagged as a group start: for E(edit),
    // R1(radio, group), R2, R3 and id R3, start stops at R1, giving R1, R2, R3.
    while (start > 0 && !controls_[start].declared.group && controls_[start - 1].declared.kind == ControlKind::radio_button)
        --start;
    std::vector<int> group;
    for (std::size_t i = start; i < controls_.size(); ++i) {
        if (i > start && (controls_[i].declared.group || controls_[i].declared.kind != ControlKind::radio_button))
            break;
        group.push_back(controls_[i].declared.id);
    }
    return group;
}

void Dialog::user_type(int id, const std::string& text)
{
    auto& control = item(id);
    move_focus(id);
    // An edit's limit counts characters, as the screen's edits do; none is cut in two.
    std::string typed = text;
    // The limit counts code points: with a limit of 3, "héllo" keeps "hél", four bytes, since end
    // advances by each code point's length.
    if (control.limit > 0) {
        std::size_t end = 0;
        for (int kept = 0; end < typed.size() && kept < control.limit; ++kept)
            end += platform::text::code_point_at(typed, end).length;
        typed.resize(end);
    }
    // A combo's typed text clears its selection and raises CBN_EDITCHANGE instead of the edit
    // notifications.
    if (control.declared.kind == ControlKind::combo_box) {
        control.text = typed;
        control.selection = -1;
        notify(id, CBN_EDITCHANGE);
        return;
    }
    set_text_notifying(control, typed);
}

void Dialog::user_click(int id)
{
    auto& control = item(id);
    move_focus(id);
    // A check box toggles; an auto radio unchecks its whole group and then checks itself; any
    // other button only notifies, and BN_CLICKED on IDOK runs OnOK through OnCommand.
    if (control.declared.kind == ControlKind::check_box) {
        control.checked = !control.checked;
    } else if (control.declared.kind == ControlKind::radio_button && control.declared.auto_radio) {
        for (int other : radio_group(id))
            item(other).checked = false;
        item(id).checked = true;
    }
    notify(id, BN_CLICKED);
}

void Dialog::user_select(int id, int index)
{
    move_focus(id);
    // Picking an item closes an open list.
    if (item(id).dropped)
        SendDlgItemMessage(id, CB_SHOWDROPDOWN, 0);
    set_cur_sel(id, index);
    notify(id, CBN_SELCHANGE);
    // CBN_SELENDOK follows only for combo boxes, not list boxes.
    if (item(id).declared.kind == ControlKind::combo_box)
        notify(id, CBN_SELENDOK);
}

void Dialog::user_double_click(int id, int index)
{
    move_focus(id);
    // Its first press selected the item, in a list of several selections the item alone;
    // told only when that changed the selection.
    auto& list = item(id);
    if (list.declared.multi) {
        // A multiple-selection list notifies only when its selection was not already exactly this
        // one item.
        if (list.selected != std::vector<int> {index}) {
            set_selected_items(id, {index});
            notify(id, LBN_SELCHANGE);
        }
    } else if (list.selection != index) {
        set_cur_sel(id, index);
        notify(id, LBN_SELCHANGE);
    }
    notify(id, LBN_DBLCLK);
}

int Dialog::counter_position(int id) const
{
    const auto& counter = item(id);
    // Without a buddy, or with a buddy id that is not in the dialog, the counter's own position is
    // used.
    if (counter.declared.buddy == 0 || !has_item(counter.declared.buddy))
        return counter.position;
    const std::string& shown = item(counter.declared.buddy).text;
    long long number = 0;
    const auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), number);
    // The buddy's whole text must be a number; from_chars accepts no blanks or leading '+', so "12
    // " falls back to the stored position.
    if (error != std::errc() || end != shown.data() + shown.size() || shown.empty())
        return counter.position;
    // Clamping as long long avoids an int overflow: with a range of 0..10, a buddy showing "25"
    // gives 10.
    return static_cast<int>(std::clamp<long long>(number, counter.declared.low, counter.declared.high));
}

void Dialog::user_spin(int id, int steps)
{
    auto& spin = item(id);
    move_focus(id);
    // The step starts from the buddy's text, so a typed number counts: buddy "7", 2 steps, range
    // 0..8 gives 8.
    spin.position = std::clamp(counter_position(id) + steps, spin.declared.low, spin.declared.high);
    // The buddy's text is rewritten through SetDlgItemText, so an edit buddy notifies EN_UPDATE
    // and EN_CHANGE.
    if (spin.declared.buddy != 0 && has_item(spin.declared.buddy))
        SetDlgItemText(spin.declared.buddy, std::to_string(spin.position));
}

void Dialog::user_select_items(int id, std::vector<int> indices)
{
    move_focus(id);
    auto& list = item(id);
    // A list view marks the item clicked last; a click beside the items keeps the mark.
    if (list.declared.kind == ControlKind::list_view && !indices.empty() && indices.back() >= 0
        && static_cast<std::size_t>(indices.back()) < list.rows.size())
        list.selection_mark = indices.back();
    set_selected_items(id, std::move(indices));
    notify(id, item(id).declared.kind == ControlKind::list_view ? NM_CLICK : LBN_SELCHANGE);
}

Control& Dialog::add_control(ControlTemplate declared)
{
    // A repeated id throws invalid_argument.
    if (has_item(declared.id))
        throw std::invalid_argument("dialog " + std::to_string(template_.id) + " has a control " + std::to_string(declared.id));
    // Unlike create, the items are not sorted and the position and tooltip stay at their defaults.
    Control control;
    control.text = declared.text;
    control.items = declared.items;
    control.limit = declared.limit;
    control.enabled = declared.enabled;
    control.visible = declared.visible;
    control.declared = std::move(declared);
    controls_.push_back(std::move(control));
    // The reference points into the vector and lasts only until controls_ grows again.
    return controls_.back();
}

void Dialog::resize(int width, int height)
{
    // Each side is raised to the template's minimum: with a minimum width of 200, resize(150, 300)
    // reports 200 by 300 to OnSize.
    width_ = std::max(width, template_.min_width);
    height_ = std::max(height, template_.min_height);
    OnSize(width_, height_);
}

void Dialog::user_click_column(int id, int column)
{
    move_focus(id);
    item(id).clicked_column = column;
    notify(id, LVN_COLUMNCLICK);
}

void Dialog::user_set_moment(int id, const calendar_time& moment)
{
    move_focus(id);
    item(id).moment = moment;
    notify(id, DTN_DATETIMECHANGE);
}

void Dialog::notify(int id, int code)
{
    // The id fills the low 16 bits and the code the high 16: id 5 and code 2 give 0x00020005.
    const auto wparam = static_cast<std::uintptr_t>(static_cast<std::uint16_t>(id))
        | (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(code)) << 16);
    // The subclass's answer is ignored; OnCommand runs either way.
    to_subclass(id, OCM_COMMAND, wparam, 0);
    OnCommand(id, code);
}

std::optional<std::intptr_t> Dialog::to_subclass(int id, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)
{
    if (!has_item(id))
        return std::nullopt;
    // A copy: the subclass may change the control, even its own hook.
    const auto subclass = item(id).subclass;
    // The copied hook may be empty, giving none; a hook that answers none also lets the control's
    // own handling run.
    return subclass ? subclass(message, wparam, lparam) : std::nullopt;
}

std::intptr_t Dialog::SendDlgItemMessage(int id, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)
{
    if (auto answer = to_subclass(id, message, wparam, lparam))
        return *answer;
    auto& control = item(id);
    switch (message) {
    case BM_GETCHECK:
        return control.checked ? 1 : 0;
    case BM_SETCHECK:
        // The repaint is queued only when the state actually changes.
        if (control.checked != (wparam != 0)) {
            control.checked = wparam != 0;
            control.paint_pending = true;
        }
        return 0;
    case EM_LIMITTEXT:
        // wparam is capped at INT32_MAX so the limit stays a non-negative int.
        control.limit = static_cast<int>(std::min<std::uintptr_t>(wparam, INT32_MAX));
        return 0;
    case CB_SHOWDROPDOWN:
        // Only combo boxes open, and notify only when the state changes; the answer is 1 either
        // way.
        if (control.declared.kind == ControlKind::combo_box && control.dropped != (wparam != 0)) {
            control.dropped = wparam != 0;
            control.paint_pending = true;
            notify(id, control.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return 1;
    case CB_GETDROPPEDSTATE:
        return control.dropped ? 1 : 0;
    default:
        return 0;
    }
}

bool Dialog::ValidateItem(int id)
{
    auto& control = item(id);
    // Returns the pending flag and clears it, so a second call answers false until the next
    // invalidation.
    return std::exchange(control.paint_pending, false);
}

std::string Dialog::tooltip_text(int control)
{
    // The dialog's answer is asked for only while tool tips are on; otherwise, or when it gives
    // none, the template's tip shows.
    if (tooltips_enabled_) {
        if (auto answer = OnToolTipNeedText(control))
            return *answer;
    }
    return item(control).tooltip;
}

void Dialog::SetCapture(int id)
{
    // Taking the capture from another control first tells the old holder WM_CAPTURECHANGED.
    if (capture_ == id)
        return;
    ReleaseCapture();
    capture_ = id;
}

void Dialog::ReleaseCapture()
{
    const int holder = std::exchange(capture_, 0);
    if (holder != 0)
        to_subclass(holder, WM_CAPTURECHANGED, 0, 0);
}

void Dialog::user_point_at(int id)
{
    hot_ = id;
    int target = capture_;
    // The capture holder gets every move; without one, only an existing, enabled and visible
    // control does.
    if (target == 0 && id != 0 && has_item(id) && item(id).enabled && item(id).visible)
        target = id;
    if (target != 0)
        to_subclass(target, WM_MOUSEMOVE, 0, 0);
}

bool Dialog::user_key(int id, int virtual_key)
{
    move_focus(id);
    // true only when the subclass answered.
    return to_subclass(id, WM_KEYDOWN, static_cast<std::uintptr_t>(virtual_key), 0).has_value();
}

PropertySheet::PropertySheet(int id, std::string caption, UiHost& host)
    : id_(id), caption_(std::move(caption)), host_(host)
{
}

bool PropertySheet::activate(int index)
{
    // at() throws for an index outside the pages.
    auto& page = *pages_.at(static_cast<std::size_t>(index));
    // The first activation creates the page, whose OnInitDialog exchanges in; later ones exchange
    // in again. On failure active_ is left unchanged.
    if (!page.created()) {
        if (!page.create())
            return false;
    } else if (!page.UpdateData(false)) {
        return false;
    }
    active_ = index;
    // OnSetActive's answer is ignored.
    page.OnSetActive();
    return true;
}

bool PropertySheet::begin(int start_page)
{
    end_code_.reset();
    // Any start page outside the pages fails before any page is touched.
    if (pages_.empty() || start_page < 0 || start_page >= static_cast<int>(pages_.size()))
        return false;
    return activate(start_page);
}

bool PropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= static_cast<int>(pages_.size()))
        return false;
    // Choosing the active page succeeds without asking it anything.
    if (index == active_)
        return true;
    // A page that refuses to be left stays active, and the new page is not touched.
    if (active_ >= 0 && !active_page().OnKillActive())
        return false;
    return activate(index);
}

void PropertySheet::press_ok()
{
    // A refusal leaves the sheet open with no end code.
    if (active_ >= 0 && !active_page().OnKillActive())
        return;
    // Pages run OnOK in the order they were added, skipping those never created.
    for (auto* page : pages_) {
        if (page->created())
            page->OnOK();
    }
    end_code_ = IDOK;
}

}
