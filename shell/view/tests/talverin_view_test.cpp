/*
 * Drives the message editing view through the talverin_view fixture. Tests show a page, place the
 * caret, type or run commands by id, then check the markup, the saved files, the modified flag and
 * the manager's dictionary records. Dialogs and message boxes are scripted on the host before the
 * command that raises them, in the order they come, and host.pending() shows whether any scripted
 * answer went unused. point_at replaces hit testing so commands acting on the element under the
 * point see a chosen element. image_map_editing gives the image-map command a shell script as its
 * editor program, recording the arguments and the map handed over and writing a chosen map back.
 */
#include "shell/view/talverin_view.h"

#include "shell/view/image_map_command.h"
#include "shell/link_dialogs/link_dialogs.h"

#include "core/markup/ascii.h"
#include "html/headless/headless_document.h"
#include "html/ui_queue.h"
#include "objects/shell_text.h"
#include "shell/documents/document_layout.h"
#include "shell/documents/message_commands.h"
#include "shell/documents/talverin_doc.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/testing/recording_conversion.h"
#include "shell/jobs/broadcast_jobs.h"
#include "shell/view/object_dialog_services.h"
#include "shell/view/tests/talverin_view_fixture.h"
#include "shell/view/preview/preview_page.h"
#include "editing/spelling/spell_dialog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace shell::testing {
namespace {

namespace fs = std::filesystem;

// The greeting id lets type_after and caret_in_text aim at the first paragraph; its body text is
// what the save and reopen checks look for.
const std::string letter = "<html><head><title>June</title></head><body bgcolor=\"#ffffff\">"
                           "<p id=\"greeting\">Dear reader,</p><p>the June news.</p></body></html>";

TEST_F(talverin_view, a_saved_message_opens_in_its_view_and_an_edit_saves_and_opens_again)
{
    new_message(letter);
    const auto anchor = folder + "/june.htm";
    // Saving a fresh message makes its anchor file and companion folder under folder, so the later
    // open() reads what was written.
    ASSERT_TRUE(doc().DoSave(anchor, true));
    EXPECT_FALSE(doc().IsModified()) << "a page just saved is unchanged";

    open(anchor);
    EXPECT_EQ(body_text().find("Dear reader,"), 0u) << body_text();
    EXPECT_FALSE(doc().IsModified()) << "the reopened page equals the stored one";
    // An editor command's status comes back as a flag word; the enabled bit must be clear right
    // after opening, since loading a file is no undoable edit.
    std::uint32_t undo = 0;
    ASSERT_EQ(pair().target->query_status(html::edit_command_group, static_cast<int>(html::command::undo), undo), html::S_OK);
    EXPECT_FALSE(undo & html::OLECMDF_ENABLED) << "opening is no edit to undo";

    type_after("greeting", " and friends");
    EXPECT_TRUE(doc().IsModified());
    ASSERT_TRUE(doc().DoFileSave());
    EXPECT_FALSE(doc().IsModified());
    // document_files_for takes the base path without its extension and gives the anchor, companion
    // and body-parts paths; the body is stored as Message_Files/Message_Body.htm inside the
    // companion.
    const auto files = *document_files_for(folder + "/june", ".htm", manager().dictionaries_folder());
    EXPECT_NE(read_file(files.companion + "/Message_Files/Message_Body.htm").find("Dear reader, and friends"),
        std::string::npos);

    // Reopening the anchor after DoFileSave must show the typed words and an unmodified document,
    // so the edited body, not the first save's, is what opens.
    open(anchor);
    EXPECT_NE(body_text().find("Dear reader, and friends"), std::string::npos) << body_text();
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(talverin_view, text_typed_at_the_edge_of_a_marked_object_goes_beside_it)
{
    const std::string start = "<!--Quorbis-object-start-->";
    const std::string end = "<!--Quorbis-object-end-->";
    // Builds one paragraph's inner markup: the word Line, a marked link object, then a marked
    // picture object. n numbers the ids, so each paragraph's link and picture can be found and
    // checked alone.
    const auto line = [&](int n, const std::string& link_text) {
        const auto id = std::to_string(n);
        return "Line " + start + "<A href=\"http://example.com/M\" id=\"link" + id + "\" quorbis_id=\"hyperlink" + id
            + "\">" + link_text + "</A>" + end + start + "<IMG id=\"pic" + id + "\" src=\"p.gif\" quorbis_id=\"picture"
            + id + "\">" + end;
    };
    std::string page = "<html><body>";
    // Three paragraphs line0 to line2, one per row, so typing in one row leaves the markup the
    // next row expects.
    for (int n = 0; n < 3; ++n)
        page += "<p id=\"line" + std::to_string(n) + "\">" + line(n, "site") + "</p>";
    new_message(page + "</body></html>");
    // Each row gives where the caret goes and the markup the paragraph must hold after X is typed
    // there.
    struct row {
        bool at_end;
        long step; // characters from that edge into the link's text
        std::string typed;
    } rows[] = {
        {true, 0, line(0, "site")},
        {false, 0, line(1, "site")},
        {false, 2, line(2, "siXte")},
    };
    // Row 0 (caret at the link's end): X lands after the link's end marker and before the
    // picture's start marker.
    rows[0].typed.insert(rows[0].typed.find(end) + end.size(), "X");
    // Row 1 (caret at the link's start): X lands before the link's start marker, right after the
    // word Line.
    rows[1].typed.insert(rows[1].typed.find(start), "X");
    for (int n = 0; n < 3; ++n) {
        const auto& r = rows[n];
        auto range = pair().document->selection()->create_range();
        ASSERT_EQ(range->move_to_element_text(pair().document->all()->item("link" + std::to_string(n))), html::S_OK);
        // collapse(true) puts the caret at the text's start and collapse(false) at its end. Row 2
        // starts at the front and steps 2 characters, so X goes between "si" and "te" inside the
        // link, giving "siXte".
        range->collapse(!r.at_end);
        if (r.step != 0) {
            range->move_start("character", r.step);
            range->collapse(true);
        }
        range->select();
        pair().document->input().type_text("X");
        std::string typed;
        pair().document->all()->item("line" + std::to_string(n))->inner_html(typed);
        EXPECT_EQ(typed, r.typed) << n;
    }
}

// A letter typed inside a bookmark goes before it, outside its markers: typed inside them it
// would go with the bookmark at the next Backspace there.
TEST_F(talverin_view, text_typed_in_a_bookmark_goes_before_the_bookmark_object)
{
    // The bookmark anchor holds two non-breaking spaces, so caret_in_text("mark", 1) puts the
    // caret between them, inside the object's markers.
    const std::string bookmark = "<!--Quorbis-object-start--><A id=\"mark\" name=\"mark1\">&nbsp;&nbsp;</A><!--Quorbis-object-end-->";
    new_message("<html><body><p id=\"line\">ab" + bookmark + "cd</p></body></html>");
    caret_in_text("mark", 1);
    // The key goes down before its text is typed, so the view's key handling sees the caret inside
    // the bookmark before any character is inserted.
    pair().document->input().key_down('H');
    pair().document->input().type_text("H");
    std::string typed;
    pair().document->all()->item("line")->inner_html(typed);
    EXPECT_EQ(typed, "abH" + bookmark + "cd");
}

// Enter in a DIV is split by the view's own key handling; one Undo takes the whole Enter back
// and one Redo makes it again.
TEST_F(talverin_view, one_undo_takes_back_one_enter)
{
    const std::string line = "<DIV align=\"center\" id=\"d\">abcd</DIV>";
    new_message("<html><body>" + line + "</body></html>");
    // Caret after "ab"; key code 13 is Enter, which the view itself splits within the centred DIV.
    caret_in_text("d", 2);
    const auto body = [&] {
        std::string html;
        pair().document->body()->inner_html(html);
        return html;
    };
    pair().document->input().key_down(13);
    const auto split = body();
    // The split must differ from the original, or the Undo check below would pass without anything
    // being taken back.
    ASSERT_NE(split, line);
    view().commands().execute(ID_EDIT_UNDO);
    EXPECT_EQ(body(), line);
    view().commands().execute(ID_EDIT_REDO);
    EXPECT_EQ(body(), split);
}

// Typing over a selection that runs from the text into a link replaces the text's part and
// the link's part, and the link stays whole in its markers; one Undo takes it all back.
TEST_F(talverin_view, typing_over_part_of_a_link_leaves_the_link_whole)
{
    const auto object = [](const char* text) {
        return std::string("<!--Quorbis-object-start--><A href=\"http://x/\" id=\"a\" quorbis_id=\"hyperlink2\">") + text
            + "</A><!--Quorbis-object-end-->";
    };
    // The paragraph is "ab", then a marked link whose text is "Link", then "cd".
    const std::string line = "ab" + object("Link") + "cd";
    new_message("<html><body><p id=\"p\">" + line + "</p></body></html>");
    auto& markup = pair().document->markup();
    // from records the caret after "a" in the paragraph; unused takes the other end of the
    // collapsed selection and is ignored.
    caret_in_text("p", 1);
    auto from = markup.create_pointer();
    auto unused = markup.create_pointer();
    markup.move_pointers_to_range(*editing::get_selection_text_range(pair()), *from, *unused);
    // to records the caret after "Li" inside the link, so the range runs from "a|b" to "Li|nk"
    // across the link's start marker.
    caret_in_text("a", 2);
    auto to = markup.create_pointer();
    markup.move_pointers_to_range(*editing::get_selection_text_range(pair()), *to, *unused);
    auto range = pair().document->selection()->create_range();
    // The range is built from two markup pointers because a single text-range move cannot start
    // outside the link and end inside it.
    ASSERT_EQ(markup.move_range_to_pointers(*from, *to, *range), html::S_OK);
    range->select();
    pair().document->input().type_text("Q");
    const auto line_now = [&] {
        std::string html;
        pair().document->all()->item("p")->inner_html(html);
        return html;
    };
    // "b" and "Li" are replaced by Q. The Q stays before the start marker, and the link keeps "nk"
    // inside its markers with its id and quorbis_id.
    EXPECT_EQ(line_now(), "aQ" + object("nk") + "cd");
    view().commands().execute(ID_EDIT_UNDO);
    EXPECT_EQ(line_now(), line);
}

TEST_F(talverin_view, file_save_and_save_as_reach_the_message_document)
{
    new_message(letter);
    // The host is primed with one file-dialog answer naming july.htm, which Save As takes as the
    // new anchor path.
    host.expect_file_dialog({{}, {folder + "/july.htm"}});
    ASSERT_TRUE(doc().commands().execute(ID_FILE_SAVE_AS));
    const auto files = *document_files_for(folder + "/july", ".htm", manager().dictionaries_folder());
    // Save As moves the document's path name to the anchor that document_files_for gives for the
    // chosen base path.
    EXPECT_EQ(doc().GetPathName(), files.anchor);
    const auto body = files.companion + "/Message_Files/Message_Body.htm";
    EXPECT_NE(read_file(body).find("Dear reader,"), std::string::npos);

    type_after("greeting", " and friends");
    // After Save As, ID_FILE_SAVE writes to the same companion body without another dialog and
    // clears the modified flag.
    ASSERT_TRUE(doc().commands().execute(ID_FILE_SAVE));
    EXPECT_NE(read_file(body).find("Dear reader, and friends"), std::string::npos);
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(talverin_view, the_page_is_written_with_the_form_wrapper_validation_and_head)
{
    // quorbis_required on the input is what makes the saved page carry the validation script
    // checked below.
    new_message("<html><head></head><body><p>Name <input name=\"who\" quorbis_required></p></body></html>");
    // page_flags_save gives the page as it is written to disk, with the GENERATOR meta added to
    // the head.
    auto plain = view().GetPageHTML(page_flags_save);
    EXPECT_NE(plain.find("name=GENERATOR>"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("<form"), std::string::npos) << "no wrapper outside Form Creation mode";
    EXPECT_NE(plain.find("quorbis_validation_script"), std::string::npos) << plain;

    view().set_form_creation_mode(true);
    // Empty, mixed-case and unrelated registration values all still give one wrapper with the same
    // name and onsubmit.
    for (const char* registration : {"", "Quennet", "qUENNET", "other"}) {
        ASSERT_EQ(profile.write_string("broadcast", "FormRegistration", registration), platform::registry::status::ok);
        auto wrapped = view().GetPageHTML(page_flags_save);
        EXPECT_NE(wrapped.find("name=\"quorbis_form\" onsubmit=\"return(quorbis_form_validation());\""),
            std::string::npos)
            << registration << ": " << wrapped;
        // find and rfind meet only when "<form" occurs once; the check above shows there is at
        // least one.
        EXPECT_EQ(wrapped.find("<form"), wrapped.rfind("<form")) << "one wrapper: " << wrapped;
    }

    // Loading the blank start page turns Form Creation mode off.
    view().LoadBlankPage();
    EXPECT_FALSE(view().form_creation_mode()) << "the start page ends Form Creation mode";
}

// Lists the plain file names in a folder, sorted so two listings compare equal whatever order the
// directory gives.
std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(talverin_view, page_text_is_read_through_the_page_loader_from_a_page_that_goes_again)
{
    new_message("<html><body><p>Hello <b>there</b></p></body></html>");
    // The conversion set up in the fixture records each call; clearing it first leaves only the
    // calls GetPageText makes.
    auto& loader = static_cast<RecordingConversion&>(*context.conversion);
    loader.calls.clear();
    const auto before = files_in(manager().GetTempFolder());
    EXPECT_NE(view().GetPageText(true).find("Hello there"), std::string::npos);
    // Exactly one call goes to the loader, and the temp folder keeps the same files, so reading
    // the text leaves nothing behind.
    EXPECT_EQ(loader.calls, std::vector<std::string> {"get_page_text"});
    EXPECT_EQ(files_in(manager().GetTempFolder()), before);
}

TEST_F(talverin_view, a_new_message_is_unchanged_until_its_page_shows_something)
{
    // A page of only a white background and a non-breaking space counts as unchanged. That is also
    // why the second new_message raises no save question.
    new_message("<html><body bgcolor=\"#FFFFFF\">&nbsp;</body></html>");
    EXPECT_FALSE(doc().IsModified());
    new_message("<html><body><p>typed</p></body></html>");
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(talverin_view, insert_commands_are_disabled_on_a_selected_control_and_lists_reach_the_editor)
{
    new_message("<html><body><p id=\"text\">words</p><img id=\"picture\" src=\"a.gif\"></body></html>");
    // With the caret in text after load, the list-element insert is enabled.
    platform::ui::CmdUI list {ID_INSERT_LIST_ELEMENT};
    view().commands().update(list);
    EXPECT_TRUE(list.enabled);
    platform::ui::CmdUI picture {ID_INSERT_PICTURE};
    view().commands().update(picture);
    EXPECT_FALSE(picture.enabled) << "no picture dialog is bound";

    // Empty text only places the caret at the end of "words", which ID_BULLET then turns into a
    // list item.
    type_after("text", "");
    ASSERT_TRUE(view().commands().execute(ID_BULLET));
    std::string body;
    pair().document->body()->inner_html(body);
    EXPECT_NE(body.find("<UL>"), std::string::npos) << body;

    // Single spacing starts unchecked and shows checked once the command has run at the caret.
    platform::ui::CmdUI spacing {ID_SINGLE_SPACING};
    view().commands().update(spacing);
    EXPECT_FALSE(spacing.checked);
    ASSERT_TRUE(view().commands().execute(ID_SINGLE_SPACING));
    view().commands().update(spacing);
    EXPECT_TRUE(spacing.checked);

    // Once the picture is a control selection, the list insert is disabled.
    ASSERT_EQ(pair().document->selection()->select_control(pair().document->all()->item("picture")), html::S_OK);
    view().commands().update(list);
    EXPECT_FALSE(list.enabled);
}

// Radio g1 and checkbox cb share the name g, while radio h1 has its own group h. This lets a new
// radio button in group g be shown to clear only g1. The page has five inputs: who, g1, h1, cb and
// send.
const std::string two_forms = "<html><body><p id=\"text\">words</p>"
                              "<form id=\"f1\"><p>Name <input type=\"text\" name=\"who\" id=\"who\"></p></form>"
                              "<form id=\"f2\"><input type=\"radio\" name=\"g\" id=\"g1\" checked>"
                              "<input type=\"radio\" name=\"h\" id=\"h1\" checked><input type=\"checkbox\" name=\"g\" id=\"cb\" checked>"
                              "<input type=\"submit\" id=\"send\" name=\"send\"></form><img id=\"picture\" src=\"a.gif\"></body></html>";

// Answers every hit test with the element held in under, whatever point is asked; a default under
// gives no element.
struct point_at final : html::hit_test_port {
    html::element_ptr under;
    html::element_ptr element_at(html::point) override { return under; }
};

TEST_F(talverin_view, form_creation_mode_removes_the_forms_and_enables_the_field_commands)
{
    new_message(two_forms);
    type_after("text", "");
    platform::ui::CmdUI field {ID_FORM_ONE_LINE_TEXT};
    view().commands().update(field);
    EXPECT_FALSE(field.enabled) << "the mode is off";
    ASSERT_TRUE(view().commands().execute(ID_FORM_CREATION));
    EXPECT_TRUE(view().form_creation_mode());
    // Form Creation mode removes the form elements but keeps their fields and text, so the who
    // input and the word Name remain.
    EXPECT_EQ(pair().document->forms()->length(), 0);
    EXPECT_NE(pair().document->all()->item("who"), nullptr);
    EXPECT_NE(body_text().find("Name"), std::string::npos);
    // The loop takes every id from ID_FORM_ONE_LINE_TEXT to ID_FORM_DROP_DOWN as a form-field
    // command to be enabled in the mode.
    for (int id = ID_FORM_ONE_LINE_TEXT; id <= ID_FORM_DROP_DOWN; ++id) {
        platform::ui::CmdUI ui {id};
        view().commands().update(ui);
        EXPECT_TRUE(ui.enabled) << id;
    }
    ASSERT_EQ(pair().document->selection()->select_control(pair().document->all()->item("picture")), html::S_OK);
    view().commands().update(field);
    EXPECT_FALSE(field.enabled) << "a control is selected";

    ASSERT_EQ(pair().document->selection()->empty(), html::S_OK);
    // After the control selection is emptied, the caret goes back into text so the one-line text
    // command is enabled again.
    type_after("text", "");
    host.expect_dialog(150, [](platform::ui::testing::DialogDriver& d) {
        // Quotes and angle brackets in the typed value must come back as the field's value
        // unchanged.
        d.type(1012, "a \"quoted\" <value>");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_FORM_ONE_LINE_TEXT));
    // The first text box made is given the id edit1.
    auto box = pair().document->all()->item("edit1");
    ASSERT_NE(box, nullptr);
    html::value typed;
    box->get(html::facet::input, "value", typed);
    EXPECT_EQ(typed.to_text(), "a \"quoted\" <value>");
    // Running ID_FORM_CREATION again switches the mode back off.
    ASSERT_TRUE(view().commands().execute(ID_FORM_CREATION));
    EXPECT_FALSE(view().form_creation_mode());
}

TEST_F(talverin_view, form_field_properties_opens_the_dialog_of_the_field_under_the_point)
{
    new_message("<html><body><p id=\"p\">x</p><input id=\"text\" type=\"TEXT\" name=\"a\"><input id=\"checkbox\" "
                "type=\"checkbox\" name=\"b\"><input id=\"radio\" type=\"radio\" name=\"c\"><input id=\"button\" "
                "type=\"button\" name=\"d\"><input id=\"reset\" type=\"reset\" name=\"e\"><input id=\"submit\" "
                "type=\"submit\" name=\"f\"><input id=\"hidden\" type=\"hidden\" name=\"g\"><input id=\"image\" "
                "type=\"image\" name=\"h\"><input id=\"password\" type=\"password\" name=\"i\"><textarea id=\"area\" "
                "name=\"j\"></textarea><label id=\"label\" name=\"k\">l</label><select id=\"select\" name=\"m\">"
                "</select></body></html>");
    // The port stays installed for the whole loop; setting port.under alone retargets the
    // properties command at another field.
    point_at port;
    pair().document->set_hit_test(&port);
    // The point is arbitrary, since point_at ignores it; the menu is opened once before the
    // commands are asked about the element under the point.
    ASSERT_TRUE(view().site()->show_context_menu({3, 4}));
    struct case_ {
        std::string id;
        int dialog; // 0: none
        bool enabled;
    };
    // A dialog of 0 means none is expected. image and password are enabled yet open no dialog, and
    // the paragraph p disables the command.
    const case_ cases[] = {{"text", 150, true}, {"checkbox", 170, true}, {"radio", 152, true}, {"button", 171, true},
        {"reset", 171, true}, {"submit", 171, true}, {"hidden", 263, true}, {"image", 0, true},
        {"password", 0, true}, {"area", 192, true}, {"label", 210, true}, {"select", 194, true}, {"p", 0, false}};
    for (const auto& c : cases) {
        port.under = pair().document->all()->item(c.id);
        platform::ui::CmdUI ui {ID_FORM_FIELD_PROPERTIES};
        view().commands().update(ui);
        EXPECT_EQ(ui.enabled, c.enabled) << c.id;
        int opened = 0;
        if (c.dialog != 0)
            host.expect_dialog(c.dialog, [&](platform::ui::testing::DialogDriver& d) {
                opened = d.current().id();
                d.cancel();
            });
        view().commands().execute(ID_FORM_FIELD_PROPERTIES);
        // opened keeps 0 unless a dialog ran, so a dialog that opens unexpectedly, or fails to
        // open, fails the comparison.
        EXPECT_EQ(opened, c.dialog) << c.id;
        // No scripted answer may be left over for the next case.
        EXPECT_EQ(host.pending(), 0u) << c.id;
    }
    pair().document->set_hit_test(nullptr);
}

TEST_F(talverin_view, only_ok_on_a_submit_button_sets_the_secure_submission)
{
    using platform::ui::testing::DialogDriver;
    new_message(two_forms);
    ASSERT_TRUE(view().commands().execute(ID_FORM_CREATION));
    // Each push button is inserted at the end of "words", with the button dialog driven by the
    // given script.
    const auto insert_button = [&](std::function<void(DialogDriver&)> script) {
        type_after("text", "");
        host.expect_dialog(171, std::move(script));
        ASSERT_TRUE(view().commands().execute(ID_FORM_PUSH_BUTTON));
    };
    insert_button([](DialogDriver& d) {
        d.click(1109);
        d.click(1084);
        d.ok();
    });
    // Only the first button, confirmed with OK, turns secure submission on.
    EXPECT_TRUE(view().secure_submission());
    insert_button([](DialogDriver& d) { d.cancel(); });
    EXPECT_TRUE(view().secure_submission()) << "a cancelled button leaves it";
    insert_button([](DialogDriver& d) {
        d.click(1110);
        d.ok();
    });
    // The dialog's confirmed OK here leaves secure submission as it was.
    EXPECT_TRUE(view().secure_submission()) << "a reset button leaves it";

    point_at port;
    // send is the page's existing submit button, opened below through the properties command under
    // the point.
    port.under = pair().document->all()->item("send");
    pair().document->set_hit_test(&port);
    ASSERT_TRUE(view().site()->show_context_menu({3, 4}));
    host.expect_dialog(171, [](DialogDriver& d) {
        // The existing submit button's dialog opens with control 1084 checked, mirroring the
        // secure submission set above.
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1084));
        d.click(1084);
        d.cancel();
    });
    view().commands().execute(ID_FORM_FIELD_PROPERTIES);
    // Toggling 1084 and then cancelling leaves the secure submission unchanged.
    EXPECT_TRUE(view().secure_submission()) << "cancelling an existing submit button leaves it";
    host.expect_dialog(171, [](DialogDriver& d) {
        d.click(1084);
        d.ok();
    });
    view().commands().execute(ID_FORM_FIELD_PROPERTIES);
    // The same toggle confirmed with OK clears secure submission.
    EXPECT_FALSE(view().secure_submission());
    pair().document->set_hit_test(nullptr);
}

TEST_F(talverin_view, a_checked_new_radio_button_clears_only_its_own_group)
{
    new_message(two_forms);
    ASSERT_TRUE(view().commands().execute(ID_FORM_CREATION));
    type_after("text", "");
    host.expect_dialog(152, [](platform::ui::testing::DialogDriver& d) {
        // Naming the new radio button g puts it in g1's group.
        d.select(1019, "g");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_FORM_RADIO_BUTTON));
    const auto checked = [&](std::string_view id) {
        html::value v;
        pair().document->all()->item(id)->get(html::facet::input, "checked", v);
        return v.to_int32() != 0;
    };
    // Checking the new g radio clears g1 only. h1, in group h, and the checkbox cb, which only
    // shares the name g, stay checked.
    EXPECT_FALSE(checked("g1"));
    EXPECT_TRUE(checked("h1"));
    EXPECT_TRUE(checked("cb"));
    // Six inputs: the five of two_forms plus the new radio button.
    EXPECT_EQ(pair().document->all()->tags("INPUT")->length(), 6);
}

TEST_F(talverin_view, inserts_in_a_row_all_stay_in_their_order)
{
    struct insert {
        int command;
        int dialog;
        // A fragment of markup the inserted item leaves in the body; the loop below searches for
        // these in order.
        const char* made; // what the body holds of it
    };
    const insert text_box {ID_FORM_ONE_LINE_TEXT, 150, "<INPUT name=\"edit"};
    const insert table {ID_INSERT_TABLE, 159, "<TABLE"};
    const insert check_box {ID_FORM_CHECK_BOX, 170, "type=\"checkbox\""};
    const std::vector<std::vector<insert>> runs = {{text_box, table}, {table, text_box, check_box}, {check_box, check_box}};
    for (const auto& inserts : runs) {
        // Every run after the first opens a new message over the last one's unsaved inserts, so
        // the save question is scripted and answered No.
        if (&inserts != &runs.front()) // the last run's changes may go
            host.expect_message("Save changes to Untitled?",
                platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDNO);
        new_message("<html><body><p id=\"text\">words</p><p>after</p></body></html>");
        ASSERT_TRUE(view().commands().execute(ID_FORM_CREATION));
        type_after("text", "");
        for (const insert& one : inserts) {
            // Each insert's dialog is confirmed unchanged with OK.
            host.expect_dialog(one.dialog, [](platform::ui::testing::DialogDriver& d) { d.ok(); });
            ASSERT_TRUE(view().commands().execute(one.command)) << one.command;
        }
        std::string body;
        pair().document->body()->inner_html(body);
        std::size_t at = body.find("words");
        for (const insert& one : inserts) {
            // The search starts just past the previous match, so each fragment must follow the one
            // before it. For {text_box, table}, "<INPUT name=\"edit" is searched after "words",
            // then "<TABLE" after that.
            at = body.find(one.made, at);
            ASSERT_NE(at, std::string::npos) << "after the inserts before it: " << one.made << " in " << body;
            ++at;
        }
        // All inserts must also come before the following "after" paragraph.
        EXPECT_LT(at, body.find("after")) << body;
    }
}

// A table with a caption, a first row holding the header cell a and the cell b, and a second row
// of the cells c and d.
const std::string two_by_two = "<html><body><p id=\"text\">words</p><table id=\"t\"><caption id=\"cap\">c</caption>"
                               "<tr id=\"r1\"><th id=\"a\">a</th><td id=\"b\">b</td></tr>"
                               "<tr><td id=\"c\">c</td><td id=\"d\">d</td></tr></table></body></html>";

TEST_F(talverin_view, table_commands_follow_the_component)
{
    struct case_ {
        int id;
        const char* after; // what the body then holds
    };
    // Each command id is paired with a markup fragment the body must hold after it runs with the
    // caret at the end of header cell a.
    const case_ cases[] = {
        {32868, "<TR>\r\n<TD></TD>\r\n<TD></TD></TR>\r\n<TR id=\"r1\">"},
        {32869, "<TR id=\"r1\">\r\n<TD></TD>\r\n<TH id=\"a\">"},
        {32870, "<CAPTION id=\"cap\">c</CAPTION>\r\n<TR>"},
        {32871, "<TR id=\"r1\">\r\n<TD id=\"b\">"},
        {32874, "<TR id=\"r1\">\r\n<TD></TD>\r\n<TH id=\"a\">"},
        {32875, "<TR id=\"r1\">\r\n<TD id=\"b\">"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh table, so one command's change does not shift where the
        // next case's fragment is found.
        new_message(two_by_two);
        type_after("a", "");
        platform::ui::CmdUI ui {c.id};
        view().commands().update(ui);
        EXPECT_TRUE(ui.enabled) << c.id;
        ASSERT_TRUE(view().commands().execute(c.id));
        std::string body;
        pair().document->body()->inner_html(body);
        EXPECT_NE(body.find(c.after), std::string::npos) << c.id << ": " << body;
        // The next new message first asks about this one's changes; they may go.
        host.expect_message("Save changes to Untitled?",
            platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDNO);
    }
    new_message(two_by_two);
    type_after("a", "");
    // For every id from 32868 to 32875, the view's enabled state must match the editor's status
    // for the number table_command_number maps that id to.
    for (int id = 32868; id <= 32875; ++id) {
        platform::ui::CmdUI ui {id};
        view().commands().update(ui);
        std::uint32_t flags = 0;
        pair().target->query_status(html::edit_command_group, table_command_number(id), flags);
        EXPECT_EQ(ui.enabled, (flags & html::OLECMDF_ENABLED) != 0) << id;
    }
    auto range = pair().document->selection()->create_range();
    // Selecting the text of row r1 covers both of its cells, which the merge command then joins
    // into one cell spanning two columns.
    ASSERT_EQ(range->move_to_element_text(pair().document->all()->item("r1")), html::S_OK);
    range->select();
    ASSERT_TRUE(view().commands().execute(32872));
    std::string body;
    pair().document->body()->inner_html(body);
    EXPECT_NE(body.find("colspan=\"2\""), std::string::npos) << body;
    // The split command taken on the merged cell removes the column span again.
    ASSERT_TRUE(view().commands().execute(32873));
    pair().document->body()->inner_html(body);
    EXPECT_EQ(body.find("colspan"), std::string::npos) << body;
    // An id outside the mapped set gives -1.
    EXPECT_EQ(table_command_number(32867), -1);
}

TEST_F(talverin_view, table_properties_follow_the_element_under_the_point)
{
    new_message(two_by_two);
    point_at port;
    pair().document->set_hit_test(&port);
    ASSERT_TRUE(view().site()->show_context_menu({3, 4}));
    // Gives the enabled states of the table, caption and cell properties commands, in that order,
    // with the given element under the point.
    const auto enabled = [&](std::string_view id) {
        port.under = pair().document->all()->item(id);
        std::vector<bool> states;
        for (int command : {ID_TABLE_PROPERTIES, ID_CAPTION_PROPERTIES, ID_CELL_PROPERTIES}) {
            platform::ui::CmdUI ui {command};
            view().commands().update(ui);
            states.push_back(ui.enabled);
        }
        return states;
    };
    EXPECT_EQ(enabled("text"), (std::vector<bool> {false, false, false}));
    // A header cell counts as a cell for properties, and the table properties command reaches its
    // table.
    EXPECT_EQ(enabled("a"), (std::vector<bool> {true, false, true})) << "a header cell";
    EXPECT_EQ(enabled("cap"), (std::vector<bool> {true, true, false}));

    host.expect_dialog(205, [](platform::ui::testing::DialogDriver& d) {
        // 1091 starts checked for a caption without a placement; clicking 1092 and OK places the
        // caption at the bottom.
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1091));
        d.click(1092);
        d.ok();
    });
    view().commands().execute(ID_CAPTION_PROPERTIES);
    html::value place;
    pair().document->all()->item("cap")->get(html::facet::caption, "vAlign", place);
    EXPECT_EQ(place.to_text(), "bottom");
    // The align that most readers place a caption by goes with it, and is read when vAlign
    // says nothing.
    pair().document->all()->item("cap")->get_attribute("align", place);
    EXPECT_EQ(place.to_text(), "bottom");
    bool removed = false;
    // With valign removed, only align="bottom" tells the caption's place.
    ASSERT_EQ(pair().document->all()->item("cap")->remove_attribute("valign", removed), html::S_OK);
    ASSERT_TRUE(removed);
    host.expect_dialog(205, [](platform::ui::testing::DialogDriver& d) {
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1092)) << "at the bottom, by its align";
        d.ok();
    });
    view().commands().execute(ID_CAPTION_PROPERTIES);
    pair().document->all()->item("cap")->get_attribute("align", place);
    EXPECT_EQ(place.to_text(), "bottom");

