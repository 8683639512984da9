/*
 * Checks how a dialog takes messages posted from other threads, and how the headless host answers
 * dialogs without a user. worker_dialog reacts to step_message by moving its progress bar and
 * status text. Tests give the host a queue_fixture's MessageQueue with set_ui_queue, so a worker
 * thread's posts are handled on the thread running DoModal. The headless tests either feed an
 * answer text to parse_headless_answers, or set it in the TALVERIN_HEADLESS_ANSWERS environment
 * variable only while a HeadlessHost is built. They then check the button pressed, the steps done,
 * the cancel point and what is printed to standard error.
 */
#include "platform/testing/test_services.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/scripted_host.h"
#include "platform/ui/tick_clock.h"
#include "platform/ui/ui_host.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;
namespace pt = platform::testing;

namespace {

// Parsed once, on first use, into a function-local static that every test shares; "t" is the
// source name that parse errors report. Dialog 40 has status text 1031, a progress bar 1030 over
// 0..4, OK, Cancel, and a disabled button 3 that a headless row tries to press.
const ui::DialogTemplates& templates()
{
    static const auto parsed = ui::DialogTemplates::parse(
        "dialog 40 \"Working\"\n"
        "static 1031 \"Starting\"\n"
        "progress 1030 range=0..4\n"
        "button 1 \"OK\"\n"
        "button 2 \"Cancel\"\n"
        "button 3 \"Later\" disabled\n"
        "end\n",
        "t");
    return parsed;
}

constexpr std::uint32_t step_message = ui::WM_USER + 5;

// Moves its bar one step per post and ends itself at the last, or is done there when it
// waits to be closed.
class worker_dialog : public ui::Dialog {
public:
    worker_dialog(ui::UiHost& host, bool ends) : Dialog(templates().get(40), host), ends_(ends) { }
    // Runs on the thread that dispatches the queue, and only for step_message, whose wparam is the
    // step number. Step 4 puts the bar at the top of 0..4 and the text at "Step 4". Only when
    // ends_ is set does it also close the dialog with IDOK.
    void OnMessage(std::uint32_t id, std::uintptr_t wparam, std::intptr_t) override
    {
        if (id != step_message)
            return;
        set_position(1030, static_cast<int>(wparam));
        SetDlgItemText(1031, "Step " + std::to_string(wparam));
        if (ends_ && wparam == 4)
            EndDialog(ui::IDOK);
    }
    // Marks the dialog as one that finishes without a button press, and work_done says when: once
    // it has ended, or once the bar reads 4. The headless test below expects IDCANCEL when only
    // the bar is full.
    bool ends_by_itself() const override { return true; }
    bool work_done() const override { return ended() || item(1030).position == 4; }

private:
    bool ends_;
};

// ticks is declared before queue because the queue is built from it, and members are built in
// declaration order.
struct queue_fixture {
    pt::test_services services;
    ui::steady_tick_clock ticks;
    ui::MessageQueue queue {ticks};
};

}

TEST(DialogPosts, ProgressBarKeepsItsPositionInsideItsRange)
{
    queue_fixture f;
    ui::testing::ScriptedHost host(f.services.services.strings);
    ui::Dialog dialog(templates().get(40), host);
    ASSERT_TRUE(dialog.create());
    EXPECT_EQ(dialog.item(1030).declared.kind, ui::ControlKind::progress);
    EXPECT_EQ(dialog.item(1030).position, 0);
    dialog.set_position(1030, 9);
    EXPECT_EQ(dialog.item(1030).position, 4);
    // The new range 100..400 leaves the old position 4 below it, so the position is raised to 100;
    // 250 then fits and is kept as set.
    dialog.set_range(1030, 100, 400);
    EXPECT_EQ(dialog.item(1030).position, 100);
    dialog.set_position(1030, 250);
    EXPECT_EQ(dialog.item(1030).position, 250);
}

