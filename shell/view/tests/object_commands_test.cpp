/*
 * Tests the view's object commands: image-map hit testing, reading the text a child program hands
 * back, the Customize Click-To Page and Filename commands, and the Object Properties command for
 * each kind of embedded object. Page layout is replaced by a stub hit-test port. Each test sets
 * the element under every point and the origin of the placed picture, installs the port on the
 * document, then opens the context menu, so the command acts on the object pointed at. Dialogs and
 * message boxes are scripted ahead through the host's expectations, and several tests then require
 * none to be left over. Each fixture builds on the one before: the last two add a pages folder
 * with a click-to table, and then the object dialog services.
 */
#include "shell/lite/clickto_commands.h"
#include "shell/lite/clickto_handback.h"
#include "shell/lite/image_map_hit_test.h"
#include "shell/lite/object_properties.h"

#include "core/url/mailto.h"
#include "editing/dialogs/click_to_dialogs.h"
#include "editing/document/click_to_markers.h"
#include "editing/dialogs/link_dialogs.h"
#include "editing/dialogs/picture_dialogs.h"

#include "editing/dialogs/attachment_dialogs.h"
#include "core/files/file_path.h"
#include "imagemap/areas.h"
#include "platform/testing/file_contents.h"
#include "shell/link_dialogs/link_dialogs.h"
#include "shell/view/object_dialog_services.h"
#include "shell/view/tests/talverin_view_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>

namespace shell::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::write_file;

// The page's layout as far as the tests need it: one element under every point, and the
// origin of one element's box.
struct layout_port final : html::hit_test_port {
    // Returned by element_at for every point; tests set it to the object the context menu should
    // open on.
    html::element_ptr under;
    // The one element whose origin is known; element_origin fails for every other element, and for
    // all elements while this is null.
    html::element_ptr placed;
    // Top-left of the placed element in the coordinates the hit test receives, so a point minus
    // this gives the point inside the picture.
    html::point origin;
    html::element_ptr element_at(html::point) override { return under; }
    html::hresult element_origin(const html::element_ptr& target, html::point& out) override
    {
        // Identity is compared by raw pointer, so only the very element stored in `placed` gets an
        // origin.
        if (!placed || target.get() != placed.get())
            return html::E_FAIL;
        out = origin;
        return html::S_OK;
    }
};

// 256 corners of a square (its last corner repeated), then a 257th far below it.
std::vector<imagemap::point> long_polygon_corners()
{
    // Three corners of the square from 400 to 500 on both axes.
    std::vector<imagemap::point> corners {{400, 400}, {500, 400}, {500, 500}};
    // Pads to 256 corners with the fourth corner, giving 253 copies of {400, 500}.
    corners.resize(256, {400, 500});
    // The 257th corner stretches the shape down to y 900. {416, 600} lies between the edges
    // {400,500}-{450,900} (x 412.5 at y 600) and {450,900}-{400,400} (x 420), so it is inside only
    // when this corner counts.
    corners.push_back({450, 900});
    return corners;
}

// Joins the corners as "x,y,x,y,…" with commas only between numbers, e.g. "400,400,500,400,…", the
// form an area's coords attribute takes.
std::string long_polygon()
{
    std::string coords;
    for (const auto& corner : long_polygon_corners())
        coords += (coords.empty() ? "" : ",") + std::to_string(corner.x) + "," + std::to_string(corner.y);
    return coords;
}

// The picture's usemap names "#Map1" while the map is "map1", and the hits expected below show the
// match ignores case. The map "other" comes first and covers everything, yet no case expects its
// href, so only the named map is searched. No case expects the default area's href either, even at
// points inside its coordinates.
const std::string mapped_picture
    = "<html><body><p id=\"para\">text<img id=\"pic\" src=\"a.gif\" usemap=\"#Map1\"></p>"
      "<map name=\"other\"><area shape=\"rect\" coords=\"0,0,1000,1000\" qbo=\"hyperlink\" href=\"other\"></map>"
      "<map name=\"map1\">"
      "<area id=\"r\" shape=\"rect\" coords=\"10,10,20,20\" qbo=\"hyperlink\" href=\"http://r.example/\" alt=\"R\">"
      "<area shape=\"circle\" coords=\"50,50,5\" qbo=\"ClickTo\" href=\"c\" alt=\"C\">"
      "<area shape=\"RECT\" coords=\"600,650,610\" qbo=\"mailto\" href=\"mailto:a@b.example\">"
      "<area shape=\"rect\" coords=\"200,200,300,300\" qbo=\"weird\" href=\"u\">"
      "<area shape=\"rect\" coords=\"200,200,300,300\" qbo=\"hyperlink\" href=\"under\">"
      "<area shape=\"poly\" coords=\""
    + long_polygon()
    + "\" qbo=\"pullfile\" href=\"p\">"
      "<area shape=\"default\" coords=\"0,0,1000,1000\" qbo=\"hyperlink\" href=\"d\">"
      "</map></body></html>";