    port.under = pair().document->all()->item("a");
    host.expect_dialog(159, [](platform::ui::testing::DialogDriver& d) {
        // Field 117 shows "2" for this table when its dialog opens.
        EXPECT_EQ(d.current().GetDlgItemText(117), "2");
        d.select(1080, "Right");
        d.ok();
    });
    view().commands().execute(ID_TABLE_PROPERTIES);
    html::value align;
    // Choosing Right in 1080 sets the whole table's align, even though the element under the point
    // is the header cell.
    pair().document->all()->item("t")->get(html::facet::table, "align", align);
    EXPECT_EQ(align.to_text(), "right");
    std::string before_cell;
    pair().document->body()->inner_html(before_cell);
    host.expect_dialog(209, [](platform::ui::testing::DialogDriver& d) {
        d.select(1103, "Bottom");
        d.click(1085);
        d.ok();
    });
    // The cell dialog changes vAlign and, through the click on 1085, something more; one Undo must
    // bring back before_cell exactly.
    view().commands().execute(ID_CELL_PROPERTIES);
    pair().document->all()->item("a")->get(html::facet::cell, "vAlign", align);
    EXPECT_EQ(align.to_text(), "bottom");
    // One Undo takes the dialog's changes back together.
    view().commands().execute(ID_EDIT_UNDO);
    std::string after_undo;
    pair().document->body()->inner_html(after_undo);
    EXPECT_EQ(after_undo, before_cell);
    pair().document->set_hit_test(nullptr);