TEST(DialogPosts, WorkerPostsReachTheDialogOnTheUiThreadUntilItEnds)
{
    queue_fixture f;
    ui::testing::ScriptedHost host(f.services.services.strings);
    // Gives the host the queue that the driver's wait_until pumps, so the worker's posts are
    // handled on this thread while DoModal runs.
    host.set_ui_queue(&f.queue);
    worker_dialog dialog(host, true);
    EXPECT_FALSE(dialog.post(step_message, 1)) << "not running before it is created";
    std::vector<bool> accepted;
    host.expect_dialog(40, [&](ui::testing::DialogDriver& driver) {
        // The worker starts inside the script, once the dialog runs, so all four posts are
        // accepted. accepted is written only by this thread and read only after the join.
        std::thread worker([&] {
            for (std::uintptr_t step = 1; step <= 4; ++step)
                accepted.push_back(dialog.post(step_message, step));
        });
        // wait_until handles the posts as they arrive; step 4 ends the dialog with IDOK, and that
        // is what ends the wait.
        EXPECT_TRUE(driver.wait_until([&] { return dialog.ended(); }));
        worker.join();
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(accepted, std::vector<bool>(4, true));
    EXPECT_EQ(dialog.GetDlgItemText(1031), "Step 4");
    EXPECT_FALSE(dialog.post(step_message, 1)) << "an ended dialog takes no posts";
    EXPECT_EQ(f.queue.pump(), 0);
}

// An answer line is a dialog id and a button id. Lines starting with #, blank lines, CRLF endings
// and blanks or tabs around a line are passed over. A later line for the same dialog replaces the
// earlier one, so 40 keeps 3. A step line holds the id, an action and the control, and for type
// and select the rest of the line is the text.
TEST(HeadlessAnswers, LinesNameADialogAButtonAndTheStepsBeforeIt)
{
    auto answers = ui::parse_headless_answers("# answers\n177 2\r\n\n  40\t1 \n40 3\nx 1\n5\n6 7 8\n"
                                              "195 type 1087 June  news \n195 type 1021\n195 select 1038 Unicode (UTF-8)\n"
                                              "195 click 1115\n195 select 1035\n195 click 1115 now\n195 press 1\n");
    EXPECT_EQ(answers.buttons, (std::map<int, int> {{177, 2}, {40, 3}}));
    using step = ui::headless_step;
    const auto& steps = answers.steps[195];
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].what, step::action::type);
    EXPECT_EQ(steps[0].text, "June  news") << "the text as written, inner blanks kept";
    EXPECT_EQ(steps[1].text, "") << "typing nothing clears the edit";
    EXPECT_EQ(steps[2].what, step::action::select);
    EXPECT_EQ(steps[2].text, "Unicode (UTF-8)");
    EXPECT_EQ(steps[3].what, step::action::click);
    EXPECT_EQ(steps[3].control, 1115);
    ASSERT_EQ(answers.problems.size(), 6u);
    EXPECT_NE(answers.problems[0].find("line 6"), std::string::npos) << answers.problems[0];
}

