#pragma once

// What the screen tests share: their dialog templates, a dialog that records what it is told
// and a frame made and shown.

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/testing/screen_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::ui::gtk::testing {

inline const DialogTemplates& test_dialogs()
{
    static const DialogTemplates loaded = DialogTemplates::load(std::string(SCREEN_TEST_DATA) + "/dialogs.txt");
    return loaded;
}

// What the widget draws over its allocation, read back pixel by pixel (0xRRGGBB).
struct drawn_widget {
    explicit drawn_widget(GtkWidget* widget)
    {
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, allocation.width, allocation.height);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(widget, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    ~drawn_widget() { cairo_surface_destroy(surface); }
    drawn_widget(const drawn_widget&) = delete;
    drawn_widget& operator=(const drawn_widget&) = delete;

    std::uint32_t at(int x, int y) const
    {
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }

    cairo_surface_t* surface = nullptr;
};

// A dialog whose notifications are kept in order, with hooks for its start and its commands.
class recording_dialog : public Dialog {
public:
    recording_dialog(int id, UiHost& host) : Dialog(test_dialogs().get(id), host) { }

    struct notice {
        int control;
        int code;
        bool operator==(const notice&) const = default;
    };
    std::vector<notice> notices;
    std::function<void(recording_dialog&)> on_start;
    std::function<bool(recording_dialog&, int control, int code)> on_command;

    bool OnInitDialog() override
    {
        Dialog::OnInitDialog();
        if (on_start)
            on_start(*this);
        return true;
    }
    void OnCommand(int control, int code) override
    {
        notices.push_back({control, code});
        if (on_command && on_command(*this, control, code))
            return;
        Dialog::OnCommand(control, code);
        if (code == 0 && control != IDOK && control != IDCANCEL && has_item(control)
            && item(control).declared.kind == ControlKind::push_button && control < 10)
            EndDialog(control);
    }
    int count(int control, int code) const
    {
        int found = 0;
        for (const auto& seen : notices)
            found += seen.control == control && seen.code == code ? 1 : 0;
        return found;
    }
};

// A frame of menu 128 made and shown, laid out as the toolkit lays it out; `prepare` runs
// between loading the frame and showing it.
template <class Frame>
struct shown_frame {
    screen_fixture& fixture;
    Frame frame;
    frame_window* shown = nullptr;

    explicit shown_frame(screen_fixture& f, const std::function<void(Frame&)>& prepare = {})
        : fixture(f), frame(f.queue(), f.strings())
    {
        EXPECT_TRUE(frame.LoadFrame(128));
        if (prepare)
            prepare(frame);
        frame.ActivateFrame();
        shown = f.screen().frame(frame.window());
        settle();
    }
    // Runs until the frame is mapped and laid out, every post so far dispatched and the
    // window drawn afresh.
    void settle()
    {
        fixture.settle(shown->window());
        EXPECT_TRUE(fixture.run_until([&] { return shown->settled(); })) << "the frame was not laid out";
        fixture.settle(shown->window());
    }
    GtkWidget* named(const std::string& name) const { return find_named(shown->window(), name); }
};

}
