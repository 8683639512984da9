/*
 * Shows the picture with the image-map areas over it, and turns mouse input and routed commands
 * into edits of those areas. Each area is a heap record in records_ paired by position with a
 * CShape in shapes_ that draws and hit-tests it. The shape holds a pointer to its record, and
 * unique_ptr keeps that pointer valid as the vector grows. read_map fills both vectors at initial
 * update; write_map copies the shapes' geometry into the records and writes them. Each edit sets
 * the document's modified flag, and capturing_, down_ and drag_handle_ carry a drag from press
 * through moves to release.
 */
#include "imagemap/kestrom_view.h"

#include "core/url/mailto.h"
#include "imagemap/map_file.h"
#include "platform/files/atomic_write.h"
#include "platform/strings/string_table.h"
#include "platform/ui/sys_colors.h"
#include "shell/link_dialogs/link_dialogs.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace imagemap {

using namespace platform::ui;

namespace {

// A map file larger than this is not a map the editor wrote; it is left unread.
constexpr std::uintmax_t largest_map_file = 16 * 1024 * 1024;

// A side of the picture as shown: as given, else set by the other side given alone in the
// picture's proportions (as a page shows it), else the picture's own.
int shown_side(int given, int other_given, int own, int other_own)
{
    if (given > 0)
        return given;
    // Example: given width 0, given height 50, picture 200 x 100: width = 200 * 50 / 100 = 100.
    // The product is taken in 64 bits so it cannot overflow before the division; a zero other_own
    // falls back to own.
    if (other_given > 0 && other_own > 0)
        return static_cast<int>(std::int64_t(own) * other_given / other_own);
    return own;
}

point point_of(const message& received)
{
    return {lparam_x(received.lparam), lparam_y(received.lparam)};
}

// The select tool makes no shape and gives null; OnMouseMove calls this only for the drawing
// tools.
std::unique_ptr<CShape> shape_for_tool(imagemap::tool chosen, area_record* record)
{
    switch (chosen) {
    case tool::rectangle:
        return make_shape(shape_kind::rectangle, record);
    case tool::circle:
        return make_shape(shape_kind::circle, record);
    case tool::polygon:
        return make_shape(shape_kind::polygon, record);
    case tool::select:
        break;
    }
    return nullptr;
}

// String 40020's "%x" and "%s" filled with the error's code and text.
std::string load_failure_text(std::string format, const platform::gfx::picture_load_error& error)
{
    // Sixteen bytes hold any unsigned in hex. Only the first "%x" and the first "%s" are replaced,
    // and the code goes in first, so a "%x" inside the reason stays as it is.
    char code[16];
    std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(error.code));
    if (auto at = format.find("%x"); at != std::string::npos)
        format.replace(at, 2, code);
    if (auto at = format.find("%s"); at != std::string::npos)
        format.replace(at, 2, error.reason);
    return format;
}

}

CKestromView::CKestromView(KestromContext& context) : context_(context)
{
    register_commands();
}

CKestromView::~CKestromView()
{
    // The window may already be gone with its owner; on_destroyed then has zeroed window_, or the
    // queue no longer knows the id.
    if (window_ != 0 && context_.queue.is_window(window_))
        context_.queue.destroy_window(window_);
}

void CKestromView::AttachFrame(Frame* frame)
{
    frame_ = dynamic_cast<FrameWnd*>(frame);
    // Only the first attach to a frame with a window makes the view's window; later calls just
    // update frame_, which is null for a frame that is not a FrameWnd.
    if (!frame_ || frame_->window() == 0 || window_ != 0)
        return;
    window_options options;
    options.owner = frame_->window();
    options.visible = true;
    options.bounds = frame_->view_place();
    // The callbacks capture this, so the window must not outlive the view: the destructor destroys
    // it, and on_destroyed zeroes window_ so no later call uses a dead id.
    options.handler = [this](const message& received) { return WindowProc(received); };
    options.on_destroyed = [this] { window_ = 0; };
    window_ = context_.queue.create_window(std::move(options));
}

void CKestromView::place(const rect& area)
{
    if (window_ == 0)
        return;
    context_.queue.move_window(window_, area);
    context_.queue.invalidate(window_);
}

bool CKestromView::OnInitialUpdate()
{
    load_picture();
    read_map();
    if (auto* document = GetDocument())
        document->SetModifiedFlag(false);
    if (window_ != 0)
        context_.queue.invalidate(window_);
    return true;
}