struct object_commands : talverin_view {
    // Looks the element up by id in the document's collection of all elements.
    html::element_ptr by_id(std::string_view id) { return pair().document->all()->item(id); }
    // The page shown, the picture placed at `origin` and selected, the context menu opened
    // at the point (client coordinates).
    void point_into_picture(html::point at)
    {
        // Without `placed` the port gives no origin and the hit test finds nothing.
        port.placed = by_id("pic");
        pair().document->set_hit_test(&port);
        // The picture is selected before the menu opens, because the view's hit test reads the
        // picture from the selection and the point from the menu.
        ASSERT_EQ(pair().document->selection()->select_control(by_id("pic")), html::S_OK);
        ASSERT_TRUE(view().site()->show_context_menu(at));
    }
    // The caret inside the element's text.
    void caret_in(std::string_view id)
    {
        // Leaves a collapsed caret one character into the element's text, inside it rather than at
        // its edge.
        auto range = pair().document->selection()->create_range();
        ASSERT_EQ(range->move_to_element_text(by_id(id)), html::S_OK);
        // Collapsing to the start before moving it puts the start and end together at the
        // element's first character.
        range->collapse(true);
        // After one character forward, a second collapse turns the range back into a caret.
        ASSERT_EQ(range->move_start("character", 1), html::S_OK);
        range->collapse(true);
        range->select();
    }
    ~object_commands() override
    {
        // The port is a member of this fixture and is destroyed with it, so the document must drop
        // its pointer first; with no document there is nothing to clear.
        if (context.current_document)
            pair().document->set_hit_test(nullptr);
    }
    layout_port port;
};

TEST_F(object_commands, the_hit_test_finds_the_first_area_of_the_named_map_under_the_point)
{
    // With all 257 corners the polygon holds {416, 600}, so the no-hit expected for that point
    // below comes from the area reading only its first 256 corners.
    ASSERT_TRUE(imagemap::hit_polygon(long_polygon_corners(), {416, 600}, imagemap::fill_rule::winding))
        << "the 257th corner holds the point";

    new_message(mapped_picture);
    port.placed = by_id("pic");
    // Every case point is relative to the picture, and the call below adds this origin back.
    port.origin = {30, 40};
    pair().document->set_hit_test(&port);
    struct case_ {
        html::point at; // relative to the picture
        int kind;       // 0: no hit
        std::string href;
    };
    // Rect 10,10,20,20 takes {19,19} but not {20,15} or {15,20}: its right and bottom edges are
    // left out. The circle of radius 5 at 50,50 takes {55,50} at distance 5 and misses {54,54} at
    // about 5.66.
    const case_ cases[] = {
        {{10, 10}, 4, "http://r.example/"}, {{19, 19}, 4, "http://r.example/"}, {{20, 15}, 0, ""}, {{15, 20}, 0, ""},
        {{55, 50}, 3, "c"}, {{54, 54}, 0, ""},
        {{605, 10}, 5, "mailto:a@b.example"}, // "600,650,610": the fourth number reads as 0
        {{250, 250}, 0, ""},                  // the first area there has an unknown word
        {{450, 450}, 2, "p"}, {{416, 600}, 0, ""}, // only the first 256 corners count
        {{-5, -5}, 0, ""},
    };
    for (const auto& c : cases) {
        // Converts the case's point back to client coordinates by adding the origin {30, 40}.
        const auto hit = hit_test_image_map(*pair().document, by_id("pic"), {c.at.x + 30, c.at.y + 40});
        // A missing hit counts as kind 0 with an empty href, which is what the no-hit cases
        // expect.
        EXPECT_EQ(hit ? hit->kind : 0, c.kind) << c.at.x << "," << c.at.y;
        EXPECT_EQ(hit ? hit->href : "", c.href) << c.at.x << "," << c.at.y;
    }
    // {40,50} minus the origin {30,40} is {10,10}, inside the first area, whose alt is "R".
    EXPECT_EQ(hit_test_image_map(*pair().document, by_id("pic"), {40, 50})->alt, "R");

    // With the origin at {-70,-60}, the point {-60,-50} is again {10,10} inside the picture, so
    // negative client coordinates still find the first area.
    port.origin = {-70, -60}; // the page scrolled past the picture's corner
    EXPECT_EQ(hit_test_image_map(*pair().document, by_id("pic"), {-60, -50})->kind, 4);
    // The paragraph carries no usemap, so no area is looked up.
    EXPECT_FALSE(hit_test_image_map(*pair().document, by_id("para"), {-60, -50})) << "no picture";
    // Without the port the picture's origin is unknown and the hit test gives up.
    pair().document->set_hit_test(nullptr);
    EXPECT_FALSE(hit_test_image_map(*pair().document, by_id("pic"), {40, 50})) << "a page that cannot place the picture";
}

TEST_F(object_commands, the_views_hit_test_uses_the_selected_picture_and_the_context_menu_point)
{
    new_message(mapped_picture);
    port.origin = {30, 40};
    // With the origin {30,40}, the menu point {45,55} is {15,15} in the picture, inside area "r".
    point_into_picture({45, 55});
    int kind = 0;
    std::string href;
    std::string alt;
    html::element_ptr area;
    // The view's form of the hit test returns its results through the out-parameters, here
    // including the area element.
    ASSERT_TRUE(HitTestImageMap(view(), kind, href, alt, &area));
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(href, "http://r.example/");
    EXPECT_EQ(area.get(), by_id("r").get());

    // Emptying the selection leaves no picture to test, so the call fails; it also accepts a null
    // area pointer.
    ASSERT_EQ(pair().document->selection()->empty(), html::S_OK);
    EXPECT_FALSE(HitTestImageMap(view(), kind, href, alt, nullptr)) << "no picture selected";
}

// Hand-back reader.

