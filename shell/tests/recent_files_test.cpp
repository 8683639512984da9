/*
 * Tests the recent-file list: its menu text, how UpdateMenu puts the entries in place of the File
 * menu's placeholder item, the order Add keeps, opening entries through the command table, and
 * when the list is written back on exit. The first tests drive CRecentFileListEx directly with a
 * small MenuModel. The later ones start an app_fixture with entries stored as values of the
 * "Recent Files Ex" section, so the list is loaded at start, and they reach it through the app's
 * commands.
 */
#include "app_fixture.h"
#include "platform/ui/frame_resources.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace shell;
using namespace shell::testing;
using platform::ui::CmdUI;
using platform::ui::MenuItem;
using platform::ui::MenuModel;

namespace {

// Three items whose middle one carries ID_FILE_MRU_FILE1; that placeholder sits at position 1, the
// index the CmdUI values below point at.
MenuModel file_menu()
{
    MenuModel menu;
    menu.append(MenuItem {57600, "&New", true, false, nullptr});
    menu.append(MenuItem {ID_FILE_MRU_FILE1, "Recent File", true, false, nullptr});
    menu.append(MenuItem {57665, "E&xit", true, false, nullptr});
    return menu;
}

// Collects only the texts, so a whole menu can be compared in one assertion.
std::vector<std::string> texts(const MenuModel& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.items())
        out.push_back(item.text);
    return out;
}

// Values are named File1, File2 and so on in list order; an ASSERT inside this void helper returns
// from the helper only, failing the test without stopping it.
void store_recent(platform::registry::profile& profile, const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(profile.write_string("Recent Files Ex", "File" + std::to_string(i + 1), names[i]),
            platform::registry::status::ok);
}

}

TEST(RecentFiles, MenuTextNumbersEntriesAndDoublesAmpersands)
{
    // The second argument is the entry index shown one-based, so index 0 is &1 and index 9 is
    // shown as &0 rather than &10.
    EXPECT_EQ(recent_menu_text(0, 0, "/d/a&b.htm"), "&1 /d/a&&b.htm");
    EXPECT_EQ(recent_menu_text(0, 9, "x"), "&0 x");
    // Every ampersand is doubled, so the trailing && becomes &&&&, and the bytes before it pass
    // through unchanged.
    EXPECT_EQ(recent_menu_text(0, 1, "/\xE6\x97\xA5&&"), "&2 /\xE6\x97\xA5&&&&");
    const std::string long_name = "/very/long/folder/name/that/goes/past/thirty/characters.htm";
    EXPECT_EQ(recent_menu_text(0, 0, long_name), "&1 " + long_name); // never shortened
}

TEST(RecentFiles, UpdateMenuShowsEntriesOrTheResourceTextDisabled)
{
    CRecentFileListEx list;
    MenuModel menu = file_menu();
    // The CmdUI points at item 1 of the menu with the menu's size as count; with an empty list
    // UpdateMenu leaves the resource text and disables the item.
    CmdUI ui {ID_FILE_MRU_FILE1, true, false, std::nullopt, &menu, 1, menu.count()};
    list.UpdateMenu(ui);
    EXPECT_FALSE(ui.enabled);
    EXPECT_EQ(ui.text, "Recent File");

    list.Add("/d/b.htm");
    list.Add("/d/a&b.htm");
    CmdUI filled {ID_FILE_MRU_FILE1, true, false, std::nullopt, &menu, 1, menu.count()};
    list.UpdateMenu(filled);
    // Most recent first: the second Add is entry &1, and its ampersand is doubled.
    EXPECT_EQ(texts(menu), (std::vector<std::string> {"&New", "&1 /d/a&&b.htm", "&2 /d/b.htm", "E&xit"}));
    // Each inserted item gets the next command id, so the second entry carries ID_FILE_MRU_FILE1 +
    // 1.
    EXPECT_EQ(menu.at(2).id, ID_FILE_MRU_FILE1 + 1);
    // UpdateMenu moves index to the last item it inserted and count to the new menu size: three
    // items become four.
    EXPECT_EQ(filled.index, 2u);
    EXPECT_EQ(filled.count, 4u);

    // Updating again replaces the items instead of adding more.
    CmdUI again {ID_FILE_MRU_FILE1, true, false, std::nullopt, &menu, 1, menu.count()};
    // A fresh CmdUI at index 1 again: the two entries are replaced, so the count stays at 4.
    list.UpdateMenu(again);
    EXPECT_EQ(menu.count(), 4u);
}