void CKestromView::load_picture()
{
    // A missing or failed picture leaves picture_ empty, and the display size then comes from the
    // command line, or is 0.
    picture_.reset();
    const auto& path = context_.settings.picture_path;
    if (path.empty())
        return;
    platform::gfx::picture_load_error error;
    picture_ = platform::gfx::bitmap::load(path, error);
    if (!picture_)
        context_.host.message_box(load_failure_text(context_.host.strings().text(IDS_LOAD_IMAGE_FAILED), error),
            MB_OK | MB_ICONEXCLAMATION);
}

void CKestromView::read_map()
{
    const auto& path = context_.settings.map_path;
    if (path.empty())
        return;
    std::error_code ec;
    // An error here, such as a missing file, means no map: unread_map_ stays false, so the first
    // save writes without asking.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return; // no map yet: the areas start empty
    // A file there that gives no map is kept from a silent save over it: the save asks first.
    unread_map_ = true;
    // An oversized file is neither read nor silently replaced, because unread_map_ stays true.
    if (size > largest_map_file) {
        if (context_.warn)
            context_.warn(path + " is larger than a map file can be; it was not read");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto contents = read_map_bytes(bytes);
    // An unopened file gives empty bytes, and the is_open check rejects them whatever
    // read_map_bytes made of them.
    if (!in.is_open() || in.bad() || !contents.readable) {
        if (context_.warn)
            context_.warn(path + " could not be read as a map; its areas are not shown");
        return;
    }
    unread_map_ = false;
    for (auto& record : contents.records) {
        records_.push_back(std::make_unique<area_record>(std::move(record)));
        // Each shape's kind comes from its record's shape word. sync_text(false) then runs in the
        // direction opposite to write_map's sync_text(true), which copies geometry into the
        // record.
        shapes_.push_back(make_shape(shape_kind_from_word(records_.back()->shape), records_.back().get()));
        shapes_.back()->sync_text(false);
    }
}

CKestromView::save_outcome CKestromView::write_map()
{
    const auto& path = context_.settings.map_path;
    if (path.empty()) {
        context_.host.message_box(IDS_NO_OUTPUT_FILE, MB_OK | MB_ICONEXCLAMATION);
        return save_outcome::no_path;
    }
    // Only a file that was there at start but gave no map makes the save ask; if that file has
    // since gone, the write goes ahead.
    if (unread_map_ && std::filesystem::exists(path)
        && context_.host.message_box(IDS_REPLACE_UNREAD_MAP, MB_YESNO | MB_ICONEXCLAMATION, {path}) != IDYES)
        return save_outcome::declined;
    std::vector<area_record> written;
    // Geometry goes into every record before the copy, so the file holds the shapes' current
    // positions.
    for (const auto& shape : shapes_)
        shape->sync_text(true);
    for (const auto& record : records_)
        written.push_back(*record);
    // Beside the target first, then renamed over it: a failed write leaves the old map. A map
    // already there keeps its permissions.
    struct stat existing {};
    // Only the permission bits are kept; a new file gets 0644.
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (const auto error = platform::files::atomic_write(path, write_map_file(written), mode)) {
        context_.host.message_box(IDS_MAP_NOT_WRITTEN, MB_OK | MB_ICONEXCLAMATION, {path + ": " + error.message()});
        return save_outcome::failed;
    }
    // Only a successful write clears unread_map_ and the modified flag; every other outcome leaves
    // both as they were.
    unread_map_ = false;
    if (auto* document = GetDocument())
        document->SetModifiedFlag(false);
    return save_outcome::written;
}

int CKestromView::display_width() const
{
    const auto& settings = context_.settings;
    // Without a picture both own sides are 0, so the size is the given sides, or 0.
    return shown_side(settings.display_width, settings.display_height, picture_ ? picture_->width() : 0,
        picture_ ? picture_->height() : 0);
}

int CKestromView::display_height() const
{
    const auto& settings = context_.settings;
    return shown_side(settings.display_height, settings.display_width, picture_ ? picture_->height() : 0,
        picture_ ? picture_->width() : 0);
}

CShape* CKestromView::selected_shape() const
{
    // Checked first, so the shape being dragged or drawn is the one reported.
    if (drag_handle_)
        return &drag_handle_->owner();
    for (const auto& shape : shapes_) {
        if (shape->selected())
            return shape.get();
    }
    return nullptr;
}

void CKestromView::repaint(const paint_box& box)
{
    // A box with no width or height, or any call before the window exists, is ignored.
    if (window_ != 0 && box.right > box.left && box.bottom > box.top)
        context_.queue.invalidate(window_, {box.left, box.top, box.right, box.bottom});
}

void CKestromView::set_modified()
{
    if (auto* document = GetDocument())
        document->SetModifiedFlag(true);
}

std::intptr_t CKestromView::WindowProc(const message& received)
{
    switch (received.id) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(point_of(received));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(point_of(received));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(point_of(received));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(point_of(received));
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(point_of(received));
        return 0;
    default:
        return 0;
    }
}

