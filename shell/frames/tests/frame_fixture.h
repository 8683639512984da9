/*
 * Test doubles and a fixture for building frames against the scripted platform. probe_view and
 * probe_dialup record each call they receive as a string in calls, so a test can compare what a
 * frame asked for against an expected list. failing_frame makes the window of one chosen bar fail,
 * so creation errors can be checked. frame_fixture loads the toolbar and menu resources, wires
 * FrameServices to these probes, and answers the active-view question through view_active, which
 * lets a test switch the editing view off.
 */
#pragma once

#include "../../tests/app_fixture.h"
#include "platform/gfx/testing/fixed_fonts.h"
#include "platform/strings/string_table.h"
#include "shell/frames/main_frame.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace shell::testing {

// The active editing view as the frames see it: what they ask is written down.
class probe_view final : public FrameView {
public:
    // One line per call, in order; tests compare the whole vector, so the wording and argument
    // order of each line matter.
    std::vector<std::string> calls;
    bool form_mode = false;
    // Returned as the document serial; the frame places only downloads marked with this serial and
    // drops the rest.
    std::uint64_t serial = 0;

    // Answers keyed by command id; a command with no entry reports no state.
    std::map<int, font_command_state> font_states;
    std::optional<font_command_state> font_state(int command) override
    {
        auto found = font_states.find(command);
        if (found == font_states.end())
            return std::nullopt;
        return found->second;
    }
    int PutDownloadedFile(int kind, std::int32_t id, const std::string& picture, const std::string& pull) override
    {
        // An empty pull argument still leaves its separating space, so a plain picture reads "put
        // 0 8 /w/new.gif " with a trailing space.
        calls.push_back("put " + std::to_string(kind) + " " + std::to_string(id) + " " + picture + " " + pull);
        return 1;
    }
    void apply_browser_font(const std::string& face, int html_size) override
    {
        calls.push_back("font " + face + " " + std::to_string(html_size));
    }
    void apply_page_font(int points, const std::string& face) override
    {
        calls.push_back("page font " + std::to_string(points) + " " + face);
    }
    void discard_undo_state() override { calls.push_back("discard undo"); }
    void set_body_text_color(const std::string& colour) override { calls.push_back("text colour " + colour); }
    void exec_editing_command(int command, std::int32_t value, int option) override
    {
        calls.push_back("exec " + std::to_string(command) + " " + std::to_string(value) + " " + std::to_string(option));
    }
    void set_page_charset(const std::string& charset) override { calls.push_back("charset " + charset); }
    bool form_creation_mode() const override { return form_mode; }
    std::uint64_t document_serial() const override { return serial; }
    void focus_document() override { calls.push_back("focus document"); }
};

// The dial-up library's calls the main frame makes.
class probe_dialup final : public dunvell::DialupLibrary {
public:
    std::vector<std::string> calls;
    // Returned by ShowDialingDlg, so a test can choose the dialing dialog's answer.
    int dialing_answer = 0;
    int RASDllOK() override { return 1; }
    long SetCurrentConfig(const std::string&) override { return 0; }
    int RASCfgDialog(std::uintptr_t) override { return 0; }
    int Dial(std::uintptr_t) override
    {
        calls.push_back("Dial");
        return 1;
    }
    int State() override { return 2; }
    int GoIdle(int wait) override
    {
        calls.push_back("GoIdle " + std::to_string(wait));
        return 1;
    }
    int ShowDialingDlg(std::uintptr_t) override
    {
        calls.push_back("ShowDialingDlg");
        return dialing_answer;
    }
};

// A frame kind whose bar of the given id cannot be made.
template <class Frame>
class failing_frame final : public Frame {
public:
    failing_frame(FrameServices& services, int failing_bar) : Frame(services), failing_bar_(failing_bar) { }

protected:
    platform::ui::window_id MakeBarWindow(int id, bool visible, platform::ui::window_handler handler) override
    {
        // A null window id means failure; every other id goes to the real frame, so only the
        // chosen bar fails.
        return id == failing_bar_ ? 0 : Frame::MakeBarWindow(id, visible, std::move(handler));
    }

private:
    int failing_bar_;
};

struct frame_fixture : app_fixture {
    // The frames' resources live in a subfolder of the test resources; toolbars and menus load
    // from its text files.
    std::string resources = test.services.locations.resources + "/talverin";
    platform::ui::ToolbarResources toolbars = platform::ui::ToolbarResources::load(resources + "/toolbars.txt");
    platform::ui::MenuResources menus = platform::ui::MenuResources::load(resources + "/menus.txt");
    platform::gfx::testing::fixed_font_catalogue fonts;
    probe_view view;
    // Read on each active_view call, so flipping it mid-test changes what the frame finds.
    bool view_active = true;
    probe_dialup dial;
    // Built before the constructor body runs, so active_view and dialup are filled in afterwards.
    FrameServices services {context, queue, toolbars, menus, fonts};

    frame_fixture()
    {
        // Tracing is turned on so tests can search trace() for creation and download lines.
        core::trace_enabled = 1;
        // The frame argument is ignored: every frame gets the same probe view, or none.
        services.active_view = [this](const platform::ui::Frame&) -> FrameView* { return view_active ? &view : nullptr; };
        services.dialup = &dial;
    }

    const std::string& text(unsigned id) const { return test.services.strings.text(id); }
    // The "&View" > "&Toolbar" item of a frame's menu.
    static platform::ui::MenuItem* toolbar_item(CWizardFrame& frame, int id)
    {
        auto* view = platform::ui::find_submenu(*frame.GetMenu(), "&View");
        auto* toolbars = view ? platform::ui::find_submenu(*view, "&Toolbar") : nullptr;
        // Null when either submenu or the item is missing.
        return toolbars ? toolbars->find(id) : nullptr;
    }
};

}
