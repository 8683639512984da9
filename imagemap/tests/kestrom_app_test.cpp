/*
 * Drives the image-map editor end to end: command-line parsing, the frame's bars and title, the
 * close and save prompts, reading maps in several forms and writing them back, and the program run
 * as a separate process. Most tests build a kestrom_fixture, start it with -i and -f switches,
 * draw with its mouse helpers, and queue each expected message box or dialog on the scripted host
 * before the command that shows it, checking host.pending() for 0 afterwards. Saved files are
 * compared byte for byte through read_file, so the CRLF line ends and attribute order belong to
 * each expectation.
 */
#include "core/testing/encoded_text.h"
#include "imagemap/command_line.h"
#include "imagemap/kestrom_doc.h"
#include "imagemap/map_file.h"
#include "kestrom_fixture.h"
#include "platform/process/process.h"

#include <sys/stat.h>

using namespace kestrom_testing;
using namespace imagemap;

TEST(KestromCommandLine, SwitchesTakeTheirJoinedValuesAndSizesOutsideTheRangeUseThePictures)
{
    // Each row gives the arguments, the settings they must yield (map path, picture path, width,
    // height, in that order as the first row shows) and how many warnings they raise.
    const struct {
        std::vector<std::string> arguments;
        kestrom_settings settings;
        std::size_t warnings;
    } rows[] = {
        {{"-i/p/My Pictures/logo.gif", "-f/tmp/t 1.map", "-w120", "-h60"}, {"/tmp/t 1.map", "/p/My Pictures/logo.gif", 120, 60}, 0},
        {{"-I/a.gif", "-F/b.map", "-W32767", "-H1"}, {"/b.map", "/a.gif", 32767, 1}, 0},
        {{"-i/a.gif"}, {"", "/a.gif", 0, 0}, 0},
        {{"-w0", "-h0"}, {"", "", 0, 0}, 0},
        {{"-w2147483647", "-h-5"}, {"", "", 0, 0}, 2},
        {{"-w32768", "-hx"}, {"", "", 0, 0}, 2},
        {{"-w 40"}, {"", "", 40, 0}, 0},
        {{"/i/a.gif", "-x1", "-", "picture.gif"}, {}, 4},
    };
    // Failures are labelled with the row's first argument, which differs in every row.
    for (const auto& row : rows) {
        // -W32767 and -H1 are kept while -w2147483647, -h-5 and -w32768 each warn and leave 0, so
        // sizes run from 1 to 32767 and 0 means unset; -hx warns as not a number, -I and -F show
        // the letters match in either case, "-w 40" shows a space after the switch still parses,
        // and each of the four arguments in the last row warns and leaves the defaults.
        const auto parsed = parse_kestrom_command_line(row.arguments);
        EXPECT_EQ(parsed.settings, row.settings) << row.arguments.front();
        EXPECT_EQ(parsed.warnings.size(), row.warnings) << row.arguments.front();
    }
    // The title is whatever follows the last separator, and a backslash counts as one too.
    EXPECT_EQ(picture_title("/p/My Pictures/logo.gif"), "logo.gif");
    EXPECT_EQ(picture_title("C:\\Pictures\\logo.gif"), "logo.gif");
}

