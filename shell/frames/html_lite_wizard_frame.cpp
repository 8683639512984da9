/*
 * Builds and drives the HTML-lite frame's formatting bar: a flat toolbar with a font-name box and
 * a font-size box inserted before its first formatting button, plus a font-colour palette that
 * floats hidden until toggled. The constructor registers command handlers that toggle the palette
 * and the bar and open the default-font dialog. It also registers update handlers that keep the
 * boxes in step with the caret's font through the active view's font_state, except while a box has
 * the keyboard. A selection change in a box arrives as WM_COMMAND with CBN_SELCHANGE and becomes a
 * browser font command on the active view. Focus is then posted back to the document. A size-box
 * index maps to HTML size index plus one.
 */
#include "shell/frames/html_lite_wizard_frame.h"

#include "core/log/trace_log.h"
#include "editing/document/editing_commands.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"

#include <algorithm>

namespace shell {

using namespace platform::ui;

namespace {

constexpr unsigned IDS_COLOR_AUTOMATIC = 1173; // "Automatic"
constexpr unsigned IDS_FONT_COLOR = 1174;      // "Font Color"
constexpr unsigned IDS_COLOR_MORE = 1175;      // "More Colors..."
constexpr int ID_FIRST_FORMAT_COMMAND = 32782;
constexpr int font_name_box_width = 150;
constexpr int font_size_box_width = 50;
constexpr int font_name_command = 36;
constexpr int font_size_command = 37;

}

CHTMLLiteWizardFrame::CHTMLLiteWizardFrame(FrameServices& services)
    : CWizardFrame(services), color_palette_(*this, context().services.ui, context().services.dialogs)
{
    // These handlers go on this frame's router; a derived frame's constructor runs afterwards and
    // adds its own.
    auto& router = commands();
    router.on_command(ID_VIEW_COLORS, [this](int) { ToggleColorPalette(); });
    router.on_command(ID_VIEW_FORMAT_TOOLBAR, [this](int) { ToggleFormatBar(); });
    router.on_command(ID_DEFAULT_DOCUMENT_FONT, [this](int) { ChooseDefaultFont(); });
    router.on_update(ID_FONT_NAME_BOX, [this](CmdUI& ui) { OnUpdateFontName(ui); });
    router.on_update(ID_FONT_SIZE_BOX, [this](CmdUI& ui) { OnUpdateFontSize(ui); });
}

const std::vector<int>& CHTMLLiteWizardFrame::font_sizes()
{
    // Index i is HTML size i+1: index 0 is size 1 shown as 8, and index 6 is size 7 shown as 36.
    static const std::vector<int> sizes {8, 10, 12, 14, 18, 24, 36};
    return sizes;
}

void CHTMLLiteWizardFrame::ActivateFrame()
{
    CWizardFrame::ActivateFrame();
    // The base activation runs first. The menu check then follows the bar's actual state and is
    // unchecked when the bar was never created.
    CheckToolbarMenuItem(ID_VIEW_FORMAT_TOOLBAR, format_bar_.created() && format_bar_.visible());
}

bool CHTMLLiteWizardFrame::CreateFrameToolbars(int)
{
    // The gripper style is added only for the newer look.
    unsigned gripper = newer_look() ? CBRS_GRIPPER : 0;
    if (!CreateToolBar(format_bar_, AFX_IDW_FORMAT_BAR, IDR_FORMATTING_LITE, TBSTYLE_FLAT,
            CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC | gripper, true)) {
        TRACE_LOG("Failed to create toolbar\n");
        return false;
    }
    add_font_boxes();
    format_bar_.SetWindowText("Format");
    CreateFormatBar();
    // Sets state 0 and 0; since 0 is below 5, this checks the formatting-marks button when the bar
    // has one.
    set_formatting_state(0, 0);
    return true;
}

void CHTMLLiteWizardFrame::add_font_boxes()
{
    ToolControl names;
    names.id = ID_FONT_NAME_BOX;
    names.width = font_name_box_width;
    names.sorted = true;
    // A family listed twice is added once, because find_string_exact finds the earlier entry.
    for (auto& family : services().fonts.families(false)) {
        if (names.find_string_exact(family) < 0)
            names.add_string(std::move(family));
    }
    ToolControl sizes;
    sizes.id = ID_FONT_SIZE_BOX;
    sizes.width = font_size_box_width;
    for (int size : font_sizes())
        sizes.items.push_back(std::to_string(size));
    // insert_control returns the index where the name box landed, so the size box goes right after
    // it.
    int at = format_bar_.CommandToIndex(ID_FIRST_FORMAT_COMMAND);
    at = format_bar_.insert_control(at, std::move(names));
    format_bar_.insert_control(at + 1, std::move(sizes));
    widgets::CDisplayIC measuring(widgets::system_measuring());
    // box_font_height is -13, so a height of 13 is selected for measuring.
    measuring.SelectFont({box_font_face, -box_font_height});
    // Focus is posted rather than set directly, so the document takes the keyboard after the box
    // has finished handling its current message.
    auto focus_view = [this] { queue().post(window(), WM_FOCUS_DOCUMENT, 0, 0); };
    for (auto [box, id] : {std::pair {&font_names_, ID_FONT_NAME_BOX}, std::pair {&font_sizes_, ID_FONT_SIZE_BOX}}) {
        box->Create(format_bar_, queue(), id, measuring, focus_view);
        // The box font replaces the interface font the flat box starts with.
        auto* made = format_bar_.control(id);
        made->font_face = box_font_face;
        made->font_height = box_font_height;
    }
}

void CHTMLLiteWizardFrame::show_font_in_format_bar(const std::string& name, bool name_enabled, int size_index,
    bool size_enabled)
{
    if (auto* names = format_bar_.control(ID_FONT_NAME_BOX)) {
        if (!name.empty()) {
            if (int found = names->find_string_exact(name); found >= 0)
                names->selection = found;
        }
        names->enabled = name_enabled;
    }
    if (auto* sizes = format_bar_.control(ID_FONT_SIZE_BOX)) {
        // -2 keeps the current selection, -1 sets no selection, and an index past the list is
        // ignored.
        if (size_index != -2 && size_index >= -1 && size_index < static_cast<int>(sizes->items.size()))
            sizes->selection = size_index;
        sizes->enabled = size_enabled;
    }
}

void CHTMLLiteWizardFrame::set_formatting_state(std::int32_t a, std::int32_t b)
{
    formatting_state_[0] = a;
    formatting_state_[1] = b;
    // The check is skipped when the bar has no formatting-marks button. With a button, a = 3
    // checks it and a = 5 unchecks it.
    if (format_bar_.CommandToIndex(ID_FORMATTING_MARKS_BUTTON) >= 0)
        format_bar_.CheckButton(ID_FORMATTING_MARKS_BUTTON, a < 5);
}

void CHTMLLiteWizardFrame::OnFontNameChosen()
{
    auto* view = services().active_view ? services().active_view(*this) : nullptr;
    auto* names = format_bar_.control(ID_FONT_NAME_BOX);
    // The bounds check stops a stale selection from indexing past the item list.
    if (!view || !names || names->selection < 0 || names->selection >= static_cast<int>(names->items.size()))
        return;
    // font_size_unset passes no size, so only the face is applied.
    view->apply_browser_font(names->items[static_cast<std::size_t>(names->selection)], editing::font_size_unset);
    queue().post(window(), WM_FOCUS_DOCUMENT, 0, 0);
}

void CHTMLLiteWizardFrame::OnFontSizeChosen()
{
    auto* view = services().active_view ? services().active_view(*this) : nullptr;
    auto* sizes = format_bar_.control(ID_FONT_SIZE_BOX);
    if (!view || !sizes || sizes->selection < 0)
        return;
    // Selection 0 is HTML size 1, so choosing the third entry (12) applies size 3.
    view->apply_browser_font({}, sizes->selection + 1);
    queue().post(window(), WM_FOCUS_DOCUMENT, 0, 0);
}

void CHTMLLiteWizardFrame::OnUpdateFontName(CmdUI& ui)
{
    auto* view = services().active_view ? services().active_view(*this) : nullptr;
    auto* names = format_bar_.control(ID_FONT_NAME_BOX);
    // With no view, no box, or a component that could not answer, both the box and the command UI
    // are left untouched.
    auto state = view && names ? view->font_state(font_name_command) : std::nullopt;
    if (!state)
        return;
    names->enabled = state->enabled;
    ui.Enable(state->enabled);
    // The selection is not overwritten while the user is working in the box, so their choice is
    // not replaced under them.
    if (!state->enabled || format_bar_.focus_control() == ID_FONT_NAME_BOX)
        return;
    // Text without a font of its own, or in one the box does not list, leaves the box empty
    // rather than showing the font of the text the caret was in before.
    const int found = state->name ? names->find_string_exact(*state->name) : -1;
    // The selection is compared first, so an unchanged one is not rewritten on every update pass.
    if (found != names->selection)
        names->selection = found;
}

void CHTMLLiteWizardFrame::OnUpdateFontSize(CmdUI& ui)
{
    auto* view = services().active_view ? services().active_view(*this) : nullptr;
    auto* sizes = format_bar_.control(ID_FONT_SIZE_BOX);
    auto state = view && sizes ? view->font_state(font_size_command) : std::nullopt;
    if (!state)
        return;
    sizes->enabled = state->enabled;
    ui.Enable(state->enabled);
    if (!state->enabled || format_bar_.focus_control() == ID_FONT_SIZE_BOX || !state->size)
        return;
    // A size the box has no entry for leaves it as it is.
    const int index = *state->size - 1;
    // A size of 3 selects index 2 (12 points). A size of 0 or above 7 falls outside the list and
    // leaves the box alone.
    if (index >= 0 && index < static_cast<int>(sizes->items.size()) && index != sizes->selection)
        sizes->selection = index;
}

std::intptr_t CHTMLLiteWizardFrame::WindowProc(const platform::threads::message& received)
{
    // A box's chosen entry comes once, as the box's selection change.
    if (received.id == WM_COMMAND && ((received.wparam >> 16) & 0xFFFF) == CBN_SELCHANGE) {
        // The low word of wparam is the box's id and the high word is the notification. Other
        // notifications and controls fall through to the base.
        const int box = static_cast<int>(received.wparam & 0xFFFF);
        if (box == ID_FONT_NAME_BOX) {
            OnFontNameChosen();
            return 0;
        }
        if (box == ID_FONT_SIZE_BOX) {
            OnFontSizeChosen();
            return 0;
        }
    }
    return CWizardFrame::WindowProc(received);
}

void CHTMLLiteWizardFrame::ApplyFontCommand()
{
    // The base runs first. The setting's font is then selected only when the name box lists it,
    // and both boxes are enabled whatever the settings hold.
    CWizardFrame::ApplyFontCommand();
    const auto& settings = context().settings;
    if (auto* names = format_bar_.control(ID_FONT_NAME_BOX)) {
        if (!settings.current_font.empty()) {
            if (int found = names->find_string_exact(settings.current_font); found >= 0)
                names->selection = found;
        }
        names->enabled = true;
    }
    // Without a chosen size the box keeps showing the size of the text at the caret.
    if (auto* sizes = format_bar_.control(ID_FONT_SIZE_BOX)) {
        if (auto size = chosen_html_font_size(settings))
            sizes->selection = *size - 1;
        sizes->enabled = true;
    }
}

void CHTMLLiteWizardFrame::CreateFormatBar()
{
    const auto& strings = this->strings();
    // When the palette cannot be made, the frame continues without it and the caller is not told.
    if (!CreateToolBar(color_palette_, AFX_IDW_COLOR_PALETTE, IDR_COLOR_PALETTE, TBSTYLE_FLAT,
            CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC, false)) {
        TRACE_LOG("Failed to create toolbar\n");
        return;
    }
    // The two text buttons below the colours: "Automatic" first, then "More Colors...".
    int more = color_palette_.CommandToIndex(ID_COLOR_MORE);
    // The text row is laid out around "More Colors...", so a resource without it gets no row.
    if (more < 0) {
        TRACE_LOG("Failed to create toolbar\n");
        return;
    }
    // They share a row below the colours, as wide as the colours' row: the resource's
    // separator before "More Colors..." ends that row.
    const int separator = more - 1;
    if (separator >= 0 && color_palette_.button(separator).command == 0)
        color_palette_.SetButtonState(separator, color_palette_.button(separator).state | TBSTATE_WRAP);
    // The row is the palette's width less 4, but at least two buttons wide. A width of 161 gives
    // 157, split 78 for "Automatic" and 79 for "More Colors...". The two halves always add up to
    // the row.
    const int row = std::max(color_palette_.total_width() - 4, 2 * color_palette_.button_width());
    color_palette_.SetButtonText(more, strings.text(IDS_COLOR_MORE));
    color_palette_.SetButtonWidth(more, row - row / 2);
    ToolBar::Button automatic;
    automatic.command = ID_COLOR_AUTOMATIC;
    automatic.label = strings.text(IDS_COLOR_AUTOMATIC);
    automatic.width = row / 2;
    // Inserting at more's index puts "Automatic" first and moves "More Colors..." one place right.
    color_palette_.insert_button(more, std::move(automatic));
    color_palette_.SetWindowText(strings.text(IDS_FONT_COLOR));
    // The palette floats at the origin and starts hidden. ToggleColorPalette moves it under its
    // button before each showing.
    color_palette_.float_at(0, 0);
    ShowControlBar(color_palette_, false);
}

void CHTMLLiteWizardFrame::ToggleColorPalette()
{
    if (!color_palette_.created())
        return;
    if (!color_palette_.visible()) {
        int button = format_bar_.CommandToIndex(ID_VIEW_COLORS);
        if (button >= 0) {
            // The button's rectangle is converted to screen coordinates and offset by the bar's
            // position. The palette then drops from the button's bottom-left corner.
            auto place = client_to_screen(format_bar_.item_rect(button));
            auto bar = format_bar_.place();
            color_palette_.float_at(place.left + bar.left, place.bottom + bar.top);
        }
    }
    // If the format bar has no colours button, the palette shows wherever it last floated.
    ShowControlBar(color_palette_, !color_palette_.visible());
}

void CHTMLLiteWizardFrame::ToggleFormatBar()
{
    if (!format_bar_.created())
        return;
    // The new state is computed once, so the bar and the menu check agree.
    bool show = !format_bar_.visible();
    ShowControlBar(format_bar_, show);
    CheckToolbarMenuItem(ID_VIEW_FORMAT_TOOLBAR, show);
}

void CHTMLLiteWizardFrame::ChooseDefaultFont()
{
    // The font is applied only when the dialog answers IDOK. With no dialog service, nothing
    // happens.
    if (services().choose_default_font && services().choose_default_font() == IDOK)
        ApplyFont();
}

}
