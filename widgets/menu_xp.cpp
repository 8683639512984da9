/*
 * Gives a frame's menus a flat owner-drawn look. PrepareMenu marks items owner-drawn, stores each
 * command's or sub-menu's text and lent toolbar image in maps, and packs the height and widths
 * into item data. MeasureItem unpacks that data, and DrawItem reads each item back through
 * read_item to paint it. A call hook, installed by InitializeHook, subclasses the pop-up menu
 * windows of styled frames, keeping the previous procedure in old_procs_ and a CWndMenuXP record
 * in windows_. menu_window_proc forwards every message to that saved procedure, and release_window
 * undoes the subclass when the window hides or is destroyed, or when the last UninitializeHook
 * runs.
 */
#include "widgets/menu_xp.h"

#include "platform/ui/frame_wnd.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/windows_version.h"
#include "widgets/colors.h"
#include "widgets/image_drawing.h"
#include "widgets/menu_window_xp.h"

#include <algorithm>

namespace widgets {

using namespace platform::ui;

namespace {

// The label column starts 30 pixels in; images and check boxes sit in the 22-pixel column.
constexpr int label_column = 30;
constexpr int image_column = 22;
constexpr int shortcut_margin = 12;
constexpr int menu_bar_margin = 4;

// Removes only the first '&', so "&File" measures as "File"; the label is measured without the
// mnemonic marker that drawing turns into an underline.
std::string without_first_prefix(std::string_view label)
{
    std::string text(label);
    if (auto amp = text.find('&'); amp != std::string::npos)
        text.erase(amp, 1);
    return text;
}

// ASCII-only upper case, used to compare mnemonic letters without regard to case; any other byte
// is returned as it is.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The check mark: a tick 7 pixels square, in the text colour.
void draw_check_mark(Canvas& canvas, int left, int top, int bottom, color ink)
{
    static constexpr std::string_view tick[] = {
        "......#",
        ".....##",
        "#...###",
        "##.###.",
        "#####..",
        ".###...",
        "..#....",
    };
    // Centres the 7-row tick vertically; for left 0, top 3 and bottom 20, the tick starts at x 4
    // and y 3 + (20 - 3 - 7) / 2 = 8.
    const int x = left + 4;
    const int y = top + (bottom - top - 7) / 2;
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 7; ++column) {
            if (tick[row][static_cast<std::size_t>(column)] == '#')
                canvas.set_pixel(x + column, y + row, ink);
        }
    }
}
}

std::string_view CMenuItemXP::label() const
{
    std::string_view all(text);
    // For "Open\tCtrl+O" this gives "Open"; without a tab, find returns npos and substr keeps the
    // whole text.
    return all.substr(0, all.find('\t'));
}

std::string_view CMenuItemXP::shortcut() const
{
    std::string_view all(text);
    auto tab = all.find('\t');
    return tab == std::string_view::npos ? std::string_view() : all.substr(tab + 1);
}

// Only references are stored, so the queue, host and measuring resources must outlive this object.
CMenuXP::CMenuXP(MessageQueue& queue, UiHost& host, const paint_resources& measuring)
    : queue_(queue), host_(host), measuring_(measuring)
{
}

CMenuXP::~CMenuXP()
{
    if (install_count_ > 0) {
        // Forces the count to one so that a single UninitializeHook releases every window and
        // removes the hook, however many installations were counted.
        install_count_ = 1;
        UninitializeHook();
    }
}

void CMenuXP::InitializeHook()
{
    // The version is read again on every installation, and menu_window_proc uses it to decide
    // whether to reserve room for the shadow.
    version_ = get_windows_version(host_);
    ++install_count_;
    // The hook is added only once, however many times this is called; later calls only raise the
    // count.
    if (hook_ == 0)
        hook_ = queue_.add_call_hook([this](const message& called) { hook(called); });
}

void CMenuXP::UninitializeHook()
{
    // Extra calls at zero do nothing, so the count never goes negative.
    if (install_count_ == 0)
        return;
    if (--install_count_ > 0)
        return;
    // release_window erases the front entry of windows_ each time, so this loop ends once every
    // subclassed window has its old procedure back.
    while (!windows_.empty())
        release_window(windows_.begin()->first);
    if (hook_ != 0) {
        queue_.remove_call_hook(hook_);
        hook_ = 0;
    }
}

