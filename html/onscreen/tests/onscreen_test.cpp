// The document on the screen: the page shows the headless document node for node, and the
// user's keys, typed into the window as real events, edit the headless document, which the
// page then shows.

#include "html/contract/recording_host.h"
#include "html/onscreen/onscreen_document.h"
#include "html/onscreen/web_process_sandbox.h"
#include "platform/testing/loopback_peer.h"
#include "platform/testing/temporary_folder.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/testing/screen_fixture.h"
#include "platform/ui/gtk/view_slot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace html {
namespace {

namespace events = platform::ui::gtk::testing;

// A window with a view slot that, as a frame does, gives the keys pressed while the focus
// is inside the slot to the document's handler first.
class onscreen_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the test display cannot be opened";
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 640, 400);
        slot_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(window_), slot_);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(&onscreen_fixture::key_press), this);
        make_document();
        gtk_widget_show_all(window_);
        gtk_widget_grab_focus(onscreen_view(*doc_));
    }
    void make_document()
    {
        doc_.reset();
        onscreen_ports ports;
        ports.headless.queue = &queue_;
        ports.headless.resource_folder = resources_.path();
        ports.headless.working_folder = working_.path();
        ports.slot = slot_;
        ports.route_keys = [this](std::function<bool(GdkEventKey*)> handler) { keys_ = std::move(handler); };
        doc_ = make_onscreen_document(host_, std::move(ports));
        host_.doc = doc_.get();
    }
    void TearDown() override
    {
        doc_.reset();
        EXPECT_FALSE(keys_) << "the document took its key handler back";
        gtk_widget_destroy(window_);
    }

    static gboolean key_press(GtkWidget* window, GdkEventKey* key, gpointer self)
    {
        auto* f = static_cast<onscreen_fixture*>(self);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        if (f->keys_ && focus && (focus == f->slot_ || gtk_widget_is_ancestor(focus, f->slot_)))
            return f->keys_(key) ? TRUE : FALSE;
        return FALSE;
    }

    // Runs the toolkit's loop and the document's queue until the condition holds.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (!done() && std::chrono::steady_clock::now() < end) {
            queue_.run_pending();
            g_main_context_iteration(nullptr, TRUE);
        }
        g_source_remove(tick);
        return done();
    }
    void load(std::string_view page)
    {
        ASSERT_EQ(doc_->load_bytes(page), S_OK);
        ASSERT_TRUE(pump_until([this] { return doc_->ready_state() == 4 && onscreen_settled(*doc_); }))
            << "the page was not shown";
        // Input aimed at the page finds its layout only once the view has drawn it.
        ASSERT_TRUE(pump_until([this] {
            return !g_object_get_data(G_OBJECT(onscreen_view(*doc_)), platform::ui::gtk::view_pending_key);
        })) << "the page was not drawn";
    }
    // The page's tree, read through our script once every change has reached it.
    std::string page_tree()
    {
        EXPECT_TRUE(pump_until([this] { return onscreen_settled(*doc_); })) << "changes still on their way";
        std::string tree;
        bool answered = false;
        read_onscreen_page(*doc_, [&](std::string t) {
            tree = std::move(t);
            answered = true;
        });
        EXPECT_TRUE(pump_until([&] { return answered; })) << "the page did not answer";
        return tree;
    }
    void expect_page_shows_document()
    {
        EXPECT_EQ(page_tree(), onscreen_document_tree(*doc_));
    }
    std::string body_html()
    {
        std::string out;
        EXPECT_EQ(doc_->body()->inner_html(out), S_OK);
        return out;
    }
    void press(guint keyval, GdkModifierType modifiers = GdkModifierType(0))
    {
        events::press_key(window_, keyval, modifiers);
        pump_until([this] { return onscreen_settled(*doc_); });
    }
    void type(const std::string& text)
    {
        events::type_text(window_, text);
        pump_until([this] { return onscreen_settled(*doc_); });
    }
    // Places the caret on the page by script, as a click would, and waits until the page has
    // reported it: the document's caret then stands in the element `id`.
    void place_caret(const char* script, const char* id)
    {
        run_script(script);
        ASSERT_TRUE(pump_until([this, id] {
            auto range = doc_->selection()->create_range();
            auto holder = range ? range->parent_element() : nullptr;
            return onscreen_settled(*doc_) && holder && holder->id() == id;
        })) << "the page did not report the caret";
    }
    // Clicks the middle of the element `id` as the page lays it out.
    void click_on(const std::string& id)
    {
        const std::string where = run_script(("const r = document.getElementById('" + id
            + "').getBoundingClientRect(); return Math.round(r.x + r.width / 2) + ' ' + Math.round(r.y + r.height / 2);")
                .c_str());
        const auto space = where.find(' ');
        ASSERT_NE(space, std::string::npos) << where;
        events::click(onscreen_view(*doc_), 1, std::stoi(where.substr(0, space)), std::stoi(where.substr(space + 1)));
    }
    // A click on the middle of the element `id` selects it whole: the document's selection is
    // that element, and the page outlines it.
    void expect_click_selects_whole(const std::string& id)
    {
        click_on(id);
        ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_) && doc_->selection()->type() == "Control"; }))
            << "the click did not select " << id;
        const std::string outline = "return getComputedStyle(document.getElementById('" + id + "')).outlineStyle;";
        EXPECT_EQ(run_script(outline.c_str()), "dashed");
        expect_page_shows_document();
    }
    // Runs a script in our world on the page; what it returns, when that is a string.
    std::string run_script(const char* body)
    {
        struct answer {
            bool done = false;
            std::string text;
        } got;
        webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(onscreen_view(*doc_)), body, -1, nullptr,
            "talverin", nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* got = static_cast<answer*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
                if (error) {
                    ADD_FAILURE() << error->message;
                    g_error_free(error);
                }
                if (value && jsc_value_is_string(value)) {
                    char* text = jsc_value_to_string(value);
                    got->text = text;
                    g_free(text);
                }
                if (value)
                    g_object_unref(value);
                got->done = true;
            },
            &got);
        EXPECT_TRUE(pump_until([&] { return got.done; })) << "the page did not answer";
        return got.text;
    }

    // Loads the message file and waits until every picture on the page has loaded or failed.
    void load_message(const std::string& file)
    {
        ASSERT_EQ(doc_->load_file(file), S_OK);
        ASSERT_TRUE(pump_until([this] { return doc_->ready_state() == 4 && onscreen_settled(*doc_); }));
        ASSERT_TRUE(pump_until([this] {
            return run_script("return String(Array.from(document.images).every((i) => i.complete));") == "true";
        })) << "a picture is still loading";
    }
    std::string picture_widths()
    {
        return run_script("return Array.from(document.images).map((i) => i.id + '=' + i.naturalWidth).join(' ');");
    }

    // A picture of one pixel.
    const std::string pixel = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00"
                                          "\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 43);
    platform::testing::temporary_folder resources_;
    platform::testing::temporary_folder working_; // the program's working copies of a message's objects
    manual_ui_queue queue_;
    contract::recording_host host_;
    GtkWidget* window_ = nullptr;
    GtkWidget* slot_ = nullptr;
    std::function<bool(GdkEventKey*)> keys_;
    std::unique_ptr<document> doc_;
};

TEST_F(onscreen_fixture, ThePageIsTheDocumentsTreeNodeForNodeWhatTheParserWouldReshapeIncluded)
{
    // A parser would put a TBODY into the table and mend the misnested B and I; the page
    // has the document's tree as it stands.
    load("<!DOCTYPE html><html><head><title>t</title></head><body>"
         "<p id=a>caf\xC3\xA9 <b>bold <i>both</b> italic</i></p>"
         "<table><tr><td>cell</td></tr></table><!-- note --><img src=pic.png alt=''></body></html>");
    std::string tree = page_tree();
    EXPECT_EQ(tree, onscreen_document_tree(*doc_));
    EXPECT_EQ(tree.find("TBODY"), std::string::npos) << tree;
}

TEST_F(onscreen_fixture, KeysTypedInTheWindowEditTheDocumentAndThePageShowsIt)
{
    load("<html><body><p id=first>Typed: </p></body></html>");
    // The caret at the paragraph's end, placed on the page as a click would.
    place_caret("const t = document.getElementById('first').firstChild; document.getSelection().collapse(t, t.length);",
        "first");
    type("Hello");
    EXPECT_EQ(body_html(), "<P id=\"first\">Typed: Hello</P>") << "the space before the caret stays";
    expect_page_shows_document();

    press(GDK_KEY_Return);
    type("next");
    EXPECT_EQ(body_html().find("id=\"first\"", 10), std::string::npos) << "Enter copies no id: " << body_html();
    EXPECT_NE(body_html().find("next</P>"), std::string::npos) << body_html();
    expect_page_shows_document();

    press(GDK_KEY_BackSpace);
    press(GDK_KEY_BackSpace);
    EXPECT_NE(body_html().find("ne</P>"), std::string::npos) << body_html();
    expect_page_shows_document();

    // Home is the page's: the caret moves there, and typing lands where it now stands.
    press(GDK_KEY_Home);
    type("X");
    EXPECT_NE(body_html().find("Xne</P>"), std::string::npos) << body_html();
    expect_page_shows_document();
}

