#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/testing/test_services.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testing/scripted_host.h"
#include "widgets/canvas.h"
#include "widgets/testing/test_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace widgets::testing {

// A picture for a painter, white at first, with the test font and the standard colours;
// `snapshot` keeps it as a PNG in the build tree.
struct paint_fixture {
    explicit paint_fixture(int width = 120, int height = 40)
        : picture(platform::gfx::bitmap::blank(width, height)), canvas(picture, resources.resources)
    {
        canvas.fill({0, 0, width, height}, {255, 255, 255});
    }
    void snapshot(const std::string& name) const
    {
        std::filesystem::create_directories(WIDGETS_SNAPSHOTS);
        EXPECT_TRUE(picture.save_png(std::string(WIDGETS_SNAPSHOTS) + "/" + name + ".png"));
    }
    color at(int x, int y) const { return picture.pixel(x, y).value_or(color {1, 2, 3}); }
    color sys(int index) const { return resources.colors.GetSysColor(index); }

    test_resources resources;
    platform::gfx::bitmap picture;
    Canvas canvas;
};

// The real string table and a scripted host, with the dialog layer's trace lines kept.
struct host_fixture {
    host_fixture()
    {
        platform::ui::set_ui_trace([this](const std::string& line) { traced.push_back(line); });
    }
    ~host_fixture() { platform::ui::set_ui_trace(nullptr); }
    platform::testing::test_services services;
    platform::ui::testing::ScriptedHost host {services.services.strings};
    std::vector<std::string> traced;
};

// Dialog templates written in the test.
inline platform::ui::DialogTemplates templates_of(std::string_view text)
{
    return platform::ui::DialogTemplates::parse(text, "test");
}

}
