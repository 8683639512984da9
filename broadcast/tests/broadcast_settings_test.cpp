/*
 * Tests the broadcast settings dialog and the value helpers behind it. The helpers (address
 * splitting, the submit check, reading expiration days, building a delivery time) are called
 * directly. The dialog runs against a ScriptedHost: each fixture test queues the settings dialog's
 * script, then, in order, every inner dialog, message box and file dialog it should open, and
 * afterwards compares what RunBroadcastSettings wrote into the job. Tests that depend on time pin
 * TZ with zone_scope, so the days clocks change and the fixed test clock's dates are known.
 */
#include "broadcast/settings/broadcast_settings.h"
#include "broadcast/settings/pull_file_dialogs.h"
#include "broadcast/settings/submission_values.h"
#include "platform/com/com_error.h"
#include "platform/testing/test_services.h"
#include "platform/ui/testing/scripted_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace broadcast {
namespace {

using platform::ui::calendar_time;
using platform::ui::DialogTemplates;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;
using namespace platform::prompts;

// Control id of the submit button, shared by clicks, hover-text checks and enable checks in every
// script.
constexpr int submit = 1225;
// Style of the yes/no questions expected from the dialog for the pull password and for past
// delivery moments.
constexpr unsigned question = MB_YESNO | MB_ICONEXCLAMATION;

const DialogTemplates& templates()
{
    // The function-local static loads the templates on first use only, and every fixture and the
    // direct dialog test share that one copy.
    static const DialogTemplates loaded = DialogTemplates::load(platform::testing::share_folder() + "/talverin/dialogs.txt");
    return loaded;
}

// A fixed time zone with summer time, so that days when clocks change are known.
struct zone_scope {
    // Copy of the previous TZ; `had` tells an unset variable apart from an empty one, so the
    // destructor can restore exactly that state.
    std::string saved;
    bool had = false;
    explicit zone_scope(const char* zone)
    {
        // The value is copied into a string before setenv runs, because the pointer getenv returns
        // may not stay valid once the variable is changed.
        if (const char* tz = std::getenv("TZ")) {
            saved = tz;
            had = true;
        }
        setenv("TZ", zone, 1);
        // tzset makes localtime_r read the new TZ; without it the C library could keep converting
        // with the zone it loaded earlier.
        tzset();
    }
    ~zone_scope()
    {
        // Restores or removes TZ so that later tests see the environment they started with.
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

// Members are built in declaration order: host needs test's strings, and services needs host and
// test's clock. Reordering them would build from members that are not yet constructed.
struct settings_fixture : ::testing::Test {
    platform::testing::test_services test;
    ScriptedHost host {test.services.strings};
    settings_services services {host, templates(), test.clock()};
    // A fresh job for each test, shared by all runs inside one test.
    quorbis_broadcast job;

    // Looks expected texts up in the same string table the dialog uses, so message comparisons
    // match the dialog's own texts.
    std::string text(unsigned id) { return test.services.strings.text(id); }
    // Runs the settings with the script, whose inner dialogs and boxes `inner` expects in
    // their turn; true when they ended with OK.
    bool run(ScriptedHost::Script script, const std::function<void()>& inner = {})
    {
        // The settings script is queued first; `inner` then queues the expectations for everything
        // the settings dialog opens, in the order they must appear.
        host.expect_dialog(CBroadcastSettings::template_id, std::move(script));
        if (inner)
            inner();
        // Only command_aborted, the cancel path, becomes false; any other exception leaves run and
        // fails the test.
        try {
            RunBroadcastSettings(services, job);
            return true;
        } catch (const platform::ui::command_aborted&) {
            return false;
        }
    }
};

TEST(SubmissionValues, SplitAddressesTakesEveryDelimiterAndKeepsPiecesAsTheyAre)
{
    // Each row gives the input, whether empty pieces are dropped, and the pieces expected. Spaces
    // are delimiters too, so pieces come back untrimmed only because no space survives inside
    // them; with skip_empty false, "a;;b" yields an empty piece between the two semicolons.
    struct row {
        const char* text;
        bool skip_empty;
        std::vector<std::string> pieces;
    } rows[] = {
        {"a@x, b@y;; c@z", true, {"a@x", "b@y", "c@z"}},
        {" ,;; ", true, {}},
        {"", true, {}},
        {"a;;b", false, {"a", "", "b"}},
        {"bob@ex.com", true, {"bob@ex.com"}},
    };
    for (const auto& r : rows) {
        // The target starts with "kept" to show that SplitAddresses appends rather than clears.
        // Its return value is the number of pieces added, not the new size.
        std::vector<std::string> target {"kept"};
        EXPECT_EQ(SplitAddresses(r.text, ", ;", target, r.skip_empty), r.pieces.size()) << r.text;
        EXPECT_EQ(std::vector<std::string>(target.begin() + 1, target.end()), r.pieces) << r.text;
    }
}

TEST(SubmissionValues, CanSubmitNeedsSubjectAndARecipient)
{
    // A subject made only of whitespace fails. An address text that is blank or whitespace passes
    // only when one of the two counts is nonzero.
    EXPECT_TRUE(CanSubmit("Hi", "a@x", 0, 0));
    EXPECT_TRUE(CanSubmit("Hi", "", 0, 1));
    EXPECT_TRUE(CanSubmit("Hi", " ", 1, 0));
    EXPECT_FALSE(CanSubmit("", "a@x", 1, 1));
    EXPECT_FALSE(CanSubmit("  \t", "a@x", 0, 0));
    EXPECT_FALSE(CanSubmit("Hi", "  ", 0, 0));
}

TEST(SubmissionValues, ExpirationReadsLeadingDigits)
{
    // Only the leading digits count, and text without them gives 0. Nine digits still parse, while
    // the eleven-digit value gives -1 instead of a wrapped number.
    EXPECT_EQ(expiration_days_number("7x"), 7);
    EXPECT_EQ(expiration_days_number("abc"), 0);
    EXPECT_EQ(expiration_days_number("15"), 15);
    EXPECT_EQ(expiration_days_number("999999999"), 999999999);
    EXPECT_EQ(expiration_days_number("99999999999"), -1);
}

TEST(SubmissionValues, FutureDeliveryKeepsTheChosenHourWhenClocksChange)
{
    // The loop covers a spring-forward day, a fall-back day and an ordinary day. On the first two,
    // adding 8.5 hours to local midnight would land an hour off, so the expected 08:30 proves the
    // wall-clock hour is kept.
    zone_scope zone("America/New_York");
    // 2026-03-08: clocks go forward at 02:00; 2026-11-01: back at 02:00.
    for (const calendar_time day : {calendar_time {2026, 3, 8}, calendar_time {2026, 11, 1}, calendar_time {2026, 7, 4}}) {
        // The second argument supplies only the time of day: its 1999-12-31 date is ignored, as
        // the tm_mday check against `day` shows.
        const auto moment = future_delivery_time(day, calendar_time {1999, 12, 31, 8, 30, 0});
        ASSERT_TRUE(moment);
        std::tm local {};
        localtime_r(&*moment, &local);
        EXPECT_EQ(local.tm_mday, day.day);
        EXPECT_EQ(local.tm_hour, 8);
        EXPECT_EQ(local.tm_min, 30);
    }
}

TEST_F(settings_fixture, SubmitWritesEveryValueIntoTheJob)
{
    job.additional_addresses = {"earlier@x"};
    ASSERT_TRUE(run([&](DialogDriver& d) {
        // Before a subject and a recipient are typed, submit is disabled and hovering it shows
        // text 25104. Once both are typed, it is enabled and the hover text is empty.
        EXPECT_FALSE(d.current().item(submit).enabled);
        EXPECT_EQ(d.hover(submit), text(25104));
        // "Submit" is the program's own button, drawn with its bitmap in the standard look.
        EXPECT_TRUE(d.current().item(submit).declared.owner_draw);
        EXPECT_TRUE(d.current().item(submit).drawing.draw);
        d.type(1087, "March offer");
        d.type(1021, "a@x, b@y;; c@z");
        EXPECT_TRUE(d.current().item(submit).enabled);
        EXPECT_EQ(d.hover(submit), "");
        // The list shows the label "Unicode (UTF-8)", but the job receives the value "UTF-8".
        d.select(1038, "Unicode (UTF-8)");
        d.type(1089, "ref 7");
        d.type(1039, "bill");
        d.select(1041, "Secure");
        d.select(1160, "Detail");
        d.type(1059, "7x");
        d.click(submit);
    }));
    EXPECT_EQ(job.subject, "March offer");
    // The split pieces are appended after the address the job already held.
    EXPECT_EQ(job.additional_addresses, (std::vector<std::string> {"earlier@x", "a@x", "b@y", "c@z"}));
    EXPECT_EQ(job.charset, "UTF-8");
    EXPECT_EQ(job.customer_reference, "ref 7");
    EXPECT_EQ(job.billing_code, "bill");
    EXPECT_TRUE(job.pull_security_secure);
    EXPECT_EQ(job.pull_expiration_days, "7"); // the number read, never the text around it
    EXPECT_EQ(job.completion_report, "detailed");
    EXPECT_EQ(job.posting_report, "summary");
    EXPECT_EQ(job.send_friend_report, "detail");
    // Future delivery and the pull password were never ticked in the script, so both stay off.
    EXPECT_FALSE(job.future_delivery);
    EXPECT_FALSE(job.pull_password_needed);
}

TEST_F(settings_fixture, CancelAbortsAndLeavesTheJobAlone)
{
    job.subject = "before";
    job.add_local_list("/lists/a.csv");
    EXPECT_FALSE(run([](DialogDriver& d) {
        d.type(1087, "after");
        d.type(1021, "a@x");
        // After cancel, none of the typed values reaches the job: the subject and lists stay as
        // they were, and the addresses stay empty.
        d.cancel();
    }));
    EXPECT_EQ(job.subject, "before");
    EXPECT_EQ(job.local_lists(), std::vector<std::string> {"/lists/a.csv"});
    EXPECT_TRUE(job.additional_addresses.empty());
}

TEST_F(settings_fixture, ExpirationOutsideOneToFourteenKeepsTheDialogOpen)
{
    // The refusal text is message 61714 formatted with the bounds "1" and "14".
    const std::string range = platform::ui::format_message(text(61714), {"1", "14"});
    // "0" and "15" lie just outside the range, and "abc" reads as 0. Each value gets its own run
    // against the same job.
    for (const char* refused : {"0", "15", "abc"}) {
        SCOPED_TRACE(refused);
        ASSERT_TRUE(run([&](DialogDriver& d) {
            d.type(1087, "s");
            d.type(1021, "a@x");
            d.type(1059, refused);
            d.click(submit);
            // A refused value keeps the dialog open and puts focus back on the field that held it;
            // the second click, with "14", is accepted.
            EXPECT_FALSE(d.current().ended());
            EXPECT_EQ(d.current().focus(), 1059);
            d.type(1059, "14");
            d.click(submit);
        }, [&] { host.expect_message(range, MB_OK | MB_ICONEXCLAMATION, IDOK); }));
        EXPECT_EQ(job.pull_expiration_days, "14");
    }
}

TEST_F(settings_fixture, PullPasswordIsCheckedAndClearedWhenUnchecked)
{
    ASSERT_TRUE(run([](DialogDriver& d) {
        d.type(1087, "s");
        d.type(1021, "a@x");
        // The password fields stay disabled until checkbox 1044 is ticked, and ticking it moves
        // focus to the first field.
        EXPECT_FALSE(d.current().item(1010).enabled);
        d.click(1044);
        EXPECT_EQ(d.current().focus(), 1010);
        d.type(1010, "secret");
        // The two entries differ only in case; that counts as a mismatch, so message 25101 appears
        // and focus goes to the second field.
        d.type(1011, "secreT");
        d.click(submit);
        EXPECT_EQ(d.current().focus(), 1011);
        // Both fields empty raises question 25102. Answering No keeps the dialog open with focus
        // on the first field.
        d.type(1010, "");
        d.type(1011, "");
        d.click(submit);
        EXPECT_EQ(d.current().focus(), 1010);
        d.type(1010, "typed");
        // Unticking after typing disables the fields again, and the typed text is dropped: the job
        // ends with no pull password and an empty master password.
        d.click(1044); // unchecked after typing
        EXPECT_FALSE(d.current().item(1011).enabled);
        d.click(submit);
    }, [&] {
        host.expect_message(text(25101), MB_OK | MB_ICONEXCLAMATION, IDOK);
        host.expect_message(text(25102), question, IDNO);
    }));
    EXPECT_FALSE(job.pull_password_needed);
    EXPECT_EQ(job.master_password, "");

    // A second run on the same job: ticking the box with no password and answering Yes to 25102
    // accepts the empty password, and the flag is set.
    ASSERT_TRUE(run([](DialogDriver& d) {
        d.type(1087, "s");
        d.type(1021, "a@x");
        d.click(1044);
        d.click(submit);
    }, [&] { host.expect_message(text(25102), question, IDYES); }));
    EXPECT_TRUE(job.pull_password_needed);
}

TEST_F(settings_fixture, FutureDeliveryTomorrowAtHalfPastEightAndPastMomentsAsk)
{
    zone_scope zone("Europe/Berlin");
    ASSERT_TRUE(run([](DialogDriver& d) {
        d.type(1087, "s");
        d.type(1021, "a@x");
        d.click(1046);
        // Per the test's own comments, the fixed test clock stands at 2026-12-10 14:03, so this
        // date is its tomorrow.
        d.set_date(1047, 2026, 12, 11); // the fixed clock's tomorrow
        d.set_time(1062, 8, 30);
        d.click(submit);
    }));
    ASSERT_TRUE(job.future_delivery);
    std::tm local {};
    // The job keeps the moment as integer seconds; converting back under the pinned zone must give
    // the chosen day and hour.
    const std::time_t when = static_cast<std::time_t>(job.future_delivery_time);
    localtime_r(&when, &local);
    EXPECT_EQ(local.tm_mday, 11);
    EXPECT_EQ(local.tm_hour, 8);
    EXPECT_EQ(local.tm_min, 30);

    ASSERT_TRUE(run([](DialogDriver& d) {
        d.type(1087, "s");
        d.type(1021, "a@x");
        d.click(1046);
        // A moment earlier the same day lies in the past. Question 25103 answered No keeps the
        // dialog open, and the second submit, answered Yes, accepts it.
        d.set_date(1047, 2026, 12, 10);
        d.set_time(1062, 9, 0); // this morning, before the clock's 14:03
        d.click(submit);
        EXPECT_FALSE(d.current().ended());
        d.click(submit);
    }, [&] {
        host.expect_message(text(25103), question, IDNO);
        host.expect_message(text(25103), question, IDYES);
    }));
}

TEST_F(settings_fixture, ListsKeepOneEntryEachAndRemoveExactlyTheSelection)
{
    ASSERT_TRUE(run([](DialogDriver& d) {
        d.type(1087, "s");
        d.click(1036);
        d.click(1036);
        // Two picks returned four paths with "/l/list.csv" twice, yet it appears once. "List.csv"
        // and "list.csv" both stay, so local lists compare paths with case.
        const auto& local = d.current().item(1035).items;
        EXPECT_EQ(local, (std::vector<std::string> {"/l/b.cdl", "/l/List.csv", "/l/list.csv"}));
        d.click(1056);
        d.click(1056);
        // The remote-list dialog keeps OK disabled for blank or whitespace-only names and trims "
        // west " to "west". The later "WEST" adds nothing, so remote names compare without case.
        EXPECT_EQ(d.current().item(1034).items, std::vector<std::string> {"west"});
        // Removing rows 0 and 2 leaves exactly row 1.
        d.select_items(1035, {0, 2});
        d.click(1037);
        EXPECT_EQ(d.current().item(1035).items, std::vector<std::string> {"/l/List.csv"});
        d.click(submit);
    }, [&] {
        host.expect_file_dialog({{}, {"/l/List.csv", "/l/list.csv", "/l/b.cdl"}});
        host.expect_file_dialog({{}, {"/l/list.csv"}});
        host.expect_dialog(186, [](DialogDriver& d) {
            EXPECT_FALSE(d.current().item(IDOK).enabled);
            d.type(1021, "   ");
            EXPECT_FALSE(d.current().item(IDOK).enabled);
            d.type(1021, " west ");
            d.ok();
        });
        host.expect_dialog(186, [](DialogDriver& d) {
            d.type(1021, "WEST");
            d.ok();
        });
    }));
    EXPECT_EQ(job.local_lists(), std::vector<std::string> {"/l/List.csv"});
    EXPECT_EQ(job.remote_lists, std::vector<std::string> {"west"});
    // Each of the two local-list clicks made one file request; the first allowed multiple
    // selection and carried the title shown.
    ASSERT_EQ(host.file_requests.size(), 2u);
    EXPECT_TRUE(host.file_requests[0].multiple);
    EXPECT_EQ(host.file_requests[0].title, "Select Local List");
}

TEST_F(settings_fixture, RemovingTheLastListDisablesSubmit)
{
    // No address is typed, so the single remote list is the only recipient, and removing it
    // disables submit again.
    EXPECT_FALSE(run([](DialogDriver& d) {
        d.type(1087, "s");
        d.click(1056);
        EXPECT_TRUE(d.current().item(submit).enabled);
        d.select_items(1034, {0});
        d.click(1057);
        EXPECT_FALSE(d.current().item(submit).enabled);
        d.cancel();
    }, [&] {
        host.expect_dialog(186, [](DialogDriver& d) {
            d.type(1021, "r");
            d.ok();
        });
    }));
}

TEST_F(settings_fixture, EnterAsksFirstAndHelpOpensTheTopic)
{
    ASSERT_TRUE(run([](DialogDriver& d) {
        d.type(1087, "s");
        d.type(1021, "a@x");
        // Control 9 asks for help, which is recorded as topic 291 at the end.
        d.click(9);
        // Enter asks question 25100 before submitting: No keeps the dialog open, and Yes on the
        // second Enter ends it with OK.
        d.enter();
        EXPECT_FALSE(d.current().ended());
        d.enter();
    }, [&] {
        host.expect_message(text(25100), MB_YESNO | MB_ICONINFORMATION, IDNO);
        host.expect_message(text(25100), MB_YESNO | MB_ICONINFORMATION, IDYES);
    }));
    EXPECT_EQ(host.help_requests, std::vector<int> {291});
}

TEST_F(settings_fixture, ToPicksRecipientsOnlyWhereAnAddressBookIsReachable)
{
    EXPECT_FALSE(run([](DialogDriver& d) {
        // Without pick_recipients, the picker control is disabled.
        EXPECT_FALSE(d.current().item(1115).enabled);
        d.cancel();
    }));
    // The stub appends "picked@x", adding ";" only when the field already has text, so the
    // picker's result goes back into the address field.
    services.pick_recipients = [](std::string& addresses) {
        addresses += addresses.empty() ? "picked@x" : ";picked@x";
        return true;
    };
    ASSERT_TRUE(run([](DialogDriver& d) {
        d.type(1087, "s");
        d.type(1021, "a@x");
        d.click(1115);
        // The field now reads "a@x;picked@x", which submit then splits into two addresses.
        EXPECT_EQ(d.current().GetDlgItemText(1021), "a@x;picked@x");
        d.click(submit);
    }));
    EXPECT_EQ(job.additional_addresses, (std::vector<std::string> {"a@x", "picked@x"}));
}

TEST_F(settings_fixture, PullFilesShowTheirMarksAndModifyChangesOne)
{
    job.add_pull_file({"/p/logo.gif", 1, 0});
    job.add_pull_file({"/p/" + std::string(40, 'r') + ".pdf", 0, 0});
    // Rebuilds the second pull file's path: 47 characters, which is longer than the 35 the modify
    // dialog shows.
    const std::string long_name = "/p/" + std::string(40, 'r') + ".pdf";
    EXPECT_FALSE(run([](DialogDriver& d) {
        d.click(1192);
        // Between the two openings of the pull-file list, the settings dialog's pull-password box
        // is ticked; the second list then shows every file as "Yes" and disables modify.
        d.click(1044);
        d.click(1192);
        d.cancel();
    }, [&] {
        host.expect_dialog(266, [&](DialogDriver& d) {
            const auto& list = d.current().item(1109);
            auto row = [&list](std::size_t index) {
                return std::vector<std::string> {list.row_text(index, 0), list.row_text(index, 1), list.row_text(index, 2)};
            };
            EXPECT_EQ(row(0), (std::vector<std::string> {"/p/logo.gif", "No", "Picture"}));
            EXPECT_EQ(row(1), (std::vector<std::string> {long_name, "No", "General"}));
            d.select_items(1109, {1});
            // Modify opens dialog 267 for the selected row. After it closes with OK, row 1 reads
            // "Yes" and the selection is cleared.
            d.click(1113);
            EXPECT_EQ(row(1)[1], "Yes");
            EXPECT_TRUE(d.current().item(1109).selected.empty());
            d.ok();
        });
        host.expect_dialog(267, [&](DialogDriver& d) {
            // The modify dialog shows the long path cut to 35 characters plus "...".
            EXPECT_EQ(d.current().GetDlgItemText(1194), long_name.substr(0, 35) + "...");
            EXPECT_EQ(d.current().GetDlgItemText(1195), "General");
            EXPECT_TRUE(d.current().IsDlgButtonChecked(1156));
            d.click(1155);
            d.ok();
        });
        host.expect_dialog(266, [](DialogDriver& d) {
            EXPECT_FALSE(d.current().item(1113).enabled);
            EXPECT_EQ(d.current().item(1109).row_text(0, 1), "Yes");
            d.ok();
        });
    }));
    // The change made in the modify dialog survives cancelling the settings dialog, so the
    // pull-file dialogs write straight into the job's pull files. The untouched first file keeps
    // 0.
    EXPECT_EQ(job.pull_files()[1].password_needed, 1);
    EXPECT_EQ(job.pull_files()[0].password_needed, 0);
}

TEST_F(settings_fixture, ModifyWithoutPullFilesDoesNothing)
{
    // The dialog is built directly on an empty job, without the settings dialog around it.
    CAllPullFilesDlg dialog(templates(), host, job, false);
    ASSERT_TRUE(dialog.create());
    EXPECT_EQ(dialog.selected_row, -1);
    // With no row selected (-1), clicking modify opens nothing.
    dialog.user_click(1113);
    EXPECT_EQ(host.pending(), 0u);
}

TEST(PullFileNames, ShortenedAtThirtyFiveCharactersWithoutCuttingOne)
{
    // Exactly 35 characters are kept whole, and 36 become 35 followed by "...".
    EXPECT_EQ(shortened_pull_name(std::string(35, 'a')), std::string(35, 'a'));
    EXPECT_EQ(shortened_pull_name(std::string(36, 'a')), std::string(35, 'a') + "...");
    // The name is 38 bytes but fewer characters. The expected result keeps the first multi-byte
    // character whole and drops the rest, so the cut counts characters, not bytes.
    const std::string umlauts = std::string(34, 'a') + "\xC3\xBC\xC3\xBC";
    EXPECT_EQ(shortened_pull_name(umlauts), std::string(34, 'a') + "\xC3\xBC...");
}

}
}