TEST_F(onscreen_fixture, KeysTypedWhileThePageRepeatsABatchReachItAsOneAndBeforeAKeyThePageMoves)
{
    load("<html><body><p id=t>[end</p></body></html>");
    place_caret("document.getSelection().collapse(document.getElementById('t').firstChild, 1);", "t");
    const auto before = onscreen_counts(*doc_);
    // Typed at once: the first key goes alone, the four typed while the page repeats it go together.
    events::type_text(window_, "abcde");
    expect_page_shows_document();
    EXPECT_EQ(body_html(), "<P id=\"t\">[abcdeend</P>");
    EXPECT_EQ(onscreen_counts(*doc_).batches - before.batches, 2);
    // Each batch brings the caret; no key asks the page to place it again.
    EXPECT_EQ(onscreen_counts(*doc_).placements, before.placements);

    // End, pressed while "g" still waits, moves the caret on a page that holds the "g".
    events::type_text(window_, "fg");
    press(GDK_KEY_End);
    type("!");
    EXPECT_EQ(body_html(), "<P id=\"t\">[abcdefgend!</P>");
    expect_page_shows_document();
}

// A command given while the page is still asked where the user's keys put its selection
// (a toolbar button pressed right after Shift+arrows, a dialog's command reading the
// selection) acts on what the keys selected.
TEST_F(onscreen_fixture, ACommandGivenRightAfterSelectingKeysActsOnWhatTheySelected)
{
    load("<p id=t>abcdefgh</p>");
    const char* at_end = "const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, t.length);";
    place_caret(at_end, "t");
    for (int i = 0; i < 3; ++i)
        events::press_key(window_, GDK_KEY_Left, GDK_SHIFT_MASK);
    ASSERT_EQ(doc_->command_target().exec(edit_command_group, static_cast<int>(command::bold), 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(body_html(), "<P id=\"t\">abcde<B>fgh</B></P>");
    expect_page_shows_document();

    place_caret(at_end, "t");
    events::press_key(window_, GDK_KEY_Left, GDK_SHIFT_MASK);
    std::string selected;
    EXPECT_EQ(doc_->selection()->create_range()->text(selected), S_OK);
    EXPECT_EQ(selected, "e");
}

TEST_F(onscreen_fixture, ACaretAfterWideCharactersLandsWhereTheUserPutIt)
{
    load("<p id=t>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "e\xCC\x81" "z</p>");
    // On the page: after the emoji, which is 2 + 1 units in (é, €), the surrogate pair 2 more.
    place_caret("document.getSelection().collapse(document.getElementById('t').firstChild, 4);", "t");
    type("|");
    EXPECT_EQ(body_html(), "<P id=\"t\">\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80|e\xCC\x81z</P>");
    expect_page_shows_document();
}

// Text typed at the caret is written so that the page's own caret follows it: after each key
// the page's caret stands after what was typed, as the document's does.
TEST_F(onscreen_fixture, AfterEachTypedKeyThePagesCaretStandsAfterIt)
{
    load("<p id=t>ab</p><p id=u>xyz</p>");
    place_caret("document.getSelection().collapse(document.getElementById('t').firstChild, 2);", "t");
    // The paragraph holding the page's caret, and its text before the caret.
    const char* caret = "const s = document.getSelection();"
                        "const n = s.focusNode;"
                        "const p = (n.nodeType === Node.TEXT_NODE ? n.parentNode : n).closest('p');"
                        "const r = document.createRange();"
                        "r.setStart(p, 0);"
                        "r.setEnd(n, s.focusOffset);"
                        "return s.isCollapsed ? p.id + ' ' + r.toString() : 'a range';";
    for (const char* typed : {"\xC3\xA9", "\xF0\x9F\x98\x80", "c"}) {
        type(typed);
        EXPECT_EQ(run_script(caret), "t " + body_html().substr(10, body_html().find("</P>") - 10)) << "after " << typed;
    }
    EXPECT_EQ(body_html(), "<P id=\"t\">ab\xC3\xA9\xF0\x9F\x98\x80" "c</P>\r\n<P id=\"u\">xyz</P>");
    expect_page_shows_document();

    // Undone, the typing goes whole and the caret back with it; typing goes on from there.
    ASSERT_EQ(doc_->command_target().exec(edit_command_group, static_cast<int>(command::undo), 0, nullptr, nullptr), S_OK);
    type("d");
    EXPECT_EQ(run_script(caret), "t abd");

    // At a text's start, and after it. What is typed there is a text of its own before the
    // text that follows, and the page's caret stands at its end: one left before the next
    // text would stay where the engine drew it after the first key.
    place_caret("document.getSelection().collapse(document.getElementById('u').firstChild, 0);", "u");
    const char* caret_text = "const s = document.getSelection(); return s.focusNode.data + ' ' + s.focusOffset;";
    type("W");
    EXPECT_EQ(run_script(caret), "u W");
    EXPECT_EQ(run_script(caret_text), "W 1");
    type("V");
    EXPECT_EQ(run_script(caret), "u WV");
    EXPECT_EQ(run_script(caret_text), "WV 2");
    EXPECT_EQ(body_html(), "<P id=\"t\">abd</P>\r\n<P id=\"u\">WVxyz</P>");
    expect_page_shows_document();
}

// Typed into an empty paragraph, the text is new and the document's caret stands at the
// paragraph's end: the caret the engine shows there moves on with each character.
TEST_F(onscreen_fixture, TheCaretShownInAnEmptyParagraphMovesOnWithWhatIsTyped)
{
    load("<p id=t>ab</p><p id=u></p>");
    place_caret("document.getSelection().collapse(document.getElementById('u'), 0);", "u");
    type("N");
    type("e");
    type("w");
    EXPECT_EQ(body_html(), "<P id=\"t\">ab</P>\r\n<P id=\"u\">New</P>");
    // The character before the caret as the engine shows it: the selection stretched back by
    // one character from there.
    EXPECT_EQ(run_script("const s = document.getSelection();"
                         "s.modify('extend', 'backward', 'character');"
                         "const before = s.toString();"
                         "s.collapseToEnd();"
                         "return before;"),
        "w");
}

// The caret, not its element, is brought into view after a key: in a paragraph taller than the
// view, and in a box that scrolls, typing at the end shows the end.
TEST_F(onscreen_fixture, TypingAtTheEndOfAParagraphTallerThanTheViewShowsTheCaret)
{
    std::string words;
    for (int i = 0; i < 1500; ++i)
        words += "word" + std::to_string(i) + " ";
    const std::string pages[] = {
        "<p id=t style='margin: 0'>" + words + "</p>",
        "<div style='height: 120px; overflow: auto'><p id=t style='margin: 0'>" + words + "</p></div>",
    };
    // Once the page has painted the key's frame: is the caret's box inside the view, and
    // inside the box around the paragraph?
    const char* caret_shown = "return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {"
                              "  const [x, y, w, h] = talverin.caret().split(' ').map(Number);"
                              "  const box = document.getElementById('t').parentNode.getBoundingClientRect();"
                              "  const inside = (low, high) => y >= Math.max(0, low) && y + h <= Math.min(innerHeight, high);"
                              "  done(String(inside(box.top, box.bottom)));"
                              "})));";
    for (const auto& page : pages) {
        SCOPED_TRACE(page.substr(0, 40));
        load(page);
        place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, t.length);", "t");
        type("!");
        EXPECT_EQ(run_script(caret_shown), "true");
        expect_page_shows_document();
    }
}

TEST_F(onscreen_fixture, AChangeThePageMadeByItselfIsUndoneByARebuild)
{
    load("<p id=t>kept</p>");
    run_script("document.getElementById('t').textContent = 'stray';");
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    EXPECT_EQ(page_tree(), onscreen_document_tree(*doc_));
    EXPECT_NE(page_tree().find("kept"), std::string::npos);
}

TEST_F(onscreen_fixture, UndoOfTypingRestoresThePage)
{
    load("<p id=t>abc</p>");
    place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, 3);", "t");
    const std::string before = page_tree();
    type("d");
    EXPECT_NE(page_tree(), before);
    ASSERT_EQ(doc_->command_target().exec(edit_command_group, static_cast<int>(command::undo), 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(page_tree(), before);
}

// The engine wipes a caret from the screen when it moves, but not when it is taken away just
// before its text goes: an undo that empties the page left the old caret drawn after the
// undone text, with the blinking one at the start.
TEST_F(onscreen_fixture, NoCaretIsLeftDrawnWhereUndoneTextWas)
{
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, nullptr);
    load("<body></body>");
    GtkWidget* view = onscreen_view(*doc_);
    // The columns right of the page's margin (8 pixels) where something dark is drawn.
    const auto drawn_columns = [view] {
        std::vector<int> columns;
        GdkPixbuf* shown = gdk_pixbuf_get_from_window(gtk_widget_get_window(view), 0, 0, 200, 40);
        if (!shown)
            return std::vector<int> {-1};
        const int channels = gdk_pixbuf_get_n_channels(shown);
        const int stride = gdk_pixbuf_get_rowstride(shown);
        const guchar* pixels = gdk_pixbuf_get_pixels(shown);
        for (int x = 12; x < 200; ++x) {
            for (int y = 0; y < 40; ++y) {
                if (pixels[y * stride + x * channels] < 128) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        g_object_unref(shown);
        return columns;
    };
    for (const std::string typed : {"Hello world", "Another try", "And a third", "Then a fourth", "Last one"}) {
        SCOPED_TRACE(typed);
        for (const char key : typed)
            type(std::string(1, key));
        ASSERT_EQ(doc_->command_target().exec(edit_command_group, static_cast<int>(command::undo), 0, nullptr, nullptr), S_OK);
        ASSERT_EQ(body_html(), "");
        // The undone text leaves the screen once the page has it and has drawn it, however
        // slow the machine; a caret left behind stays for ever.
        ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
        ASSERT_EQ(run_script("return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done('drawn'))));"),
            "drawn");
        EXPECT_TRUE(pump_until([&] { return drawn_columns().empty(); }, std::chrono::seconds(10)))
            << "still drawn at columns " << ::testing::PrintToString(drawn_columns());
    }
}

// Without a compositing window manager, a window closed over the page (a menu, a dialog)
// leaves its picture on the page: the engine repaints only its own damage where the
// display asks for part of the view.
TEST_F(onscreen_fixture, AWindowClosedOverThePageLeavesNothingBehind)
{
    load("<body style='background: black; margin: 0'><p>&nbsp;</p></body>");
    GtkWidget* view = onscreen_view(*doc_);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(view), &x, &y);
    // The light pixels the screen shows at the page's top left corner.
    const auto light_pixels = [x, y] {
        GdkPixbuf* shown = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 200, 100);
        if (!shown)
            return -1;
        int light = 0;
        const int channels = gdk_pixbuf_get_n_channels(shown);
        const int stride = gdk_pixbuf_get_rowstride(shown);
        const guchar* pixels = gdk_pixbuf_get_pixels(shown);
        for (int row = 0; row < 100; ++row)
            for (int column = 0; column < 200; ++column)
                light += pixels[row * stride + column * channels] > 128 ? 1 : 0;
        g_object_unref(shown);
        return light;
    };
    ASSERT_TRUE(pump_until([&] { return light_pixels() == 0; })) << "the black page was not drawn";
    GtkWidget* cover = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(cover), FALSE);
    gtk_window_set_transient_for(GTK_WINDOW(cover), GTK_WINDOW(window_));
    gtk_window_move(GTK_WINDOW(cover), x + 20, y + 20);
    gtk_window_resize(GTK_WINDOW(cover), 150, 60);
    gtk_widget_show(cover);
    ASSERT_TRUE(pump_until([&] { return light_pixels() > 0; })) << "the window over the page was not shown";
    gtk_widget_destroy(cover);
    EXPECT_TRUE(pump_until([&] { return light_pixels() == 0; }, std::chrono::seconds(10)))
        << light_pixels() << " light pixels left where the window was";
}

// Deleting everything and taking it back are two batches the page repeats, not builds: the
// page holds the document's tree and selection after each; done in one batch, the page keeps
// its nodes; after a build, the undo brings them back built.
TEST_F(onscreen_fixture, DeletingAllOfALongMessageAndUndoingItAreRepeatedOnThePage)
{
    std::string page;
    for (int i = 0; i < 200; ++i)
        page += "<p>Paragraph " + std::to_string(i) + " with <b>bold</b> words and <a href=\"x.htm\">a link</a>.</p>";
    load(page);
    const std::string whole = page_tree();
    const auto before = onscreen_counts(*doc_);
    auto range = doc_->selection()->create_range();
    ASSERT_TRUE(range);
    range->move_to_element_text(doc_->body());
    range->select();
    press(GDK_KEY_Delete);
    expect_page_shows_document();
    EXPECT_EQ(body_html().find("Paragraph"), std::string::npos);
    EXPECT_EQ(run_script("return String(document.getSelection().isCollapsed);"), "true");

    ASSERT_EQ(doc_->command_target().exec(edit_command_group, static_cast<int>(command::undo), 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(page_tree(), whole);
    expect_page_shows_document();
    const std::string selected = run_script("return String(document.getSelection());");
    EXPECT_EQ(selected.rfind("Paragraph 0 with bold", 0), 0u) << selected.substr(0, 80);
    EXPECT_NE(selected.find("Paragraph 199 with bold words and a link."), std::string::npos);

    const auto after = onscreen_counts(*doc_);
    EXPECT_EQ(after.builds, before.builds);
    EXPECT_GE(after.batches, before.batches + 2);
    EXPECT_EQ(after.failed_batches, before.failed_batches);

    // Redone, then deleted and undone before the page follows: the page keeps its own nodes
    // (a mark put on one stays) and the document's selection.
    const auto redo = [this] {
        ASSERT_EQ(doc_->command_target().exec(edit_command_group, static_cast<int>(command::redo), 0, nullptr, nullptr), S_OK);
    };
    redo();
    expect_page_shows_document();
    const auto undo = [this] {
        ASSERT_EQ(doc_->command_target().exec(edit_command_group, static_cast<int>(command::undo), 0, nullptr, nullptr), S_OK);
    };
    undo();
    EXPECT_EQ(page_tree(), whole);
    run_script("document.body.firstChild.talverinMark = 'kept';");
    range = doc_->selection()->create_range();
    range->move_to_element_text(doc_->body());
    range->select();
    doc_->input().key_down(46); // Delete
    undo();
    EXPECT_EQ(page_tree(), whole);
    expect_page_shows_document();
    EXPECT_EQ(run_script("return String(document.body.firstChild.talverinMark);"), "kept");
    EXPECT_EQ(run_script("return String(document.getSelection()).length > 8000 ? 'all' : 'part';"), "all");

    // Deleted, the page built again (it changed by itself), then undone: the nodes the page
    // let go come back built from the document (more than the page holds: a build); redone
    // and undone again, they are moved as before.
    press(GDK_KEY_Delete);
    expect_page_shows_document();
    run_script("document.body.appendChild(document.createElement('hr'));");
    ASSERT_TRUE(pump_until([&] { return onscreen_counts(*doc_).builds == before.builds + 1 && onscreen_settled(*doc_); }));
    undo();
    EXPECT_EQ(page_tree(), whole);
    expect_page_shows_document();
    redo();
    expect_page_shows_document();
    undo();
    EXPECT_EQ(page_tree(), whole);
    const auto last = onscreen_counts(*doc_);
    EXPECT_EQ(last.builds, before.builds + 2);
    EXPECT_EQ(last.failed_batches, before.failed_batches);
}

TEST_F(onscreen_fixture, PrintingWritesThePageWithTheLastKeysInIt)
{
    load("<p id=t>Printed page</p>");
    std::uint32_t flags = 0;
    ASSERT_EQ(doc_->command_target().query_status("", 6, flags), S_OK);
    EXPECT_EQ(flags, OLECMDF_SUPPORTED | OLECMDF_ENABLED);
    place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, t.length);", "t");
    // Typed and printed at once: the page is brought up to date before it prints.
    events::type_text(window_, " and more");
    char folder_template[] = "/tmp/talverin-print-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const std::string pdf = folder + "/page.pdf";
    // The page printed to the PDF, read back as text; empty when printing failed.
    const auto printed = [&] {
        std::optional<bool> written;
        print_onscreen_to_pdf(*doc_, pdf, [&](bool ok) { written = ok; });
        std::string text;
        if (!pump_until([&] { return written.has_value(); }) || !*written)
            return text;
        if (FILE* out = popen(("pdftotext '" + pdf + "' -").c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;)
                text.append(buffer, n);
            pclose(out);
        }
        return text;
    };
    std::string text = printed();
    EXPECT_NE(text.find("Printed page and more"), std::string::npos) << text;

    // A text body's long line wraps on paper instead of running off its edge.
    std::string line = "START";
    while (line.size() < 400)
        line += " words of one long line";
    load("<pre>" + line + " LINE-END</pre>");
    text = printed();
    EXPECT_NE(text.find("LINE-END"), std::string::npos) << text;
    std::remove(pdf.c_str());
    rmdir(folder.c_str());
}

TEST_F(onscreen_fixture, ARightClickShowsTheHostsMenuWithThePicturesPlaceFromThePagesLayout)
{
    // The picture's content box begins past the body's margin (8), the block above it (30),
    // its border (2) and padding (3): an image map's areas count from there.
    load("<html><body style='margin: 8px'><div id=above style='height: 30px'></div>"
         "<img id=pic usemap='#m' width=80 height=40 style='border: 2px solid; padding: 3px; display: block'>"
         "<map name=m><area shape=rect coords='0,0,40,40' href='a.htm'></map></body></html>");
    events::click(onscreen_view(*doc_), 3, 30, 50);
    ASSERT_TRUE(pump_until([this] { return !host_.menus.empty(); })) << "no menu was asked for";
    EXPECT_EQ(host_.menus.size(), 1u) << "the web engine's menu is not shown, and ours once";
    EXPECT_EQ(host_.menus[0].x, 30);
    EXPECT_EQ(host_.menus[0].y, 50);
    // The press reached the site, as the right button's, and selected the picture showing
    // the map under it: what the menu's commands act on.
    std::vector<std::pair<int, int>> pressed; // event, button
    for (const auto& e : host_.heard)
        if (e.dispid == event_control_select || e.dispid == event_mouse_down)
            pressed.emplace_back(e.dispid, e.button);
    EXPECT_EQ(pressed, (std::vector<std::pair<int, int>> {{event_control_select, 2}, {event_mouse_down, 2}}));
    EXPECT_EQ(doc_->selection()->type(), "Control");
    auto picture = doc_->all()->item("pic");
    ASSERT_TRUE(picture);
    point origin {};
    ASSERT_EQ(doc_->element_origin(picture, origin), S_OK);
    EXPECT_EQ(origin.x, 8 + 2 + 3);
    EXPECT_EQ(origin.y, 8 + 30 + 2 + 3);
    // The point is on the map's area, which the page finds there, as it finds a link.
    ASSERT_TRUE(doc_->element_from_point({30, 50}));
    EXPECT_EQ(doc_->element_from_point({30, 50})->tag_name(), "AREA");
    point elsewhere {};
    EXPECT_NE(doc_->element_origin(doc_->all()->item("above"), elsewhere), S_OK) << "only what the page told";
}

TEST_F(onscreen_fixture, TheMenuKeyAndShiftF10ShowTheHostsMenuAtTheCaret)
{
    load("<html><body style='margin: 8px; font: 16px monospace'><p id=t style='margin: 0'>abcdef</p>"
         "<img id=pic width=80 height=40 style='display: block'></body></html>");
    place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, 3);", "t");
    const int caret_x = std::stoi(run_script("return String(Math.round(document.getSelection().getRangeAt(0)"
                                             ".getBoundingClientRect().left));"));
    for (const auto& [keyval, modifiers] : {std::pair {GDK_KEY_Menu, GdkModifierType(0)}, std::pair {GDK_KEY_F10, GDK_SHIFT_MASK}}) {
        host_.menus.clear();
        press(keyval, modifiers);
        ASSERT_TRUE(pump_until([this] { return !host_.menus.empty(); })) << "no menu for key " << keyval;
        EXPECT_EQ(host_.menus.size(), 1u);
        EXPECT_NEAR(host_.menus[0].x, caret_x, 2) << "beside the caret";
        EXPECT_GT(host_.menus[0].y, 8);
        EXPECT_LT(host_.menus[0].y, 8 + 20) << "on the caret's line";
    }
    auto range = doc_->selection()->create_range();
    ASSERT_TRUE(range && range->parent_element());
    EXPECT_EQ(range->parent_element()->id(), "t") << "the caret stays where it was";
}

TEST_F(onscreen_fixture, MovesOfTheMouseReachTheSiteOneQuestionAtATimeWithTheLastPlaceAndTheKeysHeld)
{
    load("<p id=t>moved over</p>");
    GtkWidget* view = onscreen_view(*doc_);
    events::pointer_event(view, GDK_ENTER_NOTIFY, 1, 1);
    // Twenty moves at once: the first is asked about, the rest wait and only the last of
    // them follows, so the page is asked twice, not twenty times.
    for (int step = 1; step <= 20; ++step)
        events::pointer_event(view, GDK_MOTION_NOTIFY, step * 5, 12,
            0, step == 20 ? GdkModifierType(GDK_BUTTON1_MASK | GDK_CONTROL_MASK) : GdkModifierType(0));
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    std::vector<event> moves;
    std::copy_if(host_.heard.begin(), host_.heard.end(), std::back_inserter(moves),
        [](const event& e) { return e.dispid == event_mouse_move; });
    ASSERT_EQ(moves.size(), 2u);
    struct expected {
        int x;
        int button;
        bool ctrl;
    };
    const expected heard[] = {{5, 0, false}, {100, 1, true}};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].client.x, heard[i].x) << i;
        EXPECT_EQ(moves[i].client.y, 12) << i;
        EXPECT_EQ(moves[i].button, heard[i].button) << i;
        EXPECT_EQ(moves[i].ctrl, heard[i].ctrl) << i;
        EXPECT_FALSE(moves[i].shift) << i;
    }
    ASSERT_TRUE(moves[1].source) << "the site is told the element under the mouse";
    EXPECT_EQ(moves[1].source->id(), "t");
}

