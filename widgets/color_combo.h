#pragma once

#include "widgets/canvas.h"
#include "widgets/colors.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {
class Dialog;
}

namespace widgets {

// A drop-down list of named colours on a dialog's combo box that yields an HTML colour
// text: 0 "Automatic", 1-16 the standard colours, 17 "Custom" (the box's custom colour).
class CColorComboBox {
public:
    static constexpr int automatic_index = 0;
    static constexpr int custom_index = 17;
    static constexpr int entry_count = 18;
    static constexpr unsigned first_label = 33900; // strings 33900-33917: the entries' labels

    CColorComboBox() = default;
    CColorComboBox(const CColorComboBox&) = delete;
    CColorComboBox& operator=(const CColorComboBox&) = delete;

    // Takes over the created dialog's combo box: its items are drawn and measured here, and
    // its notifications reach the box. Throws std::invalid_argument for a control that is
    // no combo box.
    void SubclassDlgItem(platform::ui::Dialog& dialog, int id);

    // Adds the 18 labels in entry order.
    void FillColors();
    // The entry for a colour text: six hexadecimal digits for red, green and blue (any
    // case, "#" before them or not) or one of the sixteen HTML colour names (any case) give
    // the standard entry of exactly that colour, else the custom entry, which then holds the
    // colour; no text gives "Automatic". Any other text gives "Automatic" too, leaving the
    // custom colour alone, and is given back by GetSelectedColor while "Automatic" stays
    // selected, so a page's colour the box cannot show is written back unchanged.
    int FindColorIndex(std::optional<std::string_view> text);
    // "#RRGGBB" of the selected entry (the custom colour for "Custom"); the unreadable text
    // kept by FindColorIndex for "Automatic" while it stays selected; empty with no entry
    // selected.
    std::string GetSelectedColor() const;
    // The colour an element takes: as GetSelectedColor, but none for "Automatic" unless the
    // box keeps a page's colour it cannot show.
    std::string GetChosenColor() const;
    // The entry's colour: the custom colour for 17, else its palette colour. Throws
    // std::out_of_range for an index that is no entry.
    color GetEntryColor(int index) const;

    color custom_color() const { return custom_; }
    // The "Custom" entry is drawn anew in the colour.
    void set_custom_color(color value);

    // Owner drawing: each item as tall as a line of its font and two pixels more.
    void MeasureItem(const TextContext& measuring, platform::ui::measure_item& request) const;
    // The item's label at (left + 30, top + 2), "Automatic"'s at (left + 10, top + 2), and
    // every other entry's swatch from (left + 5, top + 2) to (left + 20, bottom - 4) in its
    // colour, outlined in the text colour; the swatch of the list's current selection
    // (but "White"'s) is outlined in the highlight text colour. A selected item is painted
    // in the highlight colours, another on the canvas's own; the focus rectangle last.
    void DrawItem(Canvas& canvas, const platform::ui::draw_item& request) const;

private:
    platform::ui::Dialog& dialog() const;

    platform::ui::Dialog* dialog_ = nullptr;
    int id_ = 0;
    color custom_ {255, 255, 255};
    std::optional<std::string> unreadable_;
};

// A colour text read as a colour: six hexadecimal digits with or without "#", or one of the
// sixteen HTML colour names (case ignored); none for any other text.
std::optional<color> read_color_text(std::string_view text);

}
