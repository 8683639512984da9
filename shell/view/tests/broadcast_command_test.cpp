/*
 * Tests the broadcast command by calling on_broadcast on a message document fixture, with a
 * dispatcher that only records the jobs it is handed and a form site that answers each
 * registration attempt from a script. Each test queues the host's dialogs, file dialogs and
 * message boxes before the command runs. Afterwards it checks the jobs, the outcome board, the
 * callback's "running" queries and the forms recorded in the profile, and that the host has no
 * expectation left. The web-form cases go through the form-name dialog 208, the option dialog 211
 * or 236, the warning 235 and the outcome dialog 207.
 */
#include "shell/view/broadcast_command.h"

#include "broadcast/job/quorbis_broadcast.h"
#include "shell/documents/recent_forms.h"
#include "shell/documents/save_options_panel.h"
#include "shell/documents/tests/message_document_fixture.h"

#include <deque>

namespace shell::testing {
namespace {

// Keeps every job in the order it was dispatched and runs none of them, so a test can count the
// jobs and read the body files each one names.
struct recording_dispatcher final : broadcast::BroadcastDispatcher {
    void DispatchBroadcast(broadcast::broadcast_ref job) override { jobs.push_back(std::move(job)); }
    std::vector<broadcast::broadcast_ref> jobs;
};

namespace ui = platform::ui;
using ui::testing::DialogDriver;

// The form site as a script: each attempt takes the next answer, the status of the
// conversation or the reply of the validator post.
struct scripted_form_site final : FormSite {
    struct answer {
        std::int32_t status = 0;
        std::string text;
        bool unreachable = false;
    };
    // Consumed from the front, one per attempt, whichever of the two paths the command takes.
    std::deque<answer> answers;
    std::vector<std::string> attempts; // the exchange and the page file of each

    // Taken when the profile's broadcast section holds a FormRegistration value (the hidden-mode
    // cases). The status is returned and the message filled from the next answer. An unreachable
    // answer throws a runtime_error carrying its text instead, which the command shows in outcome
    // dialog kind 0.
    std::int32_t register_form_with_service(const std::string& body_path, const std::string& login,
        const std::string& password, std::string& message) override
    {
        attempts.push_back("conversation " + login + ":" + password + " " + body_path);
        const auto next = take();
        if (next.unreachable)
            throw std::runtime_error(next.text);
        message = next.text;
        return next.status;
    }
    // The reply text is returned unparsed; the command reads the ReturnCode1 in it, so done_page
    // counts as success and a "-12" code as a refusal.
    std::string post_to_validator(const std::string& body_path) override
    {
        attempts.push_back("validator " + body_path);
        const auto next = take();
        if (next.unreachable)
            throw std::runtime_error(next.text);
        return next.text;
    }

private:
    // An attempt beyond the script fails the test but still returns a default answer (status 0,
    // empty text, reachable), so the command runs on and the later checks still report.
    answer take()
    {
        if (answers.empty()) {
            ADD_FAILURE() << "an attempt the test did not expect";
            return {};
        }
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};

struct broadcast_command : message_document_fixture {
    recording_dispatcher dispatcher;
    scripted_form_site form_site;
    broadcast::outcome_board board;
    // What the running callback answers. True stands for a broadcast already running, which stops
    // the command after its save and before any job is dispatched.
    bool running = false;
    // Each activate argument the command passed to the callback, in order; empty means the command
    // stopped before asking.
    std::vector<bool> running_asked;

    void run()
    {
        // The arguments are built fresh on each call, and the lambda captures this, so a test may
        // change running between two runs.
        on_broadcast(doc(), {context, manager(), dispatcher, form_site, [this](bool activate) {
                                 running_asked.push_back(activate);
                                 return running;
                             },
            &board});
    }

    // Expected messages are built from the host's string table, so the tests compare against
    // whatever text each id holds.
    std::string text(unsigned id) { return host.strings().text(id); }

    // The save of a web form: the form's name asked (and confirmed when it was registered
    // before), then the file.
    void expect_form_save(const std::string& name, bool registered_before)
    {
        // The form-name dialog comes first, with the name typed into field 1096. Dialog 234
        // appears only for a form registered before. The file dialog then answers form.htm in the
        // fixture's folder.
        host.expect_dialog(208, [name](DialogDriver& d) {
            d.type(1096, name);
            d.ok();
        });
        if (registered_before)
            host.expect_dialog(234, [](DialogDriver& d) { d.ok(); });
        host.expect_file_dialog({{}, {path("form.htm")}});
    }

