// The host's own windows: file and folder choosers, calls from other threads, the popup
// menu, and the clipboard shared with another program.

#include "platform/ui/frame_resources.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/tests/screen_test_support.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace platform::ui::gtk {
namespace {

using testing::click;
using testing::find_control;
using testing::recording_dialog;
using testing::screen_fixture;

// A folder of its own under the test's temporary folder.
struct scratch_folder {
    std::filesystem::path path;
    explicit scratch_folder(const std::string& name)
        : path(std::filesystem::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / name)
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~scratch_folder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const
    {
        std::ofstream(path / name) << name;
        return (path / name).string();
    }
};

// Enter pressed in the chooser until it answers. The toolkit's save chooser checks the typed
// name's folder in the background and, now and then under load, drops that check without
// answering; a user then presses Enter again, and so does the test.
void confirm(screen_fixture& fixture, GtkWidget* chooser)
{
    bool answered = false;
    const gulong handler = g_signal_connect(chooser, "response",
        G_CALLBACK(+[](GtkDialog*, int, gpointer data) { *static_cast<bool*>(data) = true; }), &answered);
    for (int tries = 0; tries < 5 && !answered; ++tries) {
        testing::press_key(chooser, GDK_KEY_Return);
        fixture.run_until([&] { return answered; }, std::chrono::seconds(5));
    }
    g_signal_handler_disconnect(chooser, handler);
}

// The chooser's name typed and confirmed with Enter, as a user does once the chooser shows
// its folder's files (`listed` is one of them).
void choose_name(screen_fixture& fixture, GtkWidget* chooser, const std::string& name, const std::string& listed)
{
    auto* files = GTK_FILE_CHOOSER(chooser);
    fixture.run_until([&] {
        if (!gtk_file_chooser_select_filename(files, listed.c_str()))
            return false;
        gchar* selected = gtk_file_chooser_get_filename(files);
        const bool shown = selected && listed == selected;
        g_free(selected);
        return shown;
    });
    gtk_file_chooser_set_current_name(files, name.c_str());
    confirm(fixture, chooser);
}

GtkWidget* find_descendant(GtkWidget* widget, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) && gtk_widget_get_mapped(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next)
            found = find_descendant(GTK_WIDGET(child->data), type);
        g_list_free(children);
    }
    return found;
}

TEST(FileChooser, ANameWithoutItsExtensionIsCheckedWithItAndNoKeepsTheChooserOpen)
{
    screen_fixture fixture;
    scratch_folder folder("chooser-extension");
    const auto existing = folder.file("a.htm");
    OpenFileRequest request;
    request.title = "Save As";
    request.save = true;
    request.overwrite_prompt = true;
    request.default_extension = "htm";
    request.filter = "Messages (*.htm)|*.htm||";
    request.initial_folder = folder.path.string();
    std::string asked;
    fixture.when_shown("save-file", [&](GtkWidget* chooser) {
        fixture.when_shown("message-box", [&](GtkWidget* box) {
            asked = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box)) ? "asked" : "";
            gtk_dialog_response(GTK_DIALOG(box), IDNO);
            // No: the chooser is still there for another name.
            fixture.when_shown("save-file", [&fixture, existing](GtkWidget* again) { choose_name(fixture, again, "b", existing); });
        });
        choose_name(fixture, chooser, "a", existing);
    });
    const auto choice = fixture.host().open_file(request);
    ASSERT_TRUE(choice);
    EXPECT_EQ(asked, "asked");
    EXPECT_EQ(choice->path, (folder.path / "b.htm").string());
    EXPECT_FALSE(choice->skipped);
}

