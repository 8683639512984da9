#pragma once

// The program's host on the desktop: message boxes, dialogs and property sheets in modal
// windows, the file and folder choosers, the colour chooser, popup menus, help in the
// desktop's browser. With scripted answers (TALVERIN_HEADLESS_ANSWERS) no one is at the
// screen: each dialog is shown, pictured when TALVERIN_SCREENS names a folder, and played
// on its real widgets as the headless host plays it on the model. Every wait is the
// queue's run_until, so timers, posts and nested dialogs go on as without a screen; calls
// from other threads are made on the user-interface thread for their caller.

#include "platform/ui/headless_answers.h"
#include "platform/ui/ui_host.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::ui::gtk {

class gtk_screen;

class gtk_host final : public UiHost {
public:
    gtk_host(gtk_screen& screen, bool scripted);

    bool scripted() const { return scripted_; }

    using UiHost::message_box;
    int message_box(const message_box_request& request) override;
    int run_modal(Dialog& dialog) override;
    int run_modal(PropertySheet& sheet) override;
    std::optional<FileChoice> open_file(const OpenFileRequest& request) override;
    using UiHost::help;
    void help(int context, help_style style) override;
    void help_key(const std::string& keyword) override;
    std::optional<std::string> browse_folder(const std::string& title, const std::string& start) override;
    bool shell_open(const std::string& path) override;
    // In a modal window of ours once the on-screen HTML view's module gave the screen its pages.
    page_shown show_page(const PageWindow& page) override;
    std::optional<scripted_input> next_input() override;
    std::optional<std::string> take_child_answers() override;
    int track_popup_menu(const MenuModel& menu, int screen_x, int screen_y) override;
    void beep() override;
    std::optional<gfx::color> choose_color(gfx::color initial, std::array<gfx::color, 16>& custom) override;
    std::optional<gfx::bitmap> grab_screen(const rect& area) override;
    // A compositing screen draws the shadows; on any other our menus draw their own.
    bool screen_draws_popup_shadows() const override;

private:
    // The call, made on the user-interface thread; from another thread it is that thread
    // that runs it, the caller waiting (traced: a dialog belongs to that thread), and
    // `abandoned` answers when the queue ends first.
    template <class T>
    T on_ui_thread(const char* what, const std::function<T()>& call, T abandoned);
    bool off_ui_thread() const;
    void say(const std::string& line) const;
    void open_help_page(const std::string& page);

    gtk_screen& screen_;
    bool scripted_;
    answer_script script_;
    // The folder of the last file or folder chosen: where a chooser given no folder opens,
    // as the platform's dialogs move the working folder there.
    std::string last_folder_;
};

}
