#pragma once

#include "platform/ui/control_bars.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/owner_draw.h"
#include "widgets/canvas.h"

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class FrameWnd;
class UiHost;
}

namespace widgets {

class CWndMenuXP;

// An item's image: a toolbar's image list and the index there (-1: no image).
struct CImgDesc {
    std::shared_ptr<const platform::ui::ImageList> list;
    int index = -1;
};

// A menu item as measuring and painting read it: its flags, its text and image from the
// maps of the menus' preparation.
struct CMenuItemXP {
    int id = 0;
    std::uint32_t data = 0;
    bool is_separator = false;
    bool checked = false;
    bool disabled = false;
    bool is_default = false;
    bool owner_drawn = false;
    std::string text;
    CImgDesc image;

    // The text before the first tab (all of it without one), and after it.
    std::string_view label() const;
    std::string_view shortcut() const;
};

// The item data of a converted item: height, widest shortcut (low 8 bits) and widest label
// of its menu for a pop-up item, the height alone for a separator, the text width (bits
// 16-31) with a low byte of 0 for a menu-bar item.
constexpr std::uint32_t popup_item_data(int height, int shortcut_width, int label_width)
{
    return (static_cast<std::uint32_t>(height) & 0xFF) | ((static_cast<std::uint32_t>(shortcut_width) & 0xFF) << 8)
        | ((static_cast<std::uint32_t>(label_width) & 0xFFFF) << 16);
}

// The flat XP look of a frame's menus: frames carrying the style have every item of their
// menu bar and pop-ups owner-drawn, each item lent the image of the toolbar button with its
// command; the pop-up menu windows of such a frame are subclassed by a hook on the thread's
// window-procedure calls and paint their own border and, where the screen draws no shadow,
// their own drop shadow. One object, owned by the application.
class CMenuXP {
public:
    static constexpr std::string_view menu_style_property = "XPWndProp_MenuXP";
    static constexpr std::string_view old_proc_property = "XPWndProp_OldProc";
    static constexpr std::string_view menu_window_class = "#32768";

    // `measuring` gives the menus' font and text widths (the main window's client context).
    CMenuXP(platform::ui::MessageQueue& queue, platform::ui::UiHost& host, const paint_resources& measuring);
    // Removes a hook still installed, so the queue must outlive an installed CMenuXP.
    ~CMenuXP();
    CMenuXP(const CMenuXP&) = delete;
    CMenuXP& operator=(const CMenuXP&) = delete;

    // Takes the version code, counts the installation and installs the hook once.
    void InitializeHook();
    // Uncounts it; the last one releases every menu window and removes the hook.
    void UninitializeHook();
    int install_count() const { return install_count_; }
    bool hooked() const { return hook_ != 0; }
    int version() const { return version_; }

    void EnableMenuStyle(platform::ui::window_id frame, bool on);
    bool HasMenuStyle(platform::ui::window_id window) const;
    // The frame's menu bar owner-drawn, without images, when the frame has the style.
    void PrepareMenuBar(platform::ui::window_id frame, platform::ui::MenuModel* menu);
    // Converts the pop-up's items (nothing without `convert`), lends them the images of the
    // toolbars (the first that has the command), and writes each item's data.
    void PrepareMenu(platform::ui::MenuModel& menu, bool convert, bool menu_bar,
        const std::vector<const platform::ui::ToolBar*>& lenders);
    // The four menu messages of a frame (WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM,
    // WM_MENUCHAR), `lenders` the frame's toolbars in order; none for any other message,
    // and for WM_MENUCHAR of a menu not owner-drawn (the default handling's).
    std::optional<std::intptr_t> OnFrameMessage(const platform::ui::FrameWnd& frame, const platform::ui::message& received,
        const std::vector<const platform::ui::ToolBar*>& lenders);

    // WM_MEASUREITEM of a menu item.
    void MeasureItem(platform::ui::MEASUREITEMSTRUCT& request) const;
    // WM_DRAWITEM of a menu item of the frame.
    void DrawItem(const platform::ui::DRAWITEMSTRUCT& request, const platform::ui::FrameWnd& frame);
    // Paints one item into its rectangle; true only for an opened menu-bar item.
    bool DrawMenuItem(const CMenuItemXP& item, Canvas& canvas, const rect& area, bool selected, bool menu_bar,
        bool hot, bool inactive, bool no_accel);
    // WM_MENUCHAR: the position of the item whose mnemonic is the character, with MNC_EXECUTE
    // in the high word; 0 for none and for the system menu.
    std::intptr_t OnMenuChar(const platform::ui::MenuModel& menu, char character, unsigned flags) const;

    // The item at the position as measuring and painting read it.
    CMenuItemXP read_item(const platform::ui::MenuModel& menu, std::size_t position) const;
    // The screen rectangle of the menu-bar item whose drop-down opened last; empty for none.
    const rect& opened_item_rect() const { return opened_; }
    std::uint64_t paint_counter() const { return paint_counter_; }
    // The subclassed window's record; null for a window the hook did not take.
    CWndMenuXP* menu_window(platform::ui::window_id window) const;
    std::size_t menu_window_count() const { return windows_.size(); }
    // The sub-menus whose text or image is kept.
    std::size_t kept_submenu_count() const { return submenus_.size(); }
    platform::ui::MessageQueue& queue() const { return queue_; }
    platform::ui::UiHost& host() const { return host_; }

private:
    struct submenu_entry {
        std::weak_ptr<platform::ui::MenuModel> menu;
        std::string text;
        CImgDesc image;
    };
    // The widest label and shortcut of a prepared pop-up, kept whole: the item data holds the
    // shortcut's width in 8 bits only.
    struct menu_widths {
        int label = 0;
        int shortcut = 0;
    };

    void hook(const platform::ui::message& called);
    std::intptr_t menu_window_proc(const platform::ui::message& received);
    void release_window(platform::ui::window_id window);
    static CImgDesc lent_image(int command, const std::vector<const platform::ui::ToolBar*>& lenders);

    platform::ui::MessageQueue& queue_;
    platform::ui::UiHost& host_;
    const paint_resources& measuring_;
    int version_ = 0;
    int install_count_ = 0;
    int hook_ = 0;
    rect opened_;
    std::uint64_t paint_counter_ = 0;
    std::map<int, std::string> command_texts_;
    std::map<int, CImgDesc> command_images_;
    std::map<const platform::ui::MenuModel*, submenu_entry> submenus_;
    std::map<const platform::ui::MenuModel*, menu_widths> widths_;
    std::map<platform::ui::window_id, std::unique_ptr<CWndMenuXP>> windows_;
    std::map<platform::ui::window_id, platform::ui::window_handler> old_procs_;
};

}