TEST(KestromApp, TheFrameCarriesItsBarsTitleAndSmallestSize)
{
    kestrom_fixture k;
    k.start({"-i" + k.white_picture()});
    auto& frame = k.frame();
    // The rebar holds three bands, and the loop below expects eight pictures on the standard bar
    // and four on each of the others.
    EXPECT_EQ(frame.rebar().bands().size(), 3u);
    EXPECT_EQ(frame.tools_bar().resource_id(), IDR_TOOLS);
    EXPECT_EQ(frame.objects_bar().resource_id(), IDR_OBJECTS);
    // Each toolbar paints itself, with a picture for each of its buttons.
    for (const auto& [bar, pictures] : {std::pair {&frame.standard_bar(), 8}, {&frame.tools_bar(), 4}, {&frame.objects_bar(), 4}}) {
        EXPECT_TRUE(bar->paints_itself());
        ASSERT_TRUE(bar->GetImageList()) << bar->resource_id();
        EXPECT_EQ(bar->GetImageList()->count(), pictures) << bar->resource_id();
    }
    EXPECT_EQ(frame.status().panes().size(), 4u);
    // The window title starts with the picture's file name without its folder, as picture_title
    // gives it.
    EXPECT_EQ(k.queue.text(frame.window()), "white.png - Talverin Map Editor");
    EXPECT_EQ(k.queue.min_track_size(frame.window()), (std::pair<int, int> {292, 200}));
    // The view window sits exactly in the place the frame reports through view_place.
    EXPECT_EQ(k.queue.bounds(k.view().window()), frame.view_place());
    k.command(ID_TOOL_CIRCLE);
    CmdUI state;
    state.id = ID_TOOL_CIRCLE;
    // The chosen tool shows as checked when the frame fills in the command's state.
    frame.UpdateCommand(state);
    EXPECT_TRUE(state.checked);
    // Help is recorded as a request on the host rather than shown.
    k.command(ID_HELP_FINDER);
    EXPECT_EQ(k.host.help_requests.size(), 1u);
    // The script is queued before the command because the host runs it when the dialog opens; OK
    // closes the box.
    k.host.expect_dialog(IDD_ABOUTBOX, [](platform::ui::testing::DialogDriver& driver) { driver.ok(); });
    k.command(ID_APP_ABOUT);
    EXPECT_EQ(k.host.pending(), 0u);
}

TEST(KestromApp, ClosingAskAboutChangesAndKeepsThemUntilWrittenOrDropped)
{
    kestrom_fixture k;
    // The map is written before start so the view loads one area from it.
    std::ofstream(k.map_path()) << "<map name=\"imagemap\">\n<area shape=\"rect\" coords=\"1,1,9,9\" nohref>\n</map>\n";
    k.start({"-i" + k.white_picture(), "-f" + k.map_path()});
    ASSERT_EQ(k.view().shapes().size(), 1u);
    k.command(ID_TOOL_RECT);
    // The drag adds a second area and marks the document modified, which is what makes closing
    // ask.
    k.drag(20, 20, 40, 40);
    // Cancel makes OnClose return false, so the frame stays open.
    k.host.expect_message("Do you want to save the changes?", MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDCANCEL);
    EXPECT_FALSE(k.frame().OnClose());
    // No makes OnClose return true without writing, as the unchanged bytes show.
    k.host.expect_message("Do you want to save the changes?", MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDNO);
    const auto before = read_file(k.map_path());
    EXPECT_TRUE(k.frame().OnClose());
    EXPECT_EQ(read_file(k.map_path()), before) << "No leaves the map file as it was";
}

TEST(KestromApp, YesWithoutAMapPathTellsTheUserAndAsksAgainOnTheNextClose)
{
    kestrom_fixture k;
    k.start({"-i" + k.white_picture()});
    k.command(ID_TOOL_RECT);
    k.drag(20, 20, 40, 40);
    // Yes with no -f path shows a second message and OnClose returns false with the document still
    // modified, so the same two prompts come again on the next attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        k.host.expect_message("Do you want to save the changes?", MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDYES);
        k.host.expect_message("Output file is not specified", MB_OK | MB_ICONEXCLAMATION, IDOK);
        EXPECT_FALSE(k.frame().OnClose());
        EXPECT_TRUE(k.modified());
    }
    // Save and Exit skips the yes/no question and goes straight to the missing-path message.
    k.host.expect_message("Output file is not specified", MB_OK | MB_ICONEXCLAMATION, IDOK);
    k.command(ID_FILE_SAVE_AND_EXIT);
    EXPECT_NE(k.frame().window(), 0u) << "Save and Exit without a path stays open";
    EXPECT_EQ(k.host.pending(), 0u);
}

TEST(KestromApp, AMapThatCannotBeWrittenIsReportedAndTheEditorStaysOpenAndModified)
{
    kestrom_fixture k;
    // A "folder" that is a file cannot hold the map, whoever runs the test.
    const std::string blocker = k.folder.file("blocker");
    std::ofstream(blocker) << "a file";
    const std::string blocked_map = blocker + "/areas.map";
    k.start({"-i" + k.white_picture(), "-f" + blocked_map});
    k.command(ID_TOOL_RECT);
    k.drag(20, 20, 40, 40);
    // The message joins the path and the system's error text, and is queued before the command
    // that shows it.
    k.host.expect_message("The map file could not be written:\n" + blocked_map + ": Not a directory",
        MB_OK | MB_ICONEXCLAMATION, IDOK);
    k.command(ID_FILE_SAVE_AND_EXIT);
    // A failed write leaves the document modified and the frame open, so nothing drawn is lost.
    EXPECT_TRUE(k.modified());
    EXPECT_NE(k.frame().window(), 0u);
    EXPECT_EQ(k.host.pending(), 0u);
}

