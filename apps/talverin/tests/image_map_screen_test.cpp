// The image-map hit test of the message view on the screen: a message whose picture uses a
// map, shown by the web engine, right-clicked by the user. The view's test finds the area
// under the point the site kept, from the picture's place in the page's own layout.

#include "html/onscreen/onscreen_document.h"
#include "platform/ui/gtk/testing/page_window.h"
#include "platform/ui/frame_resources.h"
#include "shell/lite/clickto_commands.h"
#include "shell/lite/image_map_hit_test.h"
#include "shell/lite/object_properties.h"
#include "shell/view/object_dialog_services.h"
#include "shell/view/tests/talverin_view_fixture.h"

namespace shell::testing {
namespace {

using platform::ui::gtk::testing::page_window;

// The program's message view, its editing document shown on the test display.
struct MessageViewOnScreen : talverin_view {
    MessageViewOnScreen()
    {
        context.services.document_factory = [this](html::document_host& document_host) {
            html::onscreen_ports ports;
            ports.headless.queue = &pages;
            ports.headless.clip = clip;
            ports.slot = window.slot();
            return html::make_onscreen_document(document_host, std::move(ports));
        };
        context.services.menus = &menus;
        context.view_objects = &objects;
    }
    // The view ends, and its page with it, before the window it is shown in.
    ~MessageViewOnScreen() override
    {
        context.view_objects = nullptr;
        app.reset();
    }

    bool run_until(const std::function<bool()>& done)
    {
        return page_window::run_until(done, [this] {
            pages.run_pending();
            queue.pump();
        });
    }
    void show(const std::string& page)
    {
        new_message(page);
        window.show();
        ASSERT_TRUE(run_until([this] {
            auto* document = view().site()->document();
            return document->ready_state() == 4 && html::onscreen_settled(*document) && window.drawn();
        })) << "the page was not shown";
    }
    // A right click at the point of the page; the menu the site showed for it.
    platform::ui::MenuModel right_click(html::point at)
    {
        const auto shown = host.popups_shown.size();
        window.click_page(3, at.x, at.y);
        EXPECT_TRUE(run_until([&] { return host.popups_shown.size() > shown; }))
            << "no menu shown at " << at.x << "," << at.y;
        return host.popups_shown.size() > shown ? host.popups_shown.back() : platform::ui::MenuModel {};
    }

    platform::ui::MenuResources menus
        = platform::ui::MenuResources::load(test.services.locations.resources + "/talverin/menus.txt");
    ObjectDialogServices objects {context, manager()};
    page_window window {640, 400};
};

TEST_F(MessageViewOnScreen, ARightClickOnAMappedPictureFindsTheAreaUnderItInThePagesLayout)
{
    // The picture's content box begins past the body's margin (8), the block above it (30),
    // its border (2) and padding (3): at (13, 43) of the view, where the areas count from.
    show("<html><body style='margin: 8px'><div style='height: 30px'></div>"
         "<img id=pic usemap='#map1' width=120 height=80 style='border: 2px solid; padding: 3px; display: block'>"
         "<map name=map1>"
         "<area shape=rect coords='10,10,50,40' qbo=hyperlink href='http://r.example/' alt='R'>"
         "<area shape=circle coords='90,50,15' qbo=ClickTo href='c.htm' alt='C'>"
         "</map></body></html>");
    const html::point origin {13, 43};
    struct case_ {
        html::point at; // in the picture
        int kind;       // 0: no area hit
        std::string href;
        std::string alt;
    };
    const case_ cases[] = {
        {{20, 20}, 4, "http://r.example/", "R"},
        {{49, 39}, 4, "http://r.example/", "R"}, // the rectangle's last pixel
        {{50, 20}, 0, "", ""},                   // its right edge is outside
        {{95, 55}, 3, "c.htm", "C"},
        {{90, 35}, 3, "c.htm", "C"},             // on the circle's edge
        {{90, 34}, 0, "", ""},
        {{70, 70}, 0, "", ""},                   // on the picture, outside both
    };
    for (const auto& c : cases) {
        const html::point at {origin.x + c.at.x, origin.y + c.at.y};
        auto menu = right_click(at);
        EXPECT_EQ(view().site()->context_menu_point(), at);
        int kind = 0;
        std::string href;
        std::string alt;
        html::element_ptr area;
        const bool hit = HitTestImageMap(view(), kind, href, alt, &area);
        EXPECT_EQ(hit ? kind : 0, c.kind) << c.at.x << "," << c.at.y;
        EXPECT_EQ(hit ? href : "", c.href) << c.at.x << "," << c.at.y;
        EXPECT_EQ(hit ? alt : "", c.alt) << c.at.x << "," << c.at.y;
        EXPECT_EQ(hit && area && area->tag_name() == "AREA", c.kind != 0) << c.at.x << "," << c.at.y;
        // The menu offers the area's properties on an area, and customizing on a click-to one.
        const auto* properties = menu.find(ID_OBJECT_PROPERTIES);
        const auto* customize = menu.find(ID_CUSTOMIZE_CLICKTO_PAGE);
        ASSERT_TRUE(properties && customize);
        EXPECT_EQ(properties->enabled, c.kind != 0) << c.at.x << "," << c.at.y;
        EXPECT_EQ(customize->enabled, c.kind == 3) << c.at.x << "," << c.at.y;
    }
}

}
}