    // The values of the registered forms, "name=number" for a number.
    std::vector<std::string> recorded_forms()
    {
        // A value whose get_int yields a number becomes "name=number", any other value stays its
        // bare name. For example, the string "myform" written by a test gives "myform", while a
        // registration that stores 1 gives "MyForm=1". If the names cannot be listed, the result
        // is empty.
        const std::string section(recent_forms_section);
        const auto key = profile.section_key(section);
        auto names = profile.backing().value_names(platform::registry::hive::current_user, key);
        std::vector<std::string> values;
        for (const auto& name : names.ok() ? names.data : std::vector<std::string> {}) {
            const auto number = profile.get_int(section, name);
            values.push_back(number ? name + "=" + std::to_string(*number) : name);
        }
        return values;
    }
};

// The job is named after the chosen file's stem, "june". Its first body holds the page as it stood
// at the broadcast, not the earlier save. The running question comes once, with true, and the
// document is no longer modified afterwards.
TEST(BroadcastCommand, SavesTheMessageAndHandsAJobOfItToTheDispatcher)
{
    broadcast_command f;
    ASSERT_TRUE(f.save_as("news.htm", "<html><body><p>Saved</p></body></html>"));
    f.view.page = "<html><body><p>Changed since</p></body></html>";
    f.doc().SetModifiedFlag(true);
    // Every broadcast asks where to save, in the dialog that also picks the bodies sent.
    f.host.expect_file_dialog({{}, {f.path("june.htm")}});
    f.run();
    ASSERT_EQ(f.dispatcher.jobs.size(), 1u);
    const auto& job = *f.dispatcher.jobs[0];
    EXPECT_EQ(job.name, "june");
    ASSERT_FALSE(job.bodies.empty());
    EXPECT_NE(read_file(job.bodies.at(0)).find("Changed since"), std::string::npos) << "the job holds what was saved";
    EXPECT_EQ(f.running_asked, std::vector<bool> {true});
    EXPECT_FALSE(f.doc().IsModified());
}

TEST(BroadcastCommand, ACancelledSaveOrARunningBroadcastSendsNothing)
{
    broadcast_command f;
    f.view.page = "<html><body><p>Never saved</p></body></html>";
    // An empty script stands for the Save As dialog being cancelled.
    f.host.expect_file_dialog({}); // the Save As dialog, cancelled
    f.run();
    EXPECT_TRUE(f.dispatcher.jobs.empty());
    EXPECT_TRUE(f.running_asked.empty()) << "nothing after a cancelled save";
    EXPECT_EQ(f.board.last(), std::nullopt) << "the user's cancel is no failure";

    // Second run on the same fixture: the save goes through, the callback is asked once, and its
    // true answer stops the dispatch.
    f.running = true;
    f.host.expect_file_dialog({{}, {f.path("news.htm")}});
    f.run();
    EXPECT_TRUE(f.dispatcher.jobs.empty());
    EXPECT_EQ(f.running_asked, std::vector<bool> {true});
}

// A save set to create the text body, never made in its editor: the save makes it from the
// page, and the job sends it beside the HTML body.
// A save that fails stops the broadcast as a failed one, so that a run without a screen ends
// with a failure's status.
TEST(BroadcastCommand, AFailedSaveSendsNothingAndIsAFailedBroadcast)
{
    broadcast_command f;
    f.view.page = "<html><body><p>Never saved</p></body></html>";
    // A hook that refuses every step stops the save at step 0. The message 34985, formatted with
    // that reason, is the one error box the host expects.
    f.doc().set_save_step_hook([](save_step) { return false; });
    f.host.expect_file_dialog({{}, {f.path("news.htm")}});
    f.host.expect_message(ui::format_message(f.text(34985), {"the save was stopped before step 0"}),
        ui::MB_OK | ui::MB_ICONERROR, ui::IDOK);
    f.run();
    EXPECT_TRUE(f.dispatcher.jobs.empty());
    EXPECT_TRUE(f.running_asked.empty());
    EXPECT_EQ(f.board.last(), broadcast::outcome_kind::failed);
    EXPECT_EQ(f.host.pending(), 0u);
}

TEST(BroadcastCommand, ABodyTheSaveCreatesThatWasNeverEditedIsMadeFromThePageAndSent)
{
    broadcast_command f;
    f.view.page = "<html><body><p>Saved</p></body></html>";
    // With this save mask the job carries a body under key 2 as well as the HTML body, and key 2
    // holds the page's text "Saved".
    f.manager().set_save_mask(1 | 4);
    f.host.expect_file_dialog({{}, {f.path("news.htm")}});
    f.run();
    ASSERT_EQ(f.dispatcher.jobs.size(), 1u);
    const auto& job = *f.dispatcher.jobs[0];
    ASSERT_EQ(job.bodies.count(2), 1u);
    EXPECT_NE(read_file(job.bodies.at(2)).find("Saved"), std::string::npos);
}

// What the user answers after the option dialog and the warning: a message box or the
// registration outcome dialog.
struct interaction {
    // For a message, type holds the box's buttons and icon. For the outcome dialog, type 0 or 1
    // selects whether label 1093 shows text 20047 or 20048.
    enum kind { message, outcome_dialog } what;
    std::string text;
    unsigned type; // the message's buttons and icon, the outcome dialog's kind
    int answer;
};

// The save skipped for a message never saved: there is no page to register, and the user is
// told so once (every attempt failed with nothing but "Attempt to Register Again?").
TEST(BroadcastCommand, AFormNeverSavedIsNotRegistered)
{
    // The panel's skip button leaves nothing on disk. Choosing 1115 in the option dialog then ends
    // at message 1152, with no attempt at the site and no job.
    broadcast_command f;
    f.view.form_mode = true;
    f.host.expect_dialog(208, [](DialogDriver& d) {
        d.type(1096, "MyForm");
        d.ok();
    });
    ui::testing::ScriptedHost::FileDialogScript skip;
    skip.panel = [](DialogDriver& d) { d.click(IDC_SKIP_SAVE); };
    f.host.expect_file_dialog(skip);
    f.host.expect_dialog(211, [](DialogDriver& d) {
        d.click(1115);
        d.ok();
    });
    f.host.expect_message(f.text(1152), ui::MB_OK | ui::MB_ICONSTOP, ui::IDOK);
    f.run();
    EXPECT_EQ(f.host.pending(), 0u);
    EXPECT_TRUE(f.form_site.attempts.empty());
    EXPECT_TRUE(f.dispatcher.jobs.empty());
}

// A save that writes nothing after the form was given another name leaves the form named as
// its saved page names it: the page registered carries "MyForm", and so does the record.
TEST(BroadcastCommand, ASaveWithoutWritingKeepsTheNameTheSavedFormCarries)
{
    // Both ways of writing nothing are run on a fresh fixture. First a real save names the form
    // "MyForm", then the broadcast renames it "Other" but writes nothing.
    for (const bool skipped : {true, false}) {
        SCOPED_TRACE(skipped ? "skipped" : "cancelled");
        broadcast_command f;
        f.view.form_mode = true;
        f.view.page = "<html><body><form><input type=submit></form></body></html>";
        f.expect_form_save("MyForm", false);
        ASSERT_TRUE(f.doc().DoSave({}, true));
        ASSERT_EQ(f.view.form_name_in_page, "MyForm");

        f.host.expect_dialog(208, [](DialogDriver& d) {
            d.type(1096, "Other");
            d.ok();
        });
        ui::testing::ScriptedHost::FileDialogScript save;
        if (skipped)
            save.panel = [](DialogDriver& d) { d.click(IDC_SKIP_SAVE); };
        // A script without a file and without a panel acts as a cancel, as on the earlier Save As.
        // With the skip button the command goes on to registration.
        f.host.expect_file_dialog(save);
        if (skipped) {
            f.host.expect_dialog(211, [](DialogDriver& d) {
                d.click(1115);
                d.ok();
            });
            f.host.expect_message(f.text(20046), ui::MB_YESNO | ui::MB_ICONINFORMATION, ui::IDNO);
            // The single validator reply succeeds. With 20046 answered No, "MyForm=1" is recorded,
            // not "Other".
            f.form_site.answers = {{0, R"(<input type="hidden" name="ReturnCode1"0>)"}};
        }
        f.run();
        EXPECT_EQ(f.host.pending(), 0u);
        EXPECT_EQ(f.form_site.attempts.size(), skipped ? 1u : 0u);
        EXPECT_EQ(f.recorded_forms(), skipped ? std::vector<std::string> {"MyForm=1"} : std::vector<std::string> {});
        EXPECT_EQ(f.view.form.name, "MyForm");
        EXPECT_EQ(f.view.form_name_in_page, "MyForm");
    }
}

TEST(BroadcastCommand, AWebFormIsOfferedRegistrationBeforeItsBroadcast)
{
    // The option maps to clicking 1114 or 1115, or to cancelling dialog 211 or 236. The warning
    // maps to clicking button 1 or 7, or to cancelling dialog 235.
    enum option { cancel_option, broadcast_choice, register_choice };
    enum warning { no_warning, continue_broadcast, register_instead, close_warning };
    struct form_case {
        const char* name;
        bool registered_before;
        bool hidden_mode;
        option chosen;
        warning warned;
        std::vector<scripted_form_site::answer> answers;
        std::vector<interaction> interactions;
        std::size_t jobs;
        std::vector<std::string> recorded;
    };
    // Used only to read string texts while the case table is built; each case still gets its own
    // fixture.
    broadcast_command probe;
    const auto text = [&probe](unsigned id) { return probe.text(id); };
    // Every failure message ends with two line breaks and text 1127. An empty reply shows this
    // part alone.
    const std::string again = "\r\n\r\n" + text(1127);
    const unsigned yes_no_info = ui::MB_YESNO | ui::MB_ICONINFORMATION;
    const std::string done_page = R"(<input type="hidden" name="ReturnCode1"0>)";
    // Example, the refusal row: the first reply "-12" brings a Yes/No box with texts 21076 and
    // 20060 plus the retry question. Yes retries, the second reply succeeds, and Yes to 20046
    // broadcasts, so one job is sent and "MyForm=1" is recorded. In hidden mode, status 2 succeeds
    // and -1 ends at message 20045. Status 1 shows the site's text with its trailing blanks
    // removed in outcome dialog kind 1.
    const form_case cases[] = {
        {"a form registered before is broadcast without a warning", true, false, broadcast_choice, no_warning, {}, {},
            1, {"myform"}},
        {"a form never registered is broadcast unregistered on Continue", false, false, broadcast_choice,
            continue_broadcast, {}, {}, 1, {}},
        {"the warning's Register registers as the option dialog's would", false, false, broadcast_choice,
            register_instead, {{0, done_page}}, {{interaction::message, text(20046), yes_no_info, ui::IDYES}}, 1,
            {"MyForm=1"}},
        {"a registration without a broadcast now records the name", false, false, register_choice, no_warning,
            {{0, done_page}}, {{interaction::message, text(20046), yes_no_info, ui::IDNO}}, 0, {"MyForm=1"}},
        {"a re-registration records nothing new", true, false, register_choice, no_warning, {{0, done_page}},
            {{interaction::message, text(20046), yes_no_info, ui::IDYES}}, 1, {"myform"}},
        {"a refusal is shown and the user tries again", false, false, register_choice, no_warning,
            {{0, R"(name="ReturnCode1"-12>)"}, {0, done_page}},
            {{interaction::message, text(21076) + text(20060) + again, ui::MB_YESNO, ui::IDYES},
                {interaction::message, text(20046), yes_no_info, ui::IDYES}},
            1, {"MyForm=1"}},
        {"a return code without digits is no success", false, false, register_choice, no_warning,
            {{0, R"(<p>name="ReturnCode1"></p>)"}},
            {{interaction::message, R"(<p>name="ReturnCode1"></p>)" + again, ui::MB_YESNO, ui::IDNO}}, 0, {}},
        {"an empty reply asks to try again", false, false, register_choice, no_warning, {{0, ""}},
            {{interaction::message, again, ui::MB_YESNO, ui::IDNO}}, 0, {}},
        {"the conversation's success asks about the broadcast", false, true, register_choice, no_warning, {{2, ""}},
            {{interaction::message, text(20046), ui::MB_YESNO, ui::IDYES}}, 1, {"MyForm=1"}},
        {"a rejected password ends the command", false, true, register_choice, no_warning, {{-1, ""}},
            {{interaction::message, text(20045), ui::MB_OK | ui::MB_ICONSTOP, ui::IDOK}}, 0, {}},
        {"a warning of the site is shown without its trailing blanks", false, true, register_choice, no_warning,
            {{1, "Reason\r\nField \r\n"}}, {{interaction::outcome_dialog, "Reason\r\nField" + again, 1, ui::IDNO}},
            0, {}},
        {"an unreachable site is an error to retry", false, true, register_choice, no_warning,
            {{0, "Connection refused", true}, {2, ""}},
            {{interaction::outcome_dialog, "Connection refused" + again, 0, ui::IDYES},
                {interaction::message, text(20046), ui::MB_YESNO, ui::IDNO}},
            0, {"MyForm=1"}},
        {"a cancelled option dialog ends the command", false, false, cancel_option, no_warning, {}, {}, 0, {}},
        {"a closed warning ends the command", false, false, broadcast_choice, close_warning, {}, {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        broadcast_command f;
        ASSERT_TRUE(f.save_as("news.htm", "<html><body><form><input type=submit></form></body></html>"));
        using platform::registry::status;
        // This string value makes the form count as registered before. The save then adds dialog
        // 234 and the option dialog becomes 236, and the value is recorded as plain "myform".
        if (c.registered_before)
            ASSERT_EQ(f.profile.write_string("SaveSettings\\Resent Forms", "myform", ""), status::ok);
        if (c.hidden_mode)
            ASSERT_EQ(f.profile.write_string("broadcast", "FormRegistration", "quennet"), status::ok);
        f.view.form_mode = true;
        f.expect_form_save("MyForm", c.registered_before);
        // Dialog 236 is also checked to carry the form's name in its Re-Register button.
        f.host.expect_dialog(c.registered_before ? 236 : 211, [&](DialogDriver& d) {
            if (c.registered_before)
                EXPECT_EQ(d.current().GetDlgItemText(1115), "&Re-Register Form: 'MyForm'");
            if (c.chosen == cancel_option)
                return d.cancel();
            d.click(c.chosen == broadcast_choice ? 1114 : 1115);
            d.ok();
        });
        // Re-registering asks for confirmation with message 140 before any attempt.
        if (c.registered_before && c.chosen == register_choice)
            f.host.expect_message(f.text(140), ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION, ui::IDOK);
        if (c.warned != no_warning) {
            f.host.expect_dialog(235, [&](DialogDriver& d) {
                if (c.warned == close_warning)
                    return d.cancel();
                d.click(c.warned == continue_broadcast ? 1 : 7);
            });
        }
        // Interactions are queued in the order the row lists them. Each outcome dialog checks
        // label 1094 for the expected text and then clicks the row's answer.
        for (const auto& step : c.interactions) {
            if (step.what == interaction::message) {
                f.host.expect_message(step.text, step.type, step.answer);
                continue;
            }
            f.host.expect_dialog(207, [&](DialogDriver& d) {
                EXPECT_EQ(d.current().GetDlgItemText(1094), step.text);
                EXPECT_EQ(d.current().GetDlgItemText(1093), f.text(step.type == 0 ? 20047 : 20048));
                d.click(step.answer);
            });
        }
        f.form_site.answers.assign(c.answers.begin(), c.answers.end());
        f.run();
        EXPECT_EQ(f.host.pending(), 0u);
        // Every scripted answer must be used, so the command made at least as many attempts as the
        // row scripts.
        EXPECT_TRUE(f.form_site.answers.empty());
        EXPECT_EQ(f.dispatcher.jobs.size(), c.jobs);
        EXPECT_EQ(f.recorded_forms(), c.recorded);
        EXPECT_EQ(f.view.form.name, "MyForm");
        // The form's state depends only on whether it was registered before, not on how the case
        // ended.
        EXPECT_EQ(f.view.form.state, c.registered_before ? 1 : 0);
        const auto body = f.doc().GetMessagePartPath(0);
        // Every attempt names the message's first part, through the conversation with the current
        // login and password in hidden mode, or through the validator otherwise.
        for (const auto& attempt : f.form_site.attempts) {
            EXPECT_EQ(attempt, c.hidden_mode ? "conversation " + f.context.current_config.GetLogin() + ":"
                          + f.context.current_config.GetPassword() + " " + body
                                             : "validator " + body);
        }
    }
}

}
}