void CMenuXP::EnableMenuStyle(window_id frame, bool on)
{
    // Only the property's presence matters; HasMenuStyle treats any nonzero value as styled.
    if (on)
        (void)queue_.set_property(frame, menu_style_property, 1);
    else
        queue_.remove_property(frame, menu_style_property);
}

bool CMenuXP::HasMenuStyle(window_id window) const
{
    return window != 0 && queue_.get_property(window, menu_style_property) != 0;
}

void CMenuXP::PrepareMenuBar(window_id frame, MenuModel* menu)
{
    if (menu && HasMenuStyle(frame))
        PrepareMenu(*menu, true, true, {});
}

std::optional<std::intptr_t> CMenuXP::OnFrameMessage(const FrameWnd& frame, const message& received,
    const std::vector<const ToolBar*>& lenders)
{
    switch (received.id) {
    case WM_INITMENUPOPUP: {
        auto* menu = reinterpret_cast<MenuModel*>(received.wparam);
        // A nonzero high word in lparam marks the window menu, which is prepared without
        // conversion and so keeps its default look.
        const bool system_menu = ((received.lparam >> 16) & 0xFFFF) != 0;
        if (menu)
            PrepareMenu(*menu, HasMenuStyle(frame.window()) && !system_menu, false, lenders);
        return 0;
    }
    case WM_MEASUREITEM:
        if (auto* request = reinterpret_cast<MEASUREITEMSTRUCT*>(received.lparam))
            MeasureItem(*request);
        return 1;
    case WM_DRAWITEM:
        if (const auto* request = reinterpret_cast<const DRAWITEMSTRUCT*>(received.lparam))
            DrawItem(*request, frame);
        return 1;
    case WM_MENUCHAR: {
        const auto* menu = reinterpret_cast<const MenuModel*>(received.lparam);
        // The first item stands for the whole menu: if it was not converted, the platform's
        // default mnemonic handling is left to run.
        if (!menu || menu->count() == 0 || !menu->items().front().owner_drawn)
            return std::nullopt;
        // The low word of wparam holds the typed character and the high word holds the menu flags.
        return OnMenuChar(*menu, static_cast<char>(received.wparam & 0xFFFF), static_cast<unsigned>((received.wparam >> 16) & 0xFFFF));
    }
    default:
        return std::nullopt;
    }
}

CImgDesc CMenuXP::lent_image(int command, const std::vector<const ToolBar*>& lenders)
{
    for (const auto* bar : lenders) {
        // The first toolbar that has the command and gives its button an image wins; an empty
        // CImgDesc has index -1 and means no image.
        int index = bar->CommandToIndex(command);
        if (index >= 0 && bar->button(index).image != -1)
            return {bar->GetImageList(), bar->button(index).image};
    }
    return {};
}

