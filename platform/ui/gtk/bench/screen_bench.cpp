// The screen on a display, each figure beside the toolkit doing the same alone, as a ratio,
// with the target it is held to:
//   - the program's start to its main frame's first draw (a run that closes once idle, so
//     its end too), beside a process of the toolkit alone showing a window;
//   - a dialog of 40 controls shown (built from its template, laid out and drawn), beside
//     the same 40 widgets made and drawn directly;
//   - a worker's post taken by the user-interface thread asleep in the toolkit's loop,
//     beside the toolkit's own hand-over (g_main_context_invoke); the median of 200.
// Without a display it says so and measures nothing.

#include "bench/wall_report.h"
#include "platform/strings/string_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/screen.h"
#include "platform/ui/tick_clock.h"
#include "platform/ui/gtk/gtk_screen.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// The process's environment, passed in full to each child with the extra entries appended after
// it.
extern char** environ;

namespace {

using bench::median;
using bench::milliseconds;
using bench::report;
using clock_type = std::chrono::steady_clock;

// A process to its end; its wall time.
double run_process(std::vector<std::string> arguments, const std::vector<std::string>& extra)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The clock starts before the spawn, so process creation counts in the figure.
    const auto start = clock_type::now();
    pid_t pid = -1;
    // argv[0] is used as a path, not looked up on PATH; a spawn failure gives -1.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    // The child's exit status is not checked; the time is taken whatever the outcome.
    waitpid(pid, &status, 0);
    return milliseconds(clock_type::now() - start);
}

// The peer of the start: the toolkit alone, a window with a menu bar and a toolbar, to its first draw.
int peer_window()
{
    // Exits with 1 when the toolkit cannot open a display.
    if (!gtk_init_check(nullptr, nullptr))
        return 1;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* menus = gtk_menu_bar_new();
    for (const char* name : {"File", "Edit", "View", "Insert", "Format", "Tools", "Help"})
        gtk_menu_shell_append(GTK_MENU_SHELL(menus), gtk_menu_item_new_with_label(name));
    GtkWidget* tools = gtk_toolbar_new();
    for (int i = 0; i < 20; ++i)
        gtk_toolbar_insert(GTK_TOOLBAR(tools), gtk_tool_button_new(nullptr, std::to_string(i).c_str()), -1);
    gtk_box_pack_start(GTK_BOX(box), menus, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), tools, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    // The handler is connected after the default draw, so the quit comes once the first frame is
    // drawn; gtk_main then returns and the process ends.
    g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
        gtk_main_quit();
        return FALSE;
    }), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

std::string forty_controls()
{
    // Builds template 40 with 12 label and edit pairs (edits 100–111), 8 check boxes (200–207), 6
    // combos (300–305), and OK and Cancel: 24 + 8 + 6 + 2 = 40 controls.
    std::string text = "dialog 40 \"Forty\"\n";
    for (int i = 0; i < 12; ++i)
        text += "static -1 \"Field " + std::to_string(i) + ":\"\nedit " + std::to_string(100 + i) + "\n";
    for (int i = 0; i < 8; ++i)
        text += "check " + std::to_string(200 + i) + " \"Choice " + std::to_string(i) + "\"\n";
    for (int i = 0; i < 6; ++i)
        text += "combo " + std::to_string(300 + i) + " items=\"one|two|three\"\n";
    text += "button 1 \"OK\"\nbutton 2 \"Cancel\"\nend\n";
    return text;
}

// The peer of the dialog: the same widgets made in a grid and drawn.
double peer_dialog()
{
    // The clock starts before the first widget, as the template dialog's clock starts when the
    // dialog object is built.
    const auto start = clock_type::now();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* grid = gtk_grid_new();
    int row = 0;
    for (int i = 0; i < 12; ++i, ++row) {
        gtk_grid_attach(GTK_GRID(grid), gtk_label_new(("Field " + std::to_string(i) + ":").c_str()), 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), gtk_entry_new(), 1, row, 1, 1);
    }
    for (int i = 0; i < 8; ++i, ++row)
        gtk_grid_attach(GTK_GRID(grid), gtk_check_button_new_with_label(("Choice " + std::to_string(i)).c_str()), 0, row, 2, 1);
    for (int i = 0; i < 6; ++i, ++row) {
        GtkWidget* combo = gtk_combo_box_text_new();
        for (const char* item : {"one", "two", "three"})
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), item);
        gtk_grid_attach(GTK_GRID(grid), combo, 1, row, 1, 1);
    }
    gtk_grid_attach(GTK_GRID(grid), gtk_button_new_with_label("OK"), 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), gtk_button_new_with_label("Cancel"), 1, row, 1, 1);
    gtk_container_add(GTK_CONTAINER(window), grid);
    bool drawn = false;
    g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return FALSE;
    }), &drawn);
    gtk_widget_show_all(window);
    // Iterates the default context, blocking between events, until the draw handler sets the flag.
    while (!drawn)
        g_main_context_iteration(nullptr, TRUE);
    const double took = milliseconds(clock_type::now() - start);
    gtk_widget_destroy(window);
    return took;
}

}