    type_after("text", "");
    host.expect_dialog(159, [](platform::ui::testing::DialogDriver& d) {
        // Clearing field 118 before OK still makes a table.
        d.type(118, "");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_INSERT_TABLE));
    EXPECT_EQ(pair().document->all()->tags("TABLE")->length(), 2);
    // The old table has three TD cells (b, c, d; a is a TH), so 3 + 4 means the new table adds
    // four.
    EXPECT_EQ(pair().document->all()->tags("TD")->length(), 3 + 4);
}

TEST_F(talverin_view, the_html_preview_shows_the_saved_page_from_the_working_folder)
{
    new_message("<html><head><title>June</title></head><body><p>news <img src=\"logo.gif\"></p></body></html>");
    ASSERT_TRUE(view().commands().execute(ID_PREVIEW_HTML));
    // The preview is shown once through the host, which records the shown file and its text.
    ASSERT_EQ(host.pages_shown.size(), 1u);
    const auto& shown = host.pages_shown[0];
    EXPECT_EQ(shown.title, "HTML Document Preview");
    // The preview file is written in the manager's temp folder and is gone once it has been shown,
    // so only the host's copy of its text is left to check.
    EXPECT_EQ(fs::path(shown.file).parent_path(), fs::path(manager().GetTempFolder()));
    EXPECT_FALSE(fs::exists(shown.file));
    const auto& page = host.page_texts[0];
    EXPECT_NE(page.find("<TITLE>HTML Document Preview</TITLE>"), std::string::npos) << page;
    // The page's own title, June, is replaced; the picture reference stays.
    EXPECT_EQ(page.find("June"), std::string::npos) << page;
    EXPECT_NE(page.find("logo.gif"), std::string::npos) << page;
    // The preview text equals the page written with get_save_page_flags(0, true), with its title
    // set.
    EXPECT_EQ(page, set_page_title(view().GetPageHTML(get_save_page_flags(0, true)), "HTML Document Preview"));
}