TEST_F(onscreen_fixture, WhatTheInputMethodComposesIsShownAtTheCaretAndOnlyWhatItCommitsIsTyped)
{
    load("<p id=t>ab</p>");
    place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, 2);", "t");
    const std::string before = body_html();
    // A dead key starts a composition: it is shown beside the caret, not in the document.
    press(GDK_KEY_dead_acute);
    GtkWidget* popover = onscreen_preedit(*doc_);
    ASSERT_TRUE(popover);
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(popover); })) << "the composed text is not shown";
    const std::string shown = gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(popover))));
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(gtk_popover_get_modal(GTK_POPOVER(popover)), FALSE) << "the keyboard stays with the page";
    GdkRectangle caret {};
    ASSERT_TRUE(gtk_popover_get_pointing_to(GTK_POPOVER(popover), &caret));
    EXPECT_GT(caret.x, 8) << "at the caret, after \"ab\"";
    EXPECT_GT(caret.height, 0);
    EXPECT_EQ(body_html(), before);
    expect_page_shows_document();

    // The letter completes it: the composed character is typed, and the popover goes.
    press(GDK_KEY_e);
    EXPECT_EQ(body_html(), "<P id=\"t\">ab\xC3\xA9</P>");
    EXPECT_TRUE(pump_until([&] { return !gtk_widget_get_visible(popover); })) << "the popover stays";
    expect_page_shows_document();
}

