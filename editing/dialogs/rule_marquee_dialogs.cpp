/*
 * Two property dialogs share this file: a horizontal-rule dialog whose OnOK turns its checked
 * sizes, alignment, shading and colour into `<hr>` markup through rule_markup, and a marquee
 * dialog that starts from defaults or from an existing element, trades its values with the
 * controls and writes them back through ApplyToMarquee. Each dialog subclasses its colour combo
 * before the base initialisation, then fills it and selects the stored index. Check-box clicks
 * re-run the enabling of dependent fields. The custom-colour button goes through
 * choose_custom_color for both dialogs. The word arrays below turn radio indexes into element
 * words and back.
 */
#include "editing/dialogs/rule_marquee_dialogs.h"

#include "core/markup/ascii.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/element_properties.h"
#include "editing/dialogs/link_markup.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "html/attribute_text.h"
#include "platform/ui/messages.h"

#include <array>

namespace editing {

using namespace platform::ui;

namespace {

constexpr int IDC_RULE_COLOR = 1076;
constexpr int IDC_RULE_ALIGN = 1080;
constexpr int IDC_WIDTH_CHECK = 1079;
constexpr int IDC_HEIGHT_CHECK_RULE = 1081;
constexpr int IDC_WIDTH = 1063;
constexpr int IDC_HEIGHT = 1064;
constexpr int IDC_WIDTH_PIXELS = 1070;
constexpr int IDC_WIDTH_PERCENT = 1071;
constexpr int IDC_NOSHADE = 1075;
constexpr int IDC_CUSTOM_COLOR = 1183;
// Upper bound handed to exchange_size_with_unit for both dialogs' widths and heights.
constexpr int largest_pixels = 10000;

constexpr int IDC_MARQUEE_TEXT = 1206;
constexpr int IDC_DELAY = 1349;
constexpr int IDC_DELAY_SPIN = 1043;
constexpr int IDC_AMOUNT = 1050;
constexpr int IDC_AMOUNT_SPIN = 1044;
constexpr int IDC_CONTINUOUSLY = 1164;
constexpr int IDC_LOOP = 1066;
constexpr int IDC_LOOP_SPIN = 1220;
constexpr int IDC_LOOP_TIMES = 1223;
constexpr int IDC_LEFT = 1355;
constexpr int IDC_SCROLL = 1208;
constexpr int IDC_MARQUEE_WIDTH_CHECK = 1214;
constexpr int IDC_MARQUEE_HEIGHT_CHECK = 1163;
constexpr int IDC_HEIGHT_PIXELS = 2072;
constexpr int IDC_HEIGHT_PERCENT = 2073;
constexpr int IDC_MARQUEE_COLOR = 1173;
// Upper bound that DoDataExchange puts on the marquee's scroll amount.
constexpr int largest_amount = 99999;

// Indexed by the dialog's direction number (0 left through 3 up), both when reading an element's
// word and when writing one back.
constexpr std::array<std::string_view, 4> directions {"left", "right", "down", "up"};
// Indexed by the behaviour number (0 scroll, 1 slide, 2 alternate) in the same two directions.
constexpr std::array<std::string_view, 3> behaviors {"scroll", "slide", "alternate"};

// The custom colour button: the colour dialog from the combo's custom colour; on OK the
// combo shows "Custom" in the new colour.
void choose_custom_color(Dialog& dialog, widgets::CColorComboBox& combo, widgets::CCustomColorPicker& picker,
    int combo_id)
{
    // Starting from the combo's current custom colour lets the picker open on the last custom
    // choice.
    auto chosen = combo.custom_color();
    // A cancelled picker leaves the combo's colour and selection as they were.
    if (!picker.ChooseColor(dialog.host(), chosen))
        return;
    combo.set_custom_color(chosen);
    // Selecting the Custom entry makes the next saving exchange store the custom index and its
    // colour.
    dialog.set_cur_sel(combo_id, widgets::CColorComboBox::custom_index);
}

// Gives one enabled state to a whole group of controls, such as an edit and its two unit radios.
void enable_all(Dialog& dialog, std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        dialog.EnableItem(id, enabled);
}

}

// Attributes are appended in a fixed order: align, width, size, noshade, color, then " >" closes
// the tag. For example ("Center", "50%", "", true, "#FF0000") gives an align of "center", the
// width, noshade and the colour, with no size.
std::string rule_markup(const std::string& alignment, const std::string& width, const std::string& size,
    bool noshade, const std::string& color)
{
    std::string markup = "<hr";
    // The test uses the lowercased text, so "Default" in any case drops the attribute. An empty
    // alignment is not "default", so it is still appended.
    if (const auto align = core::ascii_lowercase(alignment); align != "default")
        append_markup_attribute(markup, "align", align);
    if (!width.empty())
        append_markup_attribute(markup, "width", width);
    if (!size.empty())
        append_markup_attribute(markup, "size", size);
    if (noshade)
        markup += " noshade";
    if (!color.empty())
        append_markup_attribute(markup, "color", color);
    markup += " >";
    return markup;
}

CHrProperties::CHrProperties(const DialogTemplates& dialogs, UiHost& host) : Dialog(dialogs.get(IDD), host)
{
}

bool CHrProperties::OnInitDialog()
{
    // The combo is attached to its control before anything fills it or selects in it.
    color_combo_.SubclassDlgItem(*this, IDC_RULE_COLOR);
    if (!Dialog::OnInitDialog())
        return false;
    fill_horizontal_align_combo(*this, IDC_RULE_ALIGN);
    // An empty alignment selects nothing (-1); otherwise align_index looks the word up in the
    // horizontal list.
    set_cur_sel(IDC_RULE_ALIGN, alignment.empty() ? -1 : align_index(alignment, true));
    limit_property_edits(*this, {IDC_WIDTH, IDC_HEIGHT}, {});
    color_combo_.FillColors();
    set_cur_sel(IDC_RULE_COLOR, color_index);
    // Sets the size fields' enabled state from their check boxes as they stand after
    // initialisation.
    enable_sizes();
    return true;
}

void CHrProperties::DoDataExchange(DataExchange& exchange)
{
    // The width has a pixel/percent radio pair starting at IDC_WIDTH_PIXELS and gets no unit
    // suffix.
    exchange_size_with_unit(exchange, IDC_WIDTH_CHECK, IDC_WIDTH, width, IDC_WIDTH_PIXELS, largest_pixels, "");
    // The height gets 0 in place of a unit radio id, so it has no unit choice.
    exchange_size_with_unit(exchange, IDC_HEIGHT_CHECK_RULE, IDC_HEIGHT, size, 0, largest_pixels, "");
    exchange.check(IDC_NOSHADE, noshade);
    // The combo selections are only read back. Loading them is done by OnInitDialog.
    if (!exchange.saving())
        return;
    const int chosen = get_cur_sel(IDC_RULE_ALIGN);
    // No selection (-1) gives an empty alignment. Any other index picks the word from
    // horizontal_alignments, and .at throws on an index past its end.
    alignment = chosen < 0 ? std::string() : std::string(horizontal_alignments.at(static_cast<std::size_t>(chosen)));
    color_index = get_cur_sel(IDC_RULE_COLOR);
    color_text = color_combo_.GetChosenColor();
}

void CHrProperties::enable_sizes()
{
    // The width edit and both of its unit radios follow the width check. The height has only its
    // edit to follow.
    enable_all(*this, {IDC_WIDTH, IDC_WIDTH_PIXELS, IDC_WIDTH_PERCENT}, IsDlgButtonChecked(IDC_WIDTH_CHECK));
    EnableItem(IDC_HEIGHT, IsDlgButtonChecked(IDC_HEIGHT_CHECK_RULE));
}

void CHrProperties::OnCommand(int control, int code)
{
    // Clicks on either size check re-enable the fields. The custom-colour button opens the picker.
    // Anything else is offered to the help handler first, then to the base dialog.
    if (code == BN_CLICKED && (control == IDC_WIDTH_CHECK || control == IDC_HEIGHT_CHECK_RULE))
        enable_sizes();
    else if (code == BN_CLICKED && control == IDC_CUSTOM_COLOR)
        choose_custom_color(*this, color_combo_, color_picker_, IDC_RULE_COLOR);
    else if (!on_property_help(*this, control, code))
        Dialog::OnCommand(control, code);
}

void CHrProperties::OnOK()
{
    // A failed exchange leaves the dialog open with `markup` unchanged.
    if (!UpdateData(true)) {
        ui_trace("UpdateData failed during dialog termination.\n");
        return;
    }
    markup = rule_markup(alignment, width, size, noshade != 0, color_text);
    EndDialog(IDOK);
}

// The loop stops before the last word, so "up" and any unknown word both fall through to 3. For
// example "right" gives 1 and "sideways" gives 3.
int marquee_direction_index(std::string_view word)
{
    for (std::size_t i = 0; i + 1 < directions.size(); ++i)
        if (word == directions[i])
            return static_cast<int>(i);
    return 3;
}

// Likewise any word other than "scroll" or "slide", including "alternate", gives 2.
int marquee_behavior_index(std::string_view word)
{
    for (std::size_t i = 0; i + 1 < behaviors.size(); ++i)
        if (word == behaviors[i])
            return static_cast<int>(i);
    return 2;
}

CMarqueeProps::CMarqueeProps(const DialogTemplates& dialogs, UiHost& host) : Dialog(dialogs.get(IDD), host)
{
}

CMarqueeProps::CMarqueeProps(const html::element_ptr& marquee, const DialogTemplates& dialogs, UiHost& host)
    : CMarqueeProps(dialogs, host)
{
    // A null element leaves every value at its default.
    if (!marquee)
        return;
    (void)marquee->inner_text(text);
    using detail::facet_member;
    // A property the element leaves unset keeps the dialog's default.
    const auto member = [&](std::string_view name) { return facet_member(marquee, html::facet::marquee, name); };
    // Each facet member overrides its default only when the element answers non-empty text.
    if (const auto word = member("direction").to_text(); !word.empty())
        direction = marquee_direction_index(word);
    if (const auto word = member("behavior").to_text(); !word.empty())
        behavior = marquee_behavior_index(word);
    if (const auto number = member("scrollDelay"); !number.to_text().empty())
        delay = number.to_int32();
    if (const auto number = member("scrollAmount"); !number.to_text().empty())
        amount = number.to_int32();
    // Inline style sizes win. The width and height attributes are only consulted below when the
    // style gave nothing.
    if (auto style = marquee->style()) {
        width = style->get("width");
        height = style->get("height");
    }
    if (width.empty())
        width = html::attribute_text(marquee, "width");
    if (height.empty())
        height = html::attribute_text(marquee, "height");
    html::value loop;
    // A failed read counts as -1. Both -1 and 0 mean continuous looping with loop_count 0, while a
    // loop of 3 gives continuously 0 and loop_count 3.
    const std::int32_t count = platform::com::failed(marquee->get(html::facet::marquee, "loop", loop)) ? -1 : loop.to_int32();
    continuously = count == -1 || count == 0 ? 1 : 0;
    loop_count = continuously ? 0 : static_cast<int>(count);
    const auto colour = facet_member(marquee, html::facet::marquee, "bgColor").to_text();
    if (!colour.empty()) {
        // The index comes from searching the combo's colour list for the element's colour text,
        // and the text itself is also kept.
        background_index = color_combo_.FindColorIndex(colour);
        background = colour;
    }
}

bool CMarqueeProps::OnInitDialog()
{
    color_combo_.SubclassDlgItem(*this, IDC_MARQUEE_COLOR);
    if (!Dialog::OnInitDialog())
        return false;
    // All three spin controls share the range 0 to 10000.
    for (int spin : {IDC_DELAY_SPIN, IDC_AMOUNT_SPIN, IDC_LOOP_SPIN})
        set_range(spin, 0, 10000);
    limit_property_edits(*this, {IDC_WIDTH, IDC_HEIGHT}, {});
    color_combo_.FillColors();
    set_cur_sel(IDC_MARQUEE_COLOR, background_index);
    enable_controls();
    return true;
}

void CMarqueeProps::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_MARQUEE_TEXT, text);
    exchange.text(IDC_DELAY, delay);
    exchange.text(IDC_AMOUNT, amount);
    // The scroll amount is range-checked (0 to largest_amount); the delay is not.
    exchange.int_range(amount, 0, largest_amount);
    exchange.check(IDC_CONTINUOUSLY, continuously);
    exchange.text(IDC_LOOP, loop_count);
    // Both sizes carry a "px" unit suffix, unlike the rule dialog's.
    exchange_size_with_unit(exchange, IDC_MARQUEE_WIDTH_CHECK, IDC_WIDTH, width, IDC_WIDTH_PIXELS, largest_pixels, "px");
    exchange_size_with_unit(exchange, IDC_MARQUEE_HEIGHT_CHECK, IDC_HEIGHT, height, IDC_HEIGHT_PIXELS, largest_pixels,
        "px");
    // The radio groups that begin at IDC_LEFT and IDC_SCROLL map to the direction and behavior
    // numbers.
    exchange.radio(IDC_LEFT, direction);
    exchange.radio(IDC_SCROLL, behavior);
    if (!exchange.saving())
        return;
    background_index = get_cur_sel(IDC_MARQUEE_COLOR);
    background = color_combo_.GetChosenColor();
}

