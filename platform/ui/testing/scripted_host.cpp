/*
 * Drives dialogs and answers host requests for tests. DialogDriver performs a user's actions on a
 * dialog, or on a property sheet's active page; before acting, it checks that the target is still
 * open and that the control exists, is visible, is enabled and is of a fitting kind, and otherwise
 * throws ImpossibleInteraction. ScriptedHost keeps a queue of expected steps that take consumes in
 * order. Each host call records what it was asked, matches the step's kind and details, and
 * returns the scripted answer, while mismatches, unscripted requests and leftover steps are
 * reported as gtest failures.
 */
#include "platform/ui/testing/scripted_host.h"

#include "platform/ui/messages.h"
#include "platform/ui/message_queue.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace platform::ui::testing {

void DialogDriver::check_open()
{
    // A modal loop dispatches what was posted before it takes the user's next action.
    if (auto* queue = (dialog_ ? dialog_->host() : sheet_->host()).ui_queue())
        queue->pump();
    // The ended check comes after the pump, because a posted message may have ended the dialog.
    if ((dialog_ && dialog_->ended()) || (sheet_ && sheet_->ended()))
        throw ImpossibleInteraction("the dialog has ended");
}

// With a sheet, every control action goes to the page that is active at that moment.
Dialog& DialogDriver::current()
{
    return sheet_ ? static_cast<Dialog&>(sheet_->active_page()) : *dialog_;
}

// The checks run in order (open, present, visible, enabled), and the first one that fails names
// the reason.
Control& DialogDriver::usable(int control)
{
    check_open();
    auto& dialog = current();
    if (!dialog.has_item(control))
        throw ImpossibleInteraction("dialog " + std::to_string(dialog.id()) + " has no control " + std::to_string(control));
    auto& found = dialog.item(control);
    if (!found.visible)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is hidden");
    if (!found.enabled)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is disabled");
    return found;
}

void DialogDriver::type(int control, const std::string& text)
{
    auto& target = usable(control);
    // An edit control takes typing in any case; a combo box takes it only when it is declared
    // editable. The read-only test comes after the kind test.
    bool typable = target.declared.kind == ControlKind::edit
        || (target.declared.kind == ControlKind::combo_box && target.declared.editable);
    if (!typable)
        throw ImpossibleInteraction("control " + std::to_string(control) + " takes no typing");
    if (target.read_only)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is read-only");
    current().user_type(control, text);
}

void DialogDriver::click(int control)
{
    auto& target = usable(control);
    auto kind = target.declared.kind;
    // Check boxes and radio buttons count as buttons here.
    if (kind != ControlKind::push_button && kind != ControlKind::check_box && kind != ControlKind::radio_button)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is not a button");
    current().user_click(control);
}

void DialogDriver::select(int control, const std::string& item)
{
    auto& target = usable(control);
    if (target.declared.kind != ControlKind::combo_box && target.declared.kind != ControlKind::list_box)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is not a combo or list box");
    // Items are matched by exact text, and with duplicate texts the first one is selected.
    for (std::size_t i = 0; i < target.items.size(); ++i) {
        if (target.items[i] == item) {
            current().user_select(control, static_cast<int>(i));
            return;
        }
    }
    throw ImpossibleInteraction("control " + std::to_string(control) + " has no item \"" + item + "\"");
}

void DialogDriver::spin(int control, int steps)
{
    auto& target = usable(control);
    if (target.declared.kind != ControlKind::up_down)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is not an up-down control");
    current().user_spin(control, steps);
}

void DialogDriver::select_items(int control, std::vector<int> indices)
{
    auto& target = usable(control);
    // A list box qualifies only when it is multi-select, and a list view qualifies either way; the
    // range is then checked against items or rows respectively.
    const bool list = target.declared.kind == ControlKind::list_box && target.declared.multi;
    if (!list && target.declared.kind != ControlKind::list_view)
        throw ImpossibleInteraction("control " + std::to_string(control) + " takes no multiple selection");
    const std::size_t count = list ? target.items.size() : target.rows.size();
    for (int index : indices) {
        if (index < 0 || static_cast<std::size_t>(index) >= count)
            throw ImpossibleInteraction("control " + std::to_string(control) + " has no item " + std::to_string(index));
    }
    // The range is checked before the count, so a single-select list view with three rows given
    // {0,3} fails on index 3 first.
    if (!target.declared.multi && indices.size() > 1)
        throw ImpossibleInteraction("control " + std::to_string(control) + " selects one item at most");
    current().user_select_items(control, std::move(indices));
}