TEST_F(onscreen_fixture, BothClicksOfADoubleClickReachTheSiteInOrderAndTheKeysFollowWhatThePageSelected)
{
    const std::string text = "first second third";
    load("<body style='margin: 0'><p id=t style='margin: 0'>" + text + "</p></body>");
    GtkWidget* view = onscreen_view(*doc_);
    // A double click on "first", its second press coming while the page is still asked about
    // the first: the site hears both clicks, in order.
    events::pointer_event(view, GDK_ENTER_NOTIFY, 20, 8);
    events::double_click(view, 20, 8);
    ASSERT_TRUE(pump_until([this] { return std::count(host_.events.begin(), host_.events.end(), event_mouse_up) == 2; }))
        << "the clicks did not reach the site";
    std::vector<int> clicks;
    std::copy_if(host_.events.begin(), host_.events.end(), std::back_inserter(clicks),
        [](int dispid) { return dispid == event_mouse_down || dispid == event_mouse_up; });
    EXPECT_EQ(clicks, (std::vector<int> {event_mouse_down, event_mouse_up, event_mouse_down, event_mouse_up}));

    // A key then replaces what the page selected (the word, or a caret in it, as the web
    // engine counted the clicks): the document's selection is the page's.
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    const std::string selected = run_script("return String(document.getSelection());");
    const auto start = static_cast<std::size_t>(std::stoi(run_script(
        "const r = document.getSelection().getRangeAt(0); return String(r.startOffset);")));
    ASSERT_LE(start + selected.size(), text.size());
    type("|");
    EXPECT_EQ(body_html(), "<P id=\"t\" style=\"margin: 0\">" + text.substr(0, start) + "|" + text.substr(start + selected.size()) + "</P>")
        << "selected on the page: \"" << selected << "\" from " << start;
    EXPECT_LE(start, 5u) << "in the clicked word";
    expect_page_shows_document();
}

TEST_F(onscreen_fixture, AHostilePageRunsNothingAndGoesNowhere)
{
    // Each would change the page's tree (or leave it) if it ran: the page stays the
    // document's tree, nothing changes it afterwards, and it stays where it was loaded.
    load("<html><head><meta http-equiv=refresh content='0; url=http://127.0.0.1:9/'>"
         "<base href='http://127.0.0.1:9/'></head><body>"
         "<script>document.body.appendChild(document.createElement('hr'))</script>"
         "<img src='missing.png' onerror=\"document.body.appendChild(document.createElement('hr'))\">"
         "<img src='http://127.0.0.1:9/remote.png'>"
         "<iframe src='http://127.0.0.1:9/'></iframe>"
         "<a id=link href='http://127.0.0.1:9/'>away</a>"
         "<p onclick=\"document.body.appendChild(document.createElement('hr'))\">text</p></body></html>");
    const std::string uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(onscreen_view(*doc_)));
    run_script("document.getElementById('link').click(); document.querySelector('p').click();");
    // Long enough for a refresh of 0 s, an error handler and a click's navigation to have
    // happened in the web process: the page answers only after its earlier work.
    for (int round = 0; round < 3; ++round)
        expect_page_shows_document();
    EXPECT_EQ(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(onscreen_view(*doc_))), uri);
    EXPECT_EQ(page_tree().find("\"HR\""), std::string::npos) << "a script ran";
}

