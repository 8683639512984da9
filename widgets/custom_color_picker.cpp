/*
 * Keeps sixteen custom colours that the host's colour dialog is given, with index access that
 * ignores or answers white outside 0-15.
 */
#include "widgets/custom_color_picker.h"

#include "platform/ui/ui_host.h"

namespace widgets {

CCustomColorPicker::CCustomColorPicker()
{
    // Entry i is i times 0x101010 as a COLORREF, the same in each channel: entry 3 is (48, 48,
    // 48), entry 15 (240, 240, 240).
    for (std::size_t i = 0; i < custom_.size(); ++i)
        custom_[i] = platform::gfx::color_from_colorref(static_cast<std::uint32_t>(i) * 0x101010u);
}

bool CCustomColorPicker::ChooseColor(platform::ui::UiHost& host, color& value)
{
    const auto chosen = host.choose_color(value, custom_);
    // A cancelled dialog returns false before the assignment, so value keeps the colour it came in
    // with.
    if (!chosen)
        return false;
    value = *chosen;
    return true;
}

void CCustomColorPicker::SetCustomColor(int index, color value)
{
    if (index >= 0 && index < static_cast<int>(custom_.size()))
        custom_[static_cast<std::size_t>(index)] = value;
}

color CCustomColorPicker::GetCustomColor(int index) const
{
    if (index < 0 || index >= static_cast<int>(custom_.size()))
        return {255, 255, 255};
    return custom_[static_cast<std::size_t>(index)];
}

}