TEST(clickto_handback, pairs_are_read_and_only_the_childs_copies_are_marked_for_deletion)
{
    // Each record is a path line and a number line, and the first pair ends in CRLF. A child copy
    // is a path in a folder named by the prefix plus a non-empty suffix, directly under the base
    // folder, with no "..", and number 0. The other cases break one of these in turn.
    const std::string text = "/tmp/talverin-pictures-Ab12/logo.gif\r\n0\r\n"
                             "/home/ann/logo.gif\n0\n"
                             "/tmp/talverin-pictures-Ab12/kept.gif\n1\n"
                             "/tmp/talverin-pictures-Ab12/../../etc/passwd\n0\n"
                             "/tmp/talverin-pictures-/x.gif\n0\n"
                             "/tmp/other/talverin-pictures-Ab12/x.gif\nx\n"
                             "/tmp/talverin-pictures-Ab12/odd.gif\n";
    // The base folder given here has a trailing slash; the call on the last line checks one
    // without it.
    const auto read = read_clickto_handback(text, "/tmp/");
    ASSERT_EQ(read.size(), 6u) << "the last path has no number line";
    EXPECT_EQ(read[0].path, "/tmp/talverin-pictures-Ab12/logo.gif");
    EXPECT_TRUE(read[0].child_copy);
    EXPECT_FALSE(read[1].child_copy) << "the user's own file";
    EXPECT_FALSE(read[2].child_copy) << "a picture that stays at its place";
    // The number line is kept as `pulled`; a 1 marks a picture that stays where it is.
    EXPECT_EQ(read[2].pulled, 1);
    EXPECT_FALSE(read[3].child_copy);
    EXPECT_FALSE(read[4].child_copy);
    EXPECT_FALSE(read[5].child_copy);
    EXPECT_EQ(read[5].pulled, 0) << "\"x\" is no number";
    // Empty text gives no records.
    EXPECT_TRUE(read_clickto_handback("", "/tmp").empty());
}

// Customize Click-To Page and Filename.

struct clickto_commands : object_commands {
    // The member initializer of pages_folder has already run, so the folder path is set when the
    // body creates it.
    clickto_commands()
    {
        // Both pages exist on disk so the commands can copy and open them.
        fs::create_directories(pages_folder);
        write_file(pages_folder + "/offer.html", "offer page");
        write_file(pages_folder + "/offer2.html", "offer2 page");
    }
    // A new message whose click-tos are "offer.html" (1) and "offer2.html" (2).
    void new_message_with_pages(const std::string& page)
    {
        // A message of an earlier case goes unsaved.
        if (context.current_document && doc().IsModified())
            host.expect_message("Save changes to Untitled?",
                platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDNO);
        new_message(page);
        auto& table = manager().dictionary().known(0).clicktos;
        // Each record gives the page a title, its path under pages_folder and a target address;
        // records 1 and 2 stand for the two page files.
        table[1] = clickto_record {{{"offer.html", 0, pages_folder + "/offer.html", ""}, {}, 0}, "http://offer.example"};
        table[2] = clickto_record {{{"offer2.html", 0, pages_folder + "/offer2.html", ""}, {}, 0}, "http://offer2.example"};
    }
    // The page with a click-to area naming the page, the context menu opened over it.
    void point_at_area_naming(const std::string& href)
    {
        // The area's href is pasted in unescaped, so callers pass either a placeholder or an
        // encoded form of one.
        new_message_with_pages("<html><body><p><img id=\"pic\" src=\"a.gif\" usemap=\"#m\"></p><map name=\"m\">"
                    "<area id=\"area\" shape=\"rect\" coords=\"0,0,10,10\" qbo=\"clickto\" href=\""
            + href + "\"></map></body></html>");
        // The point {5,5} lies inside the area's rect 0,0,10,10.
        point_into_picture({5, 5});
    }
    const clickto_map& table() { return manager().dictionary().known(0).clicktos; }
    std::string pages_folder = test.root.path() + "/pages";
};

TEST_F(clickto_commands, an_area_finds_the_page_its_placeholder_names_whole)
{
    // The percent-encoded href decodes to "[pull name=offer2.html]", and the lookup still finds
    // page 2.
    point_at_area_naming("%5Bpull%20name=offer2.html%5D");
    auto found = find_clickto_at_point(view(), manager());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, 2) << "\"offer.html\" only starts the name";
    EXPECT_EQ(found->area.get(), by_id("area").get());

    // A record's own source path also resolves to its number; a partial placeholder name and an
    // unrelated address resolve to none.
    EXPECT_EQ(clickto_of_area_address(table(), pages_folder + "/offer.html"), 1) << "a page's own path";
    EXPECT_FALSE(clickto_of_area_address(table(), "[pull name=offer]"));
    EXPECT_FALSE(clickto_of_area_address(table(), "elsewhere.html"));
}

TEST_F(clickto_commands, the_rename_copies_the_page_under_the_trimmed_name_in_its_form_and_the_area_follows)
{
    // A page named by its pull placeholder (as the click-to dialogs make them) keeps that
    // form, which the service fills in with the page's address.
    const struct {
        std::string page;
        std::string copy;
    } cases[] = {{"offer.html", "spring.html"}, {"[pull name=offer.html]", "[pull name=spring.html]"}};
    for (const auto& c : cases) {
        // The area names page 1 by placeholder in both cases, while the record's file on disk
        // takes the case's form.
        point_at_area_naming("[pull name=offer.html]");
        write_file(pages_folder + "/" + c.page, "offer page");
        // Record 1 is pointed at the file just written, so the rename copies from it.
        manager().dictionary().known(0).clicktos[1].file.source = pages_folder + "/" + c.page;
        host.expect_dialog(editing::CClicktoFilenameDlg::IDD, [](platform::ui::testing::DialogDriver& d) {
            // The dialog starts from the record's title.
            EXPECT_EQ(d.current().GetDlgItemText(editing::CClicktoFilenameDlg::IDC_FILE_NAME), "offer.html");
            // The typed name has spaces around it, and the expectations below show they are
            // trimmed.
            d.type(editing::CClicktoFilenameDlg::IDC_FILE_NAME, "  spring.html  ");
            d.ok();
        });
        ASSERT_TRUE(view().commands().execute(ID_CUSTOMIZE_CLICKTO_FILENAME));
        const auto copy = pages_folder + "/" + c.copy;
        EXPECT_EQ(table().at(1).file.title, "spring.html");
        EXPECT_EQ(table().at(1).file.source, copy);
        EXPECT_EQ(read_file(copy), "offer page");
        // The rename copies and never deletes the old file.
        EXPECT_EQ(read_file(pages_folder + "/" + c.page), "offer page") << "the old file stays";
        html::value href;
        by_id("area")->get_attribute("href", href);
        // The area's href is rewritten to the copy's full path.
        EXPECT_EQ(href.to_text(), copy);
        auto found = find_clickto_at_point(view(), manager());
        // The rewritten href must still resolve to record 1, or later commands over this area
        // would find no click-to.
        ASSERT_TRUE(found) << "the area names the page again: " << c.copy;
        EXPECT_EQ(found->number, 1);
    }
}

