/*
 * Exercises the view's object insertion commands against scripted dialogs. Each test queues the
 * answer a dialog will get with host.expect_dialog, then runs a command through view->commands().
 * It then reads back the body markup, the object dictionary, the working folder or the
 * click-to-talk configuration. The bound_dialogs fixture lends its ObjectDialogServices to the
 * shared context for its lifetime so the view's commands reach it. The last test instead drives
 * run_insert_dialog and the returned write step directly over a headless document. Messages the
 * program shows are expected, with their exact text and buttons, before the command that raises
 * them.
 */
#include "shell/view/tests/view_fixture.h"

#include "core/vocab/object_kinds.h"
#include "editing/document/click_to_markers.h"
#include "shell/view/object_dialog_services.h"
#include "html/contract/recording_host.h"

#include <filesystem>
#include <functional>
#include <fstream>

namespace shell::testing {
namespace {

namespace fs = std::filesystem;
using platform::ui::IDOK;
using platform::ui::MB_OK;
using platform::ui::testing::DialogDriver;

// The program's dialogs bound to the views, over the fixture's document manager.
struct bound_dialogs : view_fixture {
    // Members are initialised before the constructor body runs, so objects already exists when the
    // context is pointed at it.
    bound_dialogs() { context.view_objects = &objects; }
    // Cleared in the destructor body, which runs before the member objects is destroyed, so the
    // context in the base never keeps a pointer to a dead member.
    ~bound_dialogs() override { context.view_objects = nullptr; }

    // Built over the fixture's context and document manager; base classes are constructed before
    // members, so both exist by then.
    ObjectDialogServices objects {context, manager()};
};

TEST_F(bound_dialogs, inserting_a_local_picture_records_it_and_copies_it)
{
    const auto picture = folder() + "/photo.gif";
    write(picture, "GIF89a");
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">x</p></body></html>");
    caret_at_end_of("p");
    // Asking the command for its state first checks that the picture command is offered with the
    // caret inside a paragraph.
    platform::ui::CmdUI ui;
    ui.id = ID_INSERT_PICTURE;
    view->commands().update(ui);
    EXPECT_TRUE(ui.enabled);

    // A cancelled dialog must leave the body as loaded and take no picture number, so the later
    // successful insertion is still numbered picture1.
    host.expect_dialog(146, [](DialogDriver& d) { d.cancel(); });
    view->commands().execute(ID_INSERT_PICTURE);
    EXPECT_EQ(body_html(), "<P id=\"p\">x</P>");
    EXPECT_EQ(context.object_counters.value(core::picture), 0);

    // A file that cannot be placed is reported with why and leaves nothing behind.
    host.expect_dialog(146, [&](DialogDriver& d) {
        d.type(1006, folder() + "/missing.gif");
        d.ok();
    });
    // The message names the path and the reason, with a stop icon; the scripted answer is OK, and
    // the body must stay as it was.
    host.expect_message("The file " + folder() + "/missing.gif could not be added to the message: there is no such file.",
        platform::ui::MB_OK | platform::ui::MB_ICONSTOP, IDOK);
    view->commands().execute(ID_INSERT_PICTURE);
    EXPECT_EQ(body_html(), "<P id=\"p\">x</P>");

