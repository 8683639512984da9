#pragma once

#include "platform/gfx/text_engine.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/sys_colors.h"
#include "widgets/menu_xp.h"

#include <memory>

namespace widgets {

// The program's XP-style menus with what their preparation measures with: the system's
// text engine and the colour table.
class MenuLook {
public:
    MenuLook(platform::ui::MessageQueue& queue, platform::ui::UiHost& host)
        : text_(platform::gfx::make_system_text_engine()), menus_(queue, host, resources_)
    {
    }
    MenuLook(const MenuLook&) = delete;
    MenuLook& operator=(const MenuLook&) = delete;

    CMenuXP& menus() { return menus_; }

private:
    std::unique_ptr<platform::gfx::text_engine> text_;
    platform::ui::system_colors colors_;
    platform::ui::paint_resources resources_ {*text_, colors_};
    CMenuXP menus_;
};

}