// A new message's chooser starts with no name; the toolkit makes Save pressable only a
// moment after the first letters, and an Enter typed before then would do nothing.
TEST(FileChooser, EnterRightAfterANameIsTypedIntoAnEmptyChooserSaves)
{
    screen_fixture fixture;
    scratch_folder folder("chooser-quick-enter");
    OpenFileRequest request;
    request.save = true;
    request.default_extension = "htm";
    request.filter = "Messages (*.htm)|*.htm||";
    request.initial_folder = folder.path.string();
    bool save_was_pressable = true;
    fixture.when_shown("save-file", [&](GtkWidget* chooser) {
        GtkWidget* save = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        // As a user finds it: the name's box has the focus and Save is greyed.
        fixture.run_until([&] {
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
            return focus && GTK_IS_ENTRY(focus) && !gtk_widget_is_sensitive(save);
        });
        testing::type_text(chooser, "quick");
        save_was_pressable = gtk_widget_is_sensitive(save);
        bool answered = false;
        const gulong handler = g_signal_connect(chooser, "response",
            G_CALLBACK(+[](GtkDialog*, int, gpointer data) { *static_cast<bool*>(data) = true; }), &answered);
        testing::press_key(chooser, GDK_KEY_Return);
        // An Enter that went nowhere leaves the chooser open: it is closed, and the test fails.
        if (!fixture.run_until([&] { return answered; }, std::chrono::seconds(10)))
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        g_signal_handler_disconnect(chooser, handler);
    });
    const auto choice = fixture.host().open_file(request);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, (folder.path / "quick.htm").string());
    // Else the test shows nothing: the toolkit made Save pressable in time.
    EXPECT_FALSE(save_was_pressable);
}

// The folder a chooser opens in when the request names none; the chooser is cancelled.
std::string folder_opened_without_one(screen_fixture& fixture, const char* chooser_name)
{
    std::string opened_in;
    fixture.when_shown(chooser_name, [&](GtkWidget* chooser) {
        gchar* shown = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        opened_in = shown ? shown : "";
        g_free(shown);
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    if (std::string_view(chooser_name) == "browse-folder")
        EXPECT_FALSE(fixture.host().browse_folder("Folder", ""));
    else
        EXPECT_FALSE(fixture.host().open_file(OpenFileRequest {}));
    return opened_in;
}

// A file picked and confirmed with Enter once the chooser has listed its folder.
void pick_file(screen_fixture& fixture, GtkWidget* chooser, const std::string& path)
{
    auto* files = GTK_FILE_CHOOSER(chooser);
    fixture.run_until([&] {
        gtk_file_chooser_select_filename(files, path.c_str());
        gchar* selected = gtk_file_chooser_get_filename(files);
        const bool shown = selected && path == selected;
        g_free(selected);
        return shown;
    });
    testing::press_key(chooser, GDK_KEY_Return);
}

TEST(FileChooser, TheCheckOfTheRequestKeepsTheChooserOpen)
{
    screen_fixture fixture;
    scratch_folder folder("chooser-keep-open");
    const auto first = folder.file("first.txt");
    const auto second = folder.file("second.txt");
    std::vector<std::string> offered;
    OpenFileRequest request;
    request.initial_folder = folder.path.string();
    request.keep_open = [&](const std::string& path) {
        offered.push_back(path);
        if (offered.size() != 1)
            return false;
        // Kept open: the user picks another.
        fixture.when_shown("open-file", [&fixture, second](GtkWidget* again) { pick_file(fixture, again, second); });
        return true;
    };
    fixture.when_shown("open-file", [&](GtkWidget* chooser) { pick_file(fixture, chooser, first); });
    const auto choice = fixture.host().open_file(request);
    ASSERT_TRUE(choice);
    EXPECT_EQ(offered, (std::vector<std::string> {first, second}));
    EXPECT_EQ(choice->path, second);
}

TEST(FileChooser, FiltersSeveralFilesAndCancel)
{
    screen_fixture fixture;
    scratch_folder folder("chooser-open");
    const auto one = folder.file("one.b");
    const auto two = folder.file("two.b");
    OpenFileRequest request;
    request.filter = "A files|*.a|B files|*.b||";
    request.filter_index = 2;
    request.multiple = true;
    request.initial_folder = folder.path.string();
    std::string shown_filter;
    fixture.when_shown("open-file", [&](GtkWidget* chooser) {
        auto* files = GTK_FILE_CHOOSER(chooser);
        shown_filter = gtk_file_filter_get_name(gtk_file_chooser_get_filter(files));
        // Both picked with Ctrl+A in the list, once the chooser has listed its folder.
        GtkWidget* list = find_descendant(chooser, GTK_TYPE_TREE_VIEW);
        ASSERT_NE(list, nullptr);
        fixture.run_until([&] {
            gtk_tree_selection_select_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)));
            GSList* picked = gtk_file_chooser_get_filenames(files);
            const auto count = g_slist_length(picked);
            g_slist_free_full(picked, g_free);
            return count == 2;
        });
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    });
    const auto choice = fixture.host().open_file(request);
    ASSERT_TRUE(choice);
    EXPECT_EQ(shown_filter, "B files");
    EXPECT_EQ(choice->filter_index, 2);
    auto paths = choice->paths;
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string> {one, two}));

    fixture.when_shown("open-file", [](GtkWidget* chooser) { gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL); });
    EXPECT_FALSE(fixture.host().open_file(request));

    // Without a folder of its own it opens where the last choice was made, as the folder
    // browser does; not on a list of recent files.
    EXPECT_EQ(folder_opened_without_one(fixture, "open-file"), folder.path.string());
    EXPECT_EQ(folder_opened_without_one(fixture, "browse-folder"), folder.path.string());
}