TEST_F(clickto_commands, the_rename_refuses_names_that_leave_the_folder_or_are_taken)
{

    point_at_area_naming("[pull name=offer.html]");
    write_file(pages_folder + "/stray.html", "someone's file");
    struct case_ {
        std::string name;
        page_name_refusal refusal;
    };
    // A slash or backslash, ".", ".." or an empty name is no plain file name. Another page's name
    // or any file already in the folder is taken. The page's own current name and an unused one
    // are accepted.
    const case_ cases[] = {{"a/b.html", page_name_refusal::not_a_name}, {"a\\b.html", page_name_refusal::not_a_name},
        {"..", page_name_refusal::not_a_name}, {".", page_name_refusal::not_a_name}, {"", page_name_refusal::not_a_name},
        {"offer2.html", page_name_refusal::taken}, {"stray.html", page_name_refusal::taken},
        {"offer.html", page_name_refusal::none}, {"new.html", page_name_refusal::none}};
    for (const auto& c : cases)
        EXPECT_EQ(check_clickto_page_name(table(), 1, c.name), c.refusal) << c.name;
    // A page named by its placeholder would take the placeholder form of the name.
    manager().dictionary().known(0).clicktos[1].file.source = pages_folder + "/[pull name=offer.html]";
    EXPECT_EQ(check_clickto_page_name(table(), 1, "new.html"), page_name_refusal::none);
    write_file(pages_folder + "/[pull name=new.html]", "someone's file");
    EXPECT_EQ(check_clickto_page_name(table(), 1, "new.html"), page_name_refusal::taken);
    // Restores the plain source so the command below is checked against "stray.html" as a plain
    // name.
    manager().dictionary().known(0).clicktos[1].file.source = pages_folder + "/offer.html";

    host.expect_dialog(editing::CClicktoFilenameDlg::IDD, [](platform::ui::testing::DialogDriver& d) {
        d.type(editing::CClicktoFilenameDlg::IDC_FILE_NAME, "stray.html");
        d.ok();
    });
    // A taken name brings up this message box, and the record and the existing file stay
    // untouched.
    host.expect_message("Existing filename.\nEnter another name.", platform::ui::MB_OK | platform::ui::MB_ICONSTOP, 1);
    ASSERT_TRUE(view().commands().execute(ID_CUSTOMIZE_CLICKTO_FILENAME));
    EXPECT_EQ(table().at(1).file.source, pages_folder + "/offer.html");
    EXPECT_EQ(read_file(pages_folder + "/stray.html"), "someone's file");
}

// A child copy of the program: a script writing the hand-back text into the file its
// first argument names, and its arguments beside it; given a page, it saves that as the
// click-to page (its last argument).
struct fake_child {
    // The script writes every argument, one per line, into `arguments`. It strips "-t" from the
    // first argument to get the hand-back file and writes the hand-back text there. If a page is
    // given it is written to the third argument. The hand-back text and the page are placed in
    // single quotes, so neither may contain one.
    fake_child(const std::string& folder, const std::string& handback, const std::string& page = {})
    {
        program = folder + "/child.sh";
        arguments = folder + "/child-arguments";
        write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\nout=\"${1#-t}\"\nprintf '%s' '" + handback
                + "' > \"$out\"\n" + (page.empty() ? "" : "printf '%s' '" + page + "' > \"$3\"\n"));
        // owner_all makes the script executable; without it the command could not start the child.
        fs::permissions(program, fs::perms::owner_all);
    }
    std::string program;
    std::string arguments;
};

TEST_F(clickto_commands, customizing_registers_the_pictures_handed_back_and_deletes_only_the_childs_copies)
{
    // mkdtemp fills in the X's, giving a folder under the temporary directory with the prefix the
    // hand-back reader takes for the child's copies.
    std::string copies = (fs::temp_directory_path() / "talverin-pictures-XXXXXX").string();
    ASSERT_NE(::mkdtemp(copies.data()), nullptr);
    write_file(copies + "/logo.gif", "GIF89a");
    const auto own = test.root.path() + "/mine.gif";
    write_file(own, "GIF89a");
    // Three records in the hand-back: the child's copy with 0, the user's own picture with 1, and
    // a last path with no number line, which is dropped.
    fake_child child(test.root.path(), copies + "/logo.gif\n0\n" + own + "\n1\n" + own + "\n");
    context.talverin_program = child.program;

    point_at_area_naming("[pull name=offer2.html]");
    const auto before = manager().dictionary().known(0).pictures.size();
    ASSERT_TRUE(view().commands().execute(ID_CUSTOMIZE_CLICKTO_PAGE));
    const auto arguments = read_file(child.arguments);
    // The first line holds the hand-back file, then come the edit-mode switch and the page's path,
    // in that order.
    EXPECT_EQ(arguments.find("-ClicktoCustomizeEditMode\n" + pages_folder + "/offer2.html\n"), arguments.find('\n') + 1)
        << arguments;
    // Drops the "-t" and keeps the rest of the first line, which is the hand-back file's path.
    const auto handback = arguments.substr(2, arguments.find('\n') - 2);
    EXPECT_EQ(handback.rfind(core::standard_folder_path(0), 0), 0u) << "the hand-back file is in the private folder";
    // The hand-back file is removed once it has been read.
    EXPECT_FALSE(fs::exists(handback));

    const auto& pictures = manager().dictionary().known(0).pictures;
    // Both complete records are added as pictures, so the count grows by exactly 2.
    ASSERT_EQ(pictures.size(), before + 2) << "the odd last line is left out";
    // Deleting the child's only copy leaves its folder empty, and the folder goes as well.
    EXPECT_FALSE(fs::exists(copies)) << "the child's copy and its emptied folder are gone";
    EXPECT_TRUE(fs::exists(own)) << "the user's own file stays";
}