void CKestromView::OnPaint()
{
    auto& canvas = context_.queue.canvas(window_);
    const rect box = context_.queue.paint_box(window_);
    platform::gfx::painter painter(canvas, {box.left, box.top, box.right, box.bottom});
    painter.fill_rect({box.left, box.top, box.right, box.bottom},
        platform::gfx::opaque(system_colors().GetSysColor(COLOR_APPWORKSPACE)));
    if (picture_)
        painter.stretch(*picture_, {0, 0, display_width(), display_height()});
    // The selected shape is drawn last, so its handles sit above every other area.
    CShape* selected = selected_shape();
    for (const auto& shape : shapes_) {
        if (shape.get() != selected)
            shape->draw(painter);
    }
    if (selected)
        selected->draw(painter);
}

void CKestromView::OnLButtonDown(point p)
{
    // While a polygon is being drawn, each further press adds a vertex; continue_creation returns
    // the handle that then follows the mouse.
    if (capturing_ && tool_ == tool::polygon && drag_handle_) {
        auto& polygon = drag_handle_->owner();
        drag_handle_ = polygon.continue_creation(p);
        down_ = p;
        set_modified();
        repaint(polygon.region());
        return;
    }
    // The press captures the mouse, so moves and the release outside the window still arrive.
    context_.queue.set_capture(window_);
    capturing_ = true;
    down_ = p;
    // A drawing tool only records the press here; its shape is made on the first move away from
    // that point.
    if (tool_ != tool::select)
        return;
    if (CShape* selected = selected_shape()) {
        // A press on a handle of the current selection drags that handle and keeps the selection.
        if (auto* handle = selected->hit_test(p)) {
            drag_handle_ = handle;
            return;
        }
        repaint(selected->region()); // with its handles, before they go
        selected->set_selected(false);
    }
    // Shapes are tested from last to first, so where areas overlap the one drawn on top wins.
    for (auto shape = shapes_.rbegin(); shape != shapes_.rend(); ++shape) {
        if (auto* handle = (*shape)->hit_test(p)) {
            (*shape)->set_selected(true);
            repaint((*shape)->region());
            drag_handle_ = handle;
            return;
        }
    }
}

void CKestromView::OnMouseMove(point p)
{
    if (!capturing_ || p == down_)
        return;
    const rect client = context_.queue.bounds(window_);
    // Points outside the client area are ignored, so nothing is drawn or dragged past the window's
    // edge.
    if (p.x < 0 || p.y < 0 || p.x >= client.width() || p.y >= client.height())
        return;
    // With a drawing tool and no handle yet, the first move makes a new record and shape, starts
    // the shape at the press point and drags the handle continue_creation returns.
    if (!drag_handle_) {
        if (tool_ == tool::select)
            return;
        if (CShape* selected = selected_shape()) {
            repaint(selected->region());
            selected->set_selected(false);
        }
        records_.push_back(std::make_unique<area_record>());
        shapes_.push_back(shape_for_tool(tool_, records_.back().get()));
        CShape& shape = *shapes_.back();
        shape.set_selected(true);
        shape.start_creation(down_);
        drag_handle_ = shape.continue_creation(p);
    }
    set_modified();
    CShape& shape = drag_handle_->owner();
    // The old and new regions are both repainted, so the area's former place is cleared.
    const paint_box before = shape.region();
    drag_handle_->move_to(p);
    repaint(union_of(before, shape.region()));
}