TEST_F(talverin_view, the_program_binds_the_text_preview_and_the_spellers)
{
    ObjectDialogServices objects(context, manager());
    // The object dialog services live on this stack frame, so context.view_objects is reset before
    // every exit, the skip included.
    context.view_objects = &objects;
    // The non-breaking space and the object comment give no words to check, so only "teh" and
    // "heer" are asked about.
    new_message("<html><body><p>teh cat&nbsp;sat <b>heer</b>.</p><!--quorbis_object_start picture1--></body></html>");

    // The font name and size set here appear in the text preview's style as FONT-FAMILY and
    // FONT-SIZE.
    context.settings.current_font = "Arial";
    context.settings.size = 10;
    ASSERT_TRUE(view().commands().execute(ID_PREVIEW_AS_TEXT));
    ASSERT_EQ(host.pages_shown.size(), 1u);
    EXPECT_EQ(host.pages_shown[0].title, "Text Document Preview");
    EXPECT_NE(host.page_texts[0].find("FONT-FAMILY: 'Arial'; FONT-SIZE: 10pt"), std::string::npos) << host.page_texts[0];

    // A language without a dictionary: the registered speller only beeps.
    context.settings.spell_checker = 1;
    context.settings.lcid = 1049;
    ASSERT_TRUE(view().commands().execute(ID_CHECK_SPELLING));
    EXPECT_EQ(host.beeps, 1);

    context.settings.spell_checker = 0;
    // The remaining part needs the system's en_US dictionary file and is skipped when it is
    // absent.
    if (!fs::exists("/usr/share/hunspell/en_US.dic")) {
        context.view_objects = nullptr;
        GTEST_SKIP() << "Debian's en_US dictionary (hunspell-en-us) is not installed";
    }
    std::vector<std::string> asked;
    for (int i = 0; i < 2; ++i) {
        // Two spelling dialogs are scripted, one per misspelt word; each records the word shown
        // and takes the change offered.
        host.expect_dialog(editing::CSpellDialog::IDD, [&asked](platform::ui::testing::DialogDriver& d) {
            asked.push_back(d.current().GetDlgItemText(editing::CSpellDialog::IDC_WORD));
            d.click(editing::CSpellDialog::IDC_CHANGE);
        });
    }
    ASSERT_TRUE(view().commands().execute(ID_CHECK_SPELLING));
    EXPECT_EQ(asked, (std::vector<std::string> {"teh", "heer"}));
    std::string body;
    pair().document->body()->inner_html(body);
    // Both words are replaced where they stood, inside and outside the B element, and the rest of
    // the markup comes back unchanged.
    EXPECT_EQ(body, "<P>the cat&nbsp;sat <B>here</B>.</P><!--quorbis_object_start picture1-->");
    // Checking spelling makes a user dictionary file in the data location.
    EXPECT_TRUE(fs::exists(context.services.locations.data + "/user.dic"));
    context.view_objects = nullptr;
}


