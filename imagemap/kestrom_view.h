#pragma once

// The view of the image-map editor: the picture stretched to the display size with the
// areas over it, the mouse rules that draw, select, move, reshape and link them, the
// commands of the areas, and the map file read at start and written on "Save and Exit".

#include "imagemap/kestrom_context.h"
#include "imagemap/shapes.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/command_router.h"
#include "platform/ui/doc_manager.h"
#include "platform/ui/frame_wnd.h"

#include <memory>
#include <optional>
#include <vector>

namespace imagemap {

enum class tool { select = 0, rectangle = 1, circle = 2, polygon = 3 };

class CKestromView final : public platform::ui::View {
public:
    explicit CKestromView(KestromContext& context);
    ~CKestromView() override;
    CKestromView(const CKestromView&) = delete;
    CKestromView& operator=(const CKestromView&) = delete;

    // The view's window is made in the frame's view place.
    void AttachFrame(platform::ui::Frame* frame) override;
    std::uintptr_t window() const override { return window_; }
    // Loads the picture and reads the map; the document is then unmodified.
    bool OnInitialUpdate() override;
    // The frame's client area left to the view.
    void place(const platform::ui::rect& area);

    platform::ui::CommandRouter& commands() { return commands_; }

    enum class save_outcome { written, no_path, failed, declined };
    // Writes every area to the map file (the document is then unmodified); without a map
    // path, or when the file cannot be written, the user is told and nothing changes. A file
    // that was there but gave no map at start is replaced only when the user says so.
    save_outcome write_map();

    // What the view shows, for its frame and tests.
    imagemap::tool current_tool() const { return tool_; }
    const std::vector<std::unique_ptr<CShape>>& shapes() const { return shapes_; }
    const std::vector<std::unique_ptr<area_record>>& records() const { return records_; }
    // The shape whose handle is dragged, else the first one selected; null for none.
    CShape* selected_shape() const;
    const std::optional<platform::gfx::bitmap>& picture() const { return picture_; }
    bool capturing() const { return capturing_; }
    // The display size: the command line's, else the picture's (0 without one).
    int display_width() const;
    int display_height() const;

private:
    std::intptr_t WindowProc(const platform::ui::message& received);
    void register_commands();
    void load_picture();
    void read_map();
    void OnPaint();
    void OnLButtonDown(point p);
    void OnMouseMove(point p);
    void OnLButtonUp(point p);
    void OnLButtonDblClk(point p);
    void OnRButtonUp(point p);
    void select_tool(imagemap::tool chosen);
    void finish_polygon();
    void repaint(const paint_box& box);
    void set_modified();
    // The link commands over the selected area: a new link, or its own kind's dialog.
    void OnInsertLink(std::int32_t kind);
    void OnProperties();
    // The dialog of the kind filled from the record; OK writes it back: true.
    bool edit_link(std::int32_t kind, area_record& record);
    void OnDelete();
    void OnDetach();

    KestromContext& context_;
    platform::ui::FrameWnd* frame_ = nullptr;
    platform::ui::window_id window_ = 0;
    platform::ui::CommandRouter commands_;
    imagemap::tool tool_ = tool::select;
    std::vector<std::unique_ptr<CShape>> shapes_;
    std::vector<std::unique_ptr<area_record>> records_;
    std::optional<platform::gfx::bitmap> picture_;
    bool capturing_ = false;
    bool unread_map_ = false; // the map file is there but gave no map
    point down_;
    CGrabHandle* drag_handle_ = nullptr;
};

}