void DialogDriver::set_date(int control, int year, int month, int day)
{
    auto& target = usable(control);
    if (target.declared.kind != ControlKind::date_time || target.declared.time_of_day)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is not a date picker");
    // The parts not given (the time here, the date in set_time) are kept from the control's
    // current moment.
    calendar_time moment = target.moment;
    moment.year = year;
    moment.month = month;
    moment.day = day;
    current().user_set_moment(control, moment);
}

void DialogDriver::set_time(int control, int hour, int minute, int second)
{
    auto& target = usable(control);
    if (target.declared.kind != ControlKind::date_time || !target.declared.time_of_day)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is not a time picker");
    calendar_time moment = target.moment;
    moment.hour = hour;
    moment.minute = minute;
    moment.second = second;
    current().user_set_moment(control, moment);
}

void DialogDriver::click_column(int control, int column)
{
    auto& target = usable(control);
    if (target.declared.kind != ControlKind::list_view)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is not a list view");
    if (column < 0 || static_cast<std::size_t>(column) >= target.declared.columns.size())
        throw ImpossibleInteraction("list view " + std::to_string(control) + " has no column " + std::to_string(column));
    current().user_click_column(control, column);
}

void DialogDriver::resize(int width, int height)
{
    check_open();
    current().resize(width, height);
}

void DialogDriver::move(int left, int top)
{
    check_open();
    auto& dialog = current();
    // Only the position changes; the size is taken from the window rectangle, or from the client
    // size when none is known. For example, 0,0,200,100 moved to 10,20 becomes 10,20,210,120.
    const auto place = dialog.window_rect().value_or(rect {0, 0, dialog.client_width(), dialog.client_height()});
    dialog.set_window_rect({left, top, left + place.width(), top + place.height()});
}

void DialogDriver::double_click(int control, const std::string& item)
{
    auto& target = usable(control);
    if (target.declared.kind != ControlKind::list_box)
        throw ImpossibleInteraction("control " + std::to_string(control) + " is not a list box");
    const auto found = std::find(target.items.begin(), target.items.end(), item);
    if (found == target.items.end())
        throw ImpossibleInteraction("control " + std::to_string(control) + " has no item \"" + item + "\"");
    current().user_double_click(control, static_cast<int>(found - target.items.begin()));
}

void DialogDriver::ok()
{
    // A sheet's OK is pressed on the sheet itself rather than through a control on the page.
    if (sheet_) {
        check_open();
        sheet_->press_ok();
        return;
    }
    // This throws when the dialog's OK button is missing, hidden or disabled.
    usable(IDOK);
    dialog_->user_click(IDOK);
}

void DialogDriver::enter()
{
    check_open();
    auto& dialog = current();
    // Enter does nothing while OK is disabled, but a dialog without OK still receives the command.
    if (dialog.has_item(IDOK) && !dialog.item(IDOK).enabled)
        return;
    dialog.OnCommand(IDOK, BN_CLICKED);
}

void DialogDriver::cancel()
{
    if (sheet_) {
        check_open();
        sheet_->press_cancel();
        return;
    }
    // A present Cancel button must be usable before it is clicked; only its absence takes the
    // Escape path.
    if (!current().has_item(IDCANCEL)) {
        // Escape: the cancel command, as the system sends it to a dialog without a Cancel button.
        check_open();
        dialog_->OnCommand(IDCANCEL, BN_CLICKED);
        return;
    }
    usable(IDCANCEL);
    dialog_->user_click(IDCANCEL);
}

void DialogDriver::f1()
{
    // A sheet's help goes through its own press; a dialog asks the host for help with its help
    // context.
    check_open();
    if (sheet_)
        sheet_->press_help();
    else
        dialog_->host().help(dialog_->help_context());
}

void DialogDriver::f1(int control)
{
    usable(control);
    current().OnHelp(control);
}

// The tooltip is read after the pointer rests on the control, which needs to be visible but not
// enabled.
std::string DialogDriver::hover(int control)
{
    point_at(control);
    return current().tooltip_text(control);
}

