/*
 * Runs a font-choice dialog over a font catalogue. OnInitDialog fills the face box, selects the
 * starting face, style and size and, with CF_EFFECTS, shows strikeout, underline and a colour
 * list. Each face change refills the style and size boxes through fill_styles_and_sizes, and each
 * edit rebuilds the sample from shown_font. OnOK checks that the face is listed and the size
 * parses before it stores font_ and colour_ and ends with IDOK. styles_ and colours_ run parallel
 * to the items of the style and colour boxes, so an index into a box also indexes its vector.
 */
#include "platform/ui/font_dialog.h"

#include "platform/gfx/named_colors.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::ui {

namespace {

// Sizes must match first; then each pair of bytes is compared after tolower on unsigned char,
// which keeps negative chars out of tolower.
bool equal_no_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Only spaces and tabs are stripped; an all-blank text gives an empty string.
std::string trimmed(const std::string& text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// 125 gives "12.5" and 120 gives "12", so whole sizes match the standard size items exactly.
std::string tenths_text(int tenths)
{
    return tenths % 10 == 0 ? std::to_string(tenths / 10) : std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Above this no font size is meant.
constexpr int most_point_tenths = 16380;

}

FontDialog::FontDialog(const DialogTemplates& templates, UiHost& host, const gfx::font_catalogue& fonts,
    LogFont initial, unsigned flags, std::uint32_t colour)
    : Dialog(templates.get(IDD_FONT_DIALOG), host), fonts_(fonts), font_(std::move(initial)), flags_(flags),
      colour_(colour)
{
}

const std::vector<int>& FontDialog::standard_sizes()
{
    static const std::vector<int> sizes {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

// Returns the size in tenths of a point, or -1 when the text is rejected: "12.5" gives 120 and
// then 125, "12." gives 120, and ".5", "12pt", "0" and "" give -1.
int FontDialog::parse_point_tenths(const std::string& text)
{
    auto value = trimmed(text);
    int tenths = 0;
    std::size_t i = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        // Each whole digit is worth ten tenths; checking after each digit stops a long digit run
        // before int can overflow, e.g. "1639" reaches 16390 and fails.
        tenths = tenths * 10 + (value[i] - '0') * 10;
        if (tenths > most_point_tenths)
            return -1;
    }
    if (i == 0)
        return -1;
    if (i < value.size() && value[i] == '.') {
        ++i;
        if (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])))
            tenths += value[i++] - '0';
        // "12.57" gives 125.
        while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])))
            ++i; // finer than a tenth is dropped
    }
    if (i != value.size() || tenths <= 0)
        return -1;
    return tenths;
}