TEST(KestromApp, SaveAndExitWritesEveryAreaAndCloses)
{
    kestrom_fixture k;
    k.start({"-i" + k.white_picture(), "-f" + k.map_path()});
    k.command(ID_TOOL_RECT);
    k.drag(20, 20, 40, 40);
    k.command(ID_FILE_SAVE_AND_EXIT);
    // The drawn area comes out with its corners in drag order, nohref because it has no link,
    // inside a map named imagemap, each line ending in CRLF.
    EXPECT_EQ(read_file(k.map_path()), "<map name=\"imagemap\">\r\n<area shape=\"rect\" coords=\"20,20,40,40\" nohref>\r\n</map>\r\n");
    // A window handle of 0 means the frame has been destroyed.
    EXPECT_EQ(k.frame().window(), 0u) << "the frame closed";

    // A map already there keeps its permissions.
    ::chmod(k.map_path().c_str(), 0600);
    // A second fixture opens the first one's map path, so the file already exists with mode 0600
    // when it saves; the check below shows the save kept that mode.
    kestrom_fixture again;
    again.start({"-i" + again.white_picture(), "-f" + k.map_path()});
    again.command(ID_TOOL_RECT);
    again.drag(50, 50, 60, 60);
    again.command(ID_FILE_SAVE_AND_EXIT);
    struct stat written {};
    ASSERT_EQ(::stat(k.map_path().c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0600u);
    EXPECT_NE(read_file(k.map_path()).find("coords=\"50,50,60,60\""), std::string::npos);
}

// A map saved as "Unicode" on Windows shows its areas and is written back in UTF-8, which the
// main program reads.
TEST(KestromApp, AMapInUtf16ShowsItsAreasAndIsWrittenBackInUtf8)
{
    kestrom_fixture k;
    const std::vector<area_record> areas {{"rect", "0,0,50,50", "Caf\xC3\xA9 5 \xE2\x82\xAC", "x_files\\Bericht.pdf", pull_file},
        {"circ", "100,50,20", "Gr\xC3\xBC\xC3\x9F" "e", "http://example.com/", hyperlink}};
    // write_map_file gives UTF-8 text, re-encoded here as UTF-16LE behind the FF FE byte order
    // mark.
    std::ofstream(k.map_path(), std::ios::binary) << "\xFF\xFE" + core::testing::encoded_text(write_map_file(areas), "UTF-16LE");
    k.start({"-i" + k.white_picture(), "-f" + k.map_path()});
    EXPECT_EQ(k.view().shapes().size(), 2u);
    k.command(ID_FILE_SAVE_AND_EXIT);
    // Saving gives exactly the bytes write_map_file produces, so the non-ASCII alt texts and the
    // backslash in the path survive the round trip.
    EXPECT_EQ(read_file(k.map_path()), write_map_file(areas));
    EXPECT_TRUE(k.warnings.empty());
}

// A map written by hand or by another program: each area a page would show comes back
// from a save where it was, with its link.
TEST(KestromApp, AHandWrittenMapKeepsEveryAreaThroughASave)
{
    kestrom_fixture k;
    // The input mixes upper-case tags, unquoted values, space-separated coords, an area with no
    // shape, one far outside the 200 by 100 picture and a default area.
    std::ofstream(k.map_path(), std::ios::binary) << "<MAP NAME=\"m\">\r\n"
                                                      "<AREA HREF=\"a.htm\" COORDS=\"10 20 60 50\" SHAPE=\"RECT\">\r\n"
                                                      "<area shape=poly coords=\"1,1 50,1 25,40\" href=b.htm>\r\n"
                                                      "<area coords=\"5,5,15,15\" href=\"c.htm\">\r\n"
                                                      "<area shape=\"rect\" coords=\"500,500,900,900\" href=\"d.htm\">\r\n"
                                                      "<area shape=\"default\" href=\"e.htm\" alt=\"elsewhere\">\r\n"
                                                      "</MAP>\r\n";
    k.start({"-i" + k.white_picture(), "-f" + k.map_path()});
    k.command(ID_TOOL_CIRCLE);
    // The circle drag adds a sixth area; its radius 5 comes from the offsets 3 and 4 between the
    // press and the release.
    k.drag(100, 50, 103, 54);
    k.command(ID_FILE_SAVE_AND_EXIT);
    // On output the map is renamed imagemap, a missing shape becomes rect, coords are
    // comma-joined, a linked area without alt gets alt="", the default area keeps empty coords,
    // and the areas keep their order with the new one last.
    EXPECT_EQ(read_file(k.map_path()), "<map name=\"imagemap\">\r\n"
                                       "<area shape=\"rect\" coords=\"10,20,60,50\" href=\"a.htm\" alt=\"\">\r\n"
                                       "<area shape=\"poly\" coords=\"1,1,50,1,25,40\" href=\"b.htm\" alt=\"\">\r\n"
                                       "<area shape=\"rect\" coords=\"5,5,15,15\" href=\"c.htm\" alt=\"\">\r\n"
                                       "<area shape=\"rect\" coords=\"500,500,900,900\" href=\"d.htm\" alt=\"\">\r\n"
                                       "<area shape=\"default\" coords=\"\" href=\"e.htm\" alt=\"elsewhere\">\r\n"
                                       "<area shape=\"circ\" coords=\"100,50,5\" nohref>\r\n"
                                       "</map>\r\n");
}

// A file there that gives no map (here a map in UTF-32, which is not read) is said so at
// start, and a save replaces it only when the user answers Yes.
TEST(KestromApp, AMapFileThatGivesNoMapIsReplacedOnlyWhenTheUserSaysSo)
{
    kestrom_fixture k;
    // The length 24 is given so the zero bytes stay in the string instead of ending it.
    const std::string unread("\xFF\xFE\0\0<\0\0\0m\0\0\0a\0\0\0p\0\0\0>\0\0\0", 24);
    std::ofstream(k.map_path(), std::ios::binary) << unread;
    k.start({"-i" + k.white_picture(), "-f" + k.map_path()});
    EXPECT_TRUE(k.view().shapes().empty());
    // Exactly one warning reaches k.warnings, through the line sink the fixture gives the context.
    EXPECT_EQ(k.warnings, std::vector<std::string> {k.map_path() + " could not be read as a map; its areas are not shown"});
    k.command(ID_TOOL_RECT);
    k.drag(20, 20, 40, 40);
    const std::string question = "The map file " + k.map_path()
        + " could not be read, so its areas are not shown here.\nSaving replaces it with the areas drawn here. Do you "
          "want to replace it?";
    // No leaves the file's bytes as they were, the editor open and the document modified.
    k.host.expect_message(question, MB_YESNO | MB_ICONEXCLAMATION, IDNO);
    k.command(ID_FILE_SAVE_AND_EXIT);
    EXPECT_EQ(read_file(k.map_path()), unread);
    EXPECT_NE(k.frame().window(), 0u) << "No keeps the editor open";
    EXPECT_TRUE(k.modified());
    // Yes replaces the file with the drawn area and closes the frame.
    k.host.expect_message(question, MB_YESNO | MB_ICONEXCLAMATION, IDYES);
    k.command(ID_FILE_SAVE_AND_EXIT);
    EXPECT_EQ(read_file(k.map_path()), "<map name=\"imagemap\">\r\n<area shape=\"rect\" coords=\"20,20,40,40\" nohref>\r\n</map>\r\n");
    EXPECT_EQ(k.frame().window(), 0u);
    EXPECT_EQ(k.host.pending(), 0u);
}

TEST(KestromApp, ASideGivenAloneSetsTheOtherInThePicturesProportions)
{
    struct row {
        const char* width;
        const char* height;
        int shown_width;
        int shown_height;
    } rows[] {{"-w400", "-h0", 400, 200}, {"-w0", "-h50", 100, 50}, {"-w300", "-h300", 300, 300}, {"-w0", "-h0", 200, 100}};
    // With the 200 by 100 white picture, -w400 alone gives a height of 400 * 100 / 200 = 200, -h50
    // alone gives a width of 100, both sizes are used as given even when the proportions differ,
    // and neither uses the picture's own size.
    for (const auto& r : rows) {
        kestrom_fixture k;
        k.start({"-i" + k.white_picture(), "-f" + k.map_path(), r.width, r.height});
        EXPECT_EQ(k.view().display_width(), r.shown_width) << r.width << " " << r.height;
        EXPECT_EQ(k.view().display_height(), r.shown_height) << r.width << " " << r.height;
    }
}

TEST(KestromApp, AnUnloadablePictureIsReportedAndTheAreasAreStillDrawn)
{
    kestrom_fixture k;
    const auto missing = k.folder.file("missing.gif");
    // A lone area tag with no map element around it is still read.
    std::ofstream(k.map_path()) << "<area shape=rect coords=10,10,50,50 nohref>";
    // The message is queued before start because the load fails inside InitInstance.
    k.host.expect_message("Load image failed:\n0x2 - " + missing + ": No such file or directory", MB_OK | MB_ICONEXCLAMATION,
        IDOK);
    k.start({"-i" + missing, "-f" + k.map_path(), "-w100", "-h60"});
    EXPECT_FALSE(k.view().picture());
    const auto& canvas = k.painted();
    // (10, 30) lies on the area's left edge; (80, 30) is inside the 100 by 60 display but outside
    // the area, and with no picture it shows the workspace colour.
    EXPECT_EQ(canvas.pixel(10, 30), (platform::gfx::color {0, 0, 0})) << "the area's outline";
    EXPECT_EQ(canvas.pixel(80, 30), system_colors().GetSysColor(COLOR_APPWORKSPACE));
}

// The program itself, as the main program starts it: answers draw a rectangle, link it and
// save; the map file holds it.
TEST(KestromProgram, DrawsLinksAndSavesFromItsScriptedAnswers)
{
    platform::testing::temporary_folder folder;
    const auto map = folder.file("logo.map");
    platform::process::spawn_options options;
    // The answers go to the program in TALVERIN_HEADLESS_ANSWERS, one per line; the mouse lines
    // press at 5,5 and release at 30,20, the rectangle the file is expected to hold.
    options.environment.push_back("TALVERIN_HEADLESS_ANSWERS=command 32773\nmouse down 5 5\nmouse move 30 20\n"
                                  "mouse up 30 20\ncommand 40001\n140 type 1007 http://example.com/\n140 type 1004 Home\n"
                                  "140 1\ncommand 57603\n");
    platform::process::system_runner runner;
    // "-i" EXAMPLE_PICTURE joins two literals, so EXAMPLE_PICTURE has to be a string-literal
    // macro.
    const auto result = runner.run(KESTROM_PROGRAM, {"-i" EXAMPLE_PICTURE, "-f" + map}, options);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // Reading the file back with read_map_file compares the records rather than the bytes.
    EXPECT_EQ(read_map_file(read_file(map)),
        (std::vector<area_record> {{"rect", "5,5,30,20", "Home", "http://example.com/", hyperlink}}));

    // Closing with changes and no one to answer: nothing is written and the status says so.
    const auto untouched = folder.file("untouched.map");
    // Assigning replaces the earlier answers rather than adding to them.
    options.environment = {"TALVERIN_HEADLESS_ANSWERS=command 32774\nmouse down 20 20\nmouse move 30 30\nmouse up 30 30\n"};
    const auto refused = runner.run(KESTROM_PROGRAM, {"-i" EXAMPLE_PICTURE, "-f" + untouched}, options);
    EXPECT_EQ(refused.exit_code, 1) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(untouched));

    // Delete with no area selected is greyed: the run stops there and saves nothing.
    const auto greyed = folder.file("greyed.map");
    // The run ends at the greyed command, so the answer line after it is never reached.
    options.environment = {"TALVERIN_HEADLESS_ANSWERS=command 32776\ncommand 57603\n"};
    const auto stopped = runner.run(KESTROM_PROGRAM, {"-i" EXAMPLE_PICTURE, "-f" + greyed}, options);
    EXPECT_EQ(stopped.exit_code, 1) << stopped.output;
    EXPECT_NE(stopped.output.find("command 32776 is greyed here"), std::string::npos) << stopped.output;
    EXPECT_FALSE(std::filesystem::exists(greyed));
    // An unknown switch only warns: with no answers scripted the program still exits 0, and its
    // output quotes the switch.
    const auto bad = runner.run(KESTROM_PROGRAM, {"-i" EXAMPLE_PICTURE, "-q"}, {});
    EXPECT_EQ(bad.exit_code, 0) << bad.output;
    EXPECT_NE(bad.output.find("\"-q\" is not"), std::string::npos) << bad.output;
}