TEST_F(onscreen_fixture, AClickPlacesTheCaretForTheKeysThatFollowAndAMiddleClickPastesNothing)
{
    load("<p id=t>left right</p>");
    // Typed at once after the click: the keys wait for the page to tell where the caret went.
    events::click(onscreen_view(*doc_), 1, 12, 16);
    events::type_text(window_, "!");
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    EXPECT_NE(body_html().find("!"), std::string::npos) << body_html();
    EXPECT_EQ(body_html().rfind("<P id=\"t\">", 0), 0u) << "typed inside the clicked paragraph: " << body_html();
    const std::string before = body_html();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), "pasted", -1);
    events::click(onscreen_view(*doc_), 2, 20, 10);
    expect_page_shows_document();
    EXPECT_EQ(body_html(), before);

    // A click in the blank below a table that ends the page: what is typed goes below the
    // table, not into its caption.
    load("<table border=1 width=100%><caption>Cap</caption><tr><td>cell</td></tr></table>");
    events::click(onscreen_view(*doc_), 1, 30, 150);
    events::type_text(window_, "next");
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    EXPECT_NE(body_html().find("<CAPTION>Cap</CAPTION>"), std::string::npos) << body_html();
    EXPECT_NE(body_html().find("</TABLE>next"), std::string::npos) << body_html();
    expect_page_shows_document();
}

// A drag across text whose press, moves and release all come before the page has answered
// where the press put the caret (a quick flick of the mouse): the selection the web engine
// made is the one the keys then act on.
TEST_F(onscreen_fixture, AQuickDragSelectsWhatItCrossedForTheKeysThatFollow)
{
    const std::string text = "first second third";
    load("<body style='margin: 0'><p id=t style='margin: 0'>" + text + "</p></body>");
    GtkWidget* view = onscreen_view(*doc_);
    events::pointer_event(view, GDK_ENTER_NOTIFY, 2, 8);
    events::pointer_event(view, GDK_BUTTON_PRESS, 2, 8, 1);
    events::pointer_event(view, GDK_MOTION_NOTIFY, 60, 8, 0, GDK_BUTTON1_MASK);
    events::pointer_event(view, GDK_MOTION_NOTIFY, 90, 8, 0, GDK_BUTTON1_MASK);
    events::pointer_event(view, GDK_BUTTON_RELEASE, 90, 8, 1, GDK_BUTTON1_MASK);
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    const std::string selected = run_script("return String(document.getSelection());");
    ASSERT_FALSE(selected.empty()) << "the page selected nothing";
    EXPECT_EQ(doc_->selection()->type(), "Text");
    type("|");
    EXPECT_EQ(body_html(), "<P id=\"t\" style=\"margin: 0\">|" + text.substr(selected.size()) + "</P>")
        << "selected on the page: \"" << selected << "\"";
    expect_page_shows_document();
}

// Left from the text after a picture stops the page's caret right after the picture, before
// the comment that ends the picture's object (Home, before the picture, after the one that
// starts it); what is typed there goes with the text beside the comments, where the user sees
// the caret, not into the object.
TEST_F(onscreen_fixture, TextTypedBesideAPictureStaysOutOfTheCommentsAroundIt)
{
    load("<html><body><p id=p>A<!--Quorbis-object-start--><img width=20 height=20><!--Quorbis-object-end--> B</p>"
         "</body></html>");
    place_caret("const t = document.getElementById('p').lastChild; document.getSelection().collapse(t, t.length);", "p");
    press(GDK_KEY_Left);
    press(GDK_KEY_Left);
    type("Y");
    EXPECT_EQ(body_html(),
        "<P id=\"p\">A<!--Quorbis-object-start--><IMG height=\"20\" width=\"20\"><!--Quorbis-object-end-->Y B</P>");
    expect_page_shows_document();

    // Home before a picture that starts the paragraph: the text goes before its object too.
    load("<html><body><p id=p><!--Quorbis-object-start--><img width=20 height=20><!--Quorbis-object-end--> B</p>"
         "</body></html>");
    place_caret("const t = document.getElementById('p').lastChild; document.getSelection().collapse(t, t.length);", "p");
    press(GDK_KEY_Home);
    type("Z");
    EXPECT_EQ(body_html(),
        "<P id=\"p\">Z<!--Quorbis-object-start--><IMG height=\"20\" width=\"20\"><!--Quorbis-object-end--> B</P>");
    expect_page_shows_document();
}

// Keys sent back to back, faster than any user, each right after a click, an undo or a redo:
// the web engine still holds input it has not finished when the page is asked where its
// caret is, and every key must act at the caret the one before it left.
TEST_F(onscreen_fixture, KeysRightAfterAClickAnUndoOrARedoActWhereTheCaretIsInTheOrderTyped)
{
    load("<body style='margin: 0'><p id=a style='margin: 0'>one more</p><p id=b style='margin: 0'>two more</p></body>");
    GtkWidget* view = onscreen_view(*doc_);
    const std::string a = "<P id=\"a\" style=\"margin: 0\">";
    const std::string b = "<P id=\"b\" style=\"margin: 0\">";
    const auto keys = [this](std::initializer_list<std::pair<guint, GdkModifierType>> pressed) {
        for (const auto& [keyval, modifiers] : pressed)
            events::press_key(window_, keyval, modifiers);
        ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    };
    const auto run = [this](command which) {
        ASSERT_EQ(doc_->command_target().exec(edit_command_group, static_cast<int>(which), 0, nullptr, nullptr), S_OK);
    };
    constexpr auto none = GdkModifierType(0);
    constexpr auto shift = GDK_SHIFT_MASK;

    // A move of the mouse still on its way to the engine when the click comes, then Home and
    // Backspace in the second paragraph: the two join, nothing else is lost.
    events::pointer_event(view, GDK_ENTER_NOTIFY, 30, 28);
    events::pointer_event(view, GDK_MOTION_NOTIFY, 30, 28);
    events::click(view, 1, 30, 28);
    keys({{GDK_KEY_Home, none}, {GDK_KEY_BackSpace, none}});
    EXPECT_EQ(body_html(), a + "one moretwo more</P>");
    expect_page_shows_document();

    // Undone (the caret back at the second paragraph's start, where it was), then End and
    // three Shift+Left select "ore", which Delete takes: the page's backward selection stays
    // backward when it is placed again before each key.
    run(command::undo);
    keys({{GDK_KEY_End, none}, {GDK_KEY_Left, shift}, {GDK_KEY_Left, shift}, {GDK_KEY_Left, shift}, {GDK_KEY_Delete, none}});
    EXPECT_EQ(body_html(), a + "one more</P>\r\n" + b + "two m</P>");
    expect_page_shows_document();

    // Undone again (the page selects "ore" again): End and Shift+Left still move the page's
    // selection, for Backspace.
    run(command::undo);
    keys({{GDK_KEY_End, none}, {GDK_KEY_Left, shift}, {GDK_KEY_BackSpace, none}});
    EXPECT_EQ(body_html(), a + "one more</P>\r\n" + b + "two mor</P>");
    expect_page_shows_document();

    // Undone and redone (the caret after "mor"), then Home, Shift+Right twice and Delete, and
    // Shift+End and Backspace.
    run(command::undo);
    run(command::redo);
    keys({{GDK_KEY_Home, none}, {GDK_KEY_Right, shift}, {GDK_KEY_Right, shift}, {GDK_KEY_Delete, none},
        {GDK_KEY_Right, none}, {GDK_KEY_End, shift}, {GDK_KEY_BackSpace, none}});
    EXPECT_EQ(body_html(), a + "one more</P>\r\n" + b + "o</P>");
    expect_page_shows_document();
}

// The page's answer to where a click put the caret, and the key that waited for it, come
// from the toolkit's loop, not through the program's queue: the answer wakes the queue, so
// that it runs dry again and the frame's buttons follow (Undo enabled by the typed key).
TEST_F(onscreen_fixture, ThePagesAnswerWakesTheProgramsQueueSoTheButtonsFollow)
{
    load("<body style='margin: 0'><p id=t style='margin: 0'>some text</p></body>");
    queue_.run_pending();
    events::click(onscreen_view(*doc_), 1, 20, 8);
    events::press_key(window_, GDK_KEY_x);
    // The toolkit's loop alone, as the frame's wait runs it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!onscreen_settled(*doc_) && std::chrono::steady_clock::now() < end)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    ASSERT_TRUE(onscreen_settled(*doc_));
    ASSERT_NE(body_html().find("x"), std::string::npos) << body_html();
    EXPECT_EQ(queue_.pump_one(queue_.now(), nullptr), ui_queue::pump_result::dispatched);
}

// Shift or Ctrl pressed alone, or a move the caret cannot make, is left unused by the page:
// the web engine gives the press back to the window for its accelerators. That is not
// another key: the site does not hear it twice, and the keys and clicks after it wait for
// nothing (a wait would run out the page's time and build it again).
TEST_F(onscreen_fixture, KeysThePageLeavesUnusedAreNotTakenAgainNorHoldUpWhatFollows)
{
    load("<body style='margin: 0'><p id=t style='margin: 0'>left right</p></body>");
    events::click(onscreen_view(*doc_), 1, 1, 8);
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    const int builds = onscreen_counts(*doc_).builds;
    host_.events.clear();
    for (const guint keyval : {GDK_KEY_Shift_L, GDK_KEY_Control_L, GDK_KEY_Left, GDK_KEY_Up, GDK_KEY_Home})
        press(keyval);
    EXPECT_EQ(std::count(host_.events.begin(), host_.events.end(), event_key_down), 3) << "each move heard once, Shift and Ctrl not at all";
    press(GDK_KEY_Right);
    type("1");
    EXPECT_EQ(body_html(), "<P id=\"t\" style=\"margin: 0\">l1eft right</P>");
    events::click(onscreen_view(*doc_), 1, 300, 8);
    type("2");
    EXPECT_EQ(body_html(), "<P id=\"t\" style=\"margin: 0\">l1eft right2</P>");
    EXPECT_EQ(onscreen_counts(*doc_).builds, builds) << "a question to the page waited out its time";
    expect_page_shows_document();
}