void DialogDriver::point_at(int control)
{
    check_open();
    auto& dialog = current();
    if (!dialog.has_item(control) || !dialog.item(control).visible)
        throw ImpossibleInteraction("no visible control " + std::to_string(control) + " to rest the mouse on");
    dialog.user_point_at(control);
}

void DialogDriver::leave()
{
    check_open();
    // Pointing at control 0 takes the pointer off every control.
    current().user_point_at(0);
}

void DialogDriver::key(int control, int virtual_key)
{
    usable(control);
    // The dialog handles the key first; only when it reports the key unhandled do Return and
    // Escape fall back to enter and cancel.
    if (current().user_key(control, virtual_key))
        return;
    if (virtual_key == VK_RETURN)
        enter();
    else if (virtual_key == VK_ESCAPE)
        cancel();
}

void DialogDriver::drop_down(int control, bool open)
{
    auto& target = usable(control);
    if (target.declared.kind != ControlKind::combo_box)
        throw ImpossibleInteraction("control " + std::to_string(control) + " has no list to drop down");
    current().user_drop_down(control, open);
}

void DialogDriver::switch_page(int index)
{
    check_open();
    if (!sheet_)
        throw ImpossibleInteraction("a dialog has no pages");
    // Valid pages run from 0 to page_count minus one.
    if (index < 0 || index >= static_cast<int>(sheet_->page_count()))
        throw ImpossibleInteraction("the sheet has no page " + std::to_string(index));
    sheet_->SetActivePage(index);
}

ScriptedHost::~ScriptedHost()
{
    // Steps still queued when the host is destroyed are reported as one failure with their count.
    if (!expected_.empty())
        ADD_FAILURE() << expected_.size() << " scripted interaction(s) never came";
}

void ScriptedHost::expect_dialog(int id, Script script)
{
    expected_.push_back(dialog_step {id, std::move(script)});
}

void ScriptedHost::expect_message(std::string text, unsigned type, int answer)
{
    expected_.push_back(message_step {std::move(text), type, answer});
}

// With no answer the script holds no names, so open_file finds nothing to confirm and returns no
// choice.
void ScriptedHost::expect_open_file(std::optional<std::string> answer)
{
    FileDialogScript script;
    if (answer)
        script.names.push_back(std::move(*answer));
    expected_.push_back(std::move(script));
}

void ScriptedHost::expect_file_dialog(FileDialogScript script)
{
    expected_.push_back(std::move(script));
}

template <class T>
T ScriptedHost::take(const std::string& what)
{
    // Steps are consumed strictly in the order they were expected; a front step of another kind
    // fails the test and throws, and it stays queued.
    if (expected_.empty() || !std::holds_alternative<T>(expected_.front())) {
        ADD_FAILURE() << "unscripted " << what;
        throw UnexpectedInteraction("unscripted " + what);
    }
    T step = std::get<T>(std::move(expected_.front()));
    expected_.pop_front();
    return step;
}

int ScriptedHost::message_box(const message_box_request& request)
{
    // The text and help context are recorded before they are compared, so they are kept even when
    // the message differs.
    auto step = take<message_step>("message box \"" + request.text + "\"");
    messages_shown.push_back(request.text);
    message_help_contexts.push_back(request.help_context);
    if (step.text != request.text || step.type != request.type) {
        ADD_FAILURE() << "message box differs: expected \"" << step.text << "\" type " << step.type << ", got \""
                      << request.text << "\" type " << request.type;
        throw UnexpectedInteraction("message box differs");
    }
    return step.answer;
}

// Pumps until the condition holds; between rounds it waits up to the time left before the
// deadline, and it fails the test once no time remains.
bool DialogDriver::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto* queue = current().host().ui_queue();
    if (!queue)
        throw ImpossibleInteraction("the host has no message queue to wait on");
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (queue->pump_until(done))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "dialog " << current().id() << ": the awaited condition did not come within "
                          << limit.count() << " ms";
            return false;
        }
        platform::threads::wait(static_cast<std::uint32_t>(left.count()));
    }
}

