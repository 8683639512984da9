/*
 * Shows a font dialog for the program's default font, seeded from the stored settings and offering
 * only the seven HTML point sizes, and on OK writes the chosen face, size, colour and styles back
 * into the settings. The size list is filled through a posted message, sent once when the dialog
 * opens and again whenever the face box reports anything but a focus change. Strike-out and
 * underline are always left clear and disabled.
 */
#include "shell/default_font.h"

#include "platform/ui/messages.h"

#include <algorithm>
#include <array>
#include <limits>

namespace shell {

using namespace platform::ui;

namespace {

// The HTML font sizes 1 to 7 in points.
constexpr std::array<int, 7> html_point_sizes {8, 10, 12, 14, 18, 24, 36};
// Combo-box focus notifications: they do not mean the face changed, so they must not refill the
// sizes.
constexpr int CBN_SETFOCUS = 3;
constexpr int CBN_KILLFOCUS = 4;

LogFont stored_font(const Settings& settings)
{
    // The size in tenths of a point; a hand-edited store may hold any number.
    constexpr int largest = std::numeric_limits<int>::max() / 10;
    // Clamping before multiplying keeps the product within int: a stored 12 gives 120 tenths,
    // while a stored 500000000 is clamped to 214748364 and gives 2147483640.
    return {settings.current_font, std::clamp(settings.size, -largest, largest) * 10, settings.weight,
        settings.is_italic != 0, settings.is_under_line != 0, settings.is_strike_out != 0};
}

}

DefaultFontDialog::DefaultFontDialog(const DialogTemplates& templates, UiHost& host,
    const platform::gfx::font_catalogue& fonts, const Settings& settings)
    : FontDialog(templates, host, fonts, stored_font(settings), CF_EFFECTS | CF_SCREENFONTS | CF_TTONLY | CF_NOSCRIPTSEL,
          static_cast<std::uint32_t>(settings.color)),
      stored_size_(settings.size)
{
}

void DefaultFontDialog::post_sizes()
{
    // The count travels in wparam and the table's address in lparam; the table is a
    // namespace-scope constant, so it still exists when the posted message is handled.
    post(WM_FILL_FONT_SIZES, html_point_sizes.size(), reinterpret_cast<std::intptr_t>(html_point_sizes.data()));
}

bool DefaultFontDialog::OnInitDialog()
{
    post_sizes();
    for (int id : {IDC_FONT_STRIKEOUT, IDC_FONT_UNDERLINE}) {
        CheckDlgButton(id, false);
        EnableItem(id, false);
    }
    // Both boxes are unchecked again after the base initialisation, so whatever it sets from the
    // initial font, they stay clear.
    bool shown = FontDialog::OnInitDialog();
    for (int id : {IDC_FONT_STRIKEOUT, IDC_FONT_UNDERLINE})
        CheckDlgButton(id, false);
    return shown;
}

void DefaultFontDialog::OnCommand(int control, int code)
{
    // Every other face-box notification reposts the size table.
    if (control == IDC_FONT_FACE && code != CBN_SETFOCUS && code != CBN_KILLFOCUS)
        post_sizes();
    FontDialog::OnCommand(control, code);
}

void DefaultFontDialog::OnMessage(std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam)
{
    if (id != WM_FILL_FONT_SIZES) {
        FontDialog::OnMessage(id, wparam, lparam);
        return;
    }
    const auto* sizes = reinterpret_cast<const int*>(lparam);
    auto& box = item(IDC_FONT_SIZE);
    box.items.clear();
    box.selection = -1;
    for (std::uintptr_t i = 0; i < wparam; ++i)
        box.items.push_back(std::to_string(sizes[i]));
    // When no item's text matches the nearest size exactly, the box keeps selection -1 and its
    // text is left unchanged.
    int nearest = GetNearestFontSize(stored_size_, nullptr);
    int found = find_string_exact(IDC_FONT_SIZE, std::to_string(nearest));
    if (found >= 0) {
        set_cur_sel(IDC_FONT_SIZE, found);
        box.text = box.items[static_cast<std::size_t>(found)];
    }
}

int ChooseDefaultFont(Settings& settings, const DialogTemplates& templates, UiHost& host,
    const platform::gfx::font_catalogue& fonts)
{
    DefaultFontDialog dialog(templates, host, fonts, settings);
    int result = dialog.DoModal();
    // Any result but IDOK leaves the settings untouched.
    if (result != IDOK)
        return result;
    const auto& chosen = dialog.font();
    settings.current_font = limit_face_name(chosen.face);
    // Tenths go back to whole points by truncation: 125 becomes 12.
    settings.size = chosen.point_tenths / 10;
    settings.color = static_cast<int>(dialog.GetColor());
    settings.weight = chosen.weight;
    settings.is_italic = chosen.italic ? 1 : 0;
    settings.is_under_line = chosen.underline ? 1 : 0;
    settings.is_strike_out = chosen.strike_out ? 1 : 0;
    // Only weight exactly 700 sets is_bold; a weight such as 800 is still stored in weight but
    // leaves is_bold 0.
    settings.is_bold = chosen.weight == 700 ? 1 : 0;
    return result;
}

}
