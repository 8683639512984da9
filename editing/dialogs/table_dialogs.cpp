/*
 * Table, cell and caption property dialogs. CTablePropertiesParentDlg holds what tables and cells
 * share: four colour combos (border, dark, light, background) and an optional background picture.
 * That shared state is read from an element by read_colors, saved by DoDataExchange, and then
 * either emitted as attribute text for a new table (AppendColorAttributes) or put onto an existing
 * element (apply_colors). Both paths register the picture through record_background. The table
 * dialog builds markup for a new table in OnOK and BuildTableMarkup, or edits an existing one
 * through ApplyToTable with rows and columns locked. The cell dialog reads and writes one cell.
 */
#include "editing/dialogs/table_dialogs.h"

#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/element_properties.h"
#include "platform/ui/messages.h"
#include "platform/ui/text_int_range.h"

namespace editing {

using namespace platform::ui;
using detail::facet_member;

namespace {

constexpr int IDC_IMAGE_OUTSIDE = 1084;
constexpr int IDC_USE_BACKGROUND = 1101;
// Positions 0 to 3 line up across combo_ids, custom_buttons, color_members and the
// color_index/color_text members.
constexpr std::array<int, 4> combo_ids {1077, 1098, 1097, 1078};   // border, dark, light, background
constexpr std::array<int, 4> custom_buttons {1184, 1186, 1185, 1187};
// Member names as the element facet answers them. apply_colors lowercases them to get the
// attribute names it removes.
constexpr std::array<std::string_view, 4> color_members {"borderColor", "borderColorDark", "borderColorLight", "bgColor"};
constexpr int IDC_WIDTH_CHECK = 1079;
constexpr int IDC_HEIGHT_CHECK = 1081;
constexpr int IDC_WIDTH = 1063;
constexpr int IDC_HEIGHT = 1064;
constexpr int IDC_WIDTH_PIXELS = 1070;
constexpr int IDC_WIDTH_PERCENT = 1071;
constexpr int IDC_HEIGHT_PIXELS = 2072;
constexpr int IDC_HEIGHT_PERCENT = 2073;
constexpr int IDC_BORDER_SIZE = 1065;
constexpr int IDC_CELL_PADDING = 1067;
constexpr int IDC_CELL_SPACING = 1069;
constexpr int IDC_COLUMNS_SPIN = 1043;
constexpr int IDC_ROWS_SPIN = 1134;
constexpr int IDC_BORDER_SPIN = 1050;
constexpr int IDC_PADDING_SPIN = 1048;
constexpr int IDC_SPACING_SPIN = 1049;
constexpr int IDC_CELL_ALIGN = 1102;
constexpr int IDC_CELL_VALIGN = 1103;
constexpr int IDC_ROW_SPAN = 1104;
constexpr int IDC_COLUMN_SPAN = 1105;
constexpr int IDC_ROW_SPAN_SPIN = 1135;
constexpr int IDC_COLUMN_SPAN_SPIN = 1136;
constexpr int IDC_NO_WRAP = 1085;
constexpr int IDC_CAPTION_TOP = 1091;

// A width or height read from an element: "50%" is 50 in percent; an unreadable value is
// not specified and shows 1.
void read_size(const html::element_ptr& element, html::facet kind, std::string_view member, int& specify,
    std::string& text, int& percent)
{
    html::value read;
    // A null element or a failed read marks the size unspecified and shows "1", leaving `percent`
    // untouched.
    if (!element || platform::com::failed(element->get(kind, member, read))) {
        specify = 0;
        text = "1";
        return;
    }
    text = read.to_text();
    // For example, "50%" gives text "50" with percent 1, "200" gives percent 0, and an empty value
    // is unspecified.
    specify = text.empty() ? 0 : 1;
    percent = text.ends_with('%') ? 1 : 0;
    if (percent)
        text.pop_back();
}

// The size as written: a percent sign added in percent unless the text ends in one.
std::string written_size(std::string text, bool percent)
{
    // For example, ("50", true) gives "50%", ("50%", true) is unchanged, and any text with false
    // is returned as given.
    if (percent && !text.ends_with('%'))
        text += '%';
    return text;
}

void remove_attribute(const html::element_ptr& element, std::string_view name)
{
    // Whether anything was removed is not used.
    bool removed = false;
    (void)element->remove_attribute(name, removed);
}

// A member put as text, or its attribute removed for an empty text.
void put_or_remove(const html::element_ptr& element, html::facet kind, std::string_view member,
    std::string_view attribute, const std::string& text)
{
    // An empty value removes the lowercase attribute name, which can differ from the member name,
    // as with "cellPadding" and "cellpadding".
    if (text.empty())
        remove_attribute(element, attribute);
    else
        (void)element->put(kind, member, html::value(text));
}

// An alignment word of the lists; "Default" (any case) stands for no attribute.
std::string alignment_written(const std::string& word)
{
    // For example, "Center" gives "center", while "DEFAULT" gives empty text.
    const auto lowered = core::ascii_lowercase(word);
    return lowered == "default" ? std::string() : lowered;
}

void select_alignment(Dialog& dialog, int combo, const std::string& word, bool horizontal)
{
    // A word align_index does not find (a negative index) selects the first entry instead of
    // nothing.
    dialog.set_cur_sel(combo, std::max(0, align_index(word, horizontal)));
}

}

CTablePropertiesParentDlg::CTablePropertiesParentDlg(const ObjectDialogContext& context, int template_id)
    : CWizardPropDlg(context.dialogs.get(template_id), context.host), context_(context)
{
}

void CTablePropertiesParentDlg::read_colors(const html::element_ptr& element, html::facet kind)
{
    for (std::size_t i = 0; i < color_members.size(); ++i) {
        const auto text = facet_member(element, kind, color_members[i]).to_text();
        // An empty colour means Automatic; otherwise the combo's list is searched for the text.
        color_index[i] = text.empty() ? widgets::CColorComboBox::automatic_index : combos_[i].FindColorIndex(text);
    }
    background = facet_member(element, kind, "background").to_text();
    // A non-empty background switches the background check on; only then are the picture details
    // read.
    use_background = background.empty() ? 0 : 1;
    if (!use_background)
        return;
    int object_kind = 0;
    read_element_object_id(element, picture_id, object_kind);
    // A picture the message knows keeps where it is hosted.
    const auto& pictures = context_.store.known(0).pictures;
    const auto found = pictures.find(picture_id);
    // A picture the store knows takes its hosting from the stored `pulled` flag. An unknown one
    // counts as hosted outside when the background text is a file link.
    hosted_outside = found != pictures.end() ? (found->second.pulled != 0 ? 1 : 0) : (core::IsFileLink(background) ? 1 : 0);
}

bool CTablePropertiesParentDlg::OnInitDialog()
{
    // Combos are attached, filled and selected before the wizard base initialisation runs.
    for (std::size_t i = 0; i < combos_.size(); ++i) {
        combos_[i].SubclassDlgItem(*this, combo_ids[i]);
        combos_[i].FillColors();
        set_cur_sel(combo_ids[i], color_index[i]);
    }
    if (!CWizardPropDlg::OnInitDialog())
        return false;
    enable_background();
    return true;
}

void CTablePropertiesParentDlg::enable_background()
{
    const bool used = IsDlgButtonChecked(IDC_USE_BACKGROUND);
    EnableItem(IDC_IMAGE_FILE, used);
    EnableItem(IDC_IMAGE_OUTSIDE, used);
    // Browse is only offered for a used background that is not hosted outside.
    EnableItem(IDC_IMAGE_BROWSE, used && !IsDlgButtonChecked(IDC_IMAGE_OUTSIDE));
}

void CTablePropertiesParentDlg::DoDataExchange(DataExchange& exchange)
{
    // Only the check boxes and file text are exchanged both ways. The combos are read back only
    // when saving.
    exchange.check(IDC_IMAGE_OUTSIDE, hosted_outside);
    exchange.check(IDC_USE_BACKGROUND, use_background);
    exchange.text(IDC_IMAGE_FILE, background);
    if (!exchange.saving())
        return;
    for (std::size_t i = 0; i < combos_.size(); ++i) {
        color_index[i] = get_cur_sel(combo_ids[i]);
        color_text[i] = combos_[i].GetSelectedColor();
    }
}

void CTablePropertiesParentDlg::OnCommand(int control, int code)
{
    // Toggling either background check re-enables the picture controls.
    if (code == BN_CLICKED && (control == IDC_USE_BACKGROUND || control == IDC_IMAGE_OUTSIDE)) {
        enable_background();
        return;
    }
    if (code == BN_CLICKED && control == IDC_IMAGE_BROWSE) {
        detail::browse_link_image(*this, context_.last_picture_folder, detail::IDS_SELECT_IMAGE);
        return;
    }
    for (std::size_t i = 0; i < custom_buttons.size(); ++i) {
        // The i-th custom button edits the i-th combo. A cancelled picker leaves it unchanged, but
        // the click is still consumed.
        if (code == BN_CLICKED && control == custom_buttons[i]) {
            auto chosen = combos_[i].custom_color();
            if (picker_.ChooseColor(host(), chosen)) {
                combos_[i].set_custom_color(chosen);
                set_cur_sel(combo_ids[i], widgets::CColorComboBox::custom_index);
            }
            return;
        }
    }
    // Anything unmatched goes to the wizard base class.
    CWizardPropDlg::OnCommand(control, code);
}

bool CTablePropertiesParentDlg::record_background()
{
    // A picture recorded already (by OK, or an earlier apply) is not placed again.
    const auto& pictures = context_.store.known(0).pictures;
    if (const auto found = pictures.find(picture_id); picture_id != 0 && found != pictures.end()
        && found->second.source == background && found->second.pulled == hosted_outside)
        return true;
    // take_number is reached only after recording succeeds, so a failed record leaves the counters
    // as they were.
    const auto number = detail::coming_number(context_.counters, core::picture, picture_id);
    if (!detail::record_link_picture(*this, context_.store, 0, background, hosted_outside, number))
        return false;
    detail::take_number(context_.counters, core::picture, picture_id);
    return true;
}

bool CTablePropertiesParentDlg::AppendColorAttributes(std::string& attributes)
{
    static constexpr std::array<std::string_view, 4> names {"borderColor", "bordercolordark", "bordercolorlight", "bgcolor"};
    // The attributes' order: border, light, dark, background.
    for (std::size_t i : {std::size_t {border}, std::size_t {light}, std::size_t {dark}, std::size_t {background_colour}}) {
        // Automatic colours are left out entirely.
        if (color_index[i] != widgets::CColorComboBox::automatic_index)
            append_markup_attribute(attributes, names[i], color_text[i]);
    }
    // With no background picture, there is nothing to record and the call succeeds.
    if (!use_background || background.empty())
        return true;
    // A failed record returns false, which makes OnOK keep the dialog open.
    if (picture_id == 0 && !record_background())
        return false;
    // The picture's object name goes into the quorbis_id attribute, ahead of the background
    // itself.
    append_markup_attribute(attributes, "quorbis_id", detail::object_name(core::picture, picture_id));
    append_markup_attribute(attributes, "background", background);
    return true;
}

bool CTablePropertiesParentDlg::apply_colors(const html::element_ptr& element, html::facet kind)
{
    for (std::size_t i = 0; i < color_members.size(); ++i) {
        // An Automatic colour becomes empty text, so put_or_remove deletes the attribute. For
        // example, "borderColorDark" removes "bordercolordark".
        const bool automatic = color_index[i] == widgets::CColorComboBox::automatic_index;
        put_or_remove(element, kind, color_members[i], core::ascii_lowercase(color_members[i]),
            automatic ? std::string() : color_text[i]);
    }
    if (!use_background || background.empty()) {
        // An empty background would be fetched as the page itself; the attribute goes.
        remove_attribute(element, "background");
        (void)element->set_attribute("quorbis_id", html::value(std::string()));
        return true;
    }
    // Called every time; record_background itself skips a picture already recorded with the same
    // source and hosting.
    if (!record_background())
        return false;
    (void)element->set_attribute("quorbis_id", html::value(detail::object_name(core::picture, picture_id)));
    (void)element->put(kind, "background", html::value(background));
    return true;
}

CTablePropertiesDlg::CTablePropertiesDlg(const ObjectDialogContext& context) : CTablePropertiesParentDlg(context, IDD) { }

CTablePropertiesDlg::CTablePropertiesDlg(const ObjectDialogContext& context, const html::element_ptr& table)
    : CTablePropertiesParentDlg(context, IDD)
{
    // Marks the dialog as editing an existing table, which disables and skips the row and column
    // fields.
    editing_existing = 1;
    caption.clear();
    rows = 0;
    columns = 0;
    width_in_percent = 0;
    read_colors(table, html::facet::table);
    if (auto existing = table->caption())
        (void)existing->inner_text(caption);
    const auto table_rows = table->facet_collection(html::facet::table, "rows");
    // Rows come from the table's rows collection, and columns from the first row's cells only. For
    // example, 3 rows whose first row has 4 cells gives rows 3 and columns 4.
    rows = table_rows ? static_cast<int>(table_rows->length()) : 0;
    if (rows > 0) {
        const auto first = table_rows->item(0L);
        const auto cells = first ? first->facet_collection(html::facet::row, "cells") : nullptr;
        columns = cells ? static_cast<int>(cells->length()) : 0;
    }
    alignment = facet_member(table, html::facet::table, "align").to_text();
    read_size(table, html::facet::table, "width", specify_width, width, width_in_percent);
    border_size = facet_member(table, html::facet::table, "border").to_text();
    cell_padding = facet_member(table, html::facet::table, "cellPadding").to_text();
    cell_spacing = facet_member(table, html::facet::table, "cellSpacing").to_text();
}

bool CTablePropertiesDlg::OnInitDialog()
{
    // Filled before the base initialisation so the combo already holds its words.
    fill_horizontal_align_combo(*this, IDC_ALIGN);
    if (!CTablePropertiesParentDlg::OnInitDialog())
        return false;
    SendDlgItemMessage(IDC_CAPTION, EM_LIMITTEXT, property_text_limit);
    // Rows and columns start at 1; border, padding and spacing below run from 0 to 100 and take at
    // most 3 characters.
    set_range(IDC_ROWS_SPIN, 1, 32767);
    set_range(IDC_COLUMNS_SPIN, 1, 32767);
    select_alignment(*this, IDC_ALIGN, alignment, true);
    for (int id : {IDC_BORDER_SIZE, IDC_CELL_PADDING, IDC_CELL_SPACING})
        SendDlgItemMessage(id, EM_LIMITTEXT, 3);
    for (int id : {IDC_BORDER_SPIN, IDC_PADDING_SPIN, IDC_SPACING_SPIN})
        set_range(id, 0, 100);
    SendDlgItemMessage(IDC_WIDTH, EM_LIMITTEXT, property_text_limit);
    enable_width();
    // Disabling these also switches off their validation in DoDataExchange, which checks whether
    // each field is enabled.
    if (editing_existing) {
        for (int id : {IDC_ROWS, IDC_ROWS_SPIN, IDC_COLUMNS, IDC_COLUMNS_SPIN})
            EnableItem(id, false);
    }
    return true;
}

void CTablePropertiesDlg::enable_width()
{
    const bool on = IsDlgButtonChecked(IDC_WIDTH_CHECK);
    for (int id : {IDC_WIDTH, IDC_WIDTH_PIXELS, IDC_WIDTH_PERCENT})
        EnableItem(id, on);
}

void CTablePropertiesDlg::DoDataExchange(DataExchange& exchange)
{
    // The shared colour and background values are exchanged first.
    CTablePropertiesParentDlg::DoDataExchange(exchange);
    exchange.text(IDC_CAPTION, caption);
    exchange.combo_string(IDC_ALIGN, alignment);
    exchange.text(IDC_WIDTH, width);
    exchange.check(IDC_WIDTH_CHECK, specify_width);
    exchange.check(IDC_WIDTH_PERCENT, width_in_percent);
    if (!exchange.saving())
        CheckDlgButton(IDC_WIDTH_PIXELS, width_in_percent == 0);
    // A failed check keeps the dialog open on the field last exchanged.
    exchange.text(IDC_COLUMNS, columns);
    const bool columns_open = item(IDC_COLUMNS).enabled;
    // Non-positive counts are only rejected while the field is enabled, as it is for a new table.
    if (exchange.saving() && columns_open && columns <= 0) {
        host().message_box(IDS_POSITIVE_ROWS_AND_COLUMNS, MB_OK | MB_ICONEXCLAMATION);
        exchange.Fail();
    }
    exchange.text(IDC_ROWS, rows);
    const bool rows_open = item(IDC_ROWS).enabled;
    if (exchange.saving() && rows_open && rows <= 0) {
        host().message_box(IDS_POSITIVE_ROWS_AND_COLUMNS, MB_OK | MB_ICONEXCLAMATION);
        exchange.Fail();
    }
    // Checked before any markup is built: the largest table stays a few megabytes.
    if (exchange.saving() && rows_open && columns_open && static_cast<long long>(rows) * columns > largest_table_cells) {
        host().message_box(IDS_TOO_MANY_CELLS, MB_OK | MB_ICONEXCLAMATION);
        exchange.Fail();
    }
    // These stay text but must read as whole numbers from 0 to 100.
    DDX_TextIntRange(exchange, IDC_BORDER_SIZE, border_size, 0, 100);
    DDX_TextIntRange(exchange, IDC_CELL_PADDING, cell_padding, 0, 100);
    DDX_TextIntRange(exchange, IDC_CELL_SPACING, cell_spacing, 0, 100);
}

void CTablePropertiesDlg::OnCommand(int control, int code)
{
    if (control == IDC_WIDTH_CHECK && code == BN_CLICKED)
        enable_width();
    else
        CTablePropertiesParentDlg::OnCommand(control, code);
}

void CTablePropertiesDlg::OnOK()
{
    if (!UpdateData(true)) {
        ui_trace("UpdateData failed during dialog termination.\n");
        return;
    }
    // Cleared so a second OK after a failed one does not repeat attributes.
    attributes.clear();
    if (const auto align = alignment_written(alignment); !align.empty())
        append_markup_attribute(attributes, "align", align);
    // A width is written only when checked and non-empty, with "%" added in percent mode.
    if (specify_width && !width.empty())
        append_markup_attribute(attributes, "width", written_size(width, width_in_percent != 0));
    for (auto [name, text] : {std::pair {"border", &border_size}, {"cellpadding", &cell_padding},
             {"cellspacing", &cell_spacing}}) {
        if (!text->empty())
            append_markup_attribute(attributes, name, *text);
    }
    // A background picture that fails to record keeps the dialog open.
    if (AppendColorAttributes(attributes))
        EndDialog(IDOK);
}

std::string CTablePropertiesDlg::BuildTableMarkup() const
{
    // Emits the caption, then one TBODY holding `rows` copies of the same row. For example, 2 rows
    // of 3 columns give two TRs of three empty TDs each. With rows at 0 or below, the TBODY is
    // empty.
    std::string markup = "<TABLE " + attributes + ">";
    if (!caption.empty())
        markup += "<CAPTION>" + core::escape_text(caption, core::escape_mode::exact) + "</CAPTION>";
    std::string row = "<TR>";
    for (int column = 0; column < columns; ++column)
        row += "<TD></TD>";
    row += "</TR>";
    // The std::max keeps a negative row count from turning into a huge reserve.
    markup.reserve(markup.size() + row.size() * static_cast<std::size_t>(std::max(rows, 0)) + 24);
    markup += "<TBODY>";
    for (int i = 0; i < rows; ++i)
        markup += row;
    return markup + "</TBODY></TABLE>";
}

void CTablePropertiesDlg::ApplyToTable(const html::element_ptr& table)
{
    (void)apply_colors(table, html::facet::table);
    // An existing caption takes the new text even when that text is empty. A missing caption is
    // only created for non-empty text, escaped and inserted as the table's first child.
    if (auto existing = table->caption())
        (void)existing->put_inner_text(caption);
    else if (!caption.empty())
        (void)table->insert_adjacent_html(html::adjacency::after_begin,
            "<CAPTION>" + core::escape_text(caption, core::escape_mode::exact) + "</CAPTION>");
    put_or_remove(table, html::facet::table, "align", "align", alignment_written(alignment));
    put_or_remove(table, html::facet::table, "width", "width",
        specify_width ? written_size(width, width_in_percent != 0) : std::string());
    put_or_remove(table, html::facet::table, "border", "border", border_size);
    put_or_remove(table, html::facet::table, "cellPadding", "cellpadding", cell_padding);
    put_or_remove(table, html::facet::table, "cellSpacing", "cellspacing", cell_spacing);
}

CCellPropertiesDlg::CCellPropertiesDlg(const ObjectDialogContext& context, const html::element_ptr& cell)
    : CTablePropertiesParentDlg(context, IDD)
{
    read_colors(cell, html::facet::cell);
    horizontal_alignment = facet_member(cell, html::facet::cell, "align").to_text();
    vertical_alignment = facet_member(cell, html::facet::cell, "vAlign").to_text();
    html::value span;
    // The spans are taken only on a successful read; otherwise the defaults stay.
    if (cell->get(html::facet::cell, "rowSpan", span) == html::S_OK)
        rows_spanned = span.to_int32();
    if (cell->get(html::facet::cell, "colSpan", span) == html::S_OK)
        columns_spanned = span.to_int32();
    // Any non-zero noWrap becomes 1.
    no_wrap = facet_member(cell, html::facet::cell, "noWrap").to_int32() != 0 ? 1 : 0;
    read_size(cell, html::facet::cell, "width", specify_width, width, width_in_percent);
    read_size(cell, html::facet::cell, "height", specify_height, height, height_in_percent);
}

bool CCellPropertiesDlg::OnInitDialog()
{
    fill_horizontal_align_combo(*this, IDC_CELL_ALIGN);
    fill_vertical_align_combo(*this, IDC_CELL_VALIGN);
    if (!CTablePropertiesParentDlg::OnInitDialog())
        return false;
    // Both spans run from 1 to 1000, and the size edits take at most 10 characters.
    set_range(IDC_ROW_SPAN_SPIN, 1, 1000);
    set_range(IDC_COLUMN_SPAN_SPIN, 1, 1000);
    select_alignment(*this, IDC_CELL_ALIGN, horizontal_alignment, true);
    select_alignment(*this, IDC_CELL_VALIGN, vertical_alignment, false);
    SendDlgItemMessage(IDC_WIDTH, EM_LIMITTEXT, 10);
    SendDlgItemMessage(IDC_HEIGHT, EM_LIMITTEXT, 10);
    enable_sizes();
    return true;
}

void CCellPropertiesDlg::enable_sizes()
{
    // Each check enables its own edit and unit radios.
    for (auto [check, ids] : {std::pair {IDC_WIDTH_CHECK, std::array {IDC_WIDTH, IDC_WIDTH_PIXELS, IDC_WIDTH_PERCENT}},
             {IDC_HEIGHT_CHECK, std::array {IDC_HEIGHT, IDC_HEIGHT_PIXELS, IDC_HEIGHT_PERCENT}}}) {
        for (int id : ids)
            EnableItem(id, IsDlgButtonChecked(check));
    }
}

void CCellPropertiesDlg::DoDataExchange(DataExchange& exchange)
{
    CTablePropertiesParentDlg::DoDataExchange(exchange);
    exchange.combo_string(IDC_CELL_ALIGN, horizontal_alignment);
    exchange.combo_string(IDC_CELL_VALIGN, vertical_alignment);
    exchange.text(IDC_ROW_SPAN, rows_spanned);
    exchange.int_range(rows_spanned, 1, 1000);
    exchange.text(IDC_COLUMN_SPAN, columns_spanned);
    exchange.int_range(columns_spanned, 1, 1000);
    exchange.check(IDC_NO_WRAP, no_wrap);
    exchange.check(IDC_HEIGHT_CHECK, specify_height);
    exchange.check(IDC_WIDTH_CHECK, specify_width);
    exchange.text(IDC_WIDTH, width);
    exchange.text(IDC_HEIGHT, height);
    if (exchange.saving()) {
        // When saving, percent mode is read straight from the radios. When loading, both radios of
        // each pair are set.
        width_in_percent = IsDlgButtonChecked(IDC_WIDTH_PERCENT) ? 1 : 0;
        height_in_percent = IsDlgButtonChecked(IDC_HEIGHT_PERCENT) ? 1 : 0;
    } else {
        CheckDlgButton(IDC_WIDTH_PERCENT, width_in_percent != 0);
        CheckDlgButton(IDC_WIDTH_PIXELS, width_in_percent == 0);
        CheckDlgButton(IDC_HEIGHT_PERCENT, height_in_percent != 0);
        CheckDlgButton(IDC_HEIGHT_PIXELS, height_in_percent == 0);
    }
}

void CCellPropertiesDlg::OnCommand(int control, int code)
{
    if ((control == IDC_WIDTH_CHECK || control == IDC_HEIGHT_CHECK) && code == BN_CLICKED)
        enable_sizes();
    else
        CTablePropertiesParentDlg::OnCommand(control, code);
}

void CCellPropertiesDlg::ApplyToCell(const html::element_ptr& cell)
{
    (void)apply_colors(cell, html::facet::cell);
    put_or_remove(cell, html::facet::cell, "align", "align", alignment_written(horizontal_alignment));
    put_or_remove(cell, html::facet::cell, "vAlign", "valign", alignment_written(vertical_alignment));
    (void)cell->put(html::facet::cell, "rowSpan", html::value(std::int32_t {rows_spanned}));
    (void)cell->put(html::facet::cell, "colSpan", html::value(std::int32_t {columns_spanned}));
    (void)cell->put(html::facet::cell, "noWrap", html::value(no_wrap != 0));
    put_or_remove(cell, html::facet::cell, "width", "width",
        specify_width ? written_size(width, width_in_percent != 0) : std::string());
    put_or_remove(cell, html::facet::cell, "height", "height",
        specify_height ? written_size(height, height_in_percent != 0) : std::string());
}

// Keeps a reference to the caller's flag, which must outlive the dialog and is written only on
// save.
CCaptionPropertiesDlg::CCaptionPropertiesDlg(const DialogTemplates& dialogs, UiHost& host, int& at_bottom)
    : Dialog(dialogs.get(IDD), host), at_bottom_(at_bottom)
{
}

void CCaptionPropertiesDlg::DoDataExchange(DataExchange& exchange)
{
    // A non-zero flag selects the second radio of the group that starts at IDC_CAPTION_TOP. Saving
    // stores 1 for that radio and 0 for any other.
    int place = at_bottom_ ? 1 : 0;
    exchange.radio(IDC_CAPTION_TOP, place);
    if (exchange.saving())
        at_bottom_ = place == 1 ? 1 : 0;
}

void CCaptionPropertiesDlg::OnCommand(int control, int code)
{
    // Help requests are handled first; everything else goes to the base dialog.
    if (!on_property_help(*this, control, code))
        Dialog::OnCommand(control, code);
}

}
