/*
 * Tests PreprocessForm, which asks through the FormSurveyGreetings dialog how a form should be
 * sent, runs a greetings editor as a child process, and records push or pull files and a
 * redirector page on the job. The fixture's preparation bundles host, dialogs, the editor program,
 * an argument builder and a runner that counts each start before running the child hidden through
 * run_hidden_and_wait. choose scripts the dialog's answer, and it must be called before
 * PreprocessForm. script_editor and leave_earlier_bodies prepare files that the fake editor reads
 * or that an earlier run could have left. A second fixture drives the dialog on its own to check
 * its enabling rules and how it checks and completes an attachment name.
 */
#include "broadcast_ui_fixture.h"

#include "broadcast/child/run_hidden_and_wait.h"
#include "broadcast/job/form_preparation.h"
#include "broadcast/job/form_survey_greetings.h"
#include "core/files/file_path.h"
#include "core/util/strings.h"

#include <fstream>

using broadcast::FormSurveyGreetings;
using broadcast::quorbis_broadcast;
using platform::testing::read_file;
using platform::ui::testing::DialogDriver;

namespace {

// Body files written under Message_Files beside the greetings file, used to fake what an earlier
// run left.
const std::vector<std::string> greetings_bodies = {"Message_Body.htm", "Message_Body-AOL.htm", "Message_Body.txt"};

}

class PreprocessForm : public BroadcastUi {
protected:
    // The fake editor by default; the failure test swaps it per row and must reset it each time.
    std::string program = FAKE_GREETINGS_EDITOR;
    int editor_runs = 0;

    // The builder adds -RemoveInsRedirectLnk only when remove_link is true; the attachment test
    // sees it and the pull-file test does not.
    broadcast::form_preparation preparation(bool form = true)
    {
        return {form, host, dialogs, program,
            [](const std::string& greetings, const std::string& redirector, bool remove_link) {
                std::vector<std::string> arguments {"-FormGreetingsEditMode", greetings, "-RedirectorerPath", redirector};
                if (remove_link)
                    arguments.push_back("-RemoveInsRedirectLnk");
                return arguments;
            },
            [this](const std::string& child, const std::vector<std::string>& arguments) {
                ++editor_runs;
                return broadcast::run_hidden_and_wait(queue, host, child, arguments);
            }};
    }

    // Scripts the next FormSurveyGreetings dialog: click the radio, type the name if one is given,
    // press OK.
    void choose(int radio, const std::string& name = {})
    {
        host.expect_dialog(FormSurveyGreetings::template_id, [radio, name](DialogDriver& driver) {
            driver.click(radio);
            if (!name.empty())
                driver.type(FormSurveyGreetings::attachment_name, name);
            driver.ok();
        });
    }

    // Attachment and pull-file sends use separate greetings files, so each test reads the one its
    // choice used.
    std::string greetings(bool attachment) { return broadcast::form_greetings_file(attachment); }
    std::string message_files(bool attachment)
    {
        return broadcast::form_companion_folder(greetings(attachment)) + "/Message_Files/";
    }
    // Greetings bodies an earlier run left behind.
    void leave_earlier_bodies(bool attachment)
    {
        for (const auto& name : greetings_bodies)
            platform::testing::write_file(message_files(attachment) + name, "earlier");
    }
    // Writes a .script file beside the greetings file; as the failure rows show, it steers the
    // fake editor's body count, exit status or kill.
    void script_editor(bool attachment, const std::string& script)
    {
        std::ofstream(greetings(attachment) + ".script") << script;
    }
};

TEST_F(PreprocessForm, AMessageThatIsNoFormIsLeftAsItIs)
{
    quorbis_broadcast job;
    write_bodies(job, {0});
    // form false marks the message as no form, and no dialog is scripted for it.
    job.PreprocessForm(preparation(false));
    EXPECT_FALSE(job.is_form_);
    EXPECT_FALSE(job.stop_immediately_);
    EXPECT_EQ(editor_runs, 0);
}

TEST_F(PreprocessForm, SentAsTheMessageItselfNothingIsPrepared)
{
    quorbis_broadcast job;
    write_bodies(job, {0});
    // Choosing to send the form as the message clears is_form_ and prepares nothing.
    choose(FormSurveyGreetings::send_as_message);
    job.PreprocessForm(preparation());
    EXPECT_FALSE(job.is_form_);
    EXPECT_FALSE(job.stop_immediately_);
    EXPECT_EQ(editor_runs, 0);
    EXPECT_TRUE(job.push_files().empty());
    EXPECT_TRUE(job.pull_files().empty());
    EXPECT_TRUE(job.redirector_name_.empty());
}