void CKestromView::OnLButtonUp(point p)
{
    // A polygon stays in progress past the release; it ends on a double click or when another tool
    // is chosen.
    if (tool_ == tool::polygon)
        return;
    // A release at the press point is a click: the tool becomes select and the press is replayed,
    // so the click selects the area under it instead of drawing one.
    if (p == down_) {
        select_tool(tool::select);
        OnLButtonDown(p);
    }
    context_.queue.release_capture();
    capturing_ = false;
    drag_handle_ = nullptr;
}

void CKestromView::OnLButtonDblClk(point)
{
    finish_polygon();
    // Properties open only when no drag is under way; OnProperties itself does nothing for an area
    // without a link kind.
    if (selected_shape() && !capturing_)
        OnProperties();
}

// A polygon being drawn ends with the points it has.
void CKestromView::finish_polygon()
{
    if (capturing_ && tool_ == tool::polygon && drag_handle_) {
        context_.queue.release_capture();
        capturing_ = false;
        drag_handle_ = nullptr;
    }
}

void CKestromView::OnRButtonUp(point p)
{
    if (tool_ != tool::select)
        return;
    // A right click first ends any drag, then clears a selection it missed and selects the topmost
    // area under the point as the only one.
    context_.queue.release_capture();
    capturing_ = false;
    drag_handle_ = nullptr;
    if (CShape* selected = selected_shape(); selected && !selected->hit_test(p)) {
        repaint(selected->region());
        selected->set_selected(false);
    }
    for (auto shape = shapes_.rbegin(); shape != shapes_.rend(); ++shape) {
        if ((*shape)->hit_test(p)) {
            for (const auto& other : shapes_)
                other->set_selected(other == *shape);
            repaint((*shape)->region());
            break;
        }
    }
    // The popup is the first submenu of the context menu, with its items updated by this view's
    // router. Its screen point is the click point offset by the view's and the frame's bounds.
    auto menu = context_.menus.make(IDR_CONTEXT_MENU);
    if (!menu || menu->items().empty() || !menu->items().front().submenu)
        return;
    auto& items = *menu->items().front().submenu;
    commands_.update_menu(items);
    const rect frame_bounds = frame_ ? context_.queue.bounds(frame_->window()) : rect {};
    const rect view_bounds = context_.queue.bounds(window_);
    const int chosen = context_.host.track_popup_menu(items, frame_bounds.left + view_bounds.left + p.x,
        frame_bounds.top + view_bounds.top + p.y);
    if (chosen != 0 && frame_)
        frame_->OnCommand(chosen);
}

void CKestromView::select_tool(imagemap::tool chosen)
{
    // Another tool chosen while a polygon is drawn (from the toolbar, which keeps no capture
    // from it here) ends the polygon, as a double click would: its last point no longer
    // follows the mouse.
    finish_polygon();
    tool_ = chosen;
    if (window_ != 0)
        context_.queue.set_cursor(window_, chosen == tool::select ? cursor_shape::arrow : cursor_shape::cross);
}

void CKestromView::register_commands()
{
    auto& router = commands_;
    const std::pair<int, imagemap::tool> tools[] {{ID_TOOL_SELECT, tool::select}, {ID_TOOL_RECT, tool::rectangle},
        {ID_TOOL_CIRCLE, tool::circle}, {ID_TOOL_POLYGON, tool::polygon}};
    for (const auto& entry : tools) {
        const imagemap::tool chosen = entry.second;
        const int id = entry.first;
        // Each tool command sets the tool, and its item is checked only while that tool is
        // current.
        router.on_command(id, [this, chosen](int) { select_tool(chosen); });
        router.on_update(id, [this, chosen](CmdUI& ui) { ui.SetCheck(tool_ == chosen); });
    }
    const auto selected_record = [this]() -> area_record* {
        CShape* shape = selected_shape();
        return shape ? shape->record() : nullptr;
    };
    router.on_command(ID_EDIT_DELETE, [this](int) { OnDelete(); });
    router.on_update(ID_EDIT_DELETE, [selected_record](CmdUI& ui) { ui.Enable(selected_record() != nullptr); });
    router.on_command(ID_EDIT_PROPERTIES, [this](int) { OnProperties(); });
    router.on_update(ID_EDIT_PROPERTIES, [selected_record](CmdUI& ui) {
        const auto* record = selected_record();
        ui.Enable(record && record->has_kind());
    });
    router.on_command(ID_EDIT_DETACH, [this](int) { OnDetach(); });
    router.on_update(ID_EDIT_DETACH, [selected_record](CmdUI& ui) {
        const auto* record = selected_record();
        ui.Enable(record && record->has_link());
    });
    router.on_command(ID_INSERT_HYPERLINK, ID_INSERT_MAILTO,
        [this](int id) { OnInsertLink(static_cast<std::int32_t>(id - ID_INSERT_HYPERLINK + hyperlink)); });
    router.on_update(ID_INSERT_HYPERLINK, ID_INSERT_MAILTO, [selected_record](CmdUI& ui) {
        const auto* record = selected_record();
        ui.Enable(record && !record->has_link());
    });
    router.on_command(ID_FILE_SAVE_AND_EXIT, [this](int) {
        // The close is posted only after a successful write, so a declined or failed save keeps
        // the editor open.
        if (write_map() == save_outcome::written && frame_)
            context_.queue.post(frame_->window(), WM_CLOSE);
    });
}

