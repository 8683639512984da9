#pragma once

#include "imagemap/kestrom_context.h"
#include "platform/ui/frame_wnd.h"
#include "widgets/toolbar_xp.h"

namespace imagemap {

class CKestromView;

// The editor's main frame: the standard, Tools and Objects toolbars in one rebar, a status
// bar of four panes, About and Help, and the view in the client area left over.
class CKestromFrame final : public platform::ui::FrameWnd {
public:
    // The frame is never dragged smaller than the view's 280 by 100 pixels plus its bars.
    static constexpr int min_track_width = 280 + 12;
    static constexpr int min_track_height = 100 + 100;

    explicit CKestromFrame(KestromContext& context);
    ~CKestromFrame() override;

    bool LoadFrame(unsigned resource_id) override;
    void ActivateFrame() override;

    platform::ui::ToolBar& standard_bar() { return standard_bar_; }
    platform::ui::ToolBar& tools_bar() { return tools_bar_; }
    platform::ui::ToolBar& objects_bar() { return objects_bar_; }
    platform::ui::ReBar& rebar() { return rebar_; }
    platform::ui::StatusBar& status() { return status_bar_; }

protected:
    int OnCreate() override;
    void OnSize(int width, int height) override;
    // The menu messages go to the XP-style menus.
    std::intptr_t WindowProc(const platform::ui::message& received) override;

private:
    CKestromView* view() const;
    void toggle_bar(platform::ui::ControlBar& bar);
    bool make_toolbar(platform::ui::ToolBar& bar, int id, int resource);

    KestromContext& context_;
    widgets::CToolBarXP standard_bar_;
    widgets::CToolBarXP tools_bar_;
    widgets::CToolBarXP objects_bar_;
    platform::ui::ReBar rebar_;
    platform::ui::StatusBar status_bar_;
};

}
