/*
 * Edits a SELECT form field and its choices. CDropDownPropertiesDlg keeps the choices in choices_,
 * read from an existing element's options or started empty. The list control shows them through a
 * cell callback over identity rows. Add and Modify open CDropDownAddChoiceDlg, and its result goes
 * through set_choice, which allows only one selected choice. OK builds markup from the name,
 * multiple flag, sizes and choices. write_select_element writes the same state back into an
 * existing element.
 */
#include "editing/dialogs/drop_down_dialogs.h"

#include "editing/dialogs/link_markup.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"

namespace editing {

using namespace platform::ui;
using detail::facet_member;

namespace {

constexpr int IDC_NAME = 1021;
constexpr int IDC_WIDTH = 1063;
constexpr int IDC_WIDTH_PIXELS = 1070;
constexpr int IDC_WIDTH_PERCENT = 1071;
constexpr int IDC_HEIGHT = 1064;
constexpr int IDC_HEIGHT_PIXELS = 2072;
constexpr int IDC_HEIGHT_PERCENT = 2073;
// The largest size in pixels that the width and height exchanges accept.
constexpr int largest_size_pixels = 10000;
// A line of a list box, in pixels, when a SELECT gives its height as a number of lines.
constexpr int pixels_per_line = 20;

}

CDropDownAddChoiceDlg::CDropDownAddChoiceDlg(const DialogTemplates& dialogs, UiHost& host)
    : Dialog(dialogs.get(IDD), host)
{
}

// An existing choice counts as having its own value only when that value is not empty. The value
// is also remembered so unchecking and rechecking can restore it.
CDropDownAddChoiceDlg::CDropDownAddChoiceDlg(const DialogTemplates& dialogs, UiHost& host, const select_choice& choice)
    : Dialog(dialogs.get(IDD), host), choice(choice.text), value(choice.value),
      value_specified(choice.value.empty() ? 0 : 1), selected(choice.selected ? 1 : 0), remembered_value_(choice.value)
{
}

bool CDropDownAddChoiceDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    limit_property_edits(*this, {IDC_CHOICE, IDC_VALUE}, {});
    // Without its own value the value edit is disabled and mirrors the choice text.
    EnableItem(IDC_VALUE, value_specified != 0);
    if (!value_specified)
        SetDlgItemText(IDC_VALUE, choice);
    return true;
}

void CDropDownAddChoiceDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_CHOICE, choice);
    exchange.text(IDC_VALUE, value);
    exchange.check(IDC_SPECIFY_VALUE, value_specified);
    // Radio index 0 means selected, so 1 is stored as 0 and read back after saving.
    int option = selected ? 0 : 1;
    exchange.radio(IDC_SELECTED, option);
    if (exchange.saving())
        selected = option == 0 ? 1 : 0;
}

void CDropDownAddChoiceDlg::OnCommand(int control, int code)
{
    if (control == IDC_CHOICE && code == EN_UPDATE) {
        // While no own value is specified, every edit of the choice is copied into the value.
        if (!IsDlgButtonChecked(IDC_SPECIFY_VALUE))
            SetDlgItemText(IDC_VALUE, GetDlgItemText(IDC_CHOICE));
    } else if (control == IDC_SPECIFY_VALUE && code == BN_CLICKED) {
        const bool specified = IsDlgButtonChecked(IDC_SPECIFY_VALUE);
        EnableItem(IDC_VALUE, specified);
        // Checking the box restores a remembered value if there is one. Otherwise, including every
        // uncheck, the current value is remembered and the choice text is shown again.
        if (specified && !remembered_value_.empty()) {
            SetDlgItemText(IDC_VALUE, remembered_value_);
        } else {
            remembered_value_ = GetDlgItemText(IDC_VALUE);
            SetDlgItemText(IDC_VALUE, GetDlgItemText(IDC_CHOICE));
        }
    } else if (!on_property_help(*this, control, code)) {
        Dialog::OnCommand(control, code);
    }
}

void CDropDownAddChoiceDlg::OnOK()
{
    if (!UpdateData(true)) {
        ui_trace("UpdateData failed during dialog termination.\n");
        return;
    }
    // An empty choice is refused and the dialog stays open.
    if (choice.empty()) {
        host().message_box(IDS_CHOICE_REQUIRED, MB_OK | MB_ICONINFORMATION);
        return;
    }
    EndDialog(IDOK);
}