TEST(FileChooser, BeforeAnyChoiceAChooserWithoutAFolderOpensInTheWorkingFolder)
{
    screen_fixture fixture;
    EXPECT_EQ(folder_opened_without_one(fixture, "open-file"), std::filesystem::current_path().string());
}

TEST(FileChooser, APanelThatEndsItselfSkips)
{
    screen_fixture fixture;
    recording_dialog panel(5, fixture.host());
    panel.on_command = [](recording_dialog& d, int control, int code) {
        if (control == 41 && code == BN_CLICKED)
            d.EndDialog(1);
        return control == 41;
    };
    OpenFileRequest request;
    request.save = true;
    request.panel = &panel;
    bool checked = false;
    fixture.when_shown("save-file", [&](GtkWidget* chooser) {
        click(find_control(chooser, 40));
        fixture.run_until([&] { return panel.item(40).checked; });
        checked = panel.item(40).checked;
        click(find_control(chooser, 41));
    });
    const auto choice = fixture.host().open_file(request);
    ASSERT_TRUE(choice);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(choice->skipped);
    EXPECT_TRUE(choice->path.empty());
}

// Whether the widget lies whole on the work area of the screen's monitor where it shows.
bool on_the_screen(GtkWidget* widget)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_mapped(widget))
        return false;
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), window), &area);
    const auto [x, y] = screen_corner(widget);
    return x >= area.x && y >= area.y && x + gtk_widget_get_allocated_width(widget) <= area.x + area.width
        && y + gtk_widget_get_allocated_height(widget) <= area.y + area.height;
}

TEST(FileChooser, TheSaveChooserWithItsPanelFitsTheScreen)
{
    screen_fixture fixture;
    // The program's own save panel, the tallest a chooser carries.
    const auto templates = DialogTemplates::load(testing::test_resources() + "/dialogs.txt");
    Dialog panel(templates.get(175), fixture.host());
    const scratch_folder folder("tall-chooser");
    OpenFileRequest request;
    request.save = true;
    request.panel = &panel;
    request.initial_folder = folder.path.string();
    bool fits = false;
    bool buttons_shown = false;
    bool size_beside_its_box = false;
    fixture.when_shown("save-file", [&](GtkWidget* chooser) {
        GtkWidget* save = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        fixture.settle(chooser);
        fits = fixture.run_until([&] { return on_the_screen(chooser); }, std::chrono::seconds(3));
        GtkWidget* last_check = find_control(chooser, 1027);
        buttons_shown = on_the_screen(save) && last_check && on_the_screen(last_check);
        // The body's size reads as that body's: on its box's line, to its right.
        GtkWidget* html_box = find_control(chooser, 1025);
        GtkWidget* html_size = find_control(chooser, 1196);
        if (html_box && html_size) {
            const auto [box_x, box_y] = screen_corner(html_box);
            const auto [size_x, size_y] = screen_corner(html_size);
            const int box_middle = box_y + gtk_widget_get_allocated_height(html_box) / 2;
            size_beside_its_box = size_x > box_x + gtk_widget_get_allocated_width(html_box) / 2 && box_middle >= size_y
                && box_middle <= size_y + gtk_widget_get_allocated_height(html_size);
        }
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    EXPECT_FALSE(fixture.host().open_file(request));
    EXPECT_TRUE(fits) << "the chooser is larger than the screen or off it";
    EXPECT_TRUE(buttons_shown) << "its Save button or its panel is off the screen";
    EXPECT_TRUE(size_beside_its_box) << "the HTML body's size stands apart from its box";
}

// A box shows the icon its type names left of its text, as the program's own dialogs do;
// a box without one shows none.
TEST(MessageBoxes, ABoxShowsTheIconItsTypeNames)
{
    screen_fixture fixture;
    for (const auto& [type, shown] : {std::pair {MB_OK | MB_ICONEXCLAMATION, true}, std::pair {MB_OK | 0u, false}}) {
        bool image = false;
        fixture.when_shown("message-box", [&image](GtkWidget* box) {
            GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box)));
            GList* children = gtk_container_get_children(GTK_CONTAINER(row));
            image = children && GTK_IS_IMAGE(children->data)
                && gtk_image_get_storage_type(GTK_IMAGE(children->data)) == GTK_IMAGE_PIXBUF
                && gtk_widget_get_visible(GTK_WIDGET(children->data));
            g_list_free(children);
            gtk_dialog_response(GTK_DIALOG(box), IDOK);
        });
        EXPECT_EQ(fixture.host().message_box("Careful", type), IDOK);
        EXPECT_EQ(image, shown) << type;
    }
}