TEST(ImageMapCommand, MapNamesComeFromThePicturesFileNameAndAreSafeInMarkup)
{
    const struct {
        const char* path;
        const char* name;
    } rows[] = {
        {"/p/My Pictures/logo.gif", "logo_gif"},
        {"/p/pictures/logo", "logo"},
        {"logo.gif", "logo_gif"},
        {"/p/photo.jpeg", "photo_jpe"},
        {"/p/a\"b<c&d#e.png", "a_b_c_d_e_png"},
        {"/cgi/show?file=sun.gif", "sun_gif"},
        {"/p/snow-2.GIF", "snow-2_GIF"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(image_map_name(row.path), row.name) << row.path;
}

TEST(ImageMapCommand, AddressesAreDecodedFileUrlsBecomePathsAndOneSlashGoes)
{
    const struct {
        const char* href;
        area_address normal;
    } rows[] = {
        {"file:///tmp/a.zip", {"/tmp/a.zip", true}},
        {"file:///tmp/My%20Files/a.zip", {"/tmp/My Files/a.zip", true}},
        {"/tmp/My Files/a.zip", {"/tmp/My Files/a.zip", true}},
        {"Files/a.zip", {"Files/a.zip", true}},
        {"http://example.com/", {"http://example.com", false}},
        {"http://example.com/a//", {"http://example.com/a/", false}},
        {"HTTP://Example.com/Case", {"HTTP://Example.com/Case", false}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(normalise_area_address(row.href), row.normal) << row.href;
    // A relative picture source joins the working folder, a file URL is decoded to its path, and
    // an absolute path stays as it is.
    EXPECT_EQ(picture_path_of("logo.gif", "/work/tfc1"), "/work/tfc1/logo.gif");
    EXPECT_EQ(picture_path_of("file:///tmp/My%20Pictures/logo.gif", "/w"), "/tmp/My Pictures/logo.gif");
    EXPECT_EQ(picture_path_of("/abs/logo.gif", "/w"), "/abs/logo.gif");
}

// A stand-in for the image-map editor: it keeps the map it was handed and its arguments,
// then writes the edited map it was given (none: it leaves the file as it was).
struct image_map_editing : talverin_view {
    // fake is the editor program written by editor_writes; handed keeps a copy of the map the
    // command gave it, and arguments keeps its command line.
    std::string fake = folder + "/fake-kestrom";
    std::string handed = folder + "/handed.map";
    std::string arguments = folder + "/arguments";
    // Each pull-file download started appears here as its address followed by its number.
    std::vector<std::string> downloads;

    struct recording_downloads final : DownloadStarter {
        std::vector<std::string>& seen;
        explicit recording_downloads(std::vector<std::string>& into) : seen(into) { }
        // Object downloads are ignored; only pull-file starts are recorded.
        void start_object(const std::string&, const std::string&, std::int32_t, int, bool, std::uintptr_t,
            std::uint64_t) override { }
        void start_pull_file(const std::string&, const std::string&, const std::string& pull_address,
            const std::string&, std::int32_t id, bool, bool, std::uintptr_t, std::uint64_t) override
        {
            seen.push_back(pull_address + " " + std::to_string(id));
        }
    } starter {downloads};

    // The starter is a member, so the destructor clears the context's pointer to it before it is
    // gone.
    image_map_editing() { context.download_starter = &starter; }
    ~image_map_editing() { context.download_starter = nullptr; }

    void editor_writes(const std::optional<std::string>& edited)
    {
        std::ofstream script(fake);
        // The script writes each argument on its own line to arguments and takes the map path from
        // the argument starting with -f. It then copies that map to handed before anything is
        // changed.
        script << "#!/bin/sh\nfor a; do echo \"$a\"; case \"$a\" in -f*) map=\"${a#-f}\";; esac; done > '" << arguments
               << "'\ncp \"$map\" '" << handed << "'\n";
        // With an edited map, the script overwrites the handed-over file through a quoted heredoc,
        // so quotes and dollar signs in the map reach it literally. Without one, the file stays as
        // the command wrote it.
        if (edited)
            script << "cat > \"$map\" <<'EOF'\n" << *edited << "\nEOF\n";
        script.close();
        // The script must be executable for the command to start it.
        fs::permissions(fake, fs::perms::owner_all);
        context.kestrom_program = fake;
    }
    void page_with_picture(const std::string& body)
    {
        new_message("<html><head></head><body>" + body + "</body></html>");
        // Registering picture 1 under the title logo.gif is what lets the picture-choosing dialog
        // list it by that name.
        picture_record logo;
        logo.title = "logo.gif";
        logo.source = folder + "/logo.gif";
        manager().dictionary().known(0).pictures[1] = logo;
    }
    void run_command()
    {
        // The command first asks which picture to map; logo.gif is chosen, and everything else
        // runs without further dialogs.
        host.expect_dialog(CChooseImgDialog::IDD, [](platform::ui::testing::DialogDriver& driver) {
            driver.select(CChooseImgDialog::IDC_LIST, "logo.gif");
            driver.ok();
        });
        ASSERT_TRUE(view().commands().execute(ID_IMAGE_MAP_EDITOR));
        EXPECT_EQ(host.pending(), 0u);
    }
    std::string page() { return pair().document->html(); }
};

TEST_F(image_map_editing, the_edited_map_stands_before_the_picture_with_its_links_registered)
{
    page_with_picture("<p><a name=\"logo_gif\">top</a></p><map name=\"old\"><area shape=\"rect\" coords=\"0,0,5,5\" "
                      "href=\"Pages/Next.htm\" alt=\"Next\"></map><p>text</p><p><img src=\"logo.gif\" usemap=\"#old\" "
                      "width=\"120\" height=\"60\"></p>");
    editor_writes("<map name=\"imagemap\">\r\n"
                  "<area shape=\"rect\" coords=\"1,2,30,40\" href=\"http://Example.com/Shop/\" alt=\"Our &quot;Shop&quot;\" qbo=\"HyperLink\">\r\n"
                  "<area shape=\"rect\" coords=\"0,0,5,5\" href=\"Pages/Next.htm\" alt=\"Next\">\r\n"
                  "<area shape=\"poly\" coords=\"1,1,9,1,5,9\" href=\"http://files.example/Price%20List.pdf\" alt=\"Prices\" qbo=\"pullfile\">\r\n"
                  "</map>");
    run_command();
    const auto given = read_file(arguments);
    // The command line starts with the picture copied into the temp folder (-i), then the map file
    // (-f); the img's width and height follow as -w120 and -h60.
    EXPECT_EQ(given.find("-i" + manager().GetTempFolder() + "/logo.gif\n-f"), 0u) << given;
    EXPECT_NE(given.find("\n-w120\n-h60\n"), std::string::npos) << given;
    // An area without qbo is handed to the editor with its address as the page had it.
    EXPECT_NE(read_file(handed).find("href=\"Pages/Next.htm\" alt=\"Next\">"), std::string::npos) << "an area without qbo keeps its address";
    const auto html = page();
    const auto has = [&html](std::string_view text) { return core::find_ignoring_case(html, text) != std::string::npos; };
    // The edited map is named from the picture's file name, logo_gif, and stands before the img.
    const auto map = core::find_ignoring_case(html, "<map name=\"logo_gif\">");
    ASSERT_NE(map, std::string::npos) << html;
    EXPECT_LT(map, core::find_ignoring_case(html, "<img"));
    EXPECT_FALSE(has("name=\"old\"")) << "the old map is gone: " << html;
    // An A with the name logo_gif is left alone; only MAP elements count as maps.
    EXPECT_TRUE(has("<a name=\"logo_gif\">top</a>")) << "an anchor of the map's name is no map";
    EXPECT_TRUE(has("usemap=\"#logo_gif\""));
    // A qbo of "HyperLink" counts as hyperlink: the area is written with qbo="hyperlink" and gets
    // a quorbis_id, while the address keeps its case.
    EXPECT_NE(html.find("href=\"http://Example.com/Shop/\" shape=\"rect\" qbo=\"hyperlink\" quorbis_id=\"hyperlink"),
        std::string::npos)
        << "case kept, qbo in any case counts: " << html;
    EXPECT_NE(html.find("alt=\"Our &quot;Shop&quot;\""), std::string::npos) << "a quote stays inside its value";
    EXPECT_NE(html.find("alt=\"Next\" coords=\"0,0,5,5\" href=\"Pages/Next.htm\" shape=\"rect\">"), std::string::npos)
        << "an area without qbo keeps its address";
    // A pullfile area gets its own quorbis_id and starts one download.
    EXPECT_NE(html.find("qbo=\"pullfile\" quorbis_id=\"pullfile"), std::string::npos);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].substr(0, 37), "http://files.example/Price List.pdf 1") << downloads[0];
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(image_map_editing, a_click_to_goes_out_with_its_target_and_comes_back_with_its_page_and_number)
{
    // Click-to record 3 links the page's clickto3.htm to its target address.
    clickto_record known;
    known.target = "http://t.example/offer";
    known.file.source = "clickto3.htm";
    // The first area names click-to 3 by its quorbis_id; the second has qbo="clickto" but no
    // quorbis_id.
    page_with_picture("<map name=\"logo_gif\"><area shape=\"circ\" coords=\"5,5,4\" href=\"clickto3.htm\" qbo=\"clickto\" "
                      "quorbis_id=\"clickto3\"><area shape=\"rect\" coords=\"0,0,2,2\" href=\"x.htm\" qbo=\"clickto\"></map>"
                      "<img src=\"file://" + folder + "/logo.gif\" usemap=\"#logo_gif\">");
    manager().dictionary().known(0).clicktos[3] = known;
    editor_writes("<area shape=\"circ\" coords=\"6,6,4\" href=\"HTTP://T.example/offer\" alt=\"\" qbo=\"clickto\">");
    run_command();
    const auto out = read_file(handed);
    // Going out, the known area's href becomes its record's target; the area without quorbis_id
    // goes out with its own href.
    EXPECT_NE(out.find("href=\"http://t.example/offer\""), std::string::npos) << out;
    EXPECT_NE(out.find("href=\"x.htm\""), std::string::npos) << "an area without quorbis_id passes: " << out;
    const auto html = page();
    // The target comes back in other letters and is still matched. The area keeps its new coords
    // but gets back clickto3.htm and its quorbis_id, and the old coords are gone.
    EXPECT_NE(html.find("coords=\"6,6,4\" href=\"clickto3.htm\" shape=\"circ\" qbo=\"clickto\" quorbis_id=\"clickto3\""),
        std::string::npos)
        << html;
    EXPECT_EQ(html.find("coords=\"5,5,4\""), std::string::npos) << html;
}

TEST_F(image_map_editing, a_map_named_in_another_case_is_the_pictures_own_and_another_pictures_map_stays)
{
    // The picture's map is named in other letters than its usemap; another picture's file gives
    // the same map name and has its map.
    page_with_picture("<map name=\"map1\"><area shape=\"rect\" coords=\"0,0,5,5\" href=\"http://mine.example/\"></map>"
                      "<img src=\"logo.gif\" usemap=\"#Map1\">"
                      "<map name=\"logo_gif\"><area shape=\"rect\" coords=\"9,9,19,19\" href=\"http://other.example/\"></map>"
                      "<img src=\"my=logo.gif\" usemap=\"#logo_gif\">");
    // The edited map is written back for the picture whose usemap, #Map1, names map1 in other
    // letters.
    editor_writes("<area shape=\"rect\" coords=\"1,1,6,6\" href=\"http://mine.example/\">");
    run_command();
    EXPECT_NE(read_file(handed).find("http://mine.example/"), std::string::npos) << "the picture's own map is handed over";
    const auto html = page();
    EXPECT_EQ(core::find_ignoring_case(html, "name=\"map1\""), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"http://other.example/\""), std::string::npos) << "the other picture keeps its map: " << html;
    // The name logo_gif is taken by the other picture's map, so the edited map becomes logo_gif_2
    // and only the picture with the chosen source points to it.
    const auto own = core::find_ignoring_case(html, "<map name=\"logo_gif_2\">");
    ASSERT_NE(own, std::string::npos) << html;
    EXPECT_NE(html.find("usemap=\"#logo_gif_2\""), std::string::npos) << html;
    EXPECT_NE(html.find("usemap=\"#logo_gif\""), std::string::npos) << html;
}

// An area without a shape (a rectangle to a page) and the one for the rest of the picture
// go to the editor and come back from it.
TEST_F(image_map_editing, areas_without_a_drawn_shape_go_out_and_come_back)
{
    page_with_picture("<map name=\"logo_gif\"><area coords=\"0,0,5,5\" href=\"a.htm\">"
                      "<area shape=\"default\" href=\"b.htm\" alt=\"elsewhere\"></map>"
                      "<img src=\"logo.gif\" usemap=\"#logo_gif\">");
    editor_writes("<area shape=\"rect\" coords=\"0,0,5,5\" href=\"a.htm\" alt=\"\">\r\n"
                  "<area shape=\"circ\" coords=\"9,9,3\" nohref>\r\n"
                  "<area shape=\"default\" coords=\"\" href=\"http://rest.example/\" alt=\"elsewhere\" qbo=\"hyperlink\">");
    run_command();
    const auto out = read_file(handed);
    // The area without a shape goes out as a rect with its coords.
    EXPECT_NE(out.find("<area shape=\"rect\" coords=\"0,0,5,5\" href=\"a.htm\""), std::string::npos) << out;
    // The default area goes out with empty coords and its href and alt.
    EXPECT_NE(out.find("<area shape=\"default\" coords=\"\" href=\"b.htm\" alt=\"elsewhere\""), std::string::npos) << out;
    const auto html = page();
    EXPECT_NE(html.find("href=\"a.htm\" shape=\"rect\""), std::string::npos) << html;
    // The default area comes back as a hyperlink object with the new address.
    EXPECT_NE(html.find("href=\"http://rest.example/\" shape=\"default\" qbo=\"hyperlink\" quorbis_id=\"hyperlink"),
        std::string::npos)
        << html;
}

TEST_F(image_map_editing, a_side_given_as_a_share_of_the_page_is_left_to_the_picture)
{
    page_with_picture("<img src=\"logo.gif\" width=\"50%\" height=\"40\">");
    editor_writes(std::nullopt);
    run_command();
    const auto given = read_file(arguments);
    // A width given as a share of the page goes out as -w0, while the pixel height 40 is passed as
    // it is.
    EXPECT_NE(given.find("\n-w0\n-h40\n"), std::string::npos) << given;
}

TEST_F(image_map_editing, a_pull_file_named_by_its_path_travels_with_the_message)
{
    fs::create_directories(folder + "/My Files");
    std::ofstream(folder + "/My Files/price list.zip") << "zip";
    std::ofstream(folder + "/terms.zip") << "terms";
    page_with_picture("<img src=\"logo.gif\">");
    // One pull file is named by a plain path with a space in a folder name, the other by a file
    // URL.
    editor_writes("<area shape=\"rect\" coords=\"0,0,5,5\" href=\"" + folder + "/My Files/price list.zip\" qbo=\"pullfile\">\r\n"
                  "<area shape=\"rect\" coords=\"5,5,9,9\" href=\"file://" + folder + "/terms.zip\" qbo=\"pullfile\">");
    run_command();
    const auto html = page();
    const auto& pullfiles = manager().dictionary().known(0).pullfiles;
    ASSERT_EQ(pullfiles.size(), 2u) << html;
    // Both files are recorded as travelling with the message (pulled 0) and copied into the temp
    // folder under their titles.
    for (const auto& [number, record] : pullfiles) {
        EXPECT_EQ(record.file.pulled, 0) << record.file.source << " goes with the message";
        EXPECT_TRUE(fs::exists(manager().GetTempFolder() + "/" + record.file.title.str())) << record.file.title.str();
    }
    EXPECT_TRUE(downloads.empty()) << "a file on this machine is copied, not fetched";
}

TEST_F(image_map_editing, an_unsaved_map_or_an_editor_that_cannot_start_leaves_the_page_as_it_was)
{
    page_with_picture("<map name=\"logo_gif\"><area shape=\"rect\" coords=\"0,0,5,5\" nohref></map>"
                      "<img src=\"logo.gif\" usemap=\"#logo_gif\">");
    // Without an edited map the editor leaves its file as handed, and the page must match before
    // exactly.
    const auto before = page();
    editor_writes(std::nullopt);
    run_command();
    EXPECT_EQ(page(), before);

    // A program path that does not exist makes the start fail. execute is not asserted here, since
    // the command reports the failure in the message below instead.
    context.kestrom_program = folder + "/no-such-editor";
    host.expect_dialog(CChooseImgDialog::IDD, [](platform::ui::testing::DialogDriver& driver) {
        driver.select(CChooseImgDialog::IDC_LIST, "logo.gif");
        driver.ok();
    });
    // The message names the program and the system's error text.
    host.expect_message("The image map editor could not be started:\ncannot start " + context.kestrom_program
            + ": No such file or directory",
        platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
    view().commands().execute(ID_IMAGE_MAP_EDITOR);
    EXPECT_EQ(page(), before);
}


// The real editor, driven by the answers the command passes on to it.
TEST_F(image_map_editing, the_real_editor_draws_and_links_an_area_that_the_page_then_carries)
{
    // EXAMPLE_PICTURE and KESTROM_PROGRAM come from the build; the picture is copied beside the
    // page so the editor can open it.
    fs::copy_file(EXAMPLE_PICTURE, folder + "/logo.gif");
    page_with_picture("<p><img src=\"logo.gif\" width=\"200\" height=\"100\"></p>");
    context.kestrom_program = KESTROM_PROGRAM;
    // host.child_answers feeds the started editor a script of commands, mouse moves and dialog
    // entries; the drag from 5,5 to 40,30 becomes the area's coords.
    host.child_answers = "command 32773\nmouse down 5 5\nmouse move 40 30\nmouse up 40 30\ncommand 40001\n"
                         "140 type 1007 http://www.example.com/spring\n140 type 1004 Spring offers\n140 1\ncommand 57603\n";
    run_command();
    const auto html = page();
    const auto map = core::find_ignoring_case(html, "<map name=\"logo_gif\">");
    ASSERT_NE(map, std::string::npos) << html;
    EXPECT_LT(map, core::find_ignoring_case(html, "<img"));
    // The area drawn and linked in the editor comes back as a hyperlink object with those coords
    // and that address.
    EXPECT_NE(html.find("coords=\"5,5,40,30\" href=\"http://www.example.com/spring\" shape=\"rect\" qbo=\"hyperlink\" "
                        "quorbis_id=\"hyperlink"),
        std::string::npos)
        << html;
}
}
}

namespace shell::testing {
namespace {

// A frame that counts how often the view hides its line-style palette and records the Form
// Creation mode it is told to show.
struct palette_frame final : ViewFrame {
    // hidden counts calls to HideLineStylesBar; form_modes records each mode passed to
    // CheckFormCreationMode, in order.
    int hidden = 0;
    std::vector<bool> form_modes;
    platform::ui::window_id frame_window() const override { return 0; }
    bool OnCmdMsg(int) override { return false; }
    bool PreTranslateMessage(const platform::ui::message&) override { return false; }
    void SetMessageText(const std::string&) override { }
    void ApplyFontCommand(CWizardView&) override { }
    void CloseFrame() override { }
    std::optional<platform::ui::rect> view_area() const override { return std::nullopt; }
    void HideLineStylesBar() override { ++hidden; }
    void CheckFormCreationMode(bool on) override { form_modes.push_back(on); }
};

TEST_F(talverin_view, the_frame_shows_the_form_creation_mode_as_it_switches_and_loads)
{
    new_message(letter);
    palette_frame frame;
    // The view's own frame is kept so it can be put back before the local palette_frame goes away.
    auto* shown_in = view().GetParentFrame();
    view().SetFrame(&frame);
    // Two toggles report on, then off.
    ASSERT_TRUE(view().commands().execute(ID_FORM_CREATION));
    ASSERT_TRUE(view().commands().execute(ID_FORM_CREATION));
    // Setting the mode directly reports too, giving the third entry.
    view().set_form_creation_mode(true); // a saved form message opened
    EXPECT_EQ(frame.form_modes, (std::vector<bool> {true, false, true}));
    view().SetFrame(shown_in);
}

TEST_F(talverin_view, palette_rules_and_the_rule_dialog_go_in_at_the_caret)
{
    // The palette commands map to fixed rule markup; 33040 gives size 1 and 33047 size 8.
    EXPECT_EQ(palette_rule_markup(33040), "<hr width=\"100%\" size=\"1\" noshade >");
    EXPECT_EQ(palette_rule_markup(33047), "<hr width=\"100%\" size=\"8\" noshade >");
    new_message(letter);
    palette_frame frame;
    auto* shown_in = view().GetParentFrame();
    view().SetFrame(&frame);
    const auto rules = [&] { return pair().document->all()->tags("HR")->length(); };
    for (int command : {33040, 33047}) {
        // The caret goes back to the end of the greeting before each rule, and every palette rule
        // hides the line-styles bar once.
        type_after("greeting", "");
        ASSERT_TRUE(view().commands().execute(command));
    }
    EXPECT_EQ(frame.hidden, 2);
    ASSERT_EQ(rules(), 2);
    // Each goes in right after the greeting's text, where the caret was put: the second before
    // the first (a rule ends the paragraph it goes into, as a page read again would).
    html::value size;
    pair().document->all()->tags("HR")->item(0)->get_attribute("size", size);
    EXPECT_EQ(size.to_text(), "8");

    // The rule dialog sets the width in percent through field 1063.
    host.expect_dialog(187, [](platform::ui::testing::DialogDriver& d) {
        d.type(1063, "40");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(33039));
    // The dialog's rule also hides the bar, which makes 3.
    EXPECT_EQ(frame.hidden, 3);
    ASSERT_EQ(rules(), 3);
    html::value width;
    pair().document->all()->tags("HR")->item(1)->get_attribute("width", width);
    EXPECT_EQ(width.to_text(), "40%") << "the dialog's rule goes in at the caret, behind the last one";
    // A cancelled rule dialog still counts as handled but inserts nothing.
    host.expect_dialog(187, [](platform::ui::testing::DialogDriver& d) { d.cancel(); });
    ASSERT_TRUE(view().commands().execute(33039));
    EXPECT_EQ(rules(), 3);
    view().SetFrame(shown_in);
}

TEST_F(talverin_view, a_marquee_is_inserted_and_its_properties_follow_the_element_under_the_point)
{
    new_message(letter);
    type_after("greeting", "");
    // The marquee's text is typed into field 1206 of its dialog.
    host.expect_dialog(282, [](platform::ui::testing::DialogDriver& d) {
        d.type(1206, "Club news");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_INSERT_MARQUEE));
    auto marquees = pair().document->all()->tags("MARQUEE");
    ASSERT_EQ(marquees->length(), 1);
    std::string text;
    marquees->item(0)->inner_text(text);
    EXPECT_EQ(text, "Club news");

    point_at port;
    pair().document->set_hit_test(&port);
    // The menu is opened once; properties_enabled then only moves port.under.
    ASSERT_TRUE(view().site()->show_context_menu({3, 4}));
    const auto properties_enabled = [&](const html::element_ptr& under) {
        port.under = under;
        platform::ui::CmdUI ui {ID_MARQUEE_PROPERTIES};
        view().commands().update(ui);
        return ui.enabled;
    };
    EXPECT_FALSE(properties_enabled(pair().document->all()->item("greeting")));
    // With no element under the point, the properties command is disabled.
    EXPECT_FALSE(properties_enabled(nullptr));
    ASSERT_TRUE(properties_enabled(marquees->item(0)));
    host.expect_dialog(282, [](platform::ui::testing::DialogDriver& d) {
        // The properties dialog opens holding the marquee's current text.
        EXPECT_EQ(d.current().GetDlgItemText(1206), "Club news");
        d.click(1356);
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_MARQUEE_PROPERTIES));
    html::value direction;
    marquees->item(0)->get(html::facet::marquee, "direction", direction);
    // The dialog's click on 1356 sets the marquee's direction to right.
    EXPECT_EQ(direction.to_text(), "right");
    pair().document->set_hit_test(nullptr);
}

TEST_F(talverin_view, a_script_goes_in_before_the_end_of_the_caret_block)
{
    // A click-to placeholder is replaced by the service's own content: a script whose caret
    // lies inside one follows it, in the block that holds the placeholder.
    const std::string page = "<html><body><p id=\"p\">one</p><table><tr><td id=\"c\">cell</td></tr></table>"
                             "<div id=\"around\"><div id=\"div_c2t_form\" contenteditable=\"false\"><p id=\"in\">form</p>"
                             "<!--c2t{x}--></div>tail</div><p id=\"last\">end</p></body></html>";
    // Each row gives the element for the caret, the language (1: VBScript), the element to search
    // and the text that must follow the caret's block.
    for (const auto& [where, language, holder, expected] : std::vector<std::tuple<std::string, int, std::string, std::string>> {
             {"p", 0, "p", "one&nbsp;<SCRIPT language=\"JScript\">"},
             {"c", 1, "c", "cell&nbsp;<SCRIPT language=\"VBScript\">"},
             {"in", 0, "around", "--></DIV>&nbsp;<SCRIPT language=\"JScript\">"},
         }) {
        // Every page after the first replaces an unsaved one, so the save question is answered No.
        if (where != "p") // the earlier page's changes may go
            host.expect_message("Save changes to Untitled?",
                platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDNO);
        new_message(page);
        type_after(where, "");
        // The dialog's prompt text is checked, 127 is clicked for VBScript, and the script text
        // goes into 126.
        host.expect_dialog(158, [vb = language == 1](platform::ui::testing::DialogDriver& d) {
            EXPECT_EQ(d.current().GetDlgItemText(126), "Insert your script here:");
            if (vb)
                d.click(127);
            d.type(126, "var a = 1;");
            d.ok();
        });
        ASSERT_TRUE(view().commands().execute(ID_INSERT_SCRIPT));
        std::string inner;
        // In the third row the caret is inside the placeholder, so the script is looked for in
        // around, after the placeholder's closing DIV.
        pair().document->all()->item(holder)->inner_html(inner);
        EXPECT_NE(inner.find(expected), std::string::npos) << inner;
        EXPECT_NE(inner.find("var a = 1;"), std::string::npos) << inner;
        std::string placeholder;
        pair().document->all()->item("div_c2t_form")->inner_html(placeholder);
        // No row may leave a script inside the placeholder.
        EXPECT_EQ(placeholder.find("SCRIPT"), std::string::npos) << "nothing goes into the placeholder: " << placeholder;
    }
}

TEST_F(talverin_view, insert_commands_wait_for_a_text_caret_and_the_colours_follow_the_component)
{
    new_message("<html><body><p id=\"p\">one</p><img id=\"i\" src=\"x.gif\"></body></html>");
    const auto enabled = [&](int id) {
        platform::ui::CmdUI ui {id};
        view().commands().update(ui);
        return ui.enabled;
    };
    // Insert commands that need a text caret: enabled with the caret in p, disabled once the
    // picture is a control selection.
    const int inserts[] = {ID_LINE_BREAK, ID_HORIZONTAL_LINE_PALETTE, ID_INSERT_FLASH, ID_INSERT_SYMBOL, ID_INSERT_MARQUEE};
    type_after("p", "");
    for (int id : inserts)
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(enabled(ID_DEFAULT_FONT));
    std::uint32_t flags = 0;
    // The colours toolbar command follows the editor's status for command number 38.
    pair().target->query_status(html::edit_command_group, 38, flags);
    EXPECT_EQ(enabled(ID_COLORS_TOOLBAR), (flags & html::OLECMDF_ENABLED) != 0);

    ASSERT_EQ(pair().document->selection()->select_control(pair().document->all()->item("i")), html::S_OK);
    for (int id : inserts)
        EXPECT_FALSE(enabled(id)) << id;
    // The default font command also needs a text range, which a control selection lacks.
    EXPECT_FALSE(enabled(ID_DEFAULT_FONT)) << "a control selection gives no text range";
}

}
}

namespace shell::testing {
namespace {

TEST_F(talverin_view, the_charset_command_sets_the_page_and_setting_or_names_a_refused_charset)
{
    new_message(letter);
    // The setting starts at a different charset so the change to UTF-8 shows in both the page and
    // the setting.
    context.settings.doc_charset = "ISO-8859-1";
    host.expect_dialog(268, [](platform::ui::testing::DialogDriver& d) {
        d.select(1038, "Unicode (UTF-8)");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_CHARSET));
    EXPECT_EQ(core::ascii_lowercase(pair().document->charset()), "utf-8");
    EXPECT_EQ(context.settings.doc_charset, "UTF-8");

    host.expect_dialog(268, [&](platform::ui::testing::DialogDriver& d) {
        // The dialog opens with entry 6 selected, the UTF-8 choice made before.
        EXPECT_EQ(d.current().get_cur_sel(1038), 6);
        d.type(1038, "no-such-charset");
        d.ok();
        // The refusal message is scripted inside the dialog's script, so it comes after the dialog
        // in the host's order. The page and setting keep UTF-8.
        host.expect_message("The document cannot be written in the character set no-such-charset. It keeps its "
                            "character set.",
            platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
    });
    ASSERT_TRUE(view().commands().execute(ID_CHARSET));
    EXPECT_EQ(core::ascii_lowercase(pair().document->charset()), "utf-8");
    EXPECT_EQ(context.settings.doc_charset, "UTF-8");
}

TEST_F(talverin_view, background_commands_record_the_picture_and_sound_and_clear_them)
{
    new_message(letter);
    const std::string picture = folder + "/sky.gif";
    std::ofstream(picture) << "GIF89a";
    const auto body_attribute = [&](std::string_view name) {
        html::value v;
        pair().document->body()->get_attribute(name, v);
        return v.to_text();
    };
    host.expect_dialog(264, [&](platform::ui::testing::DialogDriver& d) {
        d.type(1006, picture);
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_SET_BACKGROUND_IMAGE));
    // The chosen picture is recorded as picture 1 and named on the body by quorbis_id.
    EXPECT_EQ(body_attribute("quorbis_id"), "picture1");
    EXPECT_FALSE(body_attribute("background").empty());
    ASSERT_TRUE(view().commands().execute(ID_CLEAR_BACKGROUND_IMAGE));
    EXPECT_EQ(body_attribute("background"), "");
    EXPECT_EQ(body_attribute("quorbis_id"), "");
    // Clearing the background takes both attributes off the body but keeps the dictionary's
    // picture record.
    EXPECT_EQ(manager().dictionary().known(0).pictures.count(1), 1u) << "the record stays";

    // Clearing a sound the page lacks says nothing.
    ASSERT_TRUE(view().commands().execute(ID_CLEAR_BACKGROUND_SOUND));
    const std::string tune = folder + "/tune.mid";
    std::ofstream(tune) << "MThd";
    host.expect_dialog(283, [&](platform::ui::testing::DialogDriver& d) {
        // The sound dialog opens with 1214 checked for a new sound.
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1214)) << "a new sound plays forever";
        d.type(1206, tune);
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_SET_BACKGROUND_SOUND));
    auto sounds = pair().document->all()->tags("BGSOUND");
    ASSERT_EQ(sounds->length(), 1);
    html::value id;
    sounds->item(0)->get_attribute("quorbis_id", id);
    // The sound becomes pull file 1 on the BGSOUND element.
    EXPECT_EQ(id.to_text(), "pullfile1");
    host.expect_dialog(283, [&](platform::ui::testing::DialogDriver& d) {
        // Opened again, the dialog shows the current sound, and OK keeps one BGSOUND.
        EXPECT_FALSE(d.current().GetDlgItemText(1206).empty());
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_SET_BACKGROUND_SOUND));
    EXPECT_EQ(pair().document->all()->tags("BGSOUND")->length(), 1) << "the page keeps one sound";
    host.expect_message("Background sound was successfully deleted from the document",
        platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION, platform::ui::IDOK);
    // Clearing an existing sound reports its removal and leaves no BGSOUND.
    ASSERT_TRUE(view().commands().execute(ID_CLEAR_BACKGROUND_SOUND));
    EXPECT_EQ(pair().document->all()->tags("BGSOUND")->length(), 0);
}

// A command that changes the page in several steps (an element made, then each of its
// attributes) is taken back whole by one Undo.
// What is typed right after inserting a marquee adds to it and replaces nothing.
TEST_F(talverin_view, typing_after_a_new_marquee_keeps_its_text)
{
    new_message("<html><body><p id=\"p\">x</p></body></html>");
    type_after("p", "");
    host.expect_dialog(282, [&](platform::ui::testing::DialogDriver& d) {
        d.type(1206, "News");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_INSERT_MARQUEE));
    // The typed text goes into the marquee after its own text.
    pair().document->input().type_text(" today");
    std::string paragraph;
    pair().document->all()->item("p")->outer_html(paragraph);
    // A marquee is a block of its own: as in a browser, a caret behind it at the paragraph's
    // end types into its end.
    EXPECT_TRUE(paragraph.ends_with(">News today</MARQUEE></P>")) << paragraph;
}

TEST_F(talverin_view, one_undo_takes_back_a_whole_command)
{
    const std::string picture = folder + "/sky.gif";
    std::ofstream(picture) << "GIF89a";
    const std::string tune = folder + "/tune.mid";
    std::ofstream(tune) << "MThd";
    new_message(letter);
    struct command_case {
        int command;
        int dialog;
        int field;
        std::string text;
    };
    // Background picture, background sound and marquee each pass through a dialog; every field is
    // filled before OK.
    for (const auto& step : {command_case {ID_SET_BACKGROUND_IMAGE, 264, 1006, picture},
             command_case {ID_SET_BACKGROUND_SOUND, 283, 1206, tune}, command_case {ID_INSERT_MARQUEE, 282, 1206, "News"}}) {
        SCOPED_TRACE(step.command);
        // Each step restarts from the letter in the same document, so no save question comes up
        // between steps.
        view().show_page(letter);
        pages.run_pending();
        type_after("greeting", "");
        // The whole document's markup before the command is the point that one Undo must bring
        // back exactly.
        const std::string before = pair().document->html();
        host.expect_dialog(step.dialog, [&](platform::ui::testing::DialogDriver& d) {
            d.type(step.field, step.text);
            d.ok();
        });
        ASSERT_TRUE(view().commands().execute(step.command));
        ASSERT_NE(pair().document->html(), before);
        ASSERT_TRUE(view().commands().execute(ID_EDIT_UNDO));
        EXPECT_EQ(pair().document->html(), before);
        // Redo must change the page again, not only leave it as it is.
        ASSERT_TRUE(view().commands().execute(ID_EDIT_REDO));
        EXPECT_NE(pair().document->html(), before) << "redo puts it back";
    }
}

// A bookmark marks the start of the selection: the selected text is kept, not replaced.
TEST_F(talverin_view, a_bookmark_goes_before_the_selected_text_which_stays)
{
    ObjectDialogServices objects(context, manager());
    // The object dialog services live on this stack frame; the pointer is cleared at the end.
    context.view_objects = &objects;
    new_message(letter);
    auto range = pair().document->selection()->create_range();
    ASSERT_EQ(range->move_to_element_text(pair().document->all()->item("greeting")), html::S_OK);
    ASSERT_EQ(range->select(), html::S_OK);
    host.expect_dialog(256, [](platform::ui::testing::DialogDriver& d) {
        d.type(1175, "start");
        d.ok();
    });
    // The bookmark command confirms the insert with an information message.
    host.expect_message("Bookmark was successfully inserted at the current cursor position.",
        platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION, platform::ui::IDOK);
    ASSERT_TRUE(view().commands().execute(ID_INSERT_BOOKMARK));
    std::string greeting;
    pair().document->all()->item("greeting")->inner_html(greeting);
    EXPECT_NE(greeting.find("name=\"start\""), std::string::npos) << greeting;
    EXPECT_NE(greeting.find("Dear reader,"), std::string::npos) << greeting;
    // The bookmark anchor stands inside the greeting, before its text.
    EXPECT_LT(greeting.find("name=\"start\""), greeting.find("Dear reader,")) << greeting;
    context.view_objects = nullptr;
}

TEST_F(talverin_view, redirection_links_open_in_a_new_window_and_only_they_have_properties)
{
    // The redirection link's text is escaped, and it opens in a new window.
    EXPECT_EQ(redirect_link_markup("<b>&"),
        "<a href=\"[pull name=@@REDIRECTORER_NAME@@]\" target=_blank>&lt;b&gt;&amp;</a>");
    new_message("<html><body><p id=\"p\">x</p><a id=\"web\" href=\"http://example.org/\">web</a>"
                "<a id=\"pull\" href=\"[pull name=file.zip]\">file</a></body></html>");
    type_after("p", "");
    host.expect_dialog(244, [](platform::ui::testing::DialogDriver& d) {
        d.type(1004, "<b>&");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_INSERT_REDIRECT_LINK));
    // Only the new anchor is inside p, so it is the redirection link just inserted.
    auto anchors = pair().document->all()->item("p")->all()->tags("A");
    ASSERT_EQ(anchors->length(), 1);
    auto link = anchors->item(0);
    html::value value;
    link->get_attribute("target", value);
    EXPECT_EQ(value.to_text(), "_blank");
    std::string text;
    link->inner_text(text);
    EXPECT_EQ(text, "<b>&");
    EXPECT_TRUE(is_redirect_link(link));

    point_at port;
    pair().document->set_hit_test(&port);
    ASSERT_TRUE(view().site()->show_context_menu({3, 4}));
    const auto enabled = [&](const html::element_ptr& under) {
        port.under = under;
        platform::ui::CmdUI ui {ID_REDIRECT_LINK_PROPERTIES};
        view().commands().update(ui);
        return ui.enabled;
    };
    // Properties are enabled only for a redirection link, not for a plain web link, a pull link or
    // no element.
    EXPECT_TRUE(enabled(link));
    EXPECT_FALSE(enabled(pair().document->all()->item("web")));
    EXPECT_FALSE(enabled(pair().document->all()->item("pull")));
    EXPECT_FALSE(enabled(nullptr));
    pair().document->set_hit_test(nullptr);
}

}
}

namespace shell::testing {
namespace {

TEST_F(talverin_view, a_flash_movie_is_inserted_and_only_flash_objects_take_the_flash_commands)
{
    // other is an object with an unrelated classid, used to show the flash commands reject
    // non-flash objects.
    new_message("<html><body><p id=\"p\">x</p><object id=\"other\" classid=\"clsid:00000000-1111\"></object>"
                "</body></html>");
    const std::string movie = folder + "/intro.swf";
    std::ofstream(movie) << "FWS";
    type_after("p", "");
    host.expect_dialog(1160, [&](platform::ui::testing::DialogDriver& d) {
        d.type(1168, movie);
        d.ok();
        // The success message is scripted inside the dialog's script, so it comes after the dialog
        // closes.
        host.expect_message("Macromedia Flash File was successfully inserted in the document.\nWhile in Edit Mode the "
                            "Flash Movie will not play. Use HTML-Preview to view.",
            platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION, platform::ui::IDOK);
    });
    ASSERT_TRUE(view().commands().execute(ID_INSERT_FLASH));
    // What is typed next follows the movie and takes none of its parameters.
    pair().document->input().type_text("typed");
    std::string paragraph;
    pair().document->all()->item("p")->outer_html(paragraph);
    EXPECT_NE(paragraph.find("<PARAM name=\"Quality\""), std::string::npos) << paragraph;
    // Typing goes after the OBJECT, and the object keeps its PARAM elements.
    EXPECT_TRUE(paragraph.ends_with("</OBJECT>typed</P>")) << paragraph;
    auto flash = pair().document->all()->item("ShockwaveFlash1");
    ASSERT_NE(flash, nullptr);
    html::value id;
    flash->get_attribute("quorbis_id", id);
    EXPECT_EQ(id.to_text(), "flashfile1");
    // The movie is recorded as flash file 1 and marked as flashfile1 on the element with id
    // ShockwaveFlash1.
    EXPECT_EQ(manager().dictionary().known(0).flashfiles.count(1), 1u);

    point_at port;
    pair().document->set_hit_test(&port);
    ASSERT_TRUE(view().site()->show_context_menu({3, 4}));
    const auto enabled = [&](const html::element_ptr& under) {
        port.under = under;
        std::vector<bool> states;
        for (int command : {ID_FLASH_PROPERTIES, ID_ACTIVATE_FLASH}) {
            platform::ui::CmdUI ui {command};
            view().commands().update(ui);
            states.push_back(ui.enabled);
        }
        return states;
    };
    EXPECT_EQ(enabled(pair().document->all()->item("other")), (std::vector<bool> {false, false}));
    EXPECT_EQ(enabled(pair().document->all()->item("p")), (std::vector<bool> {false, false}));
    EXPECT_EQ(enabled(flash), (std::vector<bool> {true, true}));
    host.expect_dialog(1160, [](platform::ui::testing::DialogDriver& d) {
        // Field 1063 on the dialog's second page sets the movie's width, which lands as an inline
        // style.
        d.switch_page(1);
        d.type(1063, "320");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_FLASH_PROPERTIES));
    // The element is looked up again by id after the dialog.
    flash = pair().document->all()->item("ShockwaveFlash1");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->style()->get("width"), "320px");
    flash->get_attribute("quorbis_id", id);
    EXPECT_EQ(id.to_text(), "flashfile1") << "the movie keeps its number";
    pair().document->set_hit_test(nullptr);
}

}
}