void CMenuXP::PrepareMenu(MenuModel& menu, bool convert, bool menu_bar, const std::vector<const ToolBar*>& lenders)
{
    if (!convert)
        return;
    // Drops entries whose menu no longer exists, so pointer keys of destroyed sub-menus do not
    // pile up.
    std::erase_if(submenus_, [](const auto& entry) { return entry.second.menu.expired(); });

    CDisplayIC measuring(measuring_);
    const int font_height = measuring.metrics().height;
    // With a 13-pixel font, max(15, 16) + 4 gives 20-pixel items, and 13 / 2 + 2 gives 8-pixel
    // separators.
    const int item_height = std::max(font_height + 2, 16) + 4;
    const int separator_height = font_height / 2 + 2;

    for (std::size_t i = 0; i < menu.count(); ++i) {
        MenuItem& item = menu.at(i);
        // Items converted in an earlier call keep their stored text and image. Menu-bar items that
        // show a bitmap are never converted.
        if (item.owner_drawn || (menu_bar && item.bitmap))
            continue;
        item.owner_drawn = true;
        if (menu_bar) {
            auto picture = platform::gfx::bitmap::blank(1, 1);
            Canvas canvas(picture, measuring_);
            rect area {0, 0, 1000, 0};
            // DT_CALCRECT only measures on the 1x1 picture. The width goes into bits 16-31 and the
            // low byte stays 0, which is how MeasureItem and DrawItem recognise a menu-bar item.
            canvas.draw_text(item.text, area, DT_CALCRECT | DT_SINGLELINE);
            item.data = static_cast<std::uint32_t>(std::clamp(area.width(), 0, 0xFFFF)) << 16;
        }
        if (item.separator())
            continue;
        // Menu-bar items never get images; pop-up items borrow them from the frame's toolbars.
        const CImgDesc image = menu_bar ? CImgDesc {} : lent_image(item.id, lenders);
        if (item.submenu) {
            // Sub-menus are keyed by their menu and commands by their id, so items sharing one id
            // share one text and image.
            auto& entry = submenus_[item.submenu.get()];
            entry.menu = item.submenu;
            entry.text = item.text;
            if (image.index != -1)
                entry.image = image;
        } else {
            command_texts_[item.id] = item.text;
            if (image.index != -1)
                command_images_[item.id] = image;
        }
    }
    if (menu_bar)
        return;

    menu_widths widest;
    std::vector<CMenuItemXP> records;
    for (std::size_t i = 0; i < menu.count(); ++i) {
        // read_item fills the text from the maps written above, so this also covers items that an
        // earlier call converted.
        records.push_back(read_item(menu, i));
        const auto& record = records.back();
        if (record.is_separator)
            continue;
        // The font is reset for every item so that the bold weight of a default item does not
        // carry over to the next one.
        measuring.SelectFont(platform::gfx::default_gui_font());
        if (record.is_default) {
            auto bold = measuring.font();
            bold.weight = 700;
            measuring.SelectFont(bold);
        }
        widest.label = std::max(widest.label, measuring.text_extent(without_first_prefix(record.label())).width);
        widest.shortcut = std::max(widest.shortcut, measuring.text_extent(record.shortcut()).width);
    }
    // Keeping the full widths matters: for a 300-pixel shortcut the item data keeps only 300 &
    // 0xFF = 44.
    widths_[&menu] = widest;
    for (std::size_t i = 0; i < menu.count(); ++i) {
        // records[i] lines up with position i, and every item of the pop-up gets its data here,
        // including items skipped in the first loop.
        menu.at(i).data = records[i].is_separator ? static_cast<std::uint32_t>(separator_height)
                                                  : popup_item_data(item_height, widest.shortcut, widest.label);
    }
}

CMenuItemXP CMenuXP::read_item(const MenuModel& menu, std::size_t position) const
{
    const MenuItem& item = menu.items().at(position);
    CMenuItemXP record;
    record.id = item.id;
    // Text and image come only from the maps, so an item never prepared reads back with empty text
    // and is painted without a label.
    record.data = item.data;
    record.is_separator = item.separator();
    record.checked = item.checked;
    record.disabled = !item.enabled;
    record.is_default = item.default_item;
    record.owner_drawn = item.owner_drawn;
    if (record.is_separator)
        return record;
    if (item.submenu) {
        if (auto found = submenus_.find(item.submenu.get()); found != submenus_.end()) {
            record.text = found->second.text;
            record.image = found->second.image;
        }
    } else {
        if (auto found = command_texts_.find(item.id); found != command_texts_.end())
            record.text = found->second;
        if (auto found = command_images_.find(item.id); found != command_images_.end())
            record.image = found->second;
    }
    return record;
}

void CMenuXP::MeasureItem(MEASUREITEMSTRUCT& request) const
{
    if (request.CtlType != ODT_MENU)
        return;
    const std::uint32_t data = request.itemData;
    request.itemHeight = static_cast<int>(data & 0xFF);
    // A low byte of 0 marks a menu-bar item: its width is its text width plus the 4-pixel margin.
    if (request.itemHeight == 0) {
        request.itemWidth = static_cast<int>(data >> 16) + menu_bar_margin;
        return;
    }
    int label = static_cast<int>(data >> 16);
    int shortcut = static_cast<int>((data >> 8) & 0xFF);
    if (auto known = widths_.find(request.menu); known != widths_.end()) {
        label = known->second.label;
        shortcut = known->second.shortcut;
    }
    // With a 90-pixel label and a 40-pixel shortcut, the width is 90 + 40 + 30 + 12 = 172.
    request.itemWidth = label + shortcut + label_column + shortcut_margin;
}