TEST_F(onscreen_fixture, ThePageLoadsOnlyFromTheMessagesFolderAndTheProgramsResources)
{
    // A picture of one pixel, inside the message's folder, beside it, as a resource page,
    // among the program's files (as the bookmark's flag is) and on the web.
    platform::testing::temporary_folder disk;
    for (const auto* folder : {"message (1)", "other"})
        std::filesystem::create_directories(disk.file(folder));
    std::filesystem::create_directories(resources_.file("pages"));
    for (const auto& file : {disk.file("message (1)/inside.gif"), disk.file("other/outside.gif"), resources_.file("pages/7.htm"),
             resources_.file("bookmark.gif")})
        std::ofstream(file, std::ios::binary) << pixel;
    // A server on 127.0.0.1 that never answers: a load from it would be a connection waiting.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string remote = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // The web's picture comes through the document, which fetches it from this server once,
    // for its own source and for a picture hosted outside the service, whose address is kept
    // apart from its emptied source.
    platform::testing::loopback_peer web({platform::testing::loopback_peer::send(
        "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 43\r\nConnection: close\r\n\r\n" + pixel)});
    const std::string web_picture = "http://127.0.0.1:" + std::to_string(web.port()) + "/picture.gif";

    const std::string message = disk.file("message (1)/news.htm");
    std::ofstream(message) << "<html><head><link rel=stylesheet href='" << remote << "/style.css'></head><body>"
                           << "<img id=inside src='inside.gif'>"
                           << "<img id=sibling src='../other/outside.gif'>"
                           << "<img id=absolute src='file://" << disk.file("other/outside.gif") << "'>"
                           << "<img id=resource src='res://talverin.exe/7'>"
                           << "<img id=program src='file://" << resources_.file("bookmark.gif") << "'>"
                           << "<img id=web src=' " << web_picture << "'>"
                           << "<img id=script src='javascript:1'>"
                           << "<img id=outside src quorbis_src_href='" << web_picture << "'>"
                           << "<iframe src='" << remote << "/frame.htm'></iframe>"
                           << "<p style='background: url(" << remote << "/back.gif)'>text</p></body></html>";
    // Every picture has loaded or failed: none is still waiting for the server.
    load_message(message);
    EXPECT_EQ(picture_widths(), "inside=1 sibling=0 absolute=0 resource=1 program=1 web=1 script=0 outside=1");
    EXPECT_EQ(web.received().rfind("GET /picture.gif HTTP/", 0), 0u);
    // The document's tree keeps the address as it was written.
    EXPECT_NE(body_html().find("src=\" " + web_picture + "\""), std::string::npos) << body_html();
    // A picture given the address later shows it too, from what came the first time.
    auto inside = doc_->all()->item("inside");
    ASSERT_TRUE(inside);
    ASSERT_EQ(inside->set_attribute("src", value(web_picture)), S_OK);
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    ASSERT_TRUE(pump_until([this] {
        return run_script("const i = document.getElementById('inside'); return String(i.complete && i.naturalWidth === 1);") == "true";
    })) << picture_widths();
    const int connection = accept(listener, nullptr, nullptr);
    EXPECT_LT(connection, 0) << "the page connected to the server";
    if (connection >= 0)
        close(connection);
    close(listener);
}

TEST_F(onscreen_fixture, AClickOnAPictureAsksTheSiteBeforeSelectingIt)
{
    load("<p><img id=pic width=60 height=60> after</p>");
    // The mouse's events as the site hears them, in order.
    const auto clicked_on_picture = [this] {
        host_.events.clear();
        events::click(onscreen_view(*doc_), 1, 30, 30);
        EXPECT_TRUE(pump_until([this] { return std::count(host_.events.begin(), host_.events.end(), event_mouse_up) == 1; }))
            << "the click did not reach the site";
        std::vector<int> heard;
        std::copy_if(host_.events.begin(), host_.events.end(), std::back_inserter(heard), [](int dispid) {
            return dispid == event_control_select || dispid == event_mouse_down || dispid == event_mouse_up;
        });
        EXPECT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
        return heard;
    };
    const std::vector<int> click_on_picture {event_control_select, event_mouse_down, event_mouse_up};
    const char* picture_selected_on_page = "const r = document.getSelection().rangeCount ? document.getSelection().getRangeAt(0) : null;"
        "return String(!!r && r.startContainer.childNodes[r.startOffset] === document.getElementById('pic')"
        " && r.endContainer === r.startContainer && r.endOffset === r.startOffset + 1);";

    host_.cancel = {event_control_select};
    EXPECT_EQ(clicked_on_picture(), click_on_picture);
    EXPECT_NE(doc_->selection()->type(), "Control") << "the site said no";

    host_.cancel.clear();
    EXPECT_EQ(clicked_on_picture(), click_on_picture);
    EXPECT_EQ(doc_->selection()->type(), "Control");
    ASSERT_TRUE(doc_->element_from_point({30, 30}));
    EXPECT_EQ(doc_->element_from_point({30, 30})->id(), "pic");
    EXPECT_EQ(run_script(picture_selected_on_page), "true") << "the page shows the picture selected";
    expect_page_shows_document();
}

TEST_F(onscreen_fixture, AClickOnACheckBoxSelectsItWithoutTickingItOnThePage)
{
    load("<p>Agree <input checked id=c type=checkbox> and <input id=u type=radio name=g></p>");
    const char* states = "return ['c', 'u'].map((id) => document.getElementById(id).checked).join(' ');";
    const auto select_by_click = [this](const char* id) {
        click_on(id);
        ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_) && doc_->selection()->type() == "Control"; }))
            << "the click did not select " << id;
    };
    select_by_click("c");
    select_by_click("u");
    EXPECT_EQ(run_script(states), "true false") << "the page shows the boxes as the document has them";
    expect_page_shows_document();
}

TEST_F(onscreen_fixture, AClickOnADropDownMenuOpensNoMenuOfThePages)
{
    load("<p>Pick <select id=s><option>Red</option><option selected>Blue</option></select> now</p>");
    const char* prevented = "window.talverinProbe = false; document.addEventListener('mousedown',"
                            " (e) => { window.talverinProbe = e.defaultPrevented; }, {once: true}); return '';";
    run_script(prevented);
    click_on("s");
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_) && run_script("return String(window.talverinProbe);") == "true"; }))
        << "the page's menu was let open";
    EXPECT_EQ(run_script("return document.getElementById('s').value;"), "Blue");
    EXPECT_EQ(doc_->selection()->type(), "Control") << "the click did not select the menu";
    expect_page_shows_document();
}

TEST_F(onscreen_fixture, AClickInAScrollingTextBoxSelectsTheWholeBox)
{
    // The engine puts its caret inside the box; ours went into the box's text, and the next
    // key landed before the box.
    load("<p>Before <textarea id=t rows=2 cols=10>kept</textarea> after</p>");
    expect_click_selects_whole("t");
}

TEST_F(onscreen_fixture, AFlashObjectShowsItsBoxAndAClickOnItSelectsIt)
{
    // Without a player the engine showed the object as a line of nothing beside its EMBED,
    // and a click on the EMBED selected nothing: the object's properties could not be reached.
    load("<p>Before</p><p><OBJECT classid=\"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000\" id=o "
         "style=\"HEIGHT: 240px; WIDTH: 240px\"><PARAM name=\"Movie\" value=\"x.swf\">"
         "<EMBED height=\"240px\" src=\"x.swf\" type=\"application/x-shockwave-flash\" width=\"240px\"></OBJECT></p>");
    EXPECT_EQ(run_script("const r = document.getElementById('o').getBoundingClientRect(); return r.width + ' ' + r.height;"),
        "242 242");
    expect_click_selects_whole("o");
}

TEST_F(onscreen_fixture, AFormFieldSelectedByAClickIsOutlinedUntilTheSelectionMovesOn)
{
    // The engine draws no selection over a form field: without the outline, a click on it
    // showed nothing, and the next key replaced the field.
    load("<p id=p>Name: <input id=f style=\"color: red\" size=10> and more text</p>");
    const char* outline = "const f = document.getElementById('f');"
                          "return getComputedStyle(f).outlineStyle + ' ' + f.getAttribute('style');";
    events::click(onscreen_view(*doc_), 1, 80, 15);
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_) && doc_->selection()->type() == "Control"; }))
        << "the click did not select the field";
    EXPECT_EQ(run_script(outline).substr(0, 7), "dashed ");
    expect_page_shows_document();
    // A click on the text beside it lets it go, and the keys go where the click was.
    events::click(onscreen_view(*doc_), 1, 240, 15);
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_) && doc_->selection()->type() == "None"; }))
        << "the click did not let the field go";
    EXPECT_EQ(run_script(outline), "none color: red");
    type("Q");
    EXPECT_NE(body_html().find("<INPUT"), std::string::npos) << body_html();
    EXPECT_NE(body_html().find("Q"), std::string::npos) << body_html();
    expect_page_shows_document();
}