namespace shell::testing {
namespace {

TEST_F(talverin_view, the_text_body_part_is_the_pages_text_edited_beside_the_message_and_kept_by_save_and_broadcast)
{
    // Registers the message commands on the application, including ID_EDIT_TEXT_BODY.
    register_message_commands(context, *app);
    new_message("<html><body><p id=\"greeting\">Dear reader,</p><p>see <a href=\"mailto:club@example.org\">us</a>"
                "</p></body></html>");
    // The message is saved first, so its save later writes to a known companion folder.
    ASSERT_TRUE(doc().DoSave(folder + "/june.htm", true));
    auto* message = &doc();

    // The first time the file is made from the page's text, links rewritten for a text body.
    ASSERT_TRUE(app->commands().execute(ID_EDIT_TEXT_BODY));
    pages.run_pending();
    // The text body part is body 2, and its file has the .quorbis_txt extension.
    const auto file = manager().GetDocFileName(2, true);
    ASSERT_TRUE(file.ends_with(".quorbis_txt")) << file;
    const auto made = read_file(file);
    EXPECT_NE(made.find("Dear reader,"), std::string::npos) << made;
    EXPECT_NE(made.find("club@example.org"), std::string::npos) << made;
    EXPECT_EQ(made.find('<'), std::string::npos) << "no markup: " << made;
    auto* text = dynamic_cast<CWizardDoc*>(manager().current_document());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetPathName(), file);
    // The manager's current document becomes the text part, while the context's current document
    // stays the message.
    EXPECT_EQ(context.current_document, message) << "the message stays beside its text part";
    auto* text_view = text->FindWizardView();
    ASSERT_NE(text_view, nullptr);
    EXPECT_EQ(text_view->GetPageText(false), made);