TEST(HeadlessAnswers, StepsAreDoneAsAUserWouldBeforeTheButton)
{
    static const auto form = ui::DialogTemplates::parse("dialog 42 \"Form\"\n"
                                                        "edit 1001\n"
                                                        "combo 1002 items=\"Red|Green\"\n"
                                                        "list 1003 multi\n"
                                                        "button 1004 \"More\"\n"
                                                        "button 1005 \"Never\" disabled\n"
                                                        "button 1 \"OK\"\n"
                                                        "end\n",
        "t");
    struct form_dialog : ui::Dialog {
        explicit form_dialog(ui::UiHost& host) : Dialog(form.get(42), host) { }
        bool OnInitDialog() override
        {
            Dialog::OnInitDialog();
            item(1003).items = {"Ann", "Bob"};
            return true;
        }
        void OnCommand(int control, int code) override
        {
            if (control == 1004)
                ++more;
            Dialog::OnCommand(control, code);
        }
        int more = 0;
    };
    queue_fixture f;
    struct row {
        const char* answers;
        int end_code;
        const char* text;
        int colour;
        std::vector<int> people;
        int more;
    } rows[] = {
        {"42 type 1001 hello there\n42 select 1002 green\n42 select 1003 Bob\n42 click 1004\n42 click 1004\n42 1",
            ui::IDOK, "hello there", 1, {1}, 2},
        {"42 select 1002 #0\n42 1", ui::IDOK, "", 0, {}, 0},
        {"42 type 1001 x\n42 select 1002 Blue\n42 click 1004\n42 1", ui::IDCANCEL, "x", -1, {}, 0},
        {"42 click 1005\n42 1", ui::IDCANCEL, "", -1, {}, 0},
        {"42 type 1001 steps alone", ui::IDCANCEL, "steps alone", -1, {}, 0},
    };
    // Row one matches "green" to "Green" regardless of case and clicks More twice. Row two picks
    // the combo item by its index, "#0". In row three "Blue" is no item, so the steps stop there:
    // the typed x stays, More is never clicked and the dialog is cancelled. A disabled button, or
    // no button line at all, likewise ends in IDCANCEL.
    for (const auto& r : rows) {
        ::setenv("TALVERIN_HEADLESS_ANSWERS", r.answers, 1);
        // The host reads the variable while it is built. That is why the variable is set just
        // before and removed just after, so no later host sees an old answer.
        ui::HeadlessHost host(f.services.services.strings);
        ::unsetenv("TALVERIN_HEADLESS_ANSWERS");
        form_dialog dialog(host);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(dialog.DoModal(), r.end_code) << r.answers;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(dialog.GetDlgItemText(1001), r.text) << r.answers;
        EXPECT_EQ(dialog.get_cur_sel(1002), r.colour) << r.answers;
        EXPECT_EQ(dialog.selected_items(1003), r.people) << r.answers;
        EXPECT_EQ(dialog.more, r.more) << r.answers;
    }
}

TEST(HeadlessAnswers, ACheckStepTicksABoxOnlyWhenItIsNotTicked)
{
    static const auto form = ui::DialogTemplates::parse("dialog 43 \"Options\"\ncheck 1006 \"Tick\"\nbutton 1 \"OK\"\nend\n", "t");
    struct options_dialog : ui::Dialog {
        options_dialog(ui::UiHost& host, bool& ticked) : Dialog(form.get(43), host), ticked(ticked) { }
        bool OnInitDialog() override
        {
            Dialog::OnInitDialog();
            // The box starts from the ticked value passed in, so on the second opening it is
            // already ticked; a check step that toggled would untick it.
            CheckDlgButton(1006, ticked);
            return true;
        }
        void OnOK() override
        {
            ticked = IsDlgButtonChecked(1006);
            Dialog::OnOK();
        }
        bool& ticked;
    };
    queue_fixture f;
    ::setenv("TALVERIN_HEADLESS_ANSWERS", "43 check 1006\n43 1", 1);
    ui::HeadlessHost host(f.services.services.strings);
    ::unsetenv("TALVERIN_HEADLESS_ANSWERS");
    // The steps run each time the dialog opens: the box ends ticked both times.
    bool ticked = false;
    for (int opening = 0; opening < 2; ++opening) {
        options_dialog dialog(host, ticked);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(dialog.DoModal(), ui::IDOK);
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ticked) << opening;
    }
}

