/*
 * Checks how the headless UI host answers message boxes, dialogs and property sheets from a
 * scripted answers text instead of a screen. The answers text is parsed into box answers,
 * per-sheet page steps and a list of problems that name bad lines. The host hands each box or
 * sheet the answer that matches it and prints what was asked and chosen to standard error. The
 * fixture sets the answers in the environment only while the host is being built, and starts
 * capturing standard error before that, so everything the host prints is kept.
 */
#include "platform/testing/test_services.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_host.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace platform;
namespace pt = platform::testing;

namespace {

// Parses the shared dialog templates on first use and returns the same result on every later call.
// Dialog 60 has an edit, a password edit, a three-item combo, a check box, OK, Cancel and a
// disabled button 605; dialog 61 has a single edit.
const ui::DialogTemplates& templates()
{
    static const auto parsed = ui::DialogTemplates::parse("dialog 60 \"Account\"\n"
                                                          "static -1 \"User:\"\n"
                                                          "edit 601\n"
                                                          "edit 602 password\n"
                                                          "combo 603 items=\"FTP|HTTP|SMTP\"\n"
                                                          "check 604 \"Dial first\"\n"
                                                          "button 1 \"OK\"\n"
                                                          "button 2 \"Cancel\"\n"
                                                          "button 605 \"Later\" disabled\n"
                                                          "end\n"
                                                          "dialog 61 \"Addresses\"\n"
                                                          "edit 611\n"
                                                          "end\n",
        "t");
    return parsed;
}

// The host made over an answers text, what it printed kept.
struct answered_host {
    // Supplies the string table the host is built with.
    pt::test_services services;
    std::unique_ptr<ui::HeadlessHost> host;
    // Sets the answers variable, starts the capture and builds the host, then removes the
    // variable. The host must take its answers during construction, because they are gone
    // afterwards.
    explicit answered_host(const char* answers)
    {
        ::setenv("TALVERIN_HEADLESS_ANSWERS", answers, 1);
        ::testing::internal::CaptureStderr();
        host = std::make_unique<ui::HeadlessHost>(services.services.strings);
        ::unsetenv("TALVERIN_HEADLESS_ANSWERS");
    }
    // Ends the capture begun in the constructor and returns it, so call it once per fixture, after
    // the host has done the work being checked.
    std::string printed() { return ::testing::internal::GetCapturedStderr(); }
};

// A page on dialog 60 that exchanges edit 601 with user and combo 603 with transport by item text;
// ok records whether the sheet's OK reached the page.
class account_page final : public ui::PropertyPage {
public:
    account_page(ui::UiHost& host) : PropertyPage(templates().get(60), host) { }
    std::string user;
    std::string transport = "FTP";
    bool ok = false;
    void DoDataExchange(ui::DataExchange& exchange) override
    {
        exchange.text(601, user);
        exchange.combo_string(603, transport);
    }
    void OnOK() override { ok = true; }
};

// A page on dialog 61 whose only exchange is edit 611 into gateway.
class addresses_page final : public ui::PropertyPage {
public:
    addresses_page(ui::UiHost& host) : PropertyPage(templates().get(61), host) { }
    std::string gateway;
    void DoDataExchange(ui::DataExchange& exchange) override { exchange.text(611, gateway); }
};

bool has(const std::string& printed, const std::string& part) { return printed.find(part) != std::string::npos; }

}

TEST(HeadlessAnswers, BoxAndSheetLinesAreReadAndBadOnesReported)
{
    auto answers = ui::parse_headless_answers("box 33112 yes\nbox \"Save changes\" No\nbox 33112 maybe\nbox \"\" ok\n"
                                              "box \"open ok\nsheet 1159 page 2 type 1021 me@example.net\n"
                                              "sheet 1159 page 1 select 1022 #1\nsheet 1159 ok\nsheet 1159 page 0 click 5\n"
                                              "sheet 1159 apply\nsheet 7 cancel\n");
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(answers.boxes[0].string_id, 33112);
    EXPECT_EQ(answers.boxes[0].button, ui::IDYES);
    EXPECT_EQ(answers.boxes[1].text_start, "Save changes");
    EXPECT_EQ(answers.boxes[1].button, ui::IDNO);
    // Pages are written counting from 1 but stored counting from 0: the page 2 line becomes
    // steps[0] with page 1, and steps keep the order of their lines.
    const auto& sheet = answers.sheets[1159];
    ASSERT_EQ(sheet.steps.size(), 2u);
    EXPECT_EQ(sheet.steps[0].page, 1);
    EXPECT_EQ(sheet.steps[0].step.text, "me@example.net");
    EXPECT_EQ(sheet.steps[1].step.what, ui::headless_step::action::select);
    EXPECT_EQ(sheet.button, ui::IDOK);
    EXPECT_EQ(answers.sheets[7].button, ui::IDCANCEL);
    ASSERT_EQ(answers.problems.size(), 5u);
    EXPECT_TRUE(has(answers.problems[0], "line 3")) << answers.problems[0];
    EXPECT_TRUE(has(answers.problems[4], "line 10")) << answers.problems[4];
}