// The child saves the page naming a picture by its copy in its own working folder, which
// goes with it; the page then names the copy handed back into this one. Before, the page
// kept the child's path and the message could not be saved ("No such file or directory").
TEST_F(clickto_commands, the_page_names_the_pictures_handed_back_where_they_now_are)
{
    std::string copies = (fs::temp_directory_path() / "talverin-pictures-XXXXXX").string();
    ASSERT_NE(::mkdtemp(copies.data()), nullptr);
    write_file(copies + "/logo.gif", "GIF89a");
    // A folder that no longer exists, standing for the child's own working folder.
    const std::string gone = "/tmp/talverin-0/tfc0123456789abcdef/";
    // The page names the picture by placeholder inside that folder; the script writes it to its
    // third argument, which is the page's path.
    fake_child child(test.root.path(), copies + "/logo.gif\n0\n",
        "<p><img src=\"" + gone + "[pull name=logo.gif]\" quorbis_id=\"picture1\"> Welcome</p>");

    context.talverin_program = child.program;
    point_at_area_naming("[pull name=offer2.html]");
    ASSERT_TRUE(view().commands().execute(ID_CUSTOMIZE_CLICKTO_PAGE));
    // The page must end up naming the placeholder inside this working folder, with the rest of the
    // markup left as the child wrote it.
    const auto working = manager().GetTempFolder();
    EXPECT_EQ(read_file(pages_folder + "/offer2.html"),
        "<p><img src=\"" + working + "/[pull name=logo.gif]\" quorbis_id=\"picture1\"> Welcome</p>");
}

TEST_F(clickto_commands, a_child_that_cannot_start_is_told_and_changes_nothing)
{
    // A program path that does not exist, so starting the child fails.
    context.talverin_program = test.root.path() + "/no-such-program";
    point_at_area_naming("[pull name=offer.html]");
    const auto before = manager().dictionary().known(0);
    // The message carries the start error's text after the program's path.
    host.expect_message("The click-to page could not be opened for customizing:\ncannot start " + context.talverin_program
            + ": No such file or directory",
        platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, 1);
    // The command still reports itself handled even though the child never ran.
    ASSERT_TRUE(view().commands().execute(ID_CUSTOMIZE_CLICKTO_PAGE));
    EXPECT_EQ(manager().dictionary().known(0), before);
    // The message box was the only thing shown.
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(clickto_commands, the_commands_are_enabled_over_a_click_to_only)
{
    point_at_area_naming("[pull name=offer.html]");
    platform::ui::CmdUI ui;
    ui.id = ID_CUSTOMIZE_CLICKTO_PAGE;
    // Over the click-to area the command is enabled.
    view().commands().update(ui);
    EXPECT_TRUE(ui.enabled);
    by_id("area")->set_attribute("qbo", html::value("hyperlink"));
    // Setting enabled back to true first shows that update itself clears it for a hyperlink area.
    ui.enabled = true;
    view().commands().update(ui);
    EXPECT_FALSE(ui.enabled) << "a hyperlink area";
    // With the picture under the point and its id marked as a click-to, the filename command
    // enables without a click-to area.
    port.under = by_id("pic");
    by_id("pic")->set_attribute("quorbis_id", html::value("clickto2"));
    // Resets every field before reusing the structure for the other command.
    ui = {};
    ui.id = ID_CUSTOMIZE_CLICKTO_FILENAME;
    view().commands().update(ui);
    EXPECT_TRUE(ui.enabled) << "a click-to under the point";
}

// Properties.

struct object_properties : clickto_commands {
    // The Object Properties command reaches its dialogs through these services, and the destructor
    // removes them from the shared context before the member goes.
    object_properties() { context.view_objects = &objects; }
    ~object_properties() override { context.view_objects = nullptr; }
    // The page with one map area of that kind and address, the context menu opened over it.
    void point_at_area(const std::string& qbo, const std::string& href, const std::string& extra = {})
    {
        // `extra` is pasted inside the area tag as it is, so it must begin with a space.
        new_message_with_pages("<html><body><p><img id=\"pic\" src=\"a.gif\" usemap=\"#m\"></p><map name=\"m\">"
                    "<area id=\"area\" shape=\"rect\" coords=\"0,0,10,10\" qbo=\""
            + qbo + "\" href=\"" + href + "\" alt=\"old\"" + extra + "></map></body></html>");
        // The point {5,5} lies inside the area's rect.
        point_into_picture({5, 5});
    }
    std::string area_attribute(std::string_view name)
    {
        html::value value;
        by_id("area")->get_attribute(name, value);
        return value.to_text();
    }
    // Built from the shared context and the manager, which the base fixtures have already set up.
    ObjectDialogServices objects {context, manager()};
};

TEST_F(object_properties, a_hyperlink_areas_file_address_becomes_a_local_path)
{
    point_at_area("hyperlink", "http://old.example/");
    host.expect_dialog(CClickToDialog::IDD, [](platform::ui::testing::DialogDriver& d) {
        // The dialog shows the address with its trailing slash removed.
        EXPECT_EQ(d.current().GetDlgItemText(CClickToDialog::IDC_DESTINATION), "http://old.example");
        // A file URL with an encoded space and a trailing slash.
        d.type(CClickToDialog::IDC_DESTINATION, "file:///tmp/x/y%20z/");
        d.type(CClickToDialog::IDC_ALT_TEXT, "new");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_OBJECT_PROPERTIES));
    // The file URL becomes a plain local path: scheme dropped, %20 decoded, trailing slash
    // removed.
    EXPECT_EQ(area_attribute("href"), "/tmp/x/y z");
    EXPECT_EQ(area_attribute("alt"), "new");
    // The area gets an id made of its kind and the current hyperlink counter.
    EXPECT_EQ(area_attribute("quorbis_id"), "hyperlink" + std::to_string(context.object_counters.value(core::hyperlink)));
    EXPECT_EQ(area_attribute("qbo"), "hyperlink");
}

TEST_F(object_properties, a_click_to_area_with_a_known_target_shares_its_page)
{
    // The area already names page 1 by placeholder and carries a click-to id.
    point_at_area("clickto", "[pull name=offer.html]", " quorbis_id=\"clickto1\"");
    const auto counted = context.object_counters.value(core::clickto);
    const auto before = table();
    host.expect_dialog(CClickToDialog::IDD, [](platform::ui::testing::DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(CClickToDialog::IDC_DESTINATION), "http://offer.example")
            << "a click-to shows its target";
        d.type(CClickToDialog::IDC_DESTINATION, "HTTP://Offer2.Example/");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_OBJECT_PROPERTIES));
    // Matching record 2 points the area at that page's path and takes its id.
    EXPECT_EQ(area_attribute("href"), pages_folder + "/offer2.html");
    EXPECT_EQ(area_attribute("quorbis_id"), "clickto2");
    // A known target reuses the record's number, so the counter stays put and the table is
    // unchanged.
    EXPECT_EQ(context.object_counters.value(core::clickto), counted) << "no number drawn";
    EXPECT_EQ(table(), before);
}

