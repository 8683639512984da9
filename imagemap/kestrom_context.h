#pragma once

#include "imagemap/command_line.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/frame_resources.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui_host.h"
#include "widgets/menu_xp.h"

#include <functional>
#include <string>

namespace imagemap {

// Resource ids and commands of the image-map editor.
inline constexpr unsigned IDR_MAINFRAME = 128;
inline constexpr int IDR_CONTEXT_MENU = 138;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_PULL_FILE = 139;
inline constexpr int IDD_CLICK_TO = 140;
inline constexpr int IDD_MAIL_TO = 154;
inline constexpr int IDR_TOOLS = 31000;
inline constexpr int IDR_OBJECTS = 31001;
inline constexpr int ID_TOOL_SELECT = 32772;
inline constexpr int ID_TOOL_RECT = 32773;
inline constexpr int ID_TOOL_CIRCLE = 32774;
inline constexpr int ID_TOOL_POLYGON = 32775;
inline constexpr int ID_EDIT_DELETE = 32776;
inline constexpr int ID_EDIT_PROPERTIES = 32777;
inline constexpr int ID_EDIT_DETACH = 32778;
inline constexpr int ID_INSERT_HYPERLINK = 40001;
inline constexpr int ID_INSERT_PULLFILE = 40002;
inline constexpr int ID_INSERT_CLICKTO = 40003;
inline constexpr int ID_INSERT_MAILTO = 40004;
inline constexpr int ID_FILE_SAVE_AND_EXIT = 57603;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_HELP_FINDER = 57667;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr unsigned IDS_APP_TITLE = 57344;
inline constexpr unsigned IDS_HYPERLINK_CAPTION = 40009;
inline constexpr unsigned IDS_NO_OUTPUT_FILE = 40010;
inline constexpr unsigned IDS_SAVE_CHANGES = 40011;
inline constexpr unsigned IDS_LOAD_IMAGE_FAILED = 40020;
inline constexpr unsigned IDS_MAP_NOT_WRITTEN = 40021;
inline constexpr unsigned IDS_REPLACE_UNREAD_MAP = 40022;

// What the editor's objects share: the user-interface thread's queue and host, the
// resources, the command line's settings and the terminal.
struct KestromContext {
    platform::ui::MessageQueue& queue;
    platform::ui::UiHost& host;
    const platform::ui::DialogTemplates& dialogs;
    const platform::ui::MenuResources& menus;
    const platform::ui::ToolbarResources& toolbars;
    kestrom_settings settings {};
    std::function<void(const std::string&)> warn {}; // one line for the terminal
    // The XP-style menus of the frame; none: the menus keep the system's look.
    widgets::CMenuXP* menu_look = nullptr;
    // The folder of the toolbars' image strips (toolbar-<id>.png); empty: the buttons have none.
    std::string bitmaps {};
};

}