TEST(HeadlessHost, BoxesTakeTheirAnswersByStringIdOrTextInTurn)
{
    // Two answers match by string id and two by leading text, compared without regard to case.
    answered_host f("box 33112 yes\nbox \"save CHANGES\" no\nbox \"Save changes\" retry\nbox 33112 cancel\n");
    auto& host = *f.host;
    // The replace question by its string id, then the save question by its first words.
    EXPECT_EQ(host.message_box(ui::message_box_request {"x.htm already exists.", "Talverin", ui::MB_YESNO, 0, 33112}),
        ui::IDYES);
    EXPECT_EQ(host.message_box("Save changes to x?", ui::MB_YESNOCANCEL), ui::IDNO);
    // The third box matches the retry answer, which a Yes/No/Cancel box cannot take, so the box
    // falls back to its default, Cancel, and the host prints the refusal.
    EXPECT_EQ(host.message_box("Save changes to y?", ui::MB_YESNOCANCEL), ui::IDCANCEL)
        << "an answer the box has no button for leaves it unanswered";
    // The first id answer was already used, so this second box with id 33112 gets the cancel
    // answer; a Yes/No box has no Cancel, so it defaults to No.
    EXPECT_EQ(host.message_box(ui::message_box_request {"again", "Talverin", ui::MB_YESNO, 0, 33112}), ui::IDNO)
        << "each answer is taken once; Cancel is no button of a Yes/No box";
    // With no answer left, each box takes its default: OK for an OK box and Cancel for
    // Retry/Cancel.
    EXPECT_EQ(host.message_box("Done.", ui::MB_OK), ui::IDOK);
    EXPECT_EQ(host.message_box("Retry?", ui::MB_RETRYCANCEL), ui::IDCANCEL);
    const auto printed = f.printed();
    // Each printed line starts with the box caption: first the question, then the answer chosen.
    EXPECT_TRUE(has(printed, "Talverin: x.htm already exists.\nTalverin: box answered yes\n")) << printed;
    EXPECT_TRUE(has(printed, "box has no button retry")) << printed;
}

TEST(HeadlessHost, PropertySheetIsAnsweredPageByPage)
{
    // Each row gives an answers text, the end code DoModal must return, the values the pages must
    // hold afterwards and a piece of the printed output.
    struct row {
        const char* answers;
        int end_code;
        const char* user;
        const char* gateway;
        const char* says;
    } rows[] = {
        {"sheet 90 page 2 type 611 https://127.0.0.1:8443/\nsheet 90 page 1 type 601 ann\n"
         "sheet 90 page 1 select 603 smtp\nsheet 90 ok\n",
            ui::IDOK, "ann", "https://127.0.0.1:8443/", "pressed OK"},
        {"sheet 90 page 1 type 601 ann\n", ui::IDCANCEL, "", "", "cancel"},
        {"sheet 90 page 1 select 603 Carrier pigeon\nsheet 90 ok\n", ui::IDCANCEL, "", "",
            "its items are #0 \"FTP\", #1 \"HTTP\", #2 \"SMTP\""},
        {"sheet 90 page 3 type 1 x\nsheet 90 ok\n", ui::IDCANCEL, "", "", "page 3 cannot be shown"},
        {"", ui::IDCANCEL, "", "", "page 2 \"Addresses\""},
    };
    // Row one types into both pages out of page order, picks smtp and presses OK. Rows two to five
    // end in Cancel: they have no OK line, name an item not in the combo, name a page past the two
    // added, or give no answers at all.
    for (const auto& r : rows) {
        answered_host f(r.answers);
        account_page account(*f.host);
        addresses_page addresses(*f.host);
        ui::PropertySheet sheet(90, "Customize", *f.host);
        sheet.AddPage(account);
        sheet.AddPage(addresses);
        // Each row builds a fresh host and fresh pages, so answers used in one row never reach the
        // next.
        EXPECT_EQ(sheet.DoModal(), r.end_code) << r.answers;
        const auto printed = f.printed();
        EXPECT_TRUE(has(printed, r.says)) << r.answers << printed;
        // On Cancel the typed text never reaches the page members, which keep their empty starting
        // values.
        EXPECT_EQ(account.user, r.user) << r.answers;
        EXPECT_EQ(addresses.gateway, r.gateway) << r.answers;
        // OnOK runs only when the sheet ends with OK.
        EXPECT_EQ(account.ok, r.end_code == ui::IDOK);
        // Transport receives the combo item's own text, SMTP, not the lower-case spelling in the
        // answer.
        if (r.end_code == ui::IDOK)
            EXPECT_EQ(account.transport, "SMTP");
    }
}

TEST(HeadlessHost, UnansweredDialogSaysWhatItAskedAndHowToAnswerIt)
{
    answered_host f("");
    // Setting user before DoModal shows that the report lists each control with the value the page
    // exchanged into it.
    account_page dialog(*f.host);
    dialog.user = "ann";
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    const auto printed = f.printed();
    // The report names the dialog and lists each control with its value or state. It gives one
    // answer line per enabled button, as dialog id, button id and what the button presses;
    // disabled button 605 is listed but gets no answer line.
    for (const char* part : {"dialog 60 \"Account\" was not answered", "edit 601 \"ann\"",
             "combo box 603 \"FTP\"; its items are #0 \"FTP\"", "check box 604 \"Dial first\" (not checked)",
             "  60 1    presses \"OK\"", "  60 2    presses \"Cancel\"", "button 605 \"Later\" (disabled)",
             "dialog 60 cancelled (no screen)"})
        EXPECT_TRUE(has(printed, part)) << part << "\n" << printed;
    EXPECT_FALSE(has(printed, "60 605")) << "a disabled button is no answer";
}