TEST_F(object_properties, a_mail_to_areas_subject_round_trips_encoded)
{
    struct case_ {
        std::string typed_subject;
        std::string href;
    };
    // "&" must be encoded as %26 or it would end the subject; an empty subject still leaves
    // "subject=" in the address.
    const case_ cases[] = {{"Q&A", "mailto:ann@example.org?subject=Q%26A"}, {"", "mailto:ann@example.org?subject="}};
    for (const auto& c : cases) {
        // The old subject is percent-encoded, and the dialog is expected to show it decoded as
        // "Old news?".
        point_at_area("mailto", "mailto:ann@example.org?subject=Old%20news%3F");
        host.expect_dialog(CMailToDialog::IDD, [&](platform::ui::testing::DialogDriver& d) {
            EXPECT_EQ(d.current().GetDlgItemText(CMailToDialog::IDC_ADDRESS), "ann@example.org");
            EXPECT_EQ(d.current().GetDlgItemText(CMailToDialog::IDC_SUBJECT), "Old news?");
            d.type(CMailToDialog::IDC_SUBJECT, c.typed_subject);
            d.ok();
        });
        ASSERT_TRUE(view().commands().execute(ID_OBJECT_PROPERTIES));
        EXPECT_EQ(area_attribute("href"), c.href);
        // Reading the new address back must give the typed subject unchanged.
        EXPECT_EQ(core::read_mailto(area_attribute("href")).subject, c.typed_subject);
    }
}

TEST_F(object_properties, each_object_opens_its_dialog_and_cancel_changes_nothing)
{
    struct case_ {
        std::string markup; // the object, its element "o"
        int dialog;         // 0: none
        bool enabled;
    };
    // Each kind of object opens its own properties dialog; the object element has no dialog, and
    // the command is disabled over it.
    const case_ cases[] = {
        {"<img id=\"o\" src=\"a.gif\" quorbis_id=\"picture1\">", editing::CPictureDlg::IDD, true},
        {"<a id=\"o\" href=\"f\" quorbis_id=\"pullfile1\">file</a>", editing::CPullFileDlg::IDD, true},
        {"<a id=\"o\" href=\"c\" quorbis_id=\"clickto1\">go</a>", editing::CClickToPropDlg::IDD, true},
        {"<a id=\"o\" href=\"h\" quorbis_id=\"hyperlink3\">go</a>", editing::CClickToPropDlg::IDD, true},
        {"<a id=\"o\" href=\"mailto:a@b\" quorbis_id=\"mailto3\">mail</a>", editing::CEmailLink::IDD, true},
        {"<a id=\"o\" href=\"(qb_sendafriend)\" quorbis_id=\"sendfriend3\">tell</a>", editing::CSendFriendPropsDlg::IDD,
            true},
        {"<object id=\"o\" quorbis_id=\"flashfile1\"></object>", 0, false},
    };
    for (const auto& c : cases) {
        // The object sits between the start and end marker comments, as the objects in these pages
        // do.
        new_message_with_pages("<html><body><p>x<!--Quorbis-object-start-->" + c.markup + "<!--Quorbis-object-end-->y</p></body></html>");
        port.under = by_id("o");
        pair().document->set_hit_test(&port);
        ASSERT_TRUE(view().site()->show_context_menu({1, 1}));
        // Links get a caret inside their text, while other objects are selected as controls.
        if (by_id("o")->tag_name() == "A") {
            caret_in("o");
        } else {
            ASSERT_EQ(pair().document->selection()->select_control(by_id("o")), html::S_OK);
        }
        platform::ui::CmdUI ui;
        ui.id = ID_OBJECT_PROPERTIES;
        view().commands().update(ui);
        EXPECT_EQ(ui.enabled, c.enabled) << c.markup;
        const auto page = pair().document->html();
        const auto objects_before = manager().dictionary().known(0);
        int opened = 0;
        // No expectation is set when no dialog should open, so `opened` stays 0 and an unexpected
        // dialog shows up as a mismatch.
        if (c.dialog != 0)
            host.expect_dialog(c.dialog, [&](platform::ui::testing::DialogDriver& d) {
                opened = d.current().id();
                d.cancel();
            });
        // Run even where the command is disabled, to check that it then opens nothing.
        view().commands().execute(ID_OBJECT_PROPERTIES);
        EXPECT_EQ(opened, c.dialog) << c.markup;
        EXPECT_EQ(host.pending(), 0u) << c.markup;
        // Cancel must leave both the page markup and the object dictionary exactly as they were.
        EXPECT_EQ(pair().document->html(), page) << c.markup;
        EXPECT_EQ(manager().dictionary().known(0), objects_before) << c.markup;
        // Unhooks the port before the next case replaces the message.
        pair().document->set_hit_test(nullptr);
    }
}