TEST_F(PreprocessForm, CancellingStopsTheJob)
{
    quorbis_broadcast job;
    write_bodies(job, {0});
    host.expect_dialog(FormSurveyGreetings::template_id, [](DialogDriver& driver) { driver.cancel(); });
    job.PreprocessForm(preparation());
    EXPECT_TRUE(job.stop_immediately_);
    // The stop flag alone marks the cancel; stop_reason_ stays empty.
    EXPECT_EQ(job.stop_reason_, "") << "the user's own cancel needs no reason";
    EXPECT_EQ(editor_runs, 0);
}

TEST_F(PreprocessForm, AsAnAttachmentThePageTravelsUnderItsNameAndTheEditorRunsOnce)
{
    quorbis_broadcast job;
    write_bodies(job, {0, 2});
    // The typed name survey gains .htm; both the pushed page and the redirector hold body 0's
    // HTML.
    choose(FormSurveyGreetings::send_as_attachment, "survey");
    job.PreprocessForm(preparation());
    ASSERT_FALSE(job.stop_immediately_);
    EXPECT_TRUE(job.is_form_);
    EXPECT_TRUE(job.send_form_as_attachment_);
    ASSERT_EQ(job.push_files().size(), 1u);
    EXPECT_EQ(core::file_path(job.push_files()[0]).file_name(), "survey.htm");
    EXPECT_EQ(read_file(job.push_files()[0]), "<p>body 0</p>");
    auto redirector = job.temp_folder() + "/Redirector/" + job.redirector_name_;
    EXPECT_EQ(read_file(redirector), "<p>body 0</p>");
    EXPECT_TRUE(job.pull_files().empty());
    // The fake editor writes its arguments one per line to the .argv file, which fixes both paths
    // and the order of the flags.
    EXPECT_EQ(read_file(greetings(true) + ".argv"),
        "-FormGreetingsEditMode\n" + greetings(true) + "\n-RedirectorerPath\n" + redirector + "\n-RemoveInsRedirectLnk\n");
    EXPECT_TRUE(broadcast::form_bodies_ready(greetings(true)));
    // The main window is enabled again once the editor has ended.
    EXPECT_TRUE(queue.is_enabled(main_window));

    // Once per broadcast: the FTP broadcaster's second call does nothing.
    job.PreprocessForm(preparation());
    EXPECT_EQ(editor_runs, 1);
    EXPECT_EQ(job.push_files().size(), 1u);
}

TEST_F(PreprocessForm, AsAPullFileTheRedirectorIsPulled)
{
    quorbis_broadcast job;
    write_bodies(job, {0});
    choose(FormSurveyGreetings::send_as_pull_file);
    job.PreprocessForm(preparation());
    ASSERT_FALSE(job.stop_immediately_);
    EXPECT_FALSE(job.send_form_as_attachment_);
    ASSERT_EQ(job.pull_files().size(), 1u);
    // The one pull file is the redirector page itself, under the job's redirector name.
    EXPECT_EQ(core::file_path(job.pull_files()[0].path).file_name(), job.redirector_name_);
    EXPECT_NE(job.redirector_name_.find("redirector.html"), std::string::npos);
    EXPECT_TRUE(job.push_files().empty());
    auto argv = read_file(greetings(false) + ".argv");
    EXPECT_EQ(argv.find("-RemoveInsRedirectLnk"), std::string::npos) << argv;
}

TEST_F(PreprocessForm, AnEditorThatFailsStopsTheJobEvenBesideAnEarlierRunsBodies)
{
    struct failure {
        const char* what;
        const char* script;
        bool html_body;
        std::string editor; // empty: the fake editor
        // Compared as a prefix, because some messages continue with text from the system.
        std::string reason; // the start of what the user is told
    } failures[] = {
        {"two bodies", "bodies=2", true, "",
            "The form's greetings page was not saved: its editor was closed without \"Save and Send\"."},
        {"exit 1", "exit=1", true, "", "The greetings editor ended with status 1."},
        {"killed", "kill", true, "", "The greetings editor was ended by signal 9."},
        {"missing program", "", true, root.file("bin/no-such-editor"), "The greetings editor could not be started: "},
        {"program named for the search path", "", true, "fake_greetings_editor",
            "The greetings editor \"fake_greetings_editor\" is not named by an absolute path."},
        {"no page for the redirector", "", false, "", "The form has no HTML body to send."},
    };
    for (const auto& f : failures) {
        quorbis_broadcast job;
        // Body 1 alone leaves the form without an HTML body, which the last row needs.
        write_bodies(job, f.html_body ? std::vector<int> {0, 1} : std::vector<int> {1});
        // Leftover bodies are written for every row, so an earlier run's output cannot pass as
        // this run's.
        leave_earlier_bodies(false);
        script_editor(false, f.script);
        // Reset each row so a row with an empty editor field goes back to the fake editor.
        program = f.editor.empty() ? FAKE_GREETINGS_EDITOR : f.editor;
        choose(FormSurveyGreetings::send_as_pull_file);
        job.PreprocessForm(preparation());
        EXPECT_TRUE(job.stop_immediately_) << f.what;
        EXPECT_EQ(job.stop_reason_.substr(0, f.reason.size()), f.reason) << f.what;
        // The main window must be enabled again even when the editor fails or never starts.
        EXPECT_TRUE(queue.is_enabled(main_window)) << f.what;
    }
}

