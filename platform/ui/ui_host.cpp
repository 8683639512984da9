/*
 * Gives the UI host its services without a screen. HeadlessHost answers message boxes, dialogs,
 * property sheets, file and folder choosers and colour choices from an answer script read from an
 * environment variable when it is built, and prints each question and answer to standard error.
 * Where no scripted answer fits, boxes get a fixed answer per button set and the rest are
 * cancelled. UiHost adds boxes from string resources, file-name confirmation, opening files
 * through xdg-open, and a trace sink shared under a mutex.
 */
#include "platform/ui/ui_host.h"

#include "platform/files/full_path.h"
#include "platform/gfx/color_text.h"
#include "platform/process/process.h"
#include "platform/strings/string_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <utility>
#include <unistd.h>

namespace platform::ui {

namespace {

// The sink is set and called under this mutex, so it is never replaced mid-call; a sink that
// itself calls ui_trace or set_ui_trace would lock the non-recursive mutex twice.
std::mutex trace_mutex;
std::function<void(const std::string&)> trace_sink;

// The answer names the box: by its string id, or by the first words of its text.
bool box_answer_names(const box_answer& answer, const message_box_request& request)
{
    // A nonzero string id decides alone; otherwise the text must start with text_start, letters
    // compared without case, so "delete" names "Delete all files?".
    if (answer.string_id != 0)
        return answer.string_id == request.string_id;
    const auto& start = answer.text_start;
    return request.text.size() >= start.size()
        && std::equal(start.begin(), start.end(), request.text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}

void print_line(const std::string& line)
{
    // Written straight to descriptor 2, unbuffered, so lines from here keep their order with the
    // program's other output to it; the count written is ignored.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

int unattended_answer(unsigned type)
{
    // The mask keeps only the button-set bits, so icon and default-button flags in type do not
    // change the pick.
    switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return IDOK;
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDABORT;
    }
}

int scripted_box_answer(answer_script& script, const message_box_request& request)
{
    if (const auto* answer = script.take_box_answer([&request](const box_answer& a) { return box_answer_names(a, request); })) {
        const auto buttons = box_buttons(request.type);
        // An answer whose button the box lacks is reported and the box gets the unattended answer
        // instead.
        if (std::find(buttons.begin(), buttons.end(), answer->button) != buttons.end()) {
            print_line(std::string(application_title) + ": box answered " + box_button_word(answer->button) + "\n");
            return answer->button;
        }
        print_line(std::string(application_title) + ": box has no button " + box_button_word(answer->button) + "\n");
    }
    return unattended_answer(request.type);
}

answer_script answers_from_environment()
{
    HeadlessAnswers answers;
    // With the variable unset, the answers stay empty and every box and dialog takes the
    // unattended path.
    if (const char* text = std::getenv("TALVERIN_HEADLESS_ANSWERS"))
        answers = parse_headless_answers(text);
    for (const auto& problem : answers.problems)
        print_line(std::string(application_title) + ": TALVERIN_HEADLESS_ANSWERS " + problem + ", ignored\n");
    return answer_script(std::move(answers));
}

void set_ui_trace(std::function<void(const std::string&)> sink)
{
    std::lock_guard guard(trace_mutex);
    trace_sink = std::move(sink);
}

void ui_trace(const std::string& line)
{
    std::lock_guard guard(trace_mutex);
    if (trace_sink)
        trace_sink(line);
}

std::string format_message(const std::string& text, const std::vector<std::string>& arguments)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only %1 to %9 are markers, taking arguments[0] to arguments[8]; "%10" is the first
        // argument followed by "0".
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            auto index = static_cast<std::size_t>(text[i + 1] - '1');
            // A marker past the arguments is copied as it stands, e.g. "Copy %1 to %2" with {"a"}
            // gives "Copy a to %2".
            if (index < arguments.size()) {
                out += arguments[index];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

int UiHost::message_box(unsigned string_id, unsigned type, const std::vector<std::string>& arguments)
{
    // A box made from a string resource has that string's help topic.
    return message_box(message_box_request {format_message(strings_.text(string_id), arguments), application_title, type,
        static_cast<int>(string_id), static_cast<int>(string_id)});
}

int HeadlessHost::message_box(const message_box_request& request)
{
    // The box is printed before it is answered, so the log shows each question even when the
    // answer is unattended.
    print_line(request.caption + ": " + request.text + "\n");
    return scripted_box_answer(script_, request);
}

HeadlessHost::HeadlessHost(const strings::string_table& strings) : UiHost(strings), script_(answers_from_environment())
{
}

int status_printer::highest_percent() const
{
    // -1 until some progress bar has been seen, so no cancel threshold of 0 or more is met before
    // one shows.
    int highest = -1;
    for (const auto& [id, percent] : shown_percents_)
        highest = std::max(highest, percent);
    return highest;
}

void status_printer::print_changes(const Dialog& dialog)
{
    for (const auto& control : dialog.controls()) {
        const int id = control.declared.id;
        if (control.declared.kind == ControlKind::static_text && id != -1 && control.visible) {
            // Seeding with the declared text keeps a static's first text from being printed; only
            // later changes are, and a change to empty text is recorded silently.
            auto [shown, fresh] = shown_texts_.try_emplace(id, control.declared.text);
            if (shown->second != control.text) {
                shown->second = control.text;
                if (!control.text.empty())
                    print_line(std::string(application_title) + ": " + control.text + "\n");
            }
        } else if (control.declared.kind == ControlKind::progress && control.visible) {
            const long long span = control.declared.high - control.declared.low;
            // The span is taken in long long; with low 0, high 200 and position 50 this gives 25,
            // and an empty or reversed range gives 0.
            const int percent = span > 0 ? static_cast<int>((control.position - control.declared.low) * 100 / span) : 0;
            // Seeded with 0, so a bar at 0% is not printed until it moves.
            auto [shown, fresh] = shown_percents_.try_emplace(id, 0);
            if (shown->second != percent) {
                shown->second = percent;
                print_line(std::string(application_title) + ": " + std::to_string(percent) + "%\n");
            }
        }
    }
}

void HeadlessHost::run_by_itself(Dialog& dialog)
{
    status_printer printer;
    // cancel_due is true only when the script names this dialog and the highest percent printed
    // has reached its threshold.
    const auto cancel_at = script_.answers().cancel_at.find(dialog.id());
    const auto cancel_due = [&] {
        return cancel_at != script_.answers().cancel_at.end() && printer.highest_percent() >= cancel_at->second;
    };
    auto* queue = ui_queue();
    while (!dialog.ended() && !dialog.work_done()) {
        // The predicate prints changes on every check, so each step of progress is logged while
        // the queue runs.
        queue->pump_until([&] {
            printer.print_changes(dialog);
            return dialog.ended() || dialog.work_done() || cancel_due();
        });
        if (!dialog.ended() && !dialog.work_done() && cancel_due()) {
            press_cancel(dialog);
            break;
        }
        // The program ends (a quit, a terminate): every dialog closes.
        if (queue->quit_pending()) {
            if (!dialog.ended())
                dialog.EndDialog(IDCANCEL);
            break;
        }
        // Between rounds of pumping the loop waits, so a dialog whose work runs elsewhere is
        // polled rather than spun on.
        if (!dialog.ended() && !dialog.work_done())
            platform::threads::wait(1000);
    }
    // One last print catches changes made in the round that ended the loop.
    printer.print_changes(dialog);
}

void HeadlessHost::press_cancel(Dialog& dialog)
{
    print_line(std::string(application_title) + ": dialog " + std::to_string(dialog.id()) + ": cancel pressed at "
        + std::to_string(script_.answers().cancel_at.at(dialog.id())) + "%\n");
    // Clicking the dialog's own Cancel runs its handler as a user's click would; OnCancel is used
    // only when that button cannot be clicked.
    if (dialog.has_item(IDCANCEL) && dialog.item(IDCANCEL).enabled && dialog.item(IDCANCEL).visible)
        dialog.user_click(IDCANCEL);
    else
        dialog.OnCancel();
}

void HeadlessHost::play_answers(Dialog& dialog)
{
    const auto say = [&dialog](const std::string& what) {
        print_line(std::string(application_title) + ": dialog " + std::to_string(dialog.id()) + ": " + what + "\n");
    };
    const auto& answers = script_.answers();
    if (auto steps = answers.steps.find(dialog.id()); steps != answers.steps.end()) {
        // Steps run in order and stop as soon as the dialog ends; the first failing step is
        // reported and cancels the dialog.
        for (const auto& step : steps->second) {
            if (dialog.ended())
                return;
            std::string problem;
            if (!perform_headless_step(dialog, step, problem)) {
                say(problem);
                dialog.OnCancel();
                return;
            }
        }
    }
    auto answer = answers.buttons.find(dialog.id());
    if (dialog.ended() || answer == answers.buttons.end())
        return;
    const int button = answer->second;
    // A button that is absent, disabled or hidden is reported and not pressed; run_modal then
    // cancels a dialog left open.
    if (dialog.has_item(button) && dialog.item(button).enabled && dialog.item(button).visible) {
        say("pressed " + std::to_string(button));
        dialog.user_click(button);
    } else {
        say("button " + std::to_string(button) + " cannot be pressed");
    }
}

int HeadlessHost::run_modal(Dialog& dialog)
{
    // Both checks are made before create, from the script and the dialog's own kind.
    const bool answered = script_.answers_dialog(dialog.id());
    const bool by_itself = dialog.ends_by_itself() && ui_queue() != nullptr;
    if (!dialog.create())
        return dialog.end_code();
    if (!answered && !by_itself) {
        for (const auto& line : describe_unanswered_dialog(dialog))
            print_line(std::string(application_title) + ": " + line + "\n");
        print_line(std::string(application_title) + ": dialog " + std::to_string(dialog.id())
            + " cancelled (no screen)\n");
        dialog.OnCancel();
        // OnCancel may leave the dialog open; IDCANCEL is returned then.
        return dialog.ended() ? dialog.end_code() : IDCANCEL;
    }
    if (by_itself)
        run_by_itself(dialog);
    play_answers(dialog);
    // A dialog still open after its answers is cancelled, so the scripted run never waits on a
    // screen.
    if (!dialog.ended())
        dialog.OnCancel();
    return dialog.end_code();
}

int HeadlessHost::run_modal(PropertySheet& sheet)
{
    const auto say = [&sheet](const std::string& what) {
        print_line(std::string(application_title) + ": sheet " + std::to_string(sheet.id()) + ": " + what + "\n");
    };
    const auto script = script_.answers().sheets.find(sheet.id());
    if (script == script_.answers().sheets.end()) {
        // With no script, the hint spells out the answer lines this sheet takes and the pages it
        // has, numbered from 1 though SetActivePage counts from 0.
        say("\"" + sheet.caption() + "\" was not answered; its pages are answered by \"sheet "
            + std::to_string(sheet.id()) + " page <n> type|select|click <control> ...\", then \"sheet "
            + std::to_string(sheet.id()) + " ok\"");
        for (std::size_t i = 0; i < sheet.page_count(); ++i)
            say("page " + std::to_string(i + 1) + " \"" + sheet.page(i).GetWindowText() + "\"");
        say("cancelled (no screen)");
        return IDCANCEL;
    }
    if (!sheet.begin())
        return IDCANCEL;
    // Each step first shows its page; a page that cannot be shown or a step that fails cancels the
    // whole sheet.
    for (const auto& [page, step] : script->second.steps) {
        std::string problem;
        if (!sheet.SetActivePage(page)) {
            problem = "page " + std::to_string(page + 1) + " cannot be shown (the sheet has "
                + std::to_string(sheet.page_count()) + " pages, or the page shown refused to be left)";
        } else if (perform_headless_step(sheet.active_page(), step, problem)) {
            continue;
        }
        say(problem + "; cancelled");
        sheet.press_cancel();
        return IDCANCEL;
    }
    if (script->second.button == IDOK) {
        sheet.press_ok();
        // press_ok leaves the sheet open when a page refuses OK; the active page is named and the
        // sheet is cancelled.
        if (sheet.ended()) {
            say("pressed OK");
            return sheet.end_code();
        }
        say("OK was refused by page " + std::to_string(sheet.active_index() + 1) + "; cancelled");
    } else {
        say("no \"sheet " + std::to_string(sheet.id()) + " ok\" line; cancelled");
    }
    sheet.press_cancel();
    return IDCANCEL;
}

std::optional<FileChoice> HeadlessHost::open_file(const OpenFileRequest& request)
{
    // The filter index is at least 1, so 0 from the request is reported as 1.
    const int filter_index = std::max(request.filter_index, 1);
    if (request.panel) {
        if (!request.panel->create())
            return std::nullopt;
        play_answers(*request.panel);
        // A panel whose answers end it makes the choice with no name and the flag true.
        if (request.panel->ended())
            return FileChoice {{}, filter_index, true};
    }
    while (auto next = script_.next_file()) {
        // A chooser answers a full path, as the screen's does.
        const auto name = files::full_path(*next);
        // A name the request refuses is skipped and the next file line is tried.
        if (!confirm_file_name(request, name))
            continue;
        print_line(std::string(application_title) + ": " + request.title + ": " + name + "\n");
        return FileChoice {name, filter_index, false, {name}};
    }
    print_line(std::string(application_title) + ": " + request.title + ": cancelled (no screen)\n");
    return std::nullopt;
}

std::optional<scripted_input> HeadlessHost::next_input()
{
    auto input = script_.next_input();
    // Only command inputs are printed; other inputs pass through silently.
    if (input && input->what == scripted_input::kind::command)
        print_line(std::string(application_title) + ": command " + std::to_string(input->command) + "\n");
    return input;
}

std::optional<std::string> HeadlessHost::take_child_answers()
{
    return script_.take_child_answers();
}

void HeadlessHost::help(int context, help_style style)
{
    print_line(std::string(application_title) + (style == help_style::popup ? ": help popup " : ": help topic ")
        + std::to_string(context) + " (no help viewer)\n");
}

void HeadlessHost::help_key(const std::string& keyword)
{
    print_line(std::string(application_title) + ": help keyword " + keyword + " (no help viewer)\n");
}

std::optional<std::string> HeadlessHost::browse_folder(const std::string& title, const std::string&)
{
    // `file` lines answer folder choosers too; as on the screen, only a folder that exists.
    while (auto next = script_.next_file()) {
        const auto folder = files::full_path(*next);
        // The error_code form makes a failed check count as no folder instead of throwing.
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            print_line(std::string(application_title) + ": " + title + ": " + folder + " is no folder\n");
            continue;
        }
        print_line(std::string(application_title) + ": " + title + ": " + folder + "\n");
        return folder;
    }
    print_line(std::string(application_title) + ": " + title + ": cancelled (no screen)\n");
    return std::nullopt;
}

bool UiHost::confirm_file_name(const OpenFileRequest& request, const std::string& name)
{
    if (request.keep_open && request.keep_open(name))
        return false;
    // The prompt comes only when saving with the overwrite prompt and the file exists; under
    // HeadlessHost an unanswered MB_YESNO box gets IDNO, so the name is refused and the chooser
    // moves to its next file line.
    return !request.save || !request.overwrite_prompt || ::access(name.c_str(), F_OK) != 0
        || message_box(name + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool UiHost::shell_open(const std::string& path)
{
    // true only once the opener was started; whether it then opened the path is not known here.
    auto opener = process::find_program("xdg-open");
    if (!opener) {
        ui_trace("UiHost::shell_open() - no xdg-open to open " + path);
        return false;
    }
    if (!process::launch_detached(*opener, {path})) {
        ui_trace("UiHost::shell_open() - could not start " + *opener + " for " + path);
        return false;
    }
    return true;
}

page_shown UiHost::show_page(const PageWindow& page)
{
    return shell_open(page.file) ? page_shown::handed_over : page_shown::failed;
}

page_shown HeadlessHost::show_page(const PageWindow& page)
{
    // The page is printed and then still handed to the opener, as on the screen.
    print_line(std::string(application_title) + ": Preview: " + page.title + ": " + page.file + "\n");
    return UiHost::show_page(page);
}

// Every menu returns 0 here.
int UiHost::track_popup_menu(const MenuModel&, int, int) { return 0; }

std::optional<gfx::color> UiHost::choose_color(gfx::color, std::array<gfx::color, 16>&)
{
    ui_trace("UiHost::choose_color() - this host has no colour dialog; cancelled\n");
    return std::nullopt;
}

std::optional<gfx::bitmap> UiHost::grab_screen(const rect&) { return std::nullopt; }

std::optional<gfx::color> HeadlessHost::choose_color(gfx::color, std::array<gfx::color, 16>&)
{
    // The initial colour and the custom colours are not used; the next scripted colour is the
    // answer.
    const auto chosen = script_.next_color();
    if (!chosen) {
        print_line(std::string(application_title) + ": colour dialog cancelled (no screen)\n");
        return std::nullopt;
    }
    print_line(std::string(application_title) + ": colour " + gfx::color_text(*chosen) + "\n");
    return chosen;
}

// This host makes no sound; a beep only shows in the trace.
void UiHost::beep() { ui_trace("UiHost::beep()"); }

}