// The menu opened on a picture or a pull file while the caret lies elsewhere, as a click on
// a picture on the screen leaves it: the object pointed at is the one edited.
TEST_F(object_properties, the_picture_or_pull_file_pointed_at_opens_when_the_caret_lies_elsewhere)
{
    const std::pair<std::string, int> cases[] = {
        {"<img id=\"o\" src=\"a.gif\" quorbis_id=\"picture1\">", editing::CPictureDlg::IDD},
        {"<a id=\"o\" href=\"f\" quorbis_id=\"pullfile1\">file</a>", editing::CPullFileDlg::IDD},
    };
    for (const auto& [markup, dialog] : cases) {
        new_message_with_pages("<html><body><p id=\"away\">far away</p><p>x<!--Quorbis-object-start-->" + markup
            + "<!--Quorbis-object-end-->y</p></body></html>");
        port.under = by_id("o");
        pair().document->set_hit_test(&port);
        ASSERT_TRUE(view().site()->show_context_menu({1, 1}));
        // The caret is moved into another paragraph after the menu opens, so only the menu point
        // leads to the object.
        caret_in("away");
        int opened = 0;
        host.expect_dialog(dialog, [&](platform::ui::testing::DialogDriver& d) {
            opened = d.current().id();
            d.cancel();
        });
        view().commands().execute(ID_OBJECT_PROPERTIES);
        EXPECT_EQ(opened, dialog) << markup;
        EXPECT_EQ(host.pending(), 0u) << markup;
        pair().document->set_hit_test(nullptr);
    }
}

TEST_F(object_properties, a_click_to_talk_placeholder_is_edited_from_its_marker_and_the_choice_kept)
{
    new_message_with_pages("<html><body><p id=\"t\">x</p></body></html>");
    caret_in("t");
    // Writes a click-to-talk form at the caret with centre "c1", service "s1", template "tmpl" and
    // offer "my offer".
    ASSERT_TRUE(editing::write_c2t_form_object(pair(), host.strings(), {"c1", "s1", "tmpl", "my offer", false}));
    // The form's first child, a paragraph, is the placeholder the menu opens on.
    port.under = by_id("div_c2t_form")->children()->item(0L);
    ASSERT_EQ(port.under->tag_name(), "P");
    pair().document->set_hit_test(&port);
    ASSERT_TRUE(view().site()->show_context_menu({1, 1}));
    context.configuration = nullptr; // no stored configurations: the program's own is the current one
    constexpr int center = 1206;     // the dialog's call-centre box
    constexpr int offer = 1208;
    host.expect_dialog(editing::CC2TFormPropDlg::IDD, [](platform::ui::testing::DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(center), "c1");
        EXPECT_EQ(d.current().GetDlgItemText(offer), "my offer");
        d.type(center, "c2");
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_OBJECT_PROPERTIES));
    editing::c2t_form_settings written;
    // Reads the settings back from the marker the dialog rewrote.
    editing::parse_c2t_form_marker(pair(), written);
    EXPECT_EQ(written.center, "c2");
    EXPECT_EQ(written.service, "s1");
    // Only the centre was typed, and the service and offer are kept from the old marker.
    EXPECT_EQ(written.offer, "my offer");
    EXPECT_EQ(context.current_config.GetC2TCenter(), "c2") << "the program's configuration keeps the choice";

    port.under = by_id("div_c2t_form")->children()->item(0L); // the rewritten placeholder's
    host.expect_dialog(editing::CC2TFormPropDlg::IDD, [](platform::ui::testing::DialogDriver& d) {
        d.type(center, "c3");
        // A value typed and then cancelled must not reach the marker.
        d.cancel();
    });
    ASSERT_TRUE(view().commands().execute(ID_OBJECT_PROPERTIES));
    editing::parse_c2t_form_marker(pair(), written);
    EXPECT_EQ(written.center, "c2") << "Cancel changes nothing";
}