TEST_F(onscreen_fixture, AWebProcessThatEndsLosesNoEditAndThePageIsShownAgain)
{
    load("<p id=t>kept</p>");
    place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, t.length);", "t");
    type("A");
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(onscreen_view(*doc_)));
    type("B");
    EXPECT_EQ(body_html(), "<P id=\"t\">keptAB</P>");
    expect_page_shows_document();
    EXPECT_TRUE(host_.status_texts.empty());

    // Ended again at once: the user is told on the status bar, and the next key shows the
    // page again with every edit in it.
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(onscreen_view(*doc_)));
    ASSERT_TRUE(pump_until([this] { return !host_.status_texts.empty(); })) << "the status bar was not told";
    EXPECT_NE(host_.status_texts[0].value_or("").find("stopped again"), std::string::npos);
    type("C");
    EXPECT_EQ(body_html(), "<P id=\"t\">keptABC</P>");
    expect_page_shows_document();
}

}
}

namespace html {
namespace {

// Whether each page process of this test sees the file: inside its sandbox, only the
// message's folder of the user's files is there.
std::vector<bool> seen_by_page_processes(const std::string& file)
{
    std::vector<bool> seen;
    for (pid_t pid : onscreen::web_processes())
        seen.push_back(std::filesystem::exists("/proc/" + std::to_string(pid) + "/root" + file));
    return seen;
}

TEST_F(onscreen_fixture, ThePageProcessSeesOnlyTheMessagesFolderAlsoAfterTheMessageIsSavedElsewhere)
{
    platform::testing::temporary_folder disk;
    for (const auto* folder : {"first", "second", "other"})
        std::filesystem::create_directories(disk.file(folder));
    for (const auto& file : {disk.file("first/pic.gif"), disk.file("second/pic.gif"), disk.file("other/secret.gif")})
        std::ofstream(file, std::ios::binary) << pixel;
    std::ofstream(disk.file("first/news.htm")) << "<p><img id=pic src='pic.gif'> news</p>";

    load_message(disk.file("first/news.htm"));
    EXPECT_EQ(picture_widths(), "pic=1") << "the folder's picture is shown";
    EXPECT_EQ(onscreen::web_process_sandbox(), onscreen::sandbox_state::confined);
    ASSERT_FALSE(onscreen::web_processes().empty());
    EXPECT_EQ(seen_by_page_processes(disk.file("first/pic.gif")), std::vector<bool>(onscreen::web_processes().size(), true));
    EXPECT_EQ(seen_by_page_processes(disk.file("other/secret.gif")), std::vector<bool>(onscreen::web_processes().size(), false));

    // Saved into another folder, the page is shown by a process that sees that folder and
    // no longer the first; the keyboard stays with the page.
    ASSERT_EQ(doc_->save(disk.file("second/news.htm"), true), S_OK);
    ASSERT_TRUE(pump_until([this] {
        return onscreen_settled(*doc_) && run_script("return document.baseURI;").find("/second/") != std::string::npos;
    })) << "the page was not shown from the new folder";
    ASSERT_TRUE(pump_until([this] {
        return run_script("return String(Array.from(document.images).every((i) => i.complete));") == "true";
    }));
    EXPECT_EQ(picture_widths(), "pic=1");
    EXPECT_EQ(onscreen::web_process_sandbox(), onscreen::sandbox_state::confined);
    EXPECT_EQ(seen_by_page_processes(disk.file("second/pic.gif")), std::vector<bool>(onscreen::web_processes().size(), true));
    EXPECT_EQ(seen_by_page_processes(disk.file("first/pic.gif")), std::vector<bool>(onscreen::web_processes().size(), false));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window_)), onscreen_view(*doc_));
    EXPECT_TRUE(host_.status_texts.empty());
}

TEST_F(onscreen_fixture, AMessageOpenedAgainShowsItsPicturesFromTheWorkingCopies)
{
    // A saved message opened again names its pictures by their working copies, in the
    // program's working folder far from the message's own.
    platform::testing::temporary_folder disk;
    for (const auto* folder : {"message", "other"})
        std::filesystem::create_directories(disk.file(folder));
    const std::string copy = working_.file("[pull name=pic.gif]");
    for (const auto& file : {copy, disk.file("other/secret.gif")})
        std::ofstream(file, std::ios::binary) << pixel;
    std::ofstream(disk.file("message/news.htm")) << "<p><img id=copy src='" << copy << "'>"
                                                  << "<img id=other src='" << disk.file("other/secret.gif") << "'> news</p>";

    load_message(disk.file("message/news.htm"));
    EXPECT_EQ(picture_widths(), "copy=1 other=0");
    EXPECT_EQ(onscreen::web_process_sandbox(), onscreen::sandbox_state::confined);
    EXPECT_EQ(seen_by_page_processes(copy), std::vector<bool>(onscreen::web_processes().size(), true));
    EXPECT_EQ(seen_by_page_processes(disk.file("other/secret.gif")), std::vector<bool>(onscreen::web_processes().size(), false));
}

// Counts the web views put into a container while it lives.
class view_count {
public:
    view_count()
        : signal_(g_signal_lookup("parent-set", GTK_TYPE_WIDGET)),
          hook_(g_signal_add_emission_hook(signal_, 0, &view_count::parent_set, this, nullptr))
    {
    }
    ~view_count() { g_signal_remove_emission_hook(signal_, hook_); }
    view_count(const view_count&) = delete;
    view_count& operator=(const view_count&) = delete;
    int made = 0;

private:
    static gboolean parent_set(GSignalInvocationHint*, guint, const GValue* values, gpointer self)
    {
        auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
        if (WEBKIT_IS_WEB_VIEW(widget) && gtk_widget_get_parent(widget))
            ++static_cast<view_count*>(self)->made;
        return TRUE;
    }
    guint signal_;
    gulong hook_;
};

TEST_F(onscreen_fixture, AFileOpenedInANewDocumentIsShownByOneView)
{
    platform::testing::temporary_folder disk;
    std::ofstream(disk.file("pic.gif"), std::ios::binary) << pixel;
    std::ofstream(disk.file("news.htm")) << "<p><img id=pic src='pic.gif'> news</p>";
    // A new document opens the file, as a frame's view does when the user opens a message:
    // its view is there as soon as the file is loaded, and it is the only one.
    view_count views;
    make_document();
    ASSERT_EQ(doc_->load_file(disk.file("news.htm")), S_OK);
    EXPECT_EQ(views.made, 1);
    EXPECT_TRUE(gtk_widget_is_ancestor(onscreen_view(*doc_), slot_));
    load_message(disk.file("news.htm"));
    EXPECT_EQ(picture_widths(), "pic=1");
    EXPECT_EQ(views.made, 1);
    EXPECT_EQ(onscreen::web_processes().size(), 1u);
    EXPECT_EQ(seen_by_page_processes(disk.file("pic.gif")), std::vector<bool>(onscreen::web_processes().size(), true));
}

// The user's own choice (the web engine's variable) takes the sandbox away. It is set before
// the toolkit and the engine start their threads, which read the environment.
class unsandboxed_fixture : public onscreen_fixture {
protected:
    void SetUp() override
    {
        ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
        onscreen_fixture::SetUp();
    }
};

TEST_F(unsandboxed_fixture, APageProcessStartedWithoutTheSandboxIsReportedOnTheStatusBar)
{
    // The page is shown, and the user is told.
    load("<p>shown</p>");
    EXPECT_EQ(onscreen::web_process_sandbox(), onscreen::sandbox_state::unconfined);
    ASSERT_EQ(host_.status_texts.size(), 1u);
    EXPECT_NE(host_.status_texts[0].value_or("").find("without the sandbox"), std::string::npos);
}

TEST_F(onscreen_fixture, AChangeThePageCannotMakeIsSkippedAndTheRestOfTheBatchGoesOn)
{
    load("<p id=t>kept</p>");
    const auto before = onscreen_counts(*doc_);
    // A batch whose first change names a node the page does not hold.
    const std::string answer = run_script(
        "return talverin.apply(JSON.stringify([['d', 987654321, 0, 0, 'lost'], ['d', 0, 0, 0, 'x']]), 1, null, null);");
    EXPECT_EQ(answer.substr(0, answer.find('\n')), "[]") << "nothing refused: " << answer;
    EXPECT_NE(answer.find("no node 987654321"), std::string::npos) << answer;
    EXPECT_NE(answer.find("no node 0"), std::string::npos) << "the second change was tried too: " << answer;

    // The document's own changes after a failed batch still reach the page.
    place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, t.length);", "t");
    type("!");
    expect_page_shows_document();
    EXPECT_GT(onscreen_counts(*doc_).batches, before.batches) << "typing is repeated on the page, not built again";
    EXPECT_EQ(onscreen_counts(*doc_).builds, before.builds);
}