int ScriptedHost::run_modal(Dialog& dialog)
{
    auto step = take<dialog_step>("dialog " + std::to_string(dialog.id()));
    if (step.id != dialog.id()) {
        ADD_FAILURE() << "expected dialog " << step.id << ", got " << dialog.id();
        throw UnexpectedInteraction("different dialog");
    }
    // A dialog that fails to create returns its end code without its script running; a script that
    // leaves the dialog open fails the test.
    if (!dialog.create())
        return dialog.end_code();
    DialogDriver driver(dialog);
    step.script(driver);
    if (!dialog.ended()) {
        ADD_FAILURE() << "the script left dialog " << dialog.id() << " open";
        throw UnexpectedInteraction("dialog left open");
    }
    return dialog.end_code();
}

int ScriptedHost::run_modal(PropertySheet& sheet)
{
    auto step = take<dialog_step>("property sheet " + std::to_string(sheet.id()));
    if (step.id != sheet.id()) {
        ADD_FAILURE() << "expected dialog " << step.id << ", got sheet " << sheet.id();
        throw UnexpectedInteraction("different dialog");
    }
    // A sheet that fails to begin gives -1 without its script running.
    if (!sheet.begin())
        return -1;
    DialogDriver driver(sheet);
    step.script(driver);
    if (!sheet.ended()) {
        ADD_FAILURE() << "the script left sheet " << sheet.id() << " open";
        throw UnexpectedInteraction("sheet left open");
    }
    return sheet.end_code();
}

std::optional<FileChoice> ScriptedHost::open_file(const OpenFileRequest& request)
{
    file_requests.push_back(request);
    auto step = take<FileDialogScript>("file choice \"" + request.title + "\"");
    // A nonzero scripted filter index wins; otherwise the request's index is used, raised to at
    // least 1, so a request with 0 and a script with 0 give 1.
    const int filter_index = step.filter_index != 0 ? step.filter_index : std::max(request.filter_index, 1);
    if (request.panel) {
        if (!request.panel->create())
            return std::nullopt;
        if (step.panel) {
            DialogDriver driver(*request.panel);
            step.panel(driver);
        }
        // A panel that its script ended gives a choice with no name and its third field set to
        // true.
        if (request.panel->ended())
            return FileChoice {{}, filter_index, true};
    } else if (step.panel) {
        ADD_FAILURE() << "the file dialog \"" << request.title << "\" has no panel to drive";
        throw UnexpectedInteraction("no panel");
    }
    // In a multiple choice every scripted name is taken without confirm_file_name, and the first
    // one serves as the choice's name.
    if (request.multiple && !step.names.empty()) {
        // The user picks every scripted name at once.
        FileChoice choice {step.names.front(), filter_index, false};
        choice.paths = step.names;
        return choice;
    }
    // The first name that confirm_file_name accepts is chosen; when none is accepted, no choice is
    // returned.
    for (const auto& name : step.names) {
        if (confirm_file_name(request, name))
            return FileChoice {name, filter_index, false, {name}};
    }
    return std::nullopt;
}

void ScriptedHost::expect_browse_folder(std::optional<std::string> answer)
{
    expected_.push_back(browse_step {std::move(answer)});
}

// The second argument is not used, and only the title is recorded.
std::optional<std::string> ScriptedHost::browse_folder(const std::string& title, const std::string&)
{
    browse_titles.push_back(title);
    return take<browse_step>("folder browser \"" + title + "\"").answer;
}

page_shown ScriptedHost::show_page(const PageWindow& page)
{
    pages_shown.push_back(page);
    // The page file is read whole in binary; a file that cannot be opened gives an empty text.
    std::ifstream file(page.file, std::ios::binary);
    page_texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return page_answer;
}

}

namespace platform::ui::testing {

void ScriptedHost::expect_color_dialog(ColorScript script)
{
    expected_.push_back(color_step {std::move(script)});
}

void ScriptedHost::expect_color(std::optional<gfx::color> answer)
{
    // The script ignores the initial colour and the custom colours and answers the fixed colour.
    expect_color_dialog([answer](gfx::color, std::array<gfx::color, 16>&) { return answer; });
}

std::optional<gfx::color> ScriptedHost::choose_color(gfx::color initial, std::array<gfx::color, 16>& custom)
{
    // The script gets the custom colours by reference, so it can change them for the caller.
    return take<color_step>("colour dialog").script(initial, custom);
}

}