CDropDownPropertiesDlg::CDropDownPropertiesDlg(const form_dialog_context& context, const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, nullptr), name(propose_field_name(context.names, "dropdown", pair)),
      dialogs_(context.dialogs)
{
}

CDropDownPropertiesDlg::CDropDownPropertiesDlg(const form_dialog_context& context, const html::element_ptr& select,
    const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, select), name(facet_member(select, html::facet::select, "name").to_text()),
      multiple(facet_member(select, html::facet::select, "multiple").to_int32() != 0 ? 1 : 0), dialogs_(context.dialogs)
{
    // The original name is kept so a rename can be told apart from the field's own name.
    old_name_ = name;
    if (auto style = select->style()) {
        width = style->get("width");
        height = style->get("height");
    }
    html::value size;
    // Without a style height, a SELECT size in lines becomes pixels: size 5 gives "100".
    if (height.empty() && select->get_attribute("size", size) == html::S_OK && size.to_int32() != 0)
        height = std::to_string(static_cast<long long>(size.to_int32()) * pixels_per_line);
    const auto options = select->facet_collection(html::facet::select, "options");
    // Null option items are skipped, so rows follow only the readable options.
    for (long i = 0; options && i < options->length(); ++i) {
        const auto option = options->item(i);
        if (!option)
            continue;
        choices_.push_back({facet_member(option, html::facet::option, "text").to_text(),
            facet_member(option, html::facet::option, "selected").to_int32() != 0,
            facet_member(option, html::facet::option, "value").to_text()});
    }
}

bool CDropDownPropertiesDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    limit_property_edits(*this, {IDC_NAME}, {});
    auto& list = item(IDC_CHOICES);
    // Column titles come from consecutive string ids, starting at IDS_CHOICE_COLUMN.
    for (std::size_t column = 0; column < list.declared.columns.size(); ++column)
        list.declared.columns[column].title = host().strings().text(IDS_CHOICE_COLUMN + static_cast<unsigned>(column));
    // Column 0 is the text, 1 shows Yes or No for selected, and any other column is the value.
    list.cell_text = [this](std::size_t row, std::size_t column) -> std::string {
        const auto& choice = choices_.at(row);
        return column == 0 ? choice.text : column == 1 ? (choice.selected ? "Yes" : "No") : choice.value;
    };
    show_choices();
    enable_width();
    enable_height();
    return true;
}

void CDropDownPropertiesDlg::show_choices()
{
    auto& list = item(IDC_CHOICES);
    // Rows map one to one onto choices_, so a row index is a choice index.
    list.rows.resize(choices_.size());
    for (std::size_t i = 0; i < choices_.size(); ++i)
        list.rows[i] = i;
    InvalidateItem(IDC_CHOICES);
    // Modify, Remove and the move buttons are enabled only while there is a choice.
    for (int id : {IDC_MODIFY, IDC_REMOVE, IDC_MOVE_UP, IDC_MOVE_DOWN})
        EnableItem(id, !choices_.empty());
}

void CDropDownPropertiesDlg::enable_width()
{
    const bool on = IsDlgButtonChecked(IDC_WIDTH_CHECK);
    for (int id : {IDC_WIDTH, IDC_WIDTH_PIXELS, IDC_WIDTH_PERCENT})
        EnableItem(id, on);
}

void CDropDownPropertiesDlg::enable_height()
{
    // Only a list that allows several selections shows more than one line.
    const bool allowed = IsDlgButtonChecked(IDC_MULTIPLE_YES);
    EnableItem(IDC_HEIGHT_CHECK, allowed);
    // The height fields need both the multiple setting and their own check box.
    const bool on = allowed && IsDlgButtonChecked(IDC_HEIGHT_CHECK);
    for (int id : {IDC_HEIGHT, IDC_HEIGHT_PIXELS, IDC_HEIGHT_PERCENT})
        EnableItem(id, on);
}

void CDropDownPropertiesDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    // Radio index 0 means several selections are allowed.
    int option = multiple ? 0 : 1;
    exchange.radio(IDC_MULTIPLE_YES, option);
    if (exchange.saving())
        multiple = option == 0 ? 1 : 0;
    exchange_size_with_unit(exchange, IDC_WIDTH_CHECK, IDC_WIDTH, width, IDC_WIDTH_PIXELS, largest_size_pixels, "px");
    // A height the list cannot show is not written, whatever its check box says.
    if (exchange.saving() && !item(IDC_HEIGHT_CHECK).enabled)
        height.clear();
    else
        exchange_size_with_unit(exchange, IDC_HEIGHT_CHECK, IDC_HEIGHT, height, IDC_HEIGHT_PIXELS, largest_size_pixels, "px");
}