// The face list is sorted before matching, so the selected index points into the sorted list. A
// face that is not listed stays as typed text with no selection.
bool FontDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    auto& faces = item(IDC_FONT_FACE);
    faces.items = fonts_.families((flags_ & CF_TTONLY) != 0);
    std::sort(faces.items.begin(), faces.items.end());
    int shown = -1;
    // No break, so with duplicate names the last case-insensitive match is the one selected.
    for (std::size_t i = 0; i < faces.items.size(); ++i) {
        if (equal_no_case(faces.items[i], font_.face))
            shown = static_cast<int>(i);
    }
    set_cur_sel(IDC_FONT_FACE, shown);
    faces.text = shown >= 0 ? faces.items[static_cast<std::size_t>(shown)] : font_.face;
    fill_styles_and_sizes(faces.text);

    // The first style with the same italic flag and weight is chosen; with none,
    // fill_styles_and_sizes' choice stays.
    for (std::size_t i = 0; i < styles_.size(); ++i) {
        if (styles_[i].italic == font_.italic && styles_[i].weight == font_.weight) {
            set_cur_sel(IDC_FONT_STYLE, static_cast<int>(i));
            item(IDC_FONT_STYLE).text = styles_[i].name;
            break;
        }
    }
    // The size is selected only when its text equals a standard size, e.g. 125 shows "12.5" as
    // text with no selection.
    if (font_.point_tenths > 0) {
        auto text = tenths_text(font_.point_tenths);
        set_cur_sel(IDC_FONT_SIZE, find_string_exact(IDC_FONT_SIZE, text));
        item(IDC_FONT_SIZE).text = text;
    }

    bool effects = (flags_ & CF_EFFECTS) != 0;
    for (int id : {IDC_FONT_STRIKEOUT, IDC_FONT_UNDERLINE, IDC_FONT_COLOR}) {
        if (has_item(id))
            ShowItem(id, effects);
    }
    if (effects) {
        CheckDlgButton(IDC_FONT_STRIKEOUT, font_.strike_out);
        CheckDlgButton(IDC_FONT_UNDERLINE, font_.underline);
        auto& colours = item(IDC_FONT_COLOR);
        colours.items.clear();
        colours_.clear();
        // A colour is looked up by its low 24 bits; when it is not a named colour, a "Custom"
        // entry holding it is appended so it stays selected and is returned by OnOK unchanged.
        for (const auto& colour : gfx::html_color_names) {
            colours.items.emplace_back(colour.name);
            colours_.push_back(colour.value);
        }
        auto found = std::find(colours_.begin(), colours_.end(), colour_ & 0xFFFFFF);
        if (found == colours_.end()) {
            colours.items.push_back("Custom");
            colours_.push_back(colour_ & 0xFFFFFF);
            found = colours_.end() - 1;
        }
        set_cur_sel(IDC_FONT_COLOR, static_cast<int>(found - colours_.begin()));
    }
    show_sample();
    return true;
}

// A valid selection wins over the typed text; otherwise the trimmed text is the face.
std::string FontDialog::current_face() const
{
    const auto& faces = item(IDC_FONT_FACE);
    if (faces.selection >= 0 && static_cast<std::size_t>(faces.selection) < faces.items.size())
        return faces.items[static_cast<std::size_t>(faces.selection)];
    return trimmed(faces.text);
}

// Keeps the previous style name when the new face has it, else picks the first style, else none.
// Sizes are listed only when the face has styles, and the size text is kept either way, selected
// only when it equals a listed size.
void FontDialog::fill_styles_and_sizes(const std::string& face)
{
    auto& style_box = item(IDC_FONT_STYLE);
    std::string kept_style = style_box.text;
    styles_ = fonts_.styles(face);
    style_box.items.clear();
    for (const auto& style : styles_)
        style_box.items.push_back(style.name);
    int style_index = find_string_exact(IDC_FONT_STYLE, kept_style);
    set_cur_sel(IDC_FONT_STYLE, style_index >= 0 ? style_index : (styles_.empty() ? -1 : 0));
    style_box.text = style_box.selection >= 0 ? style_box.items[static_cast<std::size_t>(style_box.selection)] : "";

    auto& size_box = item(IDC_FONT_SIZE);
    std::string kept_size = size_box.text;
    size_box.items.clear();
    if (!styles_.empty()) {
        for (int size : standard_sizes())
            size_box.items.push_back(std::to_string(size));
    }
    set_cur_sel(IDC_FONT_SIZE, find_string_exact(IDC_FONT_SIZE, kept_size));
    size_box.text = kept_size;
}

void FontDialog::OnCommand(int control, int code)
{
    if (control == IDC_FONT_FACE && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        auto& faces = item(IDC_FONT_FACE);
        if (code == CBN_SELCHANGE && faces.selection >= 0)
            faces.text = faces.items[static_cast<std::size_t>(faces.selection)];
        if (code == CBN_EDITCHANGE) {
            // A typed name that names a face selects it.
            for (std::size_t i = 0; i < faces.items.size(); ++i) {
                if (equal_no_case(faces.items[i], trimmed(faces.text)))
                    faces.selection = static_cast<int>(i);
            }
        }
        fill_styles_and_sizes(current_face());
        show_sample();
        return;
    }
    // Style and size changes only update the box text and the sample; nothing is refilled.
    if ((control == IDC_FONT_STYLE || control == IDC_FONT_SIZE) && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        auto& box = item(control);
        if (code == CBN_SELCHANGE && box.selection >= 0)
            box.text = box.items[static_cast<std::size_t>(box.selection)];
        show_sample();
        return;
    }
    if ((control == IDC_FONT_STRIKEOUT || control == IDC_FONT_UNDERLINE) && code == BN_CLICKED) {
        show_sample();
        return;
    }
    Dialog::OnCommand(control, code);
}