// A menu first opened while the list was empty holds its placeholder disabled; the files added
// later are offered enabled, however many there are.
TEST(RecentFiles, FilesAddedAfterTheMenuShowedTheEmptyListCanBeChosen)
{
    CRecentFileListEx list;
    MenuModel menu = file_menu();
    // Only ids in the recent_file_count ids from ID_FILE_MRU_FILE1 reach the list;
    // update_menu_items calls this for the menu's items.
    const auto update = [&](CmdUI& ui) {
        if (ui.id >= ID_FILE_MRU_FILE1 && ui.id < ID_FILE_MRU_FILE1 + recent_file_count)
            list.UpdateMenu(ui);
    };
    platform::ui::update_menu_items(menu, update);
    // With the list empty the placeholder at position 1 is disabled.
    ASSERT_FALSE(menu.at(1).enabled);

    list.Add("/d/a.htm");
    platform::ui::update_menu_items(menu, update);
    EXPECT_EQ(menu.at(1).text, "&1 /d/a.htm");
    // The item that was disabled while the list was empty is enabled once an entry exists.
    EXPECT_TRUE(menu.at(1).enabled);

    list.Add("/d/b.htm");
    platform::ui::update_menu_items(menu, update);
    // ASSERT so that a menu of the wrong shape stops the test before the enabled checks read its
    // items.
    ASSERT_EQ(texts(menu), (std::vector<std::string> {"&New", "&1 /d/b.htm", "&2 /d/a.htm", "E&xit"}));
    EXPECT_TRUE(menu.at(1).enabled);
    EXPECT_TRUE(menu.at(2).enabled);
}

// The program's own File menus: the item the list fills is the one their resource holds.
TEST(RecentFiles, TheProgramsFileMenusShowTheStoredList)
{
    app_fixture f;
    store_recent(f.profile, {"/d/a.htm", "/d/b.htm"});
    ASSERT_TRUE(f.start().runs()) << f.app->outcome().reason;
    // The menus come from the program's own resource file in the fixture's resource folder; each
    // of the three ids below is built as a menu bar.
    const auto menus = platform::ui::MenuResources::load(f.test.services.locations.resources + "/talverin/menus.txt");
    for (int id : {128, 131, 132}) {
        SCOPED_TRACE(id);
        auto bar = menus.make(id);
        ASSERT_TRUE(bar);
        auto* file = platform::ui::find_submenu(*bar, "&File");
        ASSERT_TRUE(file);
        // Each item's update goes through the app's command table rather than the list directly,
        // so the routing to the list is checked too.
        platform::ui::update_menu_items(*file, [&](CmdUI& ui) { f.app->commands().update(ui); });
        const auto shown = texts(*file);
        const auto at = std::find(shown.begin(), shown.end(), "&1 /d/a.htm");
        ASSERT_NE(at, shown.end()) << "no recent file in the menu";
        EXPECT_EQ(*std::next(at), "&2 /d/b.htm");
        // No "Recent File" left means the placeholder was replaced, not kept beside the entries.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Recent File"), 0);
    }
}

TEST(RecentFiles, AddKeepsAbsolutePathsMostRecentFirstComparedExactly)
{
    CRecentFileListEx list;
    // Trace with four slots: the second /a.htm moves to the front, /A.htm stays apart because
    // names compare with case, and /b.htm falls off when /d.htm arrives; Remove(0) shifts the rest
    // up and leaves slot 3 empty.
    for (const char* path : {"/a.htm", "/b.htm", "/A.htm", "/a.htm", "/c.htm", "/d.htm"})
        list.Add(path);
    EXPECT_EQ(list[0], "/d.htm");
    EXPECT_EQ(list[1], "/c.htm");
    EXPECT_EQ(list[2], "/a.htm");
    EXPECT_EQ(list[3], "/A.htm");
    list.Remove(0);
    EXPECT_EQ(list[0], "/c.htm");
    EXPECT_EQ(list[3], "");
}

