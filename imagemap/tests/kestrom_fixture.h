/*
 * Runs the image-map editor in-process against a scripted host and a manual clock, with resources
 * loaded from KESTROM_RESOURCES and a temporary folder for pictures and maps. Tests call start
 * with command-line switches, then send mouse messages and commands, each followed by a pump of
 * the queue so it is fully handled before the test checks the view, frame or document. Warnings
 * the editor reports collect in warnings, while make_picture and read_file supply a picture to
 * open and the bytes a save left.
 */
#pragma once

// The image-map editor on a scripted host and a manual clock: its own resources, a picture
// of one colour, and the mouse and commands as the frame would pass them.

#include "imagemap/kestrom_app.h"
#include "imagemap/kestrom_frame.h"
#include "imagemap/kestrom_view.h"
#include "platform/strings/string_table.h"
#include "platform/testing/temporary_folder.h"
#include "platform/ui/testing/manual_clock.h"
#include "platform/ui/testing/scripted_host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace kestrom_testing {

using namespace platform::ui;

// A PNG of one colour.
inline std::string make_picture(const std::string& path, int width, int height, platform::gfx::color colour)
{
    auto picture = platform::gfx::bitmap::blank(width, height);
    {
        // The inner block ends the pixel access before the picture is saved.
        platform::gfx::bitmap::pixel_access pixels(picture);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.set(x, y, colour);
    }
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(picture.save_png(path));
    return path;
}

inline std::string read_file(const std::string& path)
{
    // Binary mode keeps CR bytes for the CRLF comparisons; a missing file reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct kestrom_fixture {
    platform::testing::temporary_folder folder;
    platform::strings::string_table strings = platform::strings::string_table::load(KESTROM_RESOURCES "/strings.txt");
    DialogTemplates dialogs = DialogTemplates::load(KESTROM_RESOURCES "/dialogs.txt");
    MenuResources menus = MenuResources::load(KESTROM_RESOURCES "/menus.txt");
    ToolbarResources toolbars = ToolbarResources::load(KESTROM_RESOURCES "/toolbars.txt");
    platform::ui::testing::ScriptedHost host {strings};
    platform::ui::testing::ManualClock clock;
    MessageQueue queue {clock};
    std::vector<std::string> warnings;
    // Members are built in declaration order, so the strings, resources, host and queue exist
    // before the context takes them.
    imagemap::KestromContext context {queue, host, dialogs, menus, toolbars, {},
        [this](const std::string& line) { warnings.push_back(line); }, nullptr, KESTROM_RESOURCES "/bitmaps"};
    std::unique_ptr<imagemap::CKestromApp> app;

    kestrom_fixture() { host.set_ui_queue(&queue); }
    ~kestrom_fixture()
    {
        // The app is destroyed while the host still has the queue, and only then is the queue
        // detached.
        app.reset();
        host.set_ui_queue(nullptr);
    }

    // A white 200 x 100 picture with the map file of the folder.
    std::string white_picture() { return make_picture(folder.file("white.png"), 200, 100, {255, 255, 255}); }
    std::string map_path() const { return folder.file("areas.map"); }

    void start(std::vector<std::string> arguments)
    {
        app = std::make_unique<imagemap::CKestromApp>(context, std::move(arguments));
        // Startup must succeed or the test stops; the pump then handles what startup posted.
        ASSERT_TRUE(app->InitInstance());
        queue.pump();
    }
    imagemap::CKestromView& view() { return *app->view(); }
    imagemap::CKestromFrame& frame() { return *app->frame(); }
    bool modified() { return frame().GetActiveDocument()->IsModified(); }

    void mouse(std::uint32_t message, int x, int y, std::uintptr_t flags = 0)
    {
        // Each message is pumped on its own so it is handled before the next is posted.
        queue.post(view().window(), message, flags, point_lparam(x, y));
        queue.pump();
    }
    // A press, moves and a release, as a drag with the left button.
    void drag(int x0, int y0, int x1, int y1)
    {
        mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
        // The middle move uses integer halves, so a drag from 20 to 40 passes through 30.
        mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON);
        mouse(WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
        // The release carries no button flags.
        mouse(WM_LBUTTONUP, x1, y1);
    }
    void click(int x, int y)
    {
        mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        mouse(WM_LBUTTONUP, x, y);
    }
    void command(int id)
    {
        app->execute_command(id);
        queue.pump();
    }
    bool enabled(int id)
    {
        CmdUI state;
        state.id = id;
        frame().UpdateCommand(state);
        return state.enabled;
    }
    // The view's canvas after a whole repaint.
    const platform::gfx::bitmap& painted()
    {
        queue.invalidate(view().window());
        queue.pump();
        return queue.canvas(view().window());
    }
    // The areas as "Save and Exit" writes them.
    std::vector<imagemap::area_record> saved_records()
    {
        std::vector<imagemap::area_record> records;
        // Shapes write their geometry into their records first, so the records match what is
        // drawn.
        for (const auto& shape : view().shapes())
            shape->sync_text(true);
        for (const auto& record : view().records())
            if (!record->shape.empty())
                records.push_back(*record);
        return records;
    }
};

}