void CKestromView::OnDelete()
{
    CShape* selected = selected_shape();
    if (!selected || !selected->record())
        return;
    repaint(selected->region());
    // The record is cleared but stays in records_, and the shape is replaced by a default CShape,
    // so both vectors keep the same length.
    selected->record()->clear();
    drag_handle_ = nullptr;
    for (auto& shape : shapes_) {
        if (shape.get() == selected)
            shape = std::make_unique<CShape>();
    }
    set_modified();
}

void CKestromView::OnDetach()
{
    CShape* selected = selected_shape();
    if (!selected || !selected->record() || !selected->record()->has_link())
        return;
    // The area stays: its shape word and coords come back from its geometry on save.
    selected->record()->clear();
    selected->sync_text(true);
    set_modified();
}

void CKestromView::OnInsertLink(std::int32_t kind)
{
    CShape* selected = selected_shape();
    if (!selected || !selected->record() || selected->record()->has_link())
        return;
    edit_link(kind, *selected->record());
}

void CKestromView::OnProperties()
{
    CShape* selected = selected_shape();
    if (!selected || !selected->record() || !selected->record()->has_kind())
        return;
    // Properties reopen the dialog of the link's own kind.
    edit_link(selected->record()->kind, *selected->record());
}

bool CKestromView::edit_link(std::int32_t kind, area_record& record)
{
    auto& host = context_.host;
    std::string target;
    std::string alt;
    switch (kind) {
    case hyperlink:
    case click_to: {
        const auto& caption = host.strings().text(IDS_HYPERLINK_CAPTION);
        // Hyperlink and click-to share one dialog; only a hyperlink passes the caption string.
        shell::CClickToDialog dialog(context_.dialogs.get(IDD_CLICK_TO), host, kind == hyperlink ? caption.c_str() : nullptr);
        dialog.destination = record.href;
        dialog.alternate_text = record.alt;
        if (dialog.DoModal() != IDOK)
            return false;
        target = dialog.destination;
        alt = dialog.alternate_text;
        break;
    }
    case pull_file: {
        shell::CPullFileDialog dialog(context_.dialogs.get(IDD_PULL_FILE), host);
        dialog.pull_source = record.href;
        dialog.alternate_text = record.alt;
        // The hosted-outside box starts checked when the current target holds "://".
        dialog.hosted_outside = record.href.find("://") != std::string::npos ? 1 : 0;
        if (dialog.DoModal() != IDOK)
            return false;
        target = dialog.pull_source;
        alt = dialog.alternate_text;
        break;
    }
    case mail_to: {
        shell::CMailToDialog dialog(context_.dialogs.get(IDD_MAIL_TO), host);
        // A mail link is split into address and subject for the dialog, and joined again on OK.
        auto link = core::read_mailto(record.href);
        dialog.email_address = link.address;
        dialog.subject = link.subject;
        dialog.alternate_text = record.alt;
        if (dialog.DoModal() != IDOK)
            return false;
        link.address = dialog.email_address;
        link.subject = dialog.subject;
        target = core::write_mailto(link);
        alt = dialog.alternate_text;
        break;
    }
    default:
        // An unknown kind opens nothing and changes nothing.
        return false;
    }
    // The record changes only after OK; a cancelled dialog returns false and leaves it untouched.
    record.alt = std::move(alt);
    record.href = std::move(target);
    record.kind = kind;
    set_modified();
    return true;
}

}