void CMenuXP::DrawItem(const DRAWITEMSTRUCT& request, const FrameWnd& frame)
{
    // Requests without a picture, resources or menu, or with a position beyond the menu, are
    // ignored.
    if (request.CtlType != ODT_MENU || !request.picture || !request.resources || !request.menu
        || request.position >= request.menu->count())
        return;
    const CMenuItemXP item = read_item(*request.menu, request.position);
    bool opened = false;
    {
        Canvas target(*request.picture, *request.resources);
        CBufferDC buffer(target, request.rcItem);
        scoped_stock_object font(buffer.canvas(), stock_object::default_gui_font);
        opened = DrawMenuItem(item, buffer.canvas(), request.rcItem, (request.itemState & ODS_SELECTED) != 0,
            (item.data & 0xFF) == 0, (request.itemState & ODS_HOTLIGHT) != 0, (request.itemState & ODS_INACTIVE) != 0,
            (request.itemState & ODS_NOACCEL) != 0);
    }
    // DrawMenuItem left opened_ in the item's coordinates. It is shifted by the given screen
    // origin, or else mapped from the frame's client area.
    if (opened && request.screen_origin) {
        const auto [x, y] = *request.screen_origin;
        opened_ = {opened_.left + x, opened_.top + y, opened_.right + x, opened_.bottom + y};
    } else if (opened) {
        opened_ = frame.client_to_screen(opened_);
    }
    // Counts each drawn item; menu_window_proc compares it before and after WM_PRINT to learn
    // whether items were painted.
    ++paint_counter_;
}

