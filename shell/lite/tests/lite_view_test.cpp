/*
 * Drives the lite wizard view through its command table against a loaded page. The tests change
 * link identity between hyperlink and click-to, one link or all at once, and show that undo brings
 * the dictionary record back. They also check the status of the formatting, colour and background
 * commands, the lite preview, the formatting-marks toggle and the body the manager produces. Hit
 * tests are stubbed with ports that return one fixed element. The hover tip tests run the view's
 * timer by advancing a fake clock and pumping the window queue, with the view placed at a known
 * screen area.
 */
#include "../../view/tests/view_fixture.h"
#include "shell/lite/html_lite_wizard_doc.h"
#include "shell/lite/html_lite_wizard_view.h"
#include "shell/lite/lite_formatting.h"
#include "shell/lite/object_identity.h"
#include "shell/documents/body_scanner.h"
#include "core/vocab/object_kinds.h"
#include "widgets/testing/test_font.h"

#include <gtest/gtest.h>

using namespace shell;
using namespace shell::testing;
using platform::ui::CmdUI;

namespace {

struct lite_view_fixture : view_fixture {
    // Opens a fresh lite document and view pair for each test, so commands always act on the page
    // the test loads.
    std::unique_ptr<CHTMLLiteWizardDoc> document = open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>();

