// The editable page on a display, each figure beside the web engine alone doing the same in
// a view of its own, as a ratio, with the target it is held to:
//   - a 1 MB message opened, to its page painted, beside the engine loading the same markup;
//   - one typed character on that message (a key event as the frame hands it over) to the
//     page updated, the document's edit included, beside the engine inserting a character by
//     a script call; median and 99th percentile over 60 keys, each typed once the page answered
//     the last;
//   - the same keys, each after the last one's frame (as a typist types), to the page updated
//     and to the next frame painted, beside the engine's insert and its next frame, and our
//     side's part of it, and the engine typing at its own caret, back to back and to its
//     frame (a caret that follows the typing is what costs the engine most);
//   - select all, delete and undo on it, to the page updated, beside the engine's own
//     commands doing the same: the two edits in one batch, and as keys make them, the page
//     following each before the next; each begun on a page that has painted the last; and
//     the engine alone drawing the whole page selected and its content put back, which no
//     editing of ours can spare;
//   - the memory (PSS) of all the processes showing that message, beside the engine's
//     showing the same markup, each once the script engines have collected what the
//     opening left behind (the figure stops falling).
// Opening is timed three times, alternating with the engine, and the medians compared: on a
// busy machine single figures jump.
// Without a display it says so and measures nothing.

#include "bench/repeated_text.h"
#include "bench/wall_report.h"
#include "html/contract/recording_host.h"
#include "html/onscreen/onscreen_document.h"
#include "html/ui_queue.h"
#include "platform/ui/gtk/view_slot.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using bench::milliseconds;
using bench::percentile;
using bench::report;
using clock_type = std::chrono::steady_clock;

html::manual_ui_queue queue;

// Runs the toolkit's loop and the document's queue until the condition holds (60 s at most).
bool pump_until(const std::function<bool()>& done)
{
    const auto end = clock_type::now() + std::chrono::seconds(60);
    const guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && clock_type::now() < end) {
        queue.run_pending();
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return done();
}

// This process and every process it started (the web engine's, their sandbox's included).
std::set<int> our_processes()
{
    std::map<int, std::vector<int>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (command) state ppid ...": the command may hold spaces and parentheses.
        const auto close = line.rfind(')');
        int parent = 0;
        char state = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2)
            children[parent].push_back(std::stoi(name));
    }
    std::set<int> found {static_cast<int>(getpid())};
    std::vector<int> open {static_cast<int>(getpid())};
    while (!open.empty()) {
        const int pid = open.back();
        open.pop_back();
        for (const int child : children[pid])
            if (found.insert(child).second)
                open.push_back(child);
    }
    return found;
}

// The proportional set size of the processes in MB: each one's own memory, and its share of
// what it shares with others.
double pss_mb(const std::set<int>& processes)
{
    double kb = 0;
    for (const int pid : processes) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);)
            if (line.starts_with("Pss:"))
                kb += std::stod(line.substr(4));
    }
    return kb / 1024;
}

// Runs a script in a view (in `world`, else the page's own) until it answers.
void run_in(GtkWidget* view, const char* body, const char* world)
{
    bool done = false;
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), body, -1, nullptr, world, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer flag) {
            if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr))
                g_object_unref(value);
            *static_cast<bool*>(flag) = true;
        },
        &done);
    pump_until([&] { return done; });
}

// Answers once the frame after the next has begun: what changed before has been painted.
constexpr const char* next_frame = "return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));";

// The engine alone: a view with the markup loaded as it is, in design mode, painted as ours
// is (without the graphics card).
GtkWidget* new_peer_view()
{
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
    g_object_unref(settings);
    return view;
}

class peer_view {
public:
    explicit peer_view(GtkWidget* slot) : view_(new_peer_view())
    {
        gtk_box_pack_start(GTK_BOX(slot), view_, TRUE, TRUE, 0);
        gtk_widget_show(view_);
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
            if (event == WEBKIT_LOAD_FINISHED)
                *static_cast<bool*>(done) = true;
        }), &loaded_);
    }
    ~peer_view() { gtk_widget_destroy(view_); }
    void load(const std::string& page)
    {
        loaded_ = false;
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view_), page.c_str(), "file:///");
        pump_until([this] { return loaded_; });
        run("document.designMode = 'on'; return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
    }
    // A script call to its answer.
    void run(const char* body) { run_in(view_, body, nullptr); }