bool CMenuXP::DrawMenuItem(const CMenuItemXP& item, Canvas& canvas, const rect& area, bool selected, bool menu_bar,
    bool hot, bool inactive, bool no_accel)
{
    if (item.disabled)
        selected = false;
    const color face = canvas.sys_color(COLOR_BTNFACE);
    const color highlight = canvas.sys_color(COLOR_HIGHLIGHT);
    const rect strip {area.right - menu_bar_margin, area.top, area.right, area.bottom};
    bool opened = false;

    if (menu_bar && selected) {
        const rect box {area.left, area.top, area.right - menu_bar_margin, area.bottom};
        {
            scoped_pen pen(canvas, canvas.sys_color(COLOR_3DDKSHADOW));
            scoped_brush brush(canvas, adjust_color_hls(face, 20, 0));
            canvas.Rectangle(box);
        }
        opened_ = box;
        canvas.fill(strip, face);
        // Shades the four columns at the item's right edge, k = 0 being the outermost. They start
        // at top + 6, top + 5, top + 4 and top + 4, which rounds the shadow's upper end; each
        // pixel is darkened by a factor taken from its row offset and its column.
        for (int k = 0; k < 4; ++k) {
            const int x = area.right - 1 - k;
            for (int y = area.top + 4 + std::max(2 - k, 0); y < area.bottom; ++y) {
                if (auto value = canvas.get_pixel(x, y))
                    canvas.set_pixel(x, y, shade(*value, shadow_factor(y - (area.top + 4), k)));
            }
        }
        opened = true;
    } else if (selected || (hot && !inactive)) {
        // On the menu bar the right 4-pixel strip is left out of the highlight and filled with the
        // face colour.
        const rect box {area.left, area.top, menu_bar ? area.right - menu_bar_margin : area.right, area.bottom};
        scoped_pen pen(canvas, highlight);
        scoped_brush brush(canvas, item.disabled ? adjust_color_hls(face, 73, 0) : adjust_color_hls(highlight, 70, -57));
        canvas.Rectangle(box);
        if (menu_bar)
            canvas.fill(strip, face);
    } else if (menu_bar) {
        canvas.fill(area, face);
    } else {
        // The image column and the label area of an idle pop-up item get two different shades of
        // the face colour.
        canvas.fill({area.left, area.top, image_column, area.bottom}, adjust_color_hls(face, 20, 0));
        canvas.fill({image_column, area.top, area.right, area.bottom}, adjust_color_hls(face, 75, 0));
    }

    if (item.is_separator) {
        const int row = (area.top + area.bottom) / 2;
        scoped_pen pen(canvas, adjust_color_hls(face, -18, 0));
        // The separator line starts at the label column, so it leaves the image column empty.
        canvas.line({area.left + label_column, row}, {area.right - 1, row});
        return opened;
    }
    const std::string_view label = item.label();
    if (label.empty())
        return opened;

    // Inactive menus take priority over disabled items, and disabled items over the normal menu
    // text colour.
    const color ink = inactive ? canvas.sys_color(COLOR_BTNSHADOW)
        : item.disabled        ? adjust_color_hls(face, -18, 0)
                               : canvas.sys_color(COLOR_MENUTEXT);
    scoped_text_color text_color(canvas, ink);
    // The previous background mode is restored before every return below this line.
    const auto previous_mode = canvas.SetBkMode(background_mode::transparent);
    // The platform's keyboard cues are always on here, so mnemonics stay underlined.
    (void)no_accel;
    if (menu_bar) {
        rect box {area.left, area.top, area.right - menu_bar_margin, area.bottom};
        // Menu-bar labels are centred in the item without the shadow strip.
        canvas.draw_text(label, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        canvas.SetBkMode(previous_mode);
        return opened;
    }
    {
        scoped_font_weight weight(canvas, item.is_default);
        rect box {label_column, area.top, area.right, area.bottom};
        canvas.draw_text(label, box, DT_VCENTER | DT_SINGLELINE);
        if (!item.shortcut().empty()) {
            // The shortcut is right-aligned 12 pixels in from the item's right edge, on the same
            // row as the label.
            rect right {label_column, area.top, area.right - shortcut_margin, area.bottom};
            canvas.draw_text(item.shortcut(), right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
    }

    color box_fill = adjust_color_hls(highlight, 70, -57);
    if (item.checked) {
        if (item.disabled)
            box_fill = adjust_color_hls(face, 73, 0);
        else if (selected)
            box_fill = adjust_color_hls(highlight, 50, -50);
        scoped_pen pen(canvas, highlight);
        scoped_brush brush(canvas, box_fill);
        // The check box is 19 pixels wide and 2 pixels shorter than the item, and sits behind any
        // image.
        canvas.Rectangle({area.left + 1, area.top + 1, area.left + 20, area.bottom - 1});
    }
    const bool has_image = item.image.list && item.image.index != -1;
    if (has_image) {
        const auto& images = *item.image.list;
        if (item.disabled) {
            // A disabled image is drawn only as a flat silhouette.
            draw_list_silhouette(canvas, images, item.image.index, area.left + 2, area.top + 2, adjust_color_hls(face, -27, 0));
        } else if (selected && !item.checked) {
            // A selected, unchecked image gets a silhouette at offset 3 with the image itself at
            // offset 1, so it appears raised; otherwise it is drawn at offset 2.
            draw_list_silhouette(canvas, images, item.image.index, area.left + 3, area.top + 3,
                adjust_color_hls(highlight, 50, -66));
            draw_list_image(canvas, images, item.image.index, area.left + 1, area.top + 1);
        } else {
            draw_list_image(canvas, images, item.image.index, area.left + 2, area.top + 2);
        }
    } else if (item.checked) {
        // A checked item without an image shows the tick, drawn in the text colour.
        draw_check_mark(canvas, area.left + 5, area.top + 3, area.bottom, ink);
    }
    canvas.SetBkMode(previous_mode);
    return opened;
}

std::intptr_t CMenuXP::OnMenuChar(const MenuModel& menu, char character, unsigned flags) const
{
    // Only flags of 0, or a pop-up that is not the system menu, are answered; everything else gets
    // 0.
    if (flags != 0 && !((flags & MF_POPUP) != 0 && (flags & MF_SYSMENU) == 0))
        return 0;
    const char wanted = upper(character);
    for (std::size_t position = 0; position < menu.count(); ++position) {
        const CMenuItemXP item = read_item(menu, position);
        const std::string_view label = item.label();
        // Scans backwards from size - 1, so label[i + 1] always exists. For "&Open" and 'o', i = 0
        // matches upper('O'), while in "a&&b" the '&' before 'b' follows another '&' and is
        // skipped.
        for (std::size_t i = label.size() >= 2 ? label.size() - 1 : 0; i-- > 0;) {
            if (label[i] == '&' && upper(label[i + 1]) == wanted && (i == 0 || label[i - 1] != '&'))
                return static_cast<std::intptr_t>(position) | (MNC_EXECUTE << 16);
        }
    }
    return 0;
}

void CMenuXP::hook(const message& called)
{
    // A menu window can send both messages, so the property checked below keeps it from being
    // subclassed twice.
    if (called.id != WM_CREATE && called.id != MN_PREPAREWINDOW)
        return;
    // Only pop-ups opened while a styled window is in the foreground are taken.
    if (!HasMenuStyle(queue_.foreground_window()))
        return;
    // The class name has no letters, so comparing it exactly ignores case too.
    if (queue_.class_name(called.window) != menu_window_class)
        return;
    auto& record = windows_[called.window];
    // The record is created once per window and kept until release_window erases it.
    if (!record)
        record = std::make_unique<CWndMenuXP>(*this, called.window);
    if (queue_.get_property(called.window, old_proc_property) != 0)
        return;
    auto previous = queue_.subclass_window(called.window, [this](const message& received) { return menu_window_proc(received); });
    if (!previous) {
        // Nothing to pass the messages on to: the window keeps its own procedure.
        queue_.subclass_window(called.window, std::move(previous));
        return;
    }
    // The property marks the window as subclassed; release_window clears it together with the
    // saved procedure.
    old_procs_[called.window] = std::move(previous);
    (void)queue_.set_property(called.window, old_proc_property, 1);
}

std::intptr_t CMenuXP::menu_window_proc(const message& received)
{
    const window_id window = received.window;
    auto found = old_procs_.find(window);
    // Messages for a window without a saved procedure get 0.
    if (found == old_procs_.end())
        return 0;
    // A copy: releasing the window below drops the stored one.
    const window_handler previous = found->second;
    CWndMenuXP* record = menu_window(window);
    if (received.id == WM_NCCALCSIZE) {
        // The saved procedure computes the client area first. Before XP it is then shrunk by 4
        // pixels each way to leave room for the drawn shadow, and the result feeds capture_area.
        const auto answer = previous(received);
        if (auto* area = reinterpret_cast<rect*>(received.lparam)) {
            if (version_ < windows_xp) {
                area->right -= 4;
                area->bottom -= 4;
            }
            if (record)
                record->set_client_size(area->width(), area->height());
        }
        return answer;
    }
    if (!record)
        return previous(received);
    switch (received.id) {
    case WM_NCPAINT:
        if (const auto* resources = reinterpret_cast<const paint_resources*>(received.lparam)) {
            // The border is painted here in place of the default non-client painting, which is
            // never passed on.
            Canvas canvas(queue_.canvas(window), *resources);
            record->OnNcPaint(canvas, queue_.bounds(window));
        }
        return 0;
    case WM_PRINT: {
        const auto before = paint_counter_;
        const auto answer = previous(received);
        auto* picture = reinterpret_cast<platform::gfx::bitmap*>(received.wparam);
        const auto* resources = reinterpret_cast<const paint_resources*>(received.lparam);
        // The record is looked up again because the saved procedure may have released the window,
        // and the pointer taken earlier would then be stale.
        if (picture && resources && menu_window(window)) {
            Canvas canvas(*picture, *resources);
            const rect bounds = queue_.bounds(window);
            menu_window(window)->OnPrint(canvas, bounds.width(), bounds.height(), paint_counter_ != before);
        }
        return answer;
    }
    case WM_NCDESTROY:
        // The window is released first; the local copy of the procedure is still valid for the
        // final call.
        release_window(window);
        return previous(received);
    case WM_ERASEBKGND:
        // The capture happens only before the window becomes visible, so it holds the screen under
        // the menu and its shadow area, not the menu itself.
        if (!queue_.is_visible(window))
            record->capture_background(grab_screen_bitmap(host_, record->capture_area()));
        return previous(received);
    case WM_SHOWWINDOW:
        // A window being hidden (wparam 0) is released before its procedure sees the message.
        if (received.wparam == 0)
            release_window(window);
        return previous(received);
    case WM_WINDOWPOSCHANGING:
        if (auto* place = reinterpret_cast<WINDOWPOS*>(received.lparam))
            record->adjust_position(place->x, place->y, place->cx, place->cy);
        return previous(received);
    default:
        return previous(received);
    }
}

void CMenuXP::release_window(window_id window)
{
    if (auto found = old_procs_.find(window); found != old_procs_.end()) {
        // Puts the saved procedure back before dropping it, so the window keeps working without
        // this object.
        queue_.subclass_window(window, std::move(found->second));
        old_procs_.erase(found);
    }
    queue_.remove_property(window, old_proc_property);
    windows_.erase(window);
}

CWndMenuXP* CMenuXP::menu_window(window_id window) const
{
    auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : found->second.get();
}

}