TEST(RecentFiles, OpenRecentOpensTheEntryAndDropsAFailedOne)
{
    app_fixture f;
    // Of these only the first three can be opened, and "/d/notes" only as "/d/notes.htm", the
    // extension being added when opening.
    store_recent(f.profile, {"/d/notes", "/d/A.HTML", "/d/x.quorbis_txt", "/d/gone.htm"});
    f.with_documents();
    f.openable = {"/d/notes.htm", "/d/A.HTML", "/d/x.quorbis_txt"};
    ASSERT_TRUE(f.start().runs()) << f.app->outcome().reason;
    auto& recent = *f.context.recent_files;

    // "/d/gone.htm" fails, and the user learns why.
    f.host.expect_message("Cannot open \"/d/gone.htm\": there is no such file.",
        platform::prompts::MB_OK | platform::prompts::MB_ICONEXCLAMATION, platform::prompts::IDOK);
    // The command returns true even though the open failed; the failed entry is removed, and
    // pending 0 shows the expected message was given.
    EXPECT_TRUE(f.app->commands().execute(ID_FILE_MRU_FILE1 + 3));
    EXPECT_EQ(recent[3], "");
    EXPECT_EQ(f.host.pending(), 0u);
    // Each open moves its entry to the front, so slot 2 holds a different file each time: [notes,
    // A.HTML, x] gives [x, notes, A.HTML], then [A.HTML, x, notes], then [notes.htm, A.HTML, x].
    f.app->commands().execute(ID_FILE_MRU_FILE1 + 2);
    EXPECT_EQ(recent[0], "/d/x.quorbis_txt"); // opened as stored, now first
    f.app->commands().execute(ID_FILE_MRU_FILE1 + 2);
    EXPECT_EQ(recent[0], "/d/A.HTML");
    f.app->commands().execute(ID_FILE_MRU_FILE1 + 2);
    EXPECT_EQ(recent[0], "/d/notes.htm");
    EXPECT_EQ(recent[1], "/d/A.HTML");
    // A dot in a folder name does not count as an extension.
    EXPECT_EQ(recent_file_to_open("/d.v1/notes"), "/d.v1/notes.htm");
}

TEST(RecentFiles, EmptyEntryCommandDoesNothing)
{
    app_fixture f;
    store_recent(f.profile, {"/d/a.htm", "/d/b.htm"});
    ASSERT_TRUE(f.start().runs());
    // With two entries stored, slot 3 is empty; executing its command leaves the list as it was.
    f.app->commands().execute(ID_FILE_MRU_FILE1 + 3);
    EXPECT_EQ((*f.context.recent_files)[0], "/d/a.htm");
    EXPECT_EQ((*f.context.recent_files)[1], "/d/b.htm");
}

TEST(RecentFiles, ExitWritesTheListInTheOrdinaryModeOnly)
{
    // Mode 0 is an ordinary start; modes 1 and 2 start in the two edit modes with a child
    // document.
    for (int mode : {0, 1, 2}) {
        app_fixture f;
        store_recent(f.profile, {"/d/one.htm", "/d/two.htm"});
        f.with_documents();
        f.openable = {"/d/child.greetings", "/d/child.htm"};
        std::vector<std::string> arguments;
        if (mode == 1)
            arguments = {"-FormGreetingsEditMode", "/d/child.greetings"};
        else if (mode == 2)
            arguments = {"-ClicktoCustomizeEditMode", "/d/child.htm"};
        ASSERT_TRUE(f.start(arguments).runs()) << mode;
        // section_key gives the section's full key name, the form the raw registry snapshot is
        // searched by.
        const std::string section = f.profile.section_key("Recent Files Ex");
        auto before = f.registry();
        f.context.recent_files->Add("/d/three.htm");
        f.app->ExitInstance();
        auto after = f.registry();
        if (mode == 0) {
            // File1 holds the new entry and File3 the old second, so exit rewrote the whole list
            // in order; three entries leave no File4.
            EXPECT_EQ(*after.find(section, "File1"), platform::registry::value(std::string("/d/three.htm")));
            EXPECT_EQ(*after.find(section, "File3"), platform::registry::value(std::string("/d/two.htm")));
            EXPECT_EQ(after.find(section, "File4"), nullptr);
        } else {
            // In the edit modes the section is unchanged although an entry was added in memory.
            EXPECT_TRUE(after.same_subtree(before, section)) << mode;
        }
    }
}