private:
    GtkWidget* view_;
    bool loaded_ = false;
};

struct onscreen_page {
    html::contract::recording_host host;
    std::unique_ptr<html::document> doc;
    std::function<bool(GdkEventKey*)> keys;   // the document's handler of the frame's keys

    // The key "x" pressed in the view, as the frame hands it to the document.
    void type_x()
    {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(html::onscreen_view(*doc))));
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = GDK_KEY_x;
        event->key.string = g_strdup("x");
        event->key.length = 1;
        GdkKeymapKey* found = nullptr;
        gint count = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), GDK_KEY_x, &found, &count) && count > 0)
            event->key.hardware_keycode = static_cast<guint16>(found[0].keycode);
        g_free(found);
        keys(&event->key);
        gdk_event_free(event);
    }

    bool painted() const
    {
        return doc->ready_state() == 4 && html::onscreen_settled(*doc)
            && !g_object_get_data(G_OBJECT(html::onscreen_view(*doc)), platform::ui::gtk::view_pending_key);
    }
    void settle() { pump_until([this] { return html::onscreen_settled(*doc); }); }
};

std::unique_ptr<onscreen_page> open(GtkWidget* slot, const std::string& page)
{
    auto shown = std::make_unique<onscreen_page>();
    html::onscreen_ports ports;
    ports.headless.queue = &queue;
    ports.slot = slot;
    ports.route_keys = [page = shown.get()](std::function<bool(GdkEventKey*)> handler) { page->keys = std::move(handler); };
    shown->doc = html::make_onscreen_document(shown->host, std::move(ports));
    shown->host.doc = shown->doc.get();
    shown->doc->load_bytes(page);
    pump_until([&] { return shown->painted(); });
    return shown;
}

// Waits (5 s at most) until the processes that showed a closed view have ended.
void wait_ended(const std::set<int>& shown_by)
{
    const auto end = clock_type::now() + std::chrono::seconds(5);
    const auto ended = [&] {
        const auto now = our_processes();
        for (const int pid : shown_by)
            if (pid != getpid() && now.contains(pid))
                return false;
        return true;
    };
    pump_until([&] { return ended() || clock_type::now() > end; });
}

// The PSS of this process and the ones it started, once it has settled: measured every
// second until it falls by less than 1 MB, 10 s at most. Right after a page is built the
// script engine still holds the garbage of building it, which it collects within seconds.
double settled_pss_mb()
{
    double last = pss_mb(our_processes());
    for (int second = 0; second < 10; ++second) {
        const auto until = clock_type::now() + std::chrono::seconds(1);
        pump_until([&] { return clock_type::now() > until; });
        const double now = pss_mb(our_processes());
        if (last - now < 1)
            return now;
        last = now;
    }
    return last;
}