void CMarqueeProps::enable_controls()
{
    // The loop count, its spin and its label are only usable when "continuously" is unchecked.
    enable_all(*this, {IDC_LOOP, IDC_LOOP_SPIN, IDC_LOOP_TIMES}, !IsDlgButtonChecked(IDC_CONTINUOUSLY));
    enable_all(*this, {IDC_WIDTH, IDC_WIDTH_PIXELS, IDC_WIDTH_PERCENT}, IsDlgButtonChecked(IDC_MARQUEE_WIDTH_CHECK));
    enable_all(*this, {IDC_HEIGHT, IDC_HEIGHT_PIXELS, IDC_HEIGHT_PERCENT}, IsDlgButtonChecked(IDC_MARQUEE_HEIGHT_CHECK));
}

void CMarqueeProps::OnCommand(int control, int code)
{
    if (code == BN_CLICKED
        && (control == IDC_CONTINUOUSLY || control == IDC_MARQUEE_WIDTH_CHECK || control == IDC_MARQUEE_HEIGHT_CHECK))
        enable_controls();
    else if (code == BN_CLICKED && control == IDC_CUSTOM_COLOR)
        choose_custom_color(*this, color_combo_, color_picker_, IDC_MARQUEE_COLOR);
    else if (!on_property_help(*this, control, code))
        Dialog::OnCommand(control, code);
}