    // Edited and saved back into the same file, which the message then counts as a change.
    auto pair = text_view->GetHTMLDocument();
    auto range = pair.document->selection()->create_range();
    ASSERT_EQ(range->move_to_element_text(pair.document->body()), html::S_OK);
    range->collapse(false);
    range->select();
    pair.document->input().type_text("PS");
    // Save and exit writes the text file, leaves an .htm file beside it, and marks the message
    // modified.
    ASSERT_TRUE(text->OnCmdMsg(ID_SAVE_AND_EXIT));
    pages.run_pending();
    const auto edited = read_file(file);
    EXPECT_NE(edited.find("PS"), std::string::npos) << edited;
    EXPECT_TRUE(fs::is_regular_file(replace_extension(file, ".htm")));
    EXPECT_TRUE(doc().IsModified());

    // The message's save keeps it as the text part, and its broadcast sends it (the mask as
    // the save panel leaves it with "Create Te&xt Message Body" ticked, which the save then
    // reads back from the message's settings).
    manager().set_save_mask(1 | 4);
    // The mask is set both before and after the save so the later reads see the same mask; bits 1
    // and 4 are set on each call.
    ASSERT_TRUE(doc().DoFileSave());
    manager().set_save_mask(1 | 4);
    const auto files = *document_files_for(folder + "/june", ".htm", manager().dictionaries_folder());
    EXPECT_EQ(read_file(files.companion + "/Message_Files/Message_Body.txt"), edited);
    // The body-parts file names the text part by its marker.
    EXPECT_NE(read_file(files.body_parts).find("@@TXT_BODY_PART@@"), std::string::npos);
    auto job = CreateBroadcastJob(&manager(), context, {doc().source_name(), files.companion, files.body_parts});
    ASSERT_NE(job, nullptr);
    // The broadcast job takes body 2 from the saved text part.
    ASSERT_EQ(job->bodies.count(2), 1u);
    EXPECT_EQ(read_file(job->bodies.at(2)), edited);