void CDropDownPropertiesDlg::OnCommand(int control, int code)
{
    // A click in the list only records the first selected row as current, or -1 when none.
    if (control == IDC_CHOICES && code == NM_CLICK) {
        const auto& selected = selected_items(IDC_CHOICES);
        current = selected.empty() ? -1 : selected.front();
        return;
    }
    // Everything but button clicks goes to the form field dialog.
    if (code != BN_CLICKED) {
        CFormFieldDlg::OnCommand(control, code);
        return;
    }
    switch (control) {
    case IDC_ADD: add_choice(); break;
    case IDC_MODIFY: modify_choice(); break;
    case IDC_REMOVE: remove_choice(); break;
    case IDC_MOVE_UP: move_choice(-1); break;
    case IDC_MOVE_DOWN: move_choice(1); break;
    case IDC_MULTIPLE_YES:
    case IDC_MULTIPLE_NO:
    case IDC_HEIGHT_CHECK: enable_height(); break;
    case IDC_WIDTH_CHECK: enable_width(); break;
    default: CFormFieldDlg::OnCommand(control, code); break;
    }
}

void CDropDownPropertiesDlg::set_choice(std::size_t row, const select_choice& choice)
{
    // Applies to both add and modify, so a new selected choice clears the old one.
    choices_.at(row) = choice;
    // At most one choice starts selected, whatever the multiple setting.
    if (choice.selected) {
        for (std::size_t i = 0; i < choices_.size(); ++i)
            if (i != row)
                choices_[i].selected = false;
    }
    show_choices();
}

void CDropDownPropertiesDlg::add_choice()
{
    CDropDownAddChoiceDlg dialog(dialogs_, host());
    if (dialog.DoModal() != IDOK)
        return;
    // The new choice is appended first, so set_choice can replace it and apply the one-selected
    // rule.
    choices_.push_back({dialog.choice, false, {}});
    set_choice(choices_.size() - 1, dialog.result());
}

void CDropDownPropertiesDlg::modify_choice()
{
    // A current row past the end, for example after a removal, is clamped to the last row: 4 with
    // three choices becomes 2.
    if (current >= static_cast<int>(choices_.size()))
        current = static_cast<int>(choices_.size()) - 1;
    if (current < 0)
        return;
    set_selected_items(IDC_CHOICES, {});
    const auto row = static_cast<std::size_t>(current);
    CDropDownAddChoiceDlg dialog(dialogs_, host(), choices_[row]);
    if (dialog.DoModal() == IDOK)
        set_choice(row, dialog.result());
}

void CDropDownPropertiesDlg::remove_choice()
{
    // Removal follows the list's selection, not current.
    const auto& selected = selected_items(IDC_CHOICES);
    if (selected.empty() || selected.front() >= static_cast<int>(choices_.size()))
        return;
    choices_.erase(choices_.begin() + selected.front());
    set_selected_items(IDC_CHOICES, {});
    show_choices();
}

void CDropDownPropertiesDlg::move_choice(int by)
{
    const int last = static_cast<int>(choices_.size()) - 1;
    const int target = current + by;
    // Nothing moves when the current row or its neighbour is outside the list. The selection
    // follows the moved choice through current.
    if (current < 0 || current > last || target < 0 || target > last)
        return;
    std::swap(choices_[static_cast<std::size_t>(current)], choices_[static_cast<std::size_t>(target)]);
    set_selected_items(IDC_CHOICES, {});
    current = target;
    show_choices();
}

void CDropDownPropertiesDlg::OnOK()
{
    // A failed exchange or a refused field name keeps the dialog open without building markup.
    if (!exchanged() || !check_field_name(name))
        return;
    markup = make_select_markup(name, multiple != 0, width, height, choices_);
    EndDialog(IDOK);
}

void CDropDownPropertiesDlg::write_select_element()
{
    // Only an existing element is written; a new field uses the markup built in OnOK.
    if (!element_)
        return;
    (void)element_->put(html::facet::select, "name", html::value(name));
    (void)element_->put(html::facet::select, "multiple", html::value(multiple != 0));
    // The dialog shows the list's lines as its height.
    bool removed = false;
    (void)element_->remove_attribute("size", removed);
    if (auto style = element_->style()) {
        (void)style->put("height", height);
        (void)style->put("width", width);
    }
    (void)element_->put_inner_html(make_option_markup(choices_));
}

}
