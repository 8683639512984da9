#pragma once

#include <cstdint>

namespace platform::ui {

// Window messages and notifications, with the platform's numbers.
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018; // wParam: shown (1) or hidden (0)
inline constexpr std::uint32_t WM_DRAWITEM = 0x002B;   // lParam: DRAWITEMSTRUCT*
inline constexpr std::uint32_t WM_MEASUREITEM = 0x002C; // lParam: MEASUREITEMSTRUCT*
inline constexpr std::uint32_t WM_WINDOWPOSCHANGING = 0x0046; // lParam: WINDOWPOS*
inline constexpr std::uint32_t WM_NOTIFY = 0x004E;
inline constexpr std::uint32_t WM_NCDESTROY = 0x0082;
inline constexpr std::uint32_t WM_NCCALCSIZE = 0x0083; // lParam: rect* (the window's, made the client's)
inline constexpr std::uint32_t WM_NCPAINT = 0x0085; // lParam: the paint_resources* to paint with
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr std::uint32_t WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr std::uint32_t WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
// A pop-up menu opens: wParam its menu (MenuModel*), lParam its position in the parent's
// menu (low word) and 1 in the high word for the system menu.
inline constexpr std::uint32_t WM_INITMENUPOPUP = 0x0117;
// A typed letter no item of the open menu answers by itself: wParam the character (low
// word) and the menu's flags (high word: MF_POPUP, MF_SYSMENU), lParam the menu.
inline constexpr std::uint32_t WM_MENUCHAR = 0x0120;
inline constexpr unsigned MF_POPUP = 0x0010;
inline constexpr unsigned MF_SYSMENU = 0x2000;
inline constexpr std::intptr_t MNC_EXECUTE = 2; // high word of WM_MENUCHAR's answer: choose the item
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
// wParam: the gfx::bitmap* to paint the window into, lParam: the paint_resources* to paint with.
inline constexpr std::uint32_t WM_PRINT = 0x0317;
// The message the platform sends a pop-up menu's window as it prepares it.
inline constexpr std::uint32_t MN_PREPAREWINDOW = 0x01E2;
// A WM_COMMAND reflected to the control that sent it, before its parent gets it.
inline constexpr std::uint32_t OCM_COMMAND = 0x2111;

// WM_WINDOWPOSCHANGING's proposal, which the window may change: the new place (screen
// coordinates for a pop-up) and size.
struct WINDOWPOS {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

// Messages to controls.
inline constexpr std::uint32_t EM_LIMITTEXT = 0x00C5;
inline constexpr std::uint32_t BM_GETCHECK = 0x00F0;
inline constexpr std::uint32_t BM_SETCHECK = 0x00F1;
inline constexpr std::uint32_t CB_SHOWDROPDOWN = 0x014F;
inline constexpr std::uint32_t CB_GETDROPPEDSTATE = 0x0157;

// Keys, as virtual key codes.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;

// Key flags of a mouse message's wParam.
inline constexpr std::uintptr_t MK_LBUTTON = 0x0001;
inline constexpr std::uintptr_t MK_RBUTTON = 0x0002;
inline constexpr std::uintptr_t MK_SHIFT = 0x0004;
inline constexpr std::uintptr_t MK_CONTROL = 0x0008;

// A point of a mouse message's lParam: x in the low word, y in the high word, each signed.
constexpr std::intptr_t point_lparam(int x, int y)
{
    return static_cast<std::intptr_t>(static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16));
}
constexpr int lparam_x(std::intptr_t lparam) { return static_cast<std::int16_t>(lparam & 0xFFFF); }
constexpr int lparam_y(std::intptr_t lparam) { return static_cast<std::int16_t>((lparam >> 16) & 0xFFFF); }

// Keyboard and mouse input, which a disabled window does not receive.
constexpr bool is_input_message(std::uint32_t id)
{
    return (id >= WM_KEYDOWN && id <= 0x0109) || (id >= WM_MOUSEMOVE && id <= 0x020E)
        || (id >= 0x00A0 && id <= 0x00AD);
}

// Edit, button and combo-box notifications (the high word of WM_COMMAND's wParam).
inline constexpr int BN_CLICKED = 0;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int EN_UPDATE = 0x0400;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int CBN_EDITCHANGE = 5;
inline constexpr int CBN_DROPDOWN = 7;
inline constexpr int CBN_CLOSEUP = 8;
inline constexpr int CBN_SELENDOK = 9;              // the user chose an item of the list
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int LBN_DBLCLK = 2;
inline constexpr int NM_CLICK = -2;                 // a click in a list view
inline constexpr int NM_RETURN = -4;                // Enter in a control
inline constexpr int LVN_COLUMNCLICK = -108;        // a click on a list view's column heading
inline constexpr int DTN_DATETIMECHANGE = -759;    // a date and time picker's new value

}