TEST_F(object_properties, a_picture_rewritten_gets_one_end_marker)
{
    // The picture has a start marker but no end marker.
    new_message_with_pages("<html><body><p>x<!--Quorbis-object-start--><img id=\"o\" src=\"a.gif\" "
                           "quorbis_id=\"picture1\">y</p></body></html>");
    port.under = by_id("o");
    pair().document->set_hit_test(&port);
    ASSERT_TRUE(view().site()->show_context_menu({1, 1}));
    const auto end_markers = [&] {
        const auto page = pair().document->html();
        std::size_t count = 0;
        // Each find starts one past the last match, so every occurrence is counted once.
        for (auto at = page.find("Quorbis-object-end"); at != std::string::npos; at = page.find("Quorbis-object-end", at + 1))
            ++count;
        return count;
    };
    const auto picture = test.root.path() + "/new.gif";
    write_file(picture, "GIF89a");
    // Two rounds show that a second rewrite does not add another end marker.
    for (int round = 0; round < 2; ++round) {
        // The picture is selected again each round, as the previous rewrite may have replaced the
        // selection.
        ASSERT_EQ(pair().document->selection()->select_control(by_id("o")), html::S_OK);
        host.expect_dialog(editing::CPictureDlg::IDD, [&](platform::ui::testing::DialogDriver& d) {
            d.type(editing::CPictureDlg::IDC_SOURCE, picture);
            d.ok();
        });
        ASSERT_TRUE(view().commands().execute(ID_OBJECT_PROPERTIES));
        EXPECT_EQ(end_markers(), 1u) << pair().document->html();
    }
    html::value source;
    by_id("o")->get_attribute("src", source);
    // The rewritten picture's source names the file typed in the dialog.
    EXPECT_TRUE(source.to_text().ends_with("new.gif")) << source.to_text();
}

TEST_F(clickto_commands, a_child_that_hands_nothing_back_changes_nothing)
{
    const auto program = test.root.path() + "/quiet.sh";
    // A child that exits at once and writes no hand-back file.
    write_file(program, "#!/bin/sh\nexit 0\n");
    fs::permissions(program, fs::perms::owner_all);
    context.talverin_program = program;
    point_at_area_naming("[pull name=offer.html]");
    const auto before = manager().dictionary().known(0);
    ASSERT_TRUE(view().commands().execute(ID_CUSTOMIZE_CLICKTO_PAGE));
    // With nothing handed back, the click-to and picture records stay as they were.
    EXPECT_EQ(manager().dictionary().known(0), before);
}

TEST_F(object_properties, the_picture_the_menu_was_opened_on_is_the_one_edited)
{
    new_message_with_pages("<html><body><p><!--Quorbis-object-start--><img id=\"a\" src=\"a.gif\" alt=\"first\" "
                           "quorbis_id=\"picture1\"><!--Quorbis-object-end--> and <!--Quorbis-object-start-->"
                           "<img id=\"b\" src=\"b.gif\" alt=\"second\" quorbis_id=\"picture2\"><!--Quorbis-object-end-->"
                           "</p></body></html>");
    // The caret beside the first picture, the menu opened on the second.
    auto range = pair().document->selection()->create_range();
    auto& markup = pair().document->markup();
    auto at = markup.create_pointer();
    // A pointer just after the first picture's end tag gives a collapsed range there, so the caret
    // sits beside picture "a".
    ASSERT_EQ(at->move_adjacent_to_element(by_id("a"), html::adjacency::after_end), html::S_OK);
    ASSERT_EQ(markup.move_range_to_pointers(*at, *at, *range), html::S_OK);
    range->select();
    // The menu opens on picture "b", which is the one the dialog must show.
    port.under = by_id("b");
    pair().document->set_hit_test(&port);
    ASSERT_TRUE(view().site()->show_context_menu({1, 1}));
    std::string shown;
    host.expect_dialog(editing::CPictureDlg::IDD, [&](platform::ui::testing::DialogDriver& d) {
        shown = d.current().GetDlgItemText(editing::IDC_ALT_TEXT);
        d.cancel();
    });
    ASSERT_TRUE(view().commands().execute(ID_OBJECT_PROPERTIES));
    EXPECT_EQ(shown, "second");
}

TEST_F(object_properties, a_pull_file_rewritten_shows_its_new_size_once)
{
    // The size text "(1 b)" sits between a comment naming the file's size placeholder and a
    // replace comment.
    new_message_with_pages("<html><body><p>x<!--Quorbis-object-start--><a id=\"o\" href=\"old.zip\" "
                           "quorbis_id=\"pullfile1\">file</a><!--with{([pullsize name=old.zip])}-->(1 b)<!--replace-->"
                           "<!--Quorbis-object-end-->y</p></body></html>");
    port.under = by_id("o");
    pair().document->set_hit_test(&port);
    ASSERT_TRUE(view().site()->show_context_menu({1, 1}));
    caret_in("o");
    const auto file = test.root.path() + "/report.zip";
    // 2048 bytes, which the page is expected to show as "(2 Kb)", i.e. 2048 / 1024.
    write_file(file, std::string(2048, 'z'));
    host.expect_dialog(editing::CPullFileDlg::IDD, [&](platform::ui::testing::DialogDriver& d) {
        d.type(editing::CPullFileDlg::IDC_SOURCE, file);
        // Clicks the box only when it is unchecked, so the size is shown either way.
        if (!d.current().IsDlgButtonChecked(editing::CPullFileDlg::IDC_SHOW_SIZE))
            d.click(editing::CPullFileDlg::IDC_SHOW_SIZE);
        d.ok();
    });
    ASSERT_TRUE(view().commands().execute(ID_OBJECT_PROPERTIES));
    const auto page = pair().document->html();
    EXPECT_EQ(page.find("(1 b)"), std::string::npos) << page;
    EXPECT_NE(page.find("(2 Kb)<!--replace-->"), std::string::npos) << page;
    // The first and last "with{" comments are the same one, so the size comment appears once.
    EXPECT_EQ(page.find("<!--with{"), page.rfind("<!--with{")) << "one size behind the link: " << page;
}
}
}