TEST(Threads, AWorkersQuestionIsAskedOnTheUserInterfaceThread)
{
    screen_fixture fixture;
    std::atomic<int> answer {0};
    bool answered = false;
    fixture.when_shown("message-box", [](GtkWidget* box) { gtk_dialog_response(GTK_DIALOG(box), IDYES); });
    std::thread worker([&] {
        answer = fixture.host().message_box("From a worker?", MB_YESNO);
        fixture.queue().post_thread(WM_USER); // wakes the test's wait
    });
    fixture.run_until([&] { return answer.load() != 0; });
    answered = answer.load() == IDYES;
    worker.join();
    EXPECT_TRUE(answered);
}

TEST(Threads, AWorkersQuestionIsAbandonedWhenTheQueueEnds)
{
    std::atomic<int> answer {0};
    std::thread worker;
    {
        screen_fixture fixture;
        auto calls = fixture.queue().ui_calls();
        std::atomic<bool> asked {false};
        worker = std::thread([&fixture, &answer, &asked] {
            asked = true;
            answer = fixture.host().message_box("Never answered", MB_OKCANCEL);
        });
        fixture.run_until([&] { return asked.load(); });
        // The program ends before the user-interface thread takes the question.
        calls->close();
        worker.join();
    }
    EXPECT_EQ(answer.load(), IDCANCEL);
}

TEST(PopupMenu, TheChosenItemsCommandComesBack)
{
    screen_fixture fixture;
    auto menus = MenuResources::parse("menu 1\n  popup \"Edit\"\n    item 101 \"&Cut\"\n    item 102 \"&Copy\"\n  end\nend\n", "menus");
    auto menu = menus.make(1);
    recording_dialog owner(6, fixture.host());
    int chosen = -1;
    owner.on_start = [](recording_dialog& d) { d.post(WM_USER); };
    struct with_menu : recording_dialog {
        using recording_dialog::recording_dialog;
        std::function<void()> on_post;
        void OnMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { on_post(); }
    } shown(6, fixture.host());
    shown.on_start = [](recording_dialog& d) { d.post(WM_USER); };
    shown.on_post = [&] {
        g_timeout_add(20, [](gpointer) -> gboolean {
            GList* windows = gtk_window_list_toplevels();
            for (GList* window = windows; window; window = window->next) {
                GtkWidget* child = gtk_bin_get_child(GTK_BIN(window->data));
                if (GTK_IS_MENU(child) && gtk_widget_get_mapped(child)) {
                    GList* items = gtk_container_get_children(GTK_CONTAINER(child));
                    gtk_menu_shell_activate_item(GTK_MENU_SHELL(child), GTK_WIDGET(g_list_nth_data(items, 1)), TRUE);
                    g_list_free(items);
                    g_list_free(windows);
                    return G_SOURCE_REMOVE;
                }
            }
            g_list_free(windows);
            return G_SOURCE_CONTINUE;
        }, nullptr);
        chosen = fixture.host().track_popup_menu(*menu->at(0).submenu, 100, 100);
        shown.EndDialog(IDOK);
    };
    EXPECT_EQ(shown.DoModal(), IDOK);
    EXPECT_EQ(chosen, 102);
}

// Another program at the clipboard, stopped by its process id when the test ends.
struct peer {
    MessageQueue& queue;
    GPid pid = 0;
    int input = -1;
    int output = -1;
    bool ended = false;
    int status = 0;