    // A path to a real file and an alternate text are typed; on OK the picture goes in at the
    // caret.
    host.expect_dialog(146, [&](DialogDriver& d) {
        d.type(1006, picture);
        d.type(1004, "A photo");
        d.ok();
    });
    view->commands().execute(ID_INSERT_PICTURE);
    // The loaded page has no IMG, so the first one found is the inserted picture.
    const auto image = pair().document->all()->tags("IMG")->item(0);
    ASSERT_TRUE(image) << body_html();
    html::value id;
    // The element carries its key as quorbis_id, and its number matches the dictionary record at
    // key 1 checked below.
    image->get_attribute("quorbis_id", id);
    EXPECT_EQ(id.to_text(), "picture1");
    const auto& pictures = dictionary().known(0).pictures;
    ASSERT_EQ(pictures.count(1), 1u);
    EXPECT_EQ(pictures.at(1).alternate_text, "A photo");
    // The local file is copied into the manager's temporary folder under its own file name.
    EXPECT_TRUE(fs::exists(manager().GetTempFolder() + "/photo.gif"));
    // No queued dialog or message is left unanswered.
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(bound_dialogs, one_undo_takes_a_new_link_out_whole)
{
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">x</p></body></html>");
    caret_at_end_of("p");
    // The body before insertion is kept so the undo can be compared with it exactly.
    const auto before = body_html();
    host.expect_dialog(140, [](DialogDriver& d) {
        d.type(1007, "http://example.org/club");
        d.ok();
    });
    view->commands().execute(ID_INSERT_HYPERLINK);
    // The inserted link is written with a quorbis_id that begins with hyperlink.
    ASSERT_NE(body_html().find("quorbis_id=\"hyperlink"), std::string::npos) << body_html();
    // A single undo must take out everything the insertion wrote, returning the exact markup
    // captured before it.
    view->commands().execute(ID_EDIT_UNDO);
    EXPECT_EQ(body_html(), before);
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(bound_dialogs, a_link_made_on_selected_words_keeps_them_as_its_text)
{
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">see the <b id=\"w\">club page</b> now</p></body></html>");
    // The range is moved onto the bold element's text and selected, so the dialog opens with those
    // words as the selection.
    auto range = pair().document->selection()->create_range();
    ASSERT_EQ(range->move_to_element_text(by_id("w")), html::S_OK);
    range->select();
    std::string offered;
    host.expect_dialog(140, [&](DialogDriver& d) {
        // Read before anything is typed, this is the link text the dialog offers from the
        // selection.
        offered = d.current().GetDlgItemText(1004);
        d.type(1007, "http://example.org/club");
        d.ok();
    });
    view->commands().execute(ID_INSERT_HYPERLINK);
    EXPECT_EQ(offered, "club page");
    std::string text;
    by_id("p")->inner_text(text);
    // The selected words keep their place, so the paragraph's text reads exactly as before.
    EXPECT_EQ(text, "see the club page now");
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(bound_dialogs, a_pull_file_link_is_followed_by_its_size)
{
    const auto file = folder() + "/notes.txt";
    // 1536 bytes: 1536 / 1024 = 1.5, which the expected markup shows as (1.500 Kb), with three
    // decimals and a dot.
    write(file, std::string(1536, 'n'));
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">x</p></body></html>");
    caret_at_end_of("p");
    host.expect_dialog(139, [&](DialogDriver& d) {
        d.type(1003, file);
        d.type(1004, "Notes");
        // The show-size box is hidden outside the HTML message; its value still counts.
        d.current().CheckDlgButton(1005, true);
        d.ok();
    });
    view->commands().execute(ID_INSERT_PULLFILE);
    const auto html = body_html();
    // The size follows the closing A between the with and replace comment markers, and the marker
    // names the file by its base name only.
    EXPECT_NE(html.find("quorbis_id=\"pullfile1\""), std::string::npos) << html;
    EXPECT_NE(html.find("</A><!--with{([pullsize name=notes.txt])}-->(1.500 Kb)<!--replace-->"), std::string::npos)
        << html;
}

TEST_F(bound_dialogs, what_is_typed_after_inserting_an_object_follows_it)
{
    const auto file = folder() + "/notes.txt";
    write(file, "notes");
    const auto picture = folder() + "/photo.gif";
    write(picture, "GIF89a");
    // Each case pairs a command with the dialog it must open and the answers typed before OK.
    struct insertion {
        int command;
        int dialog;
        std::function<void(DialogDriver&)> answer;
    };
    const insertion cases[] = {
        {ID_INSERT_HYPERLINK, 140, [](DialogDriver& d) { d.type(1007, "http://example.org/club"); }},
        {ID_INSERT_PULLFILE, 139, [&](DialogDriver& d) {
             d.type(1003, file);
             d.type(1004, "Notes");
             d.current().CheckDlgButton(1005, true);
         }},
        {ID_INSERT_PICTURE, 146, [&](DialogDriver& d) { d.type(1006, picture); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh document for each case, so one insertion cannot shape the next.
        auto document = open<lite_document>();
        load("<html><body><p id=\"p\">x</p></body></html>");
        caret_at_end_of("p");
        host.expect_dialog(c.dialog, [&](DialogDriver& d) {
            c.answer(d);
            d.ok();
        });
        view->commands().execute(c.command);
        // Typed right after the command returns, with no caret move in between.
        pair().document->input().type_text("typed");
        const auto html = body_html();
        // The typed text must land after the object's end marker and still inside the paragraph,
        // not inside the object.
        EXPECT_TRUE(html.ends_with("<!--Quorbis-object-end-->typed</P>")) << html;
        EXPECT_EQ(host.pending(), 0u);
    }
}

TEST_F(bound_dialogs, a_text_message_takes_the_mail_to_target)
{
    // The forward-to-a-friend picture of the HTML message is one of the program's resources.
    EXPECT_TRUE(fs::is_regular_file(objects.dialog_context().resources_folder + "/STF.GIF"));
    // Opened from a file rather than with open<lite_document>, so the view holds a text message.
    const auto path = folder() + "/t.quorbis_txt";
    write(path, "start");
    auto document = open(path);
    host.expect_dialog(154, [](DialogDriver& d) {
        EXPECT_FALSE(d.current().item(1006).enabled);
        d.type(1007, "a@b.example");
        d.type(1087, "Hi & bye");
        d.ok();
    });
    view->commands().execute(ID_INSERT_MAILTO);
    // The address and a mailto target are written as plain text; the subject is percent-encoded,
    // the space as %20 and & as %26.
    EXPECT_NE(view->GetPageText(false).find("a@b.example mailto:a@b.example?subject=Hi%20%26%20bye"), std::string::npos)
        << view->GetPageText(false);
    // A text message gets no anchor element.
    EXPECT_EQ(body_html().find("<A"), std::string::npos);
}

TEST_F(bound_dialogs, click_to_talk_objects_take_the_configuration_and_store_it_back)
{
    context.configuration = nullptr; // the program's current configuration, not saved
    // The form and button dialogs take their starting values from these settings.
    context.current_config.SetC2TCenter("Centre1");
    context.current_config.SetC2TService("Sales");
    context.current_config.SetC2TUseURLParam(0);
    context.current_config.SetC2TOnURL("http://on.example/");
    context.current_config.SetC2TCgiData(1);
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">x</p></body></html>");
    caret_at_end_of("p");
    host.expect_dialog(355, [](DialogDriver& d) {
        // The form dialog opens showing the configured centre.
        EXPECT_EQ(d.current().GetDlgItemText(1206), "Centre1");
        d.type(1207, "Support");
        d.ok();
    });
    view->commands().execute(ID_INSERT_C2T_FORM);
    // The service typed into the form dialog is stored back into the current configuration.
    EXPECT_EQ(context.current_config.GetC2TService(), "Support");
    // A second form is refused with this message, and the configuration keeps the service typed
    // the first time.
    host.expect_message("Click-To-Talk Form already exists in the document", MB_OK, IDOK);
    view->commands().execute(ID_INSERT_C2T_FORM);
    EXPECT_EQ(context.current_config.GetC2TService(), "Support");

    host.expect_dialog(356, [](DialogDriver& d) { d.ok(); });
    view->commands().execute(ID_INSERT_C2T_BUTTON);
    editing::c2t_button_settings button;
    // The button marker is parsed back from the document; the service, on URL and CGI flag all
    // come from the configuration, including the service the form stored.
    editing::parse_c2t_button_marker(pair(), button);
    EXPECT_EQ(button.service, "Support");
    EXPECT_EQ(button.on_url, "http://on.example/");
    EXPECT_EQ(button.cgi_data, 1);

    // A configuration value the marker cannot carry writes nothing and stores nothing.
    ASSERT_EQ(editing::find_c2t_button_div(pair())->put_outer_html(""), html::S_OK);
    // An on URL holding a space is a value the marker cannot carry.
    context.current_config.SetC2TOnURL("http://on.example/a b");
    host.expect_dialog(356, [](DialogDriver& d) {
        d.type(1206, "Centre2");
        d.ok();
    });
    view->commands().execute(ID_INSERT_C2T_BUTTON);
    // No button is written, and the centre typed into the dialog is not stored, so the
    // configuration still says Centre1.
    EXPECT_EQ(editing::find_c2t_button_div(pair()), nullptr);
    EXPECT_EQ(context.current_config.GetC2TCenter(), "Centre1");
    EXPECT_EQ(host.pending(), 0u);
}

// The program's own conversion: a picture at an Internet address that travels with the
// message is named in the working folder, where its download puts it.
TEST(ObjectDialogServices, AnInternetPictureIsFetchedIntoItsPlaceInTheWorkingFolder)
{
    // A whole application is started, so the manager, dictionary and working folder are real.
    app_fixture f;
    ASSERT_TRUE(f.start().runs());
    auto& manager = static_cast<CTalverinDocManager&>(*f.app->doc_manager());
    ObjectDialogServices objects(f.context, manager);
    // A headless document over a manually run queue; run_pending lets the load finish before the
    // page is read.
    html::manual_ui_queue queue;
    html::contract::recording_host document_host;
    html::headless_ports ports;
    ports.queue = &queue;
    auto document = html::make_headless_document(document_host, ports);
    ASSERT_EQ(document->load_bytes("<html><body><img id=\"i\"></body></html>"), html::S_OK);
    queue.run_pending();
    const auto pair = editing::document_pair::of(*document);

    f.host.expect_dialog(146, [](DialogDriver& d) {
        d.type(1006, "http://127.0.0.1:9/pics/logo.gif");
        d.ok();
    });
    // The dialog runs without a view; the choice it returns carries a write step that is applied
    // to an element afterwards.
    auto choice = objects.run_insert_dialog(ID_INSERT_PICTURE, 0, pair);
    ASSERT_TRUE(choice && choice->write);
    const auto image = document->all()->item("i");
    // Writing onto the existing img element fills in its source and records the picture.
    ASSERT_TRUE(choice->write(pair, image, *choice));
    // The place is in the working folder, named by a [pull name=...] file name built from the
    // address's file name.
    const auto place = manager.GetTempFolder() + "/[pull name=logo.gif]";
    // A download is requested for the address instead of the picture being fetched now.
    ASSERT_TRUE(choice->object_download);
    EXPECT_EQ(choice->object_download->local_path, place);
    EXPECT_EQ(choice->object_download->address, "http://127.0.0.1:9/pics/logo.gif");
    // The first picture recorded gets number 1.
    EXPECT_EQ(choice->object_id, 1);
    html::value source;
    image->get_attribute("src", source);
    EXPECT_EQ(source.to_text(), place);
    EXPECT_EQ(manager.dictionary().known(0).pictures.at(1).source, place);
    // Nothing is fetched during the test, so nothing exists yet at the place.
    EXPECT_FALSE(fs::exists(place));

    // A local picture is copied now, and the body scan of a save finds its record by the
    // element's source, so it travels with the message.
    const auto local = f.test.root.file("badge.gif");
    std::ofstream(local) << "GIF89a";
    ASSERT_EQ(document->body()->insert_adjacent_html(html::adjacency::before_end, "<img id=\"j\">"), html::S_OK);
    f.host.expect_dialog(146, [&](DialogDriver& d) {
        d.type(1006, local);
        d.ok();
    });
    auto second = objects.run_insert_dialog(ID_INSERT_PICTURE, 0, pair);
    ASSERT_TRUE(second && second->write(pair, document->all()->item("j"), *second));
    // A local file needs no download.
    EXPECT_FALSE(second->object_download);
    (void)manager.AdjustDictContent(0, document->html(), 2);
    const auto& referenced = manager.dictionary().referenced(0).pictures;
    ASSERT_EQ(referenced.count(2), 1u);
    EXPECT_EQ(referenced.at(2).source, manager.GetTempFolder() + "/[pull name=badge.gif]");
    // The copy was made at insertion time, so the recorded source already names an existing file.
    EXPECT_TRUE(fs::is_regular_file(referenced.at(2).source.str()));
}

}
}