void measure(GtkWidget* slot, const std::string& page)
{
    // Warm: each once before it is timed. Their memory is measured then, each alone.
    auto first = open(slot, page);
    run_in(html::onscreen_view(*first->doc), next_frame, "talverin");
    const double ours_pss = settled_pss_mb();
    const auto ours_processes = our_processes();
    first.reset();
    wait_ended(ours_processes);
    double peer_pss = 0;
    {
        peer_view warm(slot);
        warm.load(page);
        peer_pss = settled_pss_mb();
    }
    std::vector<double> ours_opens;
    std::vector<double> peer_opens;
    std::unique_ptr<onscreen_page> shown;
    std::unique_ptr<peer_view> peer;
    for (int round = 0; round < 3; ++round) {
        shown.reset();
        peer.reset();
        auto start = clock_type::now();
        shown = open(slot, page);
        ours_opens.push_back(milliseconds(clock_type::now() - start));
        peer = std::make_unique<peer_view>(slot);
        start = clock_type::now();
        peer->load(page);
        peer_opens.push_back(milliseconds(clock_type::now() - start));
    }
    report("1 MB message opened, to its page painted, median", median(ours_opens), median(peer_opens), 1500);
    std::printf("%-48s ours %8.1f MB, peer %8.1f MB, ratio %6.2f  (target <= 350 MB)%s\n",
        "PSS of an open 1 MB message, all processes", ours_pss, peer_pss, peer_pss > 0 ? ours_pss / peer_pss : 0.0,
        ours_pss <= 350 ? "" : "  MISSED");

    // The keys are typed inside the first paragraph's text, after its first words, where a
    // typist's caret stands; the engine inserts there too.
    {
        auto range = shown->doc->selection()->create_range();
        range->move_to_element_text(shown->doc->all()->tags("P")->item(0));
        range->collapse(true);
        range->move_end("character", 12);
        range->collapse(false);
        range->select();
        shown->settle();
    }
    constexpr const char* peer_insert = "document.body.firstChild.firstChild.insertData(12, 'x');";
    auto start = clock_type::now();

    std::vector<double> ours_keys;
    std::vector<double> peer_keys;
    // Each side types its keys in a row, so that each meets its own last key's work (a
    // frame still being painted) as a fast typist's keys do.
    for (int key = 0; key < 60; ++key) {
        start = clock_type::now();
        shown->type_x();
        shown->settle();
        ours_keys.push_back(milliseconds(clock_type::now() - start));
    }
    for (int key = 0; key < 60; ++key) {
        start = clock_type::now();
        peer->run(peer_insert);
        peer_keys.push_back(milliseconds(clock_type::now() - start));
    }
    report("a typed character to the page updated, median", median(ours_keys), median(peer_keys), 5);
    report("a typed character to the page updated, p99", percentile(ours_keys, 0.99), percentile(peer_keys, 0.99), 16);

    // The same, to the frame that shows it, and how long our side takes from the key to the
    // batch sent (the document's edit included).
    std::vector<double> ours_painted;
    std::vector<double> ours_sent;
    std::vector<double> ours_updated;
    std::vector<double> peer_painted;
    std::vector<double> peer_updated;
    GtkWidget* our_view = html::onscreen_view(*shown->doc);
    for (int key = 0; key < 60; ++key) {
        start = clock_type::now();
        shown->type_x();
        ours_sent.push_back(milliseconds(clock_type::now() - start));
        shown->settle();
        ours_updated.push_back(milliseconds(clock_type::now() - start));
        run_in(our_view, next_frame, "talverin");
        ours_painted.push_back(milliseconds(clock_type::now() - start));
        start = clock_type::now();
        peer->run(peer_insert);
        peer_updated.push_back(milliseconds(clock_type::now() - start));
        peer->run(next_frame);
        peer_painted.push_back(milliseconds(clock_type::now() - start));
    }
    // Keys a typist's pace apart find the page done with the last one's frame.
    report("the same, each key after the last one's frame, median", median(ours_updated), median(peer_updated), 5);
    report("the same, each key after the last one's frame, p99", percentile(ours_updated, 0.99), percentile(peer_updated, 0.99), 16);
    // No target of its own: a frame begins only every 16.7 ms at 60 Hz.
    for (const double share : {0.5, 0.99}) {
        const double ours = percentile(ours_painted, share);
        const double engine = percentile(peer_painted, share);
        std::printf("  a typed character to its frame painted, %s: ours %.2f ms, peer %.2f ms, ratio %.2f\n",
            share == 0.5 ? "median" : "p99", ours, engine, engine > 0 ? ours / engine : 0.0);
    }
    std::printf("  of which from the key to its batch sent: median %.3f ms, max %.3f ms\n", median(ours_sent),
        percentile(ours_sent, 1.0));
    // The engine typing itself at its own caret, which moves with each character: what a
    // caret that follows the typing costs the engine, the same keys to their frames.
    peer->run("const t = document.body.firstChild.firstChild; document.getSelection().collapse(t, 12);");
    // Back to back first, each key as soon as the engine answered the last, as our first rows.
    std::vector<double> peer_typed;
    for (int key = 0; key < 60; ++key) {
        start = clock_type::now();
        peer->run("document.execCommand('insertText', false, 'x');");
        peer_typed.push_back(milliseconds(clock_type::now() - start));
    }
    std::printf("  the engine typing at its own caret, back to back, to the page updated: median %.2f ms, p99 %.2f ms\n",
        median(peer_typed), percentile(peer_typed, 0.99));
    peer->run(next_frame);
    peer_typed.clear();
    for (int key = 0; key < 30; ++key) {
        start = clock_type::now();
        peer->run("document.execCommand('insertText', false, 'x');");
        peer->run(next_frame);
        peer_typed.push_back(milliseconds(clock_type::now() - start));
    }
    std::printf("  the engine typing at its own caret, to its frame painted: median %.2f ms, p99 %.2f ms\n",
        median(peer_typed), percentile(peer_typed, 0.99));

    const auto select_all = [&] {
        auto range = shown->doc->selection()->create_range();
        range->move_to_element_text(shown->doc->body());
        range->select();
    };
    const auto undo = [&] {
        shown->doc->command_target().exec(html::edit_command_group, static_cast<int>(html::command::undo),
            html::OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr);
    };
    // Each begins once the page has painted what came before: a page still painting holds
    // the next batch back.
    run_in(our_view, next_frame, "talverin");
    start = clock_type::now();
    select_all();
    shown->doc->input().key_down(46); // Delete
    undo();
    const double ours_document = milliseconds(clock_type::now() - start);
    shown->settle();
    const double ours_all = milliseconds(clock_type::now() - start);
    run_in(our_view, next_frame, "talverin");
    start = clock_type::now();
    select_all();
    shown->doc->input().key_down(46);
    shown->settle();
    const double ours_deleted = milliseconds(clock_type::now() - start);
    undo();
    shown->settle();
    const double ours_apart = milliseconds(clock_type::now() - start);
    peer->run(next_frame);
    start = clock_type::now();
    peer->run("document.execCommand('selectAll'); document.execCommand('delete'); document.execCommand('undo');");
    const double peer_all = milliseconds(clock_type::now() - start);
    report("select all, delete and undo, to the page updated", ours_all, peer_all, 400);
    std::printf("  of which the document's own select all, delete and undo: %.2f ms\n", ours_document);
    report("the same, the page following each edit", ours_apart, peer_all, 400);
    std::printf("  of which select all and delete: %.2f ms\n", ours_deleted);
    // What no editing of ours can spare: the engine drawing the whole page selected (asked as
    // our page places a selection), and laying out and drawing the page's content put back
    // whole, each to its frame painted.
    const auto to_frame = [&](const char* script) {
        peer->run(next_frame);
        const auto begun = clock_type::now();
        peer->run(script);
        peer->run(next_frame);
        return milliseconds(clock_type::now() - begun);
    };
    peer->run("document.getSelection().collapse(document.body, 0); window.kept = Array.from(document.body.childNodes);");
    const double peer_selected
        = to_frame("const b = document.body; document.getSelection().setBaseAndExtent(b, 0, b, b.childNodes.length);");
    peer->run("document.getSelection().collapse(document.body, 0); document.body.replaceChildren();");
    const double peer_put_back = to_frame("document.body.append(...window.kept);");
    std::printf("  the engine alone: the whole page selected %.2f ms, its content put back %.2f ms, to the frame painted\n",
        peer_selected, peer_put_back);
    const auto counts = html::onscreen_counts(*shown->doc);
    std::printf("  the page was built %d times and followed %d batches\n", counts.builds, counts.batches);

}

}

int main()
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("webview_bench: no display (DISPLAY); nothing measured\n");
        return 0;
    }
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* slot = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), slot);
    gtk_widget_show_all(window);

    const std::string page = "<html><body>"
        + bench::repeated("<p>A paragraph of the message, with <b>bold</b> words and <a href=\"more.htm\">a link</a>.</p>\n", 1 << 20)
        + "</body></html>";

    measure(slot, page);
    gtk_widget_destroy(window);
    return 0;
}
