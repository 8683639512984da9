#pragma once

#include "shell/frames/wizard_frame.h"
#include "widgets/combo_box_xp.h"
#include "widgets/forwarding_toolbar.h"

namespace shell {

inline constexpr int ID_VIEW_COLORS = 32799;          // "Shows colors toolbar (toggle)"
inline constexpr int ID_VIEW_FORMAT_TOOLBAR = 32838;  // "View formatting toolbar."
inline constexpr int ID_DEFAULT_DOCUMENT_FONT = 33000; // "Set Default Document Font"
inline constexpr int ID_FONT_NAME_BOX = 32818;
inline constexpr int ID_FONT_SIZE_BOX = 34819;
inline constexpr int ID_COLOR_AUTOMATIC = 32943;
inline constexpr int ID_COLOR_MORE = 32961;
inline constexpr int IDR_COLOR_PALETTE = 137;
inline constexpr int IDR_FORMATTING_LITE = 243;
inline constexpr int ID_FORMATTING_MARKS_BUTTON = 32988; // "Toggle formatting elements visualization"
inline constexpr int AFX_IDW_FORMAT_BAR = 0xE820;
inline constexpr int AFX_IDW_COLOR_PALETTE = 0xE821;

// The HTML-lite editor's frame as the main frame builds on it: the formatting bar with
// its font boxes, the font-colour palette, and the default document font.
class CHTMLLiteWizardFrame : public CWizardFrame {
public:
    explicit CHTMLLiteWizardFrame(FrameServices& services);

    void ActivateFrame() override;
    int frame_kind() const override { return 1; }
    // The format bar (its font boxes before the first formatting button) and the
    // font-colour palette; the formatting state set.
    bool CreateFrameToolbars(int edit_mode) override;
    // The base's font command, then the font's name and nearest size in the boxes.
    using CWizardFrame::ApplyFontCommand;
    void ApplyFontCommand() override;
    // The frame's own font command: the main frame's also puts the font on the page.
    void ApplyFont() { ApplyFontCommand(); }
    // The font-colour palette: floating, hidden, "Automatic" and "More Colors..." below
    // the colours; a palette that cannot be made is traced and the frame goes on.
    void CreateFormatBar();

    widgets::CToolBarXP& format_bar() { return format_bar_; }
    widgets::CForwardingToolBar& color_palette() { return color_palette_; }

    // The boxes show a font: a non-empty name is selected when the name box has it; a size
    // index other than -2 is selected; each box is enabled as given.
    void show_font_in_format_bar(const std::string& name, bool name_enabled, int size_index, bool size_enabled);
    // The formatting state; button 32988 is checked exactly when `a` is below 5.
    void set_formatting_state(std::int32_t a, std::int32_t b);

    // The seven HTML font sizes in points.
    static const std::vector<int>& font_sizes();

protected:
    // The face and height of the font of the formatting bar's boxes.
    static constexpr const char* box_font_face = "Arial";
    static constexpr int box_font_height = -13;
    // The font-name box (every font family of the screen, sorted) and the font-size box
    // (the seven sizes) before the format bar's first formatting button, both flat combo
    // boxes in the box font.
    void add_font_boxes();

protected:
    std::intptr_t WindowProc(const platform::threads::message& received) override;

private:
    void ToggleColorPalette();
    void ToggleFormatBar();
    void ChooseDefaultFont();
    // A box's chosen entry applied on the active view's page, the keyboard back to it.
    void OnFontNameChosen();
    void OnFontSizeChosen();
    // The boxes follow the caret's font while the user is not in them.
    void OnUpdateFontName(platform::ui::CmdUI& ui);
    void OnUpdateFontSize(platform::ui::CmdUI& ui);

    widgets::CToolBarXP format_bar_;
    widgets::CForwardingToolBar color_palette_;
    // The font boxes, drawn flat on the format bar.
    widgets::CComboBoxXP font_names_;
    widgets::CComboBoxXP font_sizes_;
    std::int32_t formatting_state_[2] {0, 0};
};

}