// The size may come back as -1 when its text does not parse; callers handle that. Without any
// style, weight and italic keep LogFont's defaults.
LogFont FontDialog::shown_font() const
{
    LogFont shown;
    shown.face = current_face();
    const auto& size_box = item(IDC_FONT_SIZE);
    shown.point_tenths = parse_point_tenths(size_box.selection >= 0
            ? size_box.items[static_cast<std::size_t>(size_box.selection)]
            : size_box.text);
    const auto& style_box = item(IDC_FONT_STYLE);
    int style_index = style_box.selection;
    // With no selection, the last style whose name matches the typed text is used, then the first
    // style.
    if (style_index < 0) {
        for (std::size_t i = 0; i < styles_.size(); ++i) {
            if (equal_no_case(styles_[i].name, trimmed(style_box.text)))
                style_index = static_cast<int>(i);
        }
    }
    if (style_index < 0 && !styles_.empty())
        style_index = 0;
    if (style_index >= 0) {
        shown.weight = styles_[static_cast<std::size_t>(style_index)].weight;
        shown.italic = styles_[static_cast<std::size_t>(style_index)].italic;
    }
    if (flags_ & CF_EFFECTS) {
        shown.strike_out = IsDlgButtonChecked(IDC_FONT_STRIKEOUT);
        shown.underline = IsDlgButtonChecked(IDC_FONT_UNDERLINE);
    }
    return shown;
}

void FontDialog::show_sample()
{
    if (!has_item(IDC_FONT_SAMPLE))
        return;
    auto shown = shown_font();
    // While the size text cannot be read (e.g. "abc"), the sample keeps the starting font's size.
    if (shown.point_tenths <= 0)
        shown.point_tenths = font_.point_tenths;
    item(IDC_FONT_SAMPLE).font = std::move(shown);
}

// font_ and colour_ change only when every check passes; a failed check leaves the dialog open
// with focus on the box at fault.
void FontDialog::OnOK()
{
    auto face = current_face();
    const auto& faces = item(IDC_FONT_FACE).items;
    auto listed = std::find_if(faces.begin(), faces.end(), [&](const std::string& f) { return equal_no_case(f, face); });
    if (listed == faces.end()) {
        host().message_box("There is no font with that name.\nChoose a font from the list of fonts.",
            MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(IDC_FONT_FACE);
        return;
    }
    const auto& size_box = item(IDC_FONT_SIZE);
    std::string size_text = size_box.selection >= 0 ? size_box.items[static_cast<std::size_t>(size_box.selection)]
                                                    : size_box.text;
    int tenths = parse_point_tenths(size_text);
    if (tenths < 0) {
        host().message_box("Size must be a number.", MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(IDC_FONT_SIZE);
        return;
    }
    LogFont chosen = shown_font();
    // The face is stored with the list's spelling, so "arial" typed becomes the listed name.
    chosen.face = *listed;
    chosen.point_tenths = tenths;
    if (flags_ & CF_EFFECTS) {
        // Only a selection inside colours_ replaces colour_.
        int colour = get_cur_sel(IDC_FONT_COLOR);
        if (colour >= 0 && static_cast<std::size_t>(colour) < colours_.size())
            colour_ = colours_[static_cast<std::size_t>(colour)];
    }
    font_ = std::move(chosen);
    EndDialog(IDOK);
}

}