TEST_F(onscreen_fixture, NamesTheDomRefusesAreSkippedOrPlaceholdersAndChangesStillReachWhatIsInside)
{
    // The document refuses such names itself; a description that holds them still builds.
    load("<p id=t>x</p>");
    auto p = doc_->all()->item("t");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->set_attribute("a b", value("1")), E_INVALIDARG);
    // An element name the page refuses stands as a placeholder holding its content, and a
    // change inside it still reaches the page.
    const std::string answer = run_script(
        "const answer = talverin.rebuild(JSON.stringify([1, [['HTML', 2, [], [['BODY', 3, [], ["
        "['A B', 4, ['id', 'f', 'c d', '1'], [[0, 5, 'y']]]]]]]]]), 99, null, null);"
        "const f = document.querySelector('talverin-refused');"
        "const shown = f ? f.id + ' ' + f.textContent : 'none';"
        "talverin.apply(JSON.stringify([['d', 5, 0, 1, 'changed']]), 100, null, null);"
        "return answer + ' ' + shown + ' ' + document.getElementById('f').textContent + ' '"
        " + JSON.stringify(talverin.describe());");
    EXPECT_EQ(answer, "[\"element A B\",\"attribute c d\"] f y changed "
        "\"[1,[[\\\"HTML\\\",2,[],[[\\\"BODY\\\",3,[],[[\\\"A B\\\",4,[\\\"id\\\",\\\"f\\\"],"
        "[[0,5,\\\"changed\\\"]]]]]]]]]\"");
}

// Real pages edited at random: after every edit, undo and redo the page holds the
// document's tree, node for node and serial for serial. The seeds are fixed, so a failure
// repeats; every page is edited in this one process, which starts the web engine once.
TEST_F(onscreen_fixture, RandomEditsOnRealPagesAreFollowedByThePageAfterEveryBatch)
{
    std::vector<std::filesystem::path> pages;
    if (std::filesystem::is_directory(TALVERIN_HTML_CORPUS))
        for (const auto& entry : std::filesystem::directory_iterator(TALVERIN_HTML_CORPUS))
            if (entry.path().extension() == ".html" && entry.file_size() <= 16 * 1024)
                pages.push_back(entry.path());
    if (pages.empty())
        GTEST_SKIP() << "no real pages at " << TALVERIN_HTML_CORPUS << " (set TALVERIN_HTML_CORPUS)";
    std::sort(pages.begin(), pages.end());
    pages.resize(std::min<std::size_t>(pages.size(), 3));

    const char* const pastes[] = {"<b>pasted</b> text", "<ul><li>one<li>two</ul>", "<table><tr><td>c</td></tr></table>tail",
        "caf\xC3\xA9 \xF0\x9F\x98\x80", "<p>para</p><!--note-->"};
    const int commands[] = {28, 43, 57, 60, 47, 42, 48, 44};
    for (std::size_t seed = 0; seed < pages.size(); ++seed) {
        SCOPED_TRACE(pages[seed].filename().string());
        std::ifstream in(pages[seed], std::ios::binary);
        load(std::string(std::istreambuf_iterator<char>(in), {}));
        const auto at_start = onscreen_counts(*doc_);
        unsigned random = 12345u + static_cast<unsigned>(seed) * 7919u;
        auto next = [&random](unsigned below) {
            random = random * 1103515245u + 12345u;
            return (random >> 16) % below;
        };
        for (int step = 0; step < 24; ++step) {
            // The caret or a selection somewhere in the body.
            auto all = doc_->body()->all();
            if (all->length() > 0) {
                auto& m = doc_->markup();
                auto a = m.create_pointer();
                auto b = m.create_pointer();
                a->move_adjacent_to_element(all->item(static_cast<long>(next(static_cast<unsigned>(all->length())))), adjacency::after_begin);
                b->move_adjacent_to_element(all->item(static_cast<long>(next(static_cast<unsigned>(all->length())))), adjacency::before_end);
                bool ordered = false;
                auto range = doc_->selection()->create_range();
                if (next(3) == 0 && succeeded(a->is_left_of_or_equal_to(*b, ordered)) && ordered)
                    m.move_range_to_pointers(*a, *b, *range);
                else
                    m.move_range_to_pointers(*a, *a, *range);
                range->select();
            }
            const unsigned what = next(7);
            std::string done;
            switch (what) {
            case 0: doc_->input().type_text(next(2) ? "typed" : "\xC3\xA9\xF0\x9F\x98\x80 "); done = "typing"; break;
            case 1: doc_->input().key_down(13); done = "Enter"; break;
            case 2: doc_->input().key_down(46); done = "Delete"; break;
            case 3: doc_->input().key_down(8); done = "Backspace"; break;
            case 4: {
                const int id = commands[next(std::size(commands))];
                doc_->command_target().exec(edit_command_group, id, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr);
                done = "command " + std::to_string(id);
                break;
            }
            default: {
                auto range = doc_->selection()->create_range();
                if (range)
                    range->paste_html(pastes[next(std::size(pastes))]);
                done = "paste";
                break;
            }
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + done);
            expect_page_shows_document();
        }
        const std::string edited = doc_->html();
        int undone = 0;
        while (succeeded(doc_->command_target().exec(edit_command_group, 58, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr))) {
            ++undone;
            SCOPED_TRACE("undo " + std::to_string(undone));
            expect_page_shows_document();
        }
        EXPECT_GT(undone, 0);
        while (succeeded(doc_->command_target().exec(edit_command_group, 52, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr)))
            expect_page_shows_document();
        EXPECT_EQ(doc_->html(), edited) << "redone to the end, the document is the edited one again";
        const auto counts = onscreen_counts(*doc_);
        EXPECT_EQ(counts.failed_batches, at_start.failed_batches);
        EXPECT_GT(counts.batches - at_start.batches, counts.builds - at_start.builds) << "most changes were repeated, not rebuilt";
    }
}

// A dialog's field that takes the primary selection makes the web engine let the page's
// selection go. The document's selection stays (the dialog's command acts on it), and the
// page shows it again once the dialog has gone.
TEST_F(onscreen_fixture, ADialogTakingThePrimarySelectionLeavesTheDocumentsSelection)
{
    platform::ui::gtk::testing::screen_fixture screen;
    load("<p id=t>abc def</p>");
    place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, 7);", "t");
    for (int i = 0; i < 3; ++i)
        press(GDK_KEY_Left, GDK_SHIFT_MASK);
    const auto selected = [this] {
        std::string text;
        doc_->selection()->create_range()->text(text);
        return text;
    };
    ASSERT_EQ(selected(), "def");

    GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* field = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(field), "the field's text");
    gtk_container_add(GTK_CONTAINER(dialog), field);
    // The keyboard's focus goes from the page's window to the dialog and back, as the
    // display server moves it.
    screen.screen().push_modal(dialog, {});
    gtk_widget_show_all(dialog);
    events::focus_window(window_, false);
    events::focus_window(dialog);
    gtk_widget_grab_focus(field);
    gtk_editable_select_region(GTK_EDITABLE(field), 0, -1);
    // The page answers a question only after what it did before it.
    EXPECT_EQ(run_script("return String(document.getSelection().isCollapsed);"), "true") << "the engine kept its selection";
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    EXPECT_EQ(selected(), "def");
    run_script("return '';"); // the page has done what it was sent
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    int from = 0;
    int to = 0;
    EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(field), &from, &to) && from == 0 && to == 16)
        << "the page took the primary selection back from the field";

    screen.screen().pop_modal(dialog);
    events::focus_window(dialog, false);
    gtk_widget_destroy(dialog);
    events::focus_window(window_);
    EXPECT_TRUE(pump_until([this] { return run_script("return document.getSelection().toString();") == "def"; }))
        << "the page shows the document's selection again";
}

// The marks around an object are comments, which draw nothing: what an input method composes
// right after an inserted object is shown beside the object, not at the page's edge.
TEST_F(onscreen_fixture, WhatIsComposedAfterAnObjectIsShownBesideIt)
{
    load("<p id=t>ab</p>");
    place_caret("const t = document.getElementById('t').firstChild; document.getSelection().collapse(t, 2);", "t");
    ASSERT_EQ(doc_->selection()->create_range()->paste_html(
                  "<!--Quorbis-object-start--><A href=\"(qb_sendafriend)\" quorbis_id=\"sendfriend1\">Forward to a "
                  "Friend</A><!--Quorbis-object-end-->"),
        S_OK);
    ASSERT_TRUE(pump_until([this] { return onscreen_settled(*doc_); }));
    press(GDK_KEY_dead_acute);
    GtkWidget* popover = onscreen_preedit(*doc_);
    ASSERT_TRUE(popover);
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(popover); })) << "the composed text is not shown";
    GdkRectangle caret {};
    ASSERT_TRUE(gtk_popover_get_pointing_to(GTK_POPOVER(popover), &caret));
    const int link_end = std::stoi(run_script("return String(Math.round(document.links[0].getBoundingClientRect().right));"));
    EXPECT_NEAR(caret.x, link_end, 2);
    press(GDK_KEY_e);
    EXPECT_NE(body_html().find("<!--Quorbis-object-end-->\xC3\xA9</P>"), std::string::npos) << body_html();
}

}
}