    CHTMLLiteWizardView& lite() { return static_cast<CHTMLLiteWizardView&>(*view); }
    // Enabled starts false, so an update handler that never touches the id reads as disabled.
    CmdUI state(int id)
    {
        CmdUI ui;
        ui.id = id;
        ui.enabled = false;
        view->commands().update(ui);
        return ui;
    }
    void select_text_of(std::string_view id)
    {
        auto range = pair().document->selection()->create_range();
        // The selection covers exactly the element's text. A failed move stops the test before
        // anything is formatted.
        ASSERT_EQ(range->move_to_element_text(by_id(id)), html::S_OK);
        range->select();
    }
    std::string background()
    {
        html::value colour;
        // Returns empty when the body has no bgcolor or when its value is not text.
        if (html::failed(pair().document->body()->get_attribute("bgcolor", colour)) || !colour.is_text())
            return {};
        return colour.text();
    }
};

// The element under every point of the page.
struct element_port final : html::hit_test_port {
    html::element_ptr under;
    html::element_ptr element_at(html::point) override { return under; }
    // The origin is never known, so any code that needs an element's position must cope with
    // failure.
    html::hresult element_origin(const html::element_ptr&, html::point&) override { return html::E_FAIL; }
};

std::string attribute(const html::element_ptr& element, std::string_view name)
{
    html::value value;
    // Returns empty both for a null element and for a missing attribute, so tests compare against
    // "" either way.
    return element && !html::failed(element->get_attribute(name, value)) ? value.to_text() : std::string();
}

TEST(LiteIdentity, HyperlinkAddressesBecomeClicktoTargets)
{
    struct row {
        std::string href;
        std::string target;
    };
    // Rows: the file scheme is stripped to a bare path, exactly one trailing slash is dropped
    // ("//" becomes "/"), percent escapes are decoded, and an empty href stays empty.
    for (const auto& [href, target] : std::vector<row> {{"file:///tmp/x/y/", "/tmp/x/y"}, {"http://a.example/", "http://a.example"},
             {"http://a.example//", "http://a.example/"}, {"%5Bpull name=a%20b%5D", "[pull name=a b]"}, {"", ""}})
        EXPECT_EQ(clickto_target_of_href(href), target) << href;
}

TEST_F(lite_view_fixture, ChangeIdentityTurnsTheLinkUnderThePointBothWays)
{
    load("<html><body><p><a id=\"h\" href=\"file:///tmp/x/y/\" quorbis_id=\"hyperlink3\">site</a> text</p></body></html>");
    element_port port;
    port.under = by_id("h");
    // The command looks up the element under the point through this port, so the test chooses the
    // link directly.
    pair().document->set_hit_test(&port);
    const unsigned info = platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION;
    EXPECT_TRUE(state(ID_CHANGE_IDENTITY).enabled);

    // Each expected prompt is queued before the command runs, and the host answers it with IDOK.
    host.expect_message("Object's identity was changed to Clickto", info, platform::prompts::IDOK);
    EXPECT_TRUE(view->commands().execute(ID_CHANGE_IDENTITY));
    const auto clickto = core::parse_object_id(attribute(by_id("h"), "quorbis_id"));
    ASSERT_EQ(clickto.kind, core::clickto);
    // The new click-to is recorded in the known dictionary of document kind 1, keyed by its
    // number. Its target is the href without the scheme or trailing slash, and the link's href now
    // points at the click-to's page file.
    const auto& clicktos = manager().dictionary().known(1).clicktos;
    ASSERT_EQ(clicktos.count(clickto.number), 1u);
    EXPECT_EQ(clicktos.at(clickto.number).target, "/tmp/x/y");
    EXPECT_EQ(attribute(by_id("h"), "href"), clicktos.at(clickto.number).file.source);

    host.expect_message("Object's identity was changed to Hyperlink", info, platform::prompts::IDOK);
    EXPECT_TRUE(view->commands().execute(ID_CHANGE_IDENTITY));
    // Going back restores a hyperlink whose href is the stored target, not the page file.
    EXPECT_EQ(core::parse_object_id(attribute(by_id("h"), "quorbis_id")).kind, core::hyperlink);
    EXPECT_EQ(attribute(by_id("h"), "href"), "/tmp/x/y");

    // Text that is no link object: disabled, and the command does nothing.
    load("<html><body><p id=\"p\">plain</p></body></html>");
    port.under = by_id("p");
    EXPECT_FALSE(state(ID_CHANGE_IDENTITY).enabled);
    // The command still reports handled while disabled. No prompt is queued for it and none is
    // left pending.
    EXPECT_TRUE(view->commands().execute(ID_CHANGE_IDENTITY));
    EXPECT_EQ(host.pending(), 0u);
    // The port is a local, so it is unhooked before the test ends.
    pair().document->set_hit_test(nullptr);
}

TEST_F(lite_view_fixture, ConvertAllSwapsEveryLinkOfTheKindAndLeavesMapAreas)
{
    load("<html><body><p><a id=\"a\" href=\"http://a.example/\" quorbis_id=\"hyperlink1\">a</a>"
         "<a id=\"b\" href=\"http://b.example/\" quorbis_id=\"hyperlink2\">b</a><a id=\"plain\" href=\"http://c.example/\">c</a>"
         // A named anchor's words and a link to a place in the page have nowhere a click-to page could go.
         "<a id=\"name\" quorbis_id=\"hyperlink3\">Top</a><a id=\"inner\" href=\" #bottom\" quorbis_id=\"hyperlink4\">down</a></p>"
         "<map name=\"m\"><area id=\"area\" href=\"http://d.example/\" quorbis_id=\"hyperlink5\"></map></body></html>");
    const unsigned info = platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION;
    host.expect_message("All Hyperlinks were changed to Clicktos", info, platform::prompts::IDOK);
    // One prompt covers the whole conversion, however many links change.
    EXPECT_TRUE(view->commands().execute(ID_HYPERLINKS_TO_CLICKTOS));
    for (const char* id : {"a", "b"})
        EXPECT_EQ(core::parse_object_id(attribute(by_id(id), "quorbis_id")).kind, core::clickto) << id;
    // Only "a" and "b" become click-tos. The link without a quorbis_id, the named anchor with no
    // href, the in-page link and the map area all keep their ids.
    EXPECT_EQ(manager().dictionary().known(1).clicktos.size(), 2u);
    EXPECT_EQ(attribute(by_id("plain"), "quorbis_id"), "");
    EXPECT_EQ(attribute(by_id("name"), "quorbis_id"), "hyperlink3");
    EXPECT_EQ(attribute(by_id("name"), "href"), "");
    EXPECT_EQ(attribute(by_id("inner"), "quorbis_id"), "hyperlink4");
    EXPECT_EQ(attribute(by_id("area"), "quorbis_id"), "hyperlink5");

    // Running the conversion a second time finds no hyperlinks left and reports that instead.
    host.expect_message("Nothing to change in this document", info, platform::prompts::IDOK);
    EXPECT_TRUE(view->commands().execute(ID_HYPERLINKS_TO_CLICKTOS));
    host.expect_message("All Clicktos were changed to Hyperlinks", info, platform::prompts::IDOK);
    EXPECT_TRUE(view->commands().execute(ID_CLICKTOS_TO_HYPERLINKS));
    // The converted link comes back with its target, which has lost its trailing slash.
    EXPECT_EQ(attribute(by_id("a"), "href"), "http://a.example");
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(lite_view_fixture, UndoingAChangeToHyperlinksBringsTheClicktoBackWithItsTargetAndPage)
{
    load("<html><body><p><a id=\"c\" href=\"/work/offer.html\" quorbis_id=\"clickto4\">offer</a></p></body></html>");
    auto& clicktos = manager().dictionary().known(1).clicktos;
    // Seeds click-to 4 with a page file "/work/offer.html" and a separate web target, so the test
    // can tell the two apart after undo.
    clicktos[4] = clickto_record {{{"offer.html", 0, "/work/offer.html", ""}, {}, 0}, "http://offer.example/shop"};
    const unsigned info = platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION;
    host.expect_message("All Clicktos were changed to Hyperlinks", info, platform::prompts::IDOK);
    EXPECT_TRUE(view->commands().execute(ID_CLICKTOS_TO_HYPERLINKS));
    EXPECT_EQ(attribute(by_id("c"), "href"), "http://offer.example/shop");
    // The body as saved refers to no click-to any more.
    manager().AdjustDictContent(1, pair().document->html(), scan_record | scan_known_first);
    EXPECT_TRUE(manager().dictionary().referenced(1).clicktos.empty());

    // Undo restores the markup. The rescan must then find the record with its original target and
    // page rather than one rebuilt from the href.
    ASSERT_TRUE(view->commands().execute(ID_EDIT_UNDO));
    ASSERT_EQ(attribute(by_id("c"), "quorbis_id"), "clickto4");
    manager().AdjustDictContent(1, pair().document->html(), scan_record | scan_known_first);
    const auto& referenced = manager().dictionary().referenced(1).clicktos;
    ASSERT_EQ(referenced.count(4), 1u);
    EXPECT_EQ(referenced.at(4).target, "http://offer.example/shop") << "not the page's path";
    EXPECT_EQ(referenced.at(4).file.source, "/work/offer.html");
}

TEST_F(lite_view_fixture, FormattingCommandsAndTheirStatus)
{
    // The heading sits inside a table cell, which is the case where Bold is blocked.
    load("<html><body><p id=\"p\">word</p><table><tr><td><h2 id=\"h\">Head</h2></td></tr></table></body></html>");
    select_text_of("p");
    EXPECT_FALSE(state(32782).checked);
    // Bold wraps the selected word in an element, which shows up as a closing tag after "word".
    EXPECT_TRUE(view->commands().execute(32782));
    EXPECT_NE(body_html().find("word</"), std::string::npos);
    EXPECT_TRUE(state(32782).checked);
    EXPECT_TRUE(state(32782).enabled);
    // Alignment commands act as a group: after Center is executed it is checked and Left is not.
    EXPECT_TRUE(view->commands().execute(32785));
    EXPECT_TRUE(state(32785).checked) << "Center";
    EXPECT_FALSE(state(32786).checked) << "Left";
    // Inside a heading in a cell Bold is neither available nor checked.
    caret_at_end_of("h");
    auto bold = state(32782);
    // Checked and enabled are preset to true, so the update must actively clear both inside the
    // heading.
    bold.checked = true;
    bold.enabled = true;
    view->commands().update(bold);
    EXPECT_FALSE(bold.enabled);
    EXPECT_FALSE(bold.checked);
    // Bullet and Numbered List have a status and no command in the lite view.
    EXPECT_FALSE(view->commands().has_handler(32790));
    EXPECT_TRUE(state(32790).enabled);
}

TEST_F(lite_view_fixture, FontColourIsCheckedByTheCaretsColour)
{
    load("<html><body><p id=\"p\">word</p></body></html>");
    select_text_of("p");
    EXPECT_TRUE(view->commands().execute(32953)); // Red
    // The palette colour is written into the body as "#FF0000".
    EXPECT_NE(body_html().find("#FF0000"), std::string::npos) << body_html();
    EXPECT_TRUE(state(32953).checked);
    EXPECT_FALSE(state(32943).checked);
    host.expect_color(platform::gfx::color {0x12, 0xAB, 0x05});
    // More Colors takes its colour from the host's dialog. That colour matches no listed entry, so
    // every colour command is unchecked afterwards.
    EXPECT_TRUE(view->commands().execute(32961));
    EXPECT_FALSE(state(32953).checked) << "an unlisted colour checks nothing";
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(lite_view_fixture, BackgroundColourIsSetAndRemembered)
{
    load("<html><body><p id=\"p\">word</p></body></html>");
    EXPECT_TRUE(state(32962).enabled);
    EXPECT_TRUE(view->commands().execute(32973)); // Yellow
    EXPECT_EQ(background(), "#FFFF00");
    // The chosen command is remembered in the shared context, not only in the page.
    EXPECT_EQ(context.background_colour_command, 32973);
    // More Colors... cancelled changes neither; chosen, it is written red, green, blue.
    host.expect_color(std::nullopt);
    EXPECT_TRUE(view->commands().execute(32978));
    EXPECT_EQ(background(), "#FFFF00");
    EXPECT_EQ(context.background_colour_command, 32973);
    host.expect_color(platform::gfx::color {0x12, 0xAB, 0x05});
    EXPECT_TRUE(view->commands().execute(32978));
    // The chosen components 0x12, 0xAB and 0x05 are written red, green, blue as "#12AB05".
    EXPECT_EQ(background(), "#12AB05");
    EXPECT_EQ(context.background_colour_command, 32978);
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(lite_view_fixture, TheLitePreviewKeepsThePagesSizesUntilASizeIsChosen)
{
    load("<html><body><p>Hello</p></body></html>");
    // Runs the preview and returns its only captured page. It expects exactly one page per run.
    const auto shown = [this] {
        host.page_texts.clear();
        view->commands().execute(ID_LITE_PREVIEW);
        EXPECT_EQ(host.page_texts.size(), 1u);
        return host.page_texts.empty() ? std::string() : host.page_texts[0];
    };
    // With no font and size 0 the preview adds no font tag, keeping the page's own sizes.
    context.settings.current_font.clear();
    context.settings.size = 0;
    auto page = shown();
    EXPECT_NE(page.find("Hello"), std::string::npos) << page;
    EXPECT_EQ(page.find("<font"), std::string::npos) << page;
    context.settings.size = 14;
    page = shown();
    // Size 14 becomes HTML size 4 in the preview's font tag.
    EXPECT_NE(page.find("<font size='4' >"), std::string::npos) << page;
}

TEST_F(lite_view_fixture, FormattingMarksToggleAndLineBreak)
{
    load("<html><body><p id=\"p\">word</p></body></html>");
    EXPECT_FALSE(state(32988).checked);
    // The toggle's checked state follows the view's first display option in both directions.
    EXPECT_TRUE(view->commands().execute(32988));
    EXPECT_TRUE(state(32988).checked);
    EXPECT_TRUE(view->first_display_option());
    EXPECT_TRUE(view->commands().execute(32988));
    EXPECT_FALSE(state(32988).checked);
    EXPECT_FALSE(view->first_display_option());

    caret_at_end_of("p");
    // Inserts a line break at the caret, as the "<BR>" in the body shows.
    EXPECT_TRUE(view->commands().execute(32817));
    EXPECT_NE(body_html().find("<BR>"), std::string::npos) << body_html();
}

TEST_F(lite_view_fixture, TheLiteBodyComesThroughTheManagerAndTheConversion)
{
    load("<html><body><p>Lite</p></body></html>");
    // With flags 0x27 the returned body starts with "lite:". With 0x11 it does not.
    auto with_entities = lite().AdjustDictContent(0x27);
    ASSERT_TRUE(with_entities);
    EXPECT_EQ(with_entities->rfind("lite:", 0), 0u);
    EXPECT_NE(with_entities->find("Lite"), std::string::npos);
    auto plain = lite().AdjustDictContent(0x11);
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->rfind("lite:", 0), 0u);
}

// A lite view whose frame is a real, active window with the view's area at (100, 50) on
// the screen, and a text engine to measure its tip with.
struct hover_tip_fixture : view_fixture {
    widgets::testing::fixed_text_engine text;
    std::unique_ptr<CHTMLLiteWizardDoc> document;

    // The text engine is installed before the view opens, so the tip can measure its text. The
    // frame window is created and brought to the front so the frame counts as active, and the
    // view's area starts at (100, 50) on the screen.
    hover_tip_fixture()
    {
        context.services.text = &text;
        platform::ui::window_options options;
        frame.window = queue.create_window(std::move(options));
        frame.area = platform::ui::rect {100, 50, 500, 350};
        queue.bring_to_front(frame.window);
        document = open<CHTMLLiteWizardDoc, CHTMLLiteWizardView>();
    }
    CHTMLLiteWizardView& lite() { return static_cast<CHTMLLiteWizardView&>(*view); }
    // One period of the view's timer passes.
    void tick()
    {
        // Advancing the fake clock alone fires nothing. The pump delivers the timer that became
        // due.
        clock.advance(CHTMLLiteWizardView::tip_period);
        queue.pump();
    }
    // The tip exists only while the view does, so this must not be called after OnDestroy.
    bool shown() { return queue.is_visible(lite().tip()->window()); }
};

// The element under every point, noting the point it was asked about.
struct noting_port final : html::hit_test_port {
    html::element_ptr under;
    // Starts at (-1, -1), so a port that was never asked can be told apart.
    html::point asked {-1, -1};
    html::element_ptr element_at(html::point at) override
    {
        asked = at;
        return under;
    }
};

TEST_F(hover_tip_fixture, TheTipNamesTheLinkUnderARestingMouseOnTheSecondTick)
{
    load("<html><body><p><a id=\"h\" href=\"http://a.example/\" quorbis_id=\"hyperlink3\"><b id=\"hb\">site</b></a> "
         "<a id=\"c\" href=\"page.htm\" quorbis_id=\"clickto2\">offer</a> <span id=\"t\">text</span></p></body></html>");
    noting_port port;
    pair().document->set_hit_test(&port);
    ASSERT_NE(lite().tip(), nullptr);
    // A move always hides the tip at once. The first tick after a move never shows it, and the
    // second tick shows it only when a link is under the point.
    auto rest_over = [&](std::string_view id, int x, int y) {
        port.under = by_id(id);
        lite().OnEditorMouseMove(0, x, y);
        EXPECT_FALSE(shown()) << "a move hides the tip";
        tick();
        EXPECT_FALSE(shown()) << "never on the first tick after a move";
        tick();
    };

    // Over the bold text inside a hyperlink: the climb finds the link.
    rest_over("hb", 150, 80);
    // The point is converted from screen to view coordinates: (150, 80) minus the area origin
    // (100, 50) gives (50, 30).
    EXPECT_EQ(port.asked, (html::point {50, 30})) << "the point in the view's own coordinates";
    ASSERT_TRUE(shown());
    EXPECT_EQ(lite().tip()->text(), "Hyperlink");
    // The anchor stays in screen coordinates, at the mouse point itself.
    EXPECT_EQ(lite().tip()->anchor(), (widgets::point {150, 80}));
    tick();
    EXPECT_TRUE(shown()) << "a resting mouse keeps it";

    rest_over("c", 160, 80);
    ASSERT_TRUE(shown());
    EXPECT_EQ(lite().tip()->text(), "Clickto");

    // Plain text names nothing; a button hides a shown tip.
    rest_over("t", 170, 80);
    EXPECT_FALSE(shown());
    rest_over("h", 180, 80);
    ASSERT_TRUE(shown());
    lite().OnEditorMouseButton();
    EXPECT_FALSE(shown());

    // A context menu opened over the link hides the tip, and keeps it hidden while open.
    rest_over("h", 185, 80);
    ASSERT_TRUE(shown());
    bool shown_under_menu = true;
    // Runs while the menu is open. The tip must be hidden when the menu opens and stay hidden
    // through two ticks.
    host.while_popup_open = [&] {
        shown_under_menu = shown();
        tick();
        tick();
        shown_under_menu = shown_under_menu || shown();
    };
    lite().TrackContextMenu(platform::ui::MenuModel {}, {185, 80});
    host.while_popup_open = nullptr;
    EXPECT_FALSE(shown_under_menu);

    // The tip hides once the anchor leaves the view, or the frame is no longer active.
    rest_over("h", 190, 80);
    ASSERT_TRUE(shown());
    // Fronting another window makes the frame inactive, and the next tick hides the tip.
    const auto other = queue.create_window({});
    queue.bring_to_front(other);
    tick();
    EXPECT_FALSE(shown());
    queue.bring_to_front(frame.window);
    // x = 99 is one pixel left of the area's left edge at 100, so no tip is shown.
    rest_over("h", 99, 80);
    EXPECT_FALSE(shown()) << "left of the view";

    // A move the page reports in its own coordinates anchors the tip on the screen.
    port.under = by_id("h");
    // Page coordinates (60, 30) plus the area origin (100, 50) anchor the tip at (160, 80) on the
    // screen.
    pair().document->input().mouse(html::mouse_action::move, {60, 30}, 0);
    EXPECT_EQ(lite().tip()->anchor(), (widgets::point {160, 80}));
    tick();
    tick();
    EXPECT_TRUE(shown());
    EXPECT_EQ(port.asked, (html::point {60, 30}));

    // The view's window gone, no tick reaches it.
    pair().document->set_hit_test(nullptr);
    // Destroying the view's window drops the tip, and a later tick must not touch it.
    lite().OnDestroy();
    EXPECT_EQ(lite().tip(), nullptr);
    tick();
}

}