void CMarqueeProps::ApplyToMarquee(const html::element_ptr& marquee) const
{
    if (!marquee)
        return;
    (void)marquee->put_inner_text(text);
    // An out-of-range index is clamped to the last word. For example, direction 7 or -1 writes
    // "up" and behavior 5 writes "alternate".
    const auto at = [](auto& words, int index) {
        return std::string(words.at(index >= 0 && static_cast<std::size_t>(index) < words.size() ? index : words.size() - 1));
    };
    (void)marquee->put(html::facet::marquee, "direction", html::value(at(directions, direction)));
    (void)marquee->put(html::facet::marquee, "scrollDelay", html::value(static_cast<std::int32_t>(delay)));
    (void)marquee->put(html::facet::marquee, "scrollAmount", html::value(static_cast<std::int32_t>(amount)));
    (void)marquee->put(html::facet::marquee, "behavior", html::value(at(behaviors, behavior)));
    // With an inline style, the sizes go there and the width/height attributes are removed, so the
    // element keeps no second copy. Without one, only the non-empty sizes become attributes.
    if (auto style = marquee->style()) {
        (void)style->put("width", width);
        (void)style->put("height", height);
        bool removed = false;
        (void)marquee->remove_attribute("width", removed);
        (void)marquee->remove_attribute("height", removed);
    } else {
        for (auto [name, size] : {std::pair {"width", &width}, {"height", &height}})
            if (!size->empty())
                (void)marquee->set_attribute(name, html::value(*size));
    }
    // Continuous looping or a count of 0 is written as -1, which the constructor reads back as
    // continuous.
    const std::int32_t loop = continuously || loop_count == 0 ? -1 : loop_count;
    (void)marquee->put(html::facet::marquee, "loop", html::value(loop));
    // An empty background (Automatic) removes the bgcolor attribute rather than writing an empty
    // colour.
    if (!background.empty()) {
        (void)marquee->put(html::facet::marquee, "bgColor", html::value(background));
    } else {
        bool removed = false;
        (void)marquee->remove_attribute("bgcolor", removed);
    }
}

}