    // The second time the manager's file is opened as it is, not made again.
    view().show_page("<html><body><p>another page</p></body></html>");
    pages.run_pending();
    ASSERT_TRUE(app->commands().execute(ID_EDIT_TEXT_BODY));
    pages.run_pending();
    EXPECT_EQ(manager().GetDocFileName(2, true), file);
    EXPECT_EQ(read_file(file), edited);
    text = dynamic_cast<CWizardDoc*>(manager().current_document());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->FindWizardView()->GetPageText(false), edited);
}

TEST_F(talverin_view, a_text_body_part_that_cannot_be_made_is_told_and_nothing_opens)
{
    register_message_commands(context, *app);
    new_message(letter);
    auto* message = manager().current_document();
    // Removing the temp folder leaves nowhere to write the body file, so the command reports that
    // instead of opening it.
    fs::remove_all(manager().GetTempFolder());
    host.expect_message("Text body part cannot be opened: no body file can be made in " + manager().GetTempFolder(),
        platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
    ASSERT_TRUE(app->commands().execute(ID_EDIT_TEXT_BODY));
    // No file name is recorded for body 2, and the message stays the current document.
    EXPECT_EQ(manager().GetDocFileName(2, false), "");
    EXPECT_EQ(manager().current_document(), message);
    EXPECT_EQ(host.pending(), 0u);
}

}
}