class FormTransmitOptions : public BroadcastUi {
protected:
    // Runs the dialog with the script, expecting the box given, if any, while it runs;
    // the end code.
    int run(std::function<void(DialogDriver&)> script, FormSurveyGreetings& dialog, const std::string& box = {})
    {
        host.expect_dialog(FormSurveyGreetings::template_id, std::move(script));
        if (!box.empty())
            host.expect_message(box, platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
        return dialog.DoModal();
    }
};

TEST_F(FormTransmitOptions, TheNameIsOnlyForAnAttachmentAndOkNeedsOne)
{
    FormSurveyGreetings dialog(dialogs, host);
    // Opens on pull file with a default name that stays disabled until the attachment radio is
    // chosen. An empty name disables OK only while the attachment choice is active.
    EXPECT_EQ(run([](DialogDriver& driver) {
        auto& shown = driver.current();
        EXPECT_TRUE(shown.IsDlgButtonChecked(FormSurveyGreetings::send_as_pull_file));
        EXPECT_EQ(shown.GetDlgItemText(FormSurveyGreetings::attachment_name), "form_attachment.htm");
        EXPECT_FALSE(shown.item(FormSurveyGreetings::attachment_name).enabled);
        driver.click(FormSurveyGreetings::send_as_attachment);
        EXPECT_TRUE(shown.item(FormSurveyGreetings::attachment_name).enabled);
        driver.type(FormSurveyGreetings::attachment_name, "");
        EXPECT_FALSE(shown.item(platform::ui::IDOK).enabled);
        driver.click(FormSurveyGreetings::send_as_message);
        EXPECT_TRUE(shown.item(platform::ui::IDOK).enabled);
        EXPECT_FALSE(shown.item(FormSurveyGreetings::attachment_name).enabled);
        driver.ok();
    }, dialog), platform::ui::IDOK);
    // The send-as-message choice leaves choice_ at 0.
    EXPECT_EQ(dialog.choice_, 0);
}

TEST_F(FormTransmitOptions, AttachmentNamesAreCheckedTrimmedAndGivenTheirExtension)
{
    // Names holding a forbidden character get the refusal box, and a blank name keeps the dialog
    // open with no box. Surrounding spaces are trimmed, .htm or .html in any case is kept, and any
    // other name gets .htm appended, as notes.txt does.
    struct row {
        const char* typed;
        bool refused_box; // string 20011
        const char* kept;  // the name taken, or null when the dialog stays open
    } rows[] = {
        {"a:b", true, nullptr},
        {"x|y.htm", true, nullptr},
        {"   ", false, nullptr},
        {" x ", false, "x.htm"},
        {"a.HTML", false, "a.HTML"},
        {"report.Htm", false, "report.Htm"},
        {"notes.txt", false, "notes.txt.htm"},
    };
    // The refusal text is string 20011 formatted with the characters a name may not hold.
    auto refusal = core::format_resource_cstring(20011, "\\/:*?\"<>|");
    for (const auto& r : rows) {
        FormSurveyGreetings dialog(dialogs, host);
        bool stayed_open = false;
        run([&](DialogDriver& driver) {
            driver.click(FormSurveyGreetings::send_as_attachment);
            driver.type(FormSurveyGreetings::attachment_name, r.typed);
            driver.ok();
            // ended() tells whether OK closed the dialog; if it did not, cancel so DoModal can
            // return.
            stayed_open = !driver.current().ended();
            if (stayed_open)
                driver.cancel();
        }, dialog, r.refused_box ? refusal : std::string());
        EXPECT_EQ(stayed_open, r.kept == nullptr) << r.typed;
        if (r.kept) {
            EXPECT_EQ(dialog.attachment_name_, r.kept) << r.typed;
        }
    }
}