    explicit peer(MessageQueue& queue, std::vector<std::string> arguments) : queue(queue)
    {
        arguments.insert(arguments.begin(), CLIPBOARD_PEER);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                &input, &output, nullptr, &error)) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
            return;
        }
        g_child_watch_add(pid, [](GPid, gint code, gpointer self) {
            auto& ending = *static_cast<peer*>(self);
            ending.ended = true;
            ending.status = code;
            ending.queue.post_thread(WM_USER); // wakes the test's wait
        }, this);
    }
    ~peer()
    {
        if (input >= 0)
            ::close(input);
        if (!ended && pid > 0)
            ::kill(pid, SIGTERM);
        if (output >= 0)
            ::close(output);
    }
    std::string read_all() const
    {
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(output, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }
    std::string read_line() const
    {
        std::string line;
        char c = 0;
        while (::read(output, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
};

std::string helpers() { return std::getenv("TALVERIN_SCREEN_HELPERS") ? std::getenv("TALVERIN_SCREEN_HELPERS") : "/tmp"; }

// One test for both ways: the display's clipboard is one for every test running on it.
TEST(Clipboard, WhatWeCopyAnotherProgramPastesByteForByteAndWhatItCopiesComesInAsItPutIt)
{
    screen_fixture fixture;
    auto clip = fixture.screen().clipboard();
    const std::string fragment = "<b>Caf\xC3\xA9</b> &amp; <i>more</i>";
    clip->set({{"text/html", fragment}, {"text/plain", "Caf\xC3\xA9 & more"}});
    EXPECT_TRUE(clip->owns());
    for (const auto& [type, expected] : std::vector<std::pair<std::string, std::string>> {
             {"text/html", fragment}, {"text/plain", "Caf\xC3\xA9 & more"}}) {
        peer reader(fixture.queue(), {"read", type, helpers()});
        ASSERT_TRUE(fixture.run_until([&] { return reader.ended; }));
        EXPECT_EQ(reader.status, 0);
        EXPECT_EQ(reader.read_all(), expected) << type;
    }
    // Emptied (a copy starts so), it offers nothing: what it held is not pasted elsewhere.
    clip->set({});
    EXPECT_FALSE(clip->owns());
    {
        peer reader(fixture.queue(), {"read", "text/plain", helpers()});
        ASSERT_TRUE(fixture.run_until([&] { return reader.ended; }));
        EXPECT_NE(reader.status, 0) << reader.read_all();
    }

    scratch_folder folder("clipboard-peer");
    const std::string theirs = "<p id=\"x\">Gr\xC3\xBC\xC3\x9F" "e</p>";
    std::ofstream(folder.path / "fragment.htm", std::ios::binary) << theirs;
    peer server(fixture.queue(), {"serve", (folder.path / "fragment.htm").string(), "plain words", helpers()});
    ASSERT_EQ(server.read_line(), "ready");
    // Its copy takes the clipboard from us once the display's word of it has come in.
    EXPECT_TRUE(fixture.run_until([&] { return !clip->owns(); }));
    EXPECT_EQ(clip->get("text/html"), std::optional<std::string>(theirs));
    EXPECT_EQ(clip->get("text/plain"), std::optional<std::string>("plain words"));
    // What it offers is asked for once: after that, asking again (as each idle moment's
    // Paste button does) neither waits for it nor runs the queue.
    EXPECT_TRUE(clip->has("text/html"));
    int dispatched = 0;
    fixture.queue().set_message_filter([&](const message& m) { return m.id == WM_USER + 77 && ++dispatched > 0; });
    fixture.queue().post_thread(WM_USER + 77);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(clip->has("text/html"));
        EXPECT_TRUE(clip->has("text/plain"));
        EXPECT_FALSE(clip->has("image/png"));
    }
    EXPECT_EQ(dispatched, 0);
    fixture.queue().pump();
    EXPECT_EQ(dispatched, 1);
    fixture.queue().set_message_filter(nullptr);
    ::close(server.input);
    server.input = -1;
    EXPECT_TRUE(fixture.run_until([&] { return server.ended; }));
    // Its data went with it, and the display's word of that is heeded.
    EXPECT_TRUE(fixture.run_until([&] { return !clip->has("text/html") && !clip->has("text/plain"); }));
}

}
}
