#pragma once

// "Horizontal Rules Properties", which composes a new rule's markup, and "Marquee
// Properties", which writes a new or existing scrolling-text element.

#include "html/document.h"
#include "platform/ui/dialog.h"
#include "widgets/color_combo.h"
#include "widgets/custom_color_picker.h"

#include <string>

namespace editing {

class CHrProperties final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 187;

    CHrProperties(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);

    // The alignments listed with none selected unless `alignment` names one; the colours
    // with "Automatic" selected.
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    // The exchange, then `markup` composed; the dialog stays open when the exchange fails.
    void OnOK() override;

    std::string size;           // the rule's height in pixels, empty for none
    std::string width = "100%";
    std::string alignment;      // a word of the horizontal list; empty: none chosen
    int color_index = widgets::CColorComboBox::automatic_index;
    std::string color_text;     // "#RRGGBB" of the chosen colour
    int noshade = 0;
    std::string markup;         // built by OnOK

private:
    void enable_sizes();

    widgets::CColorComboBox color_combo_;
    widgets::CCustomColorPicker color_picker_;
};

// The rule's markup from the dialog's values: an `align` attribute unless the alignment is
// "default" (an unchosen one is written empty), `width` and `size` when given, "noshade",
// and `color` unless the colour is "Automatic".
std::string rule_markup(const std::string& alignment, const std::string& width, const std::string& size,
    bool noshade, const std::string& color);

class CMarqueeProps final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 282;

    // A new marquee with the defaults.
    CMarqueeProps(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);
    // The marquee element's values read.
    CMarqueeProps(const html::element_ptr& marquee, const platform::ui::DialogTemplates& dialogs,
        platform::ui::UiHost& host);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    // The values into the element: text, direction, delay, amount, behaviour, sizes (into
    // its inline style), loop and the background colour ("Automatic" removes it).
    void ApplyToMarquee(const html::element_ptr& marquee) const;

    std::string text;
    int delay = 10;
    int amount = 6;
    int continuously = 1;
    int loop_count = 0;
    int direction = 0; // 0 left, 1 right, 2 down, 3 up
    int behavior = 0;  // 0 scroll, 1 slide, 2 alternate
    std::string width;
    std::string height;
    std::string background;
    int background_index = widgets::CColorComboBox::automatic_index;

private:
    void enable_controls();

    widgets::CColorComboBox color_combo_;
    widgets::CCustomColorPicker color_picker_;
};

// The direction and behaviour words as the element answers them, as the dialog's numbers.
int marquee_direction_index(std::string_view word);
int marquee_behavior_index(std::string_view word);

}