TEST(HeadlessAnswers, ListedButtonIsPressedAsAUserWould)
{
    queue_fixture f;
    struct row {
        const char* answers;
        int end_code;
    } rows[] = {
        {"40 1", ui::IDOK},
        {"40 3", ui::IDCANCEL},   // disabled
        {"40 99", ui::IDCANCEL},  // missing
        {"41 1", ui::IDCANCEL},   // another dialog's
    };
    // Each row builds its own host from its answer. A button that is disabled, missing, or listed
    // for another dialog cannot be pressed, and the dialog ends with IDCANCEL.
    for (const auto& r : rows) {
        ::setenv("TALVERIN_HEADLESS_ANSWERS", r.answers, 1);
        ui::HeadlessHost host(f.services.services.strings);
        ::unsetenv("TALVERIN_HEADLESS_ANSWERS");
        ui::Dialog dialog(templates().get(40), host);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(dialog.DoModal(), r.end_code) << r.answers;
        ::testing::internal::GetCapturedStderr();
    }
}

TEST(HeadlessHost, RunsADialogThatEndsByItselfPrintingItsProgress)
{
    // Both ways worker_dialog finishes are run with no answer text. The host waits for work_done.
    // When ends is false, work_done can only become true through the full bar, and the host then
    // returns IDCANCEL.
    for (bool ends : {true, false}) {
        queue_fixture f;
        ui::HeadlessHost host(f.services.services.strings);
        host.set_ui_queue(&f.queue);
        worker_dialog dialog(host, ends);
        std::thread worker;
        ::testing::internal::CaptureStderr();
        // The worker starts once the dialog runs: its first post waits for the window.
        std::atomic<bool> started {false};
        worker = std::thread([&] {
            while (!dialog.post(step_message, 1))
                std::this_thread::yield();
            started = true;
            for (std::uintptr_t step = 2; step <= 4; ++step)
                dialog.post(step_message, step);
        });
        const int code = dialog.DoModal();
        worker.join();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, ends ? ui::IDOK : ui::IDCANCEL);
        EXPECT_NE(printed.find("Step 4\n"), std::string::npos) << printed;
        EXPECT_NE(printed.find("100%\n"), std::string::npos) << printed;
        EXPECT_TRUE(started);
    }
}

TEST(HeadlessAnswers, CancelLinesNameADialogAndThePercentOfItsBar)
{
    auto answers = ui::parse_headless_answers("177 cancel at 87\n40 cancel at 0\n41 cancel\n42 cancel at 101\n"
                                              "43 cancel at x\n44 cancel at 5 now\n");
    EXPECT_EQ(answers.cancel_at, (std::map<int, int> {{177, 87}, {40, 0}}));
    ASSERT_EQ(answers.problems.size(), 4u);
    EXPECT_NE(answers.problems[0].find("line 3"), std::string::npos) << answers.problems[0];
}

// The answer presses Cancel once the bar shows its percent, as a user watching it would: the
// worker's later steps never reach the dialog.
TEST(HeadlessHost, ACancelAnswerPressesCancelOnceTheBarShowsItsPercent)
{
    queue_fixture f;
    ::setenv("TALVERIN_HEADLESS_ANSWERS", "40 cancel at 50", 1);
    ui::HeadlessHost host(f.services.services.strings);
    ::unsetenv("TALVERIN_HEADLESS_ANSWERS");
    host.set_ui_queue(&f.queue);
    worker_dialog dialog(host, false);
    std::atomic<bool> returned {false};
    std::atomic<bool> late_step_taken {false};
    // Posts 1 and 2 bring the bar to 2 of 0..4, which is 50%, and the answer presses Cancel there.
    std::thread worker([&] {
        while (!dialog.post(step_message, 1))
            std::this_thread::yield();
        dialog.post(step_message, 2);
        // Without the answer the last steps would end the dialog as done; with it they come too late.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits until DoModal has returned, for at most five seconds so the join cannot hang, and
        // only then tries step 4. That post is refused because the dialog has ended.
        while (!returned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        late_step_taken = dialog.post(step_message, 4);
    });
    ::testing::internal::CaptureStderr();
    const int code = dialog.DoModal();
    returned = true;
    worker.join();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, ui::IDCANCEL);
    EXPECT_NE(printed.find("dialog 40: cancel pressed at 50%\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Step 4"), std::string::npos) << printed;
    EXPECT_FALSE(late_step_taken);
}