int main(int argc, char** argv)
{
    // The child mode for the peer start, which main itself runs through run_process.
    if (argc > 1 && std::string(argv[1]) == "--peer-window")
        return peer_window();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("screen_bench: no display (DISPLAY); nothing measured\n");
        return 0;
    }
    // The program re-runs itself as the peer, so its own path is resolved once.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string home = std::filesystem::temp_directory_path() / "talverin-screen-bench";
    // A fresh home under the temporary directory keeps settings from earlier runs out of the
    // timings; it is removed at the end.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::vector<std::string> quiet {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
        "XDG_CONFIG_HOME=" + home + "/config", "TMPDIR=" + home, "TALVERIN_UI=gtk", "TALVERIN_HEADLESS_ANSWERS=",
        "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"};
    // Warm: each once before it is timed.
    run_process({TALVERIN_PROGRAM}, quiet);
    run_process({self, "--peer-window"}, {});
    std::vector<double> ours;
    std::vector<double> peers;
    // Five alternating rounds, so drift on the machine affects both sides alike; the medians are
    // held to 600.
    for (int round = 0; round < 5; ++round) {
        ours.push_back(run_process({TALVERIN_PROGRAM}, quiet));
        peers.push_back(run_process({self, "--peer-window"}, {}));
    }
    report("start to the main frame's first draw (and end)", median(ours), median(peers), 600);

    platform::strings::string_table strings;
    platform::ui::steady_tick_clock ticks;
    platform::ui::MessageQueue queue(ticks);
    std::string why;
    auto screen = platform::ui::open_desktop_screen({strings, home, platform::env::current_environment()}, why);
    if (!screen) {
        std::printf("screen_bench: %s\n", why.c_str());
        return 1;
    }
    screen->attach(queue);
    auto& shown = static_cast<platform::ui::gtk::gtk_screen&>(*screen);
    const auto templates = platform::ui::DialogTemplates::parse(forty_controls(), "bench");
    std::vector<double> dialogs;
    std::vector<double> dialog_peers;
    // 11 rounds, an odd count, so the median is a single middle value.
    for (int round = 0; round < 11; ++round) {
        struct timed_dialog final : platform::ui::Dialog {
            using Dialog::Dialog;
            // Set when the dialog object is built, so building from the template, layout and
            // drawing all fall inside the time.
            clock_type::time_point start = clock_type::now();
            double took = 0;
            bool OnInitDialog() override
            {
                Dialog::OnInitDialog();
                // The posted message is taken only after initialisation returns and the queue runs
                // again, so OnMessage sees a dialog that is already built.
                post(platform::ui::WM_USER);
                return true;
            }
            void OnMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override
            {
                // Finds the dialog's toplevel by its widget name and forces it to draw at once, so
                // the time includes a real draw.
                GList* windows = gtk_window_list_toplevels();
                for (GList* window = windows; window; window = window->next) {
                    if (std::string("dialog-40") == gtk_widget_get_name(GTK_WIDGET(window->data)))
                        platform::ui::gtk::gtk_screen::current()->draw_now(GTK_WIDGET(window->data));
                }
                g_list_free(windows);
                took = milliseconds(clock_type::now() - start);
                // Ends the modal loop so DoModal returns and took can be read.
                EndDialog(platform::ui::IDOK);
            }
        } dialog(templates.get(40), shown.host());
        dialog.DoModal();
        dialogs.push_back(dialog.took);
        dialog_peers.push_back(peer_dialog());
    }
    report("a 40-control dialog shown", median(dialogs), median(dialog_peers), 50);

    std::vector<double> posts;
    std::atomic<long long> sent_at {0};
    double last = 0;
    bool taken = false;
    platform::ui::window_options options;
    options.service = true;
    // Runs on the user-interface thread and measures from the worker's send stamp, which is passed
    // as a tick count through the atomic.
    options.handler = [&](const platform::ui::message& received) -> std::intptr_t {
        if (received.id == platform::ui::WM_USER) {
            last = milliseconds(clock_type::now().time_since_epoch() - clock_type::duration(sent_at.load()));
            taken = true;
        }
        return 0;
    };
    const auto target = queue.create_window(std::move(options));
    for (int round = 0; round < 200; ++round) {
        taken = false;
        std::thread worker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the user-interface thread is asleep by then
            sent_at = clock_type::now().time_since_epoch().count();
            queue.post(target, platform::ui::WM_USER);
        });
        // Pumps the queue until the handler flags the message; the join after it keeps worker
        // threads from overlapping rounds.
        queue.run_until([&] { return taken; });
        worker.join();
        posts.push_back(last);
    }
    std::vector<double> invokes;
    for (int round = 0; round < 200; ++round) {
        struct hand_over {
            clock_type::time_point sent;
            double took = -1;
        } handed;
        std::thread worker([&handed] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            handed.sent = clock_type::now();
            // With a null context the callback goes to the default main context, which this thread
            // iterates below; G_SOURCE_REMOVE makes it run once.
            g_main_context_invoke(nullptr, [](gpointer data) -> gboolean {
                auto& h = *static_cast<hand_over*>(data);
                h.took = milliseconds(clock_type::now() - h.sent);
                return G_SOURCE_REMOVE;
            }, &handed);
        });
        while (handed.took < 0)
            g_main_context_iteration(nullptr, TRUE);
        worker.join();
        invokes.push_back(handed.took);
    }
    // The medians of 200 posts and 200 invokes, held to a target of 1.
    report("a worker's post taken from the toolkit's sleep", median(posts), median(invokes), 1);
    // Tears down in reverse: the service window, then the screen's hold on the queue, then the
    // temporary home.
    queue.destroy_window(target);
    screen->detach();
    std::filesystem::remove_all(home);
    return 0;
}
