/*
 * Implements the form-field property dialogs. Each constructor either proposes a fresh name from
 * the name counter (new field, null element) or reads name, value and the other properties from
 * the existing element and keeps that name in old_name_. DoDataExchange moves the members between
 * controls and members. OnOK saves the controls, checks the name, composes the markup through the
 * form_field_markup functions and ends with IDOK. The write_*_element methods put the members back
 * onto element_, so they belong to a dialog made from an element.
 */
#include "editing/dialogs/form_field_dialogs.h"

#include "core/markup/ascii.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/form_field_markup.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "html/attribute_text.h"
#include "platform/ui/messages.h"

namespace editing {

using namespace platform::ui;
using html::attribute_text;
using detail::facet_member;
using platform::com::succeeded;

namespace {

// Control ids shared by several dialogs; the label dialog reuses IDC_VALUE for its text, and both
// text-box dialogs reuse IDC_WIDTH for their width.
constexpr int IDC_NAME = 1019;
constexpr int IDC_VALUE = 1107;
constexpr int IDC_CHECKED = 1016;
constexpr int IDC_INITIAL_VALUE = 1012;
constexpr int IDC_WIDTH = 1020;
constexpr int IDC_LINES = 1021;
constexpr int IDC_REQUIRED = 1191;

// A field counts as required only when the element is non-null, the attribute reads back with S_OK
// and the read value is not empty; a null element gives false without any call.
bool is_required(const html::element_ptr& element)
{
    html::value read;
    return element && element->get_attribute("quorbis_required", read) == html::S_OK && !read.empty();
}

// Required is marked by adding the attribute with an empty-string value and cleared by removing
// it; the results of both calls are ignored.
void write_required(const html::element_ptr& element, bool required)
{
    if (required) {
        (void)element->set_attribute("quorbis_required", html::value(std::string()));
    } else {
        bool removed = false;
        (void)element->remove_attribute("quorbis_required", removed);
    }
}

// The number goes through the text control, then is checked against 1..high: 500 for widths and
// columns, 999 for lines.
void exchange_number(DataExchange& exchange, int id, int& value, int high)
{
    exchange.text(id, value);
    exchange.int_range(value, 1, high);
}

}

// The dialog's template is looked up by id in context.dialogs; a null element is what
// from_element() reports as a new field.
CFormFieldDlg::CFormFieldDlg(const form_dialog_context& context, int template_id, const document_pair& pair,
    html::element_ptr element)
    : Dialog(context.dialogs.get(template_id), context.host), pair_(pair), element_(std::move(element))
{
}

// Help commands are taken by on_property_help; only the commands it does not handle reach the base
// dialog.
void CFormFieldDlg::OnCommand(int control, int code)
{
    if (!on_property_help(*this, control, code))
        Dialog::OnCommand(control, code);
}

// UpdateData(true) saves the controls into the members. On failure OnOK returns before EndDialog,
// so the dialog stays open with the user's input.
bool CFormFieldDlg::exchanged()
{
    if (UpdateData(true))
        return true;
    ui_trace("UpdateData failed during dialog termination.\n");
    return false;
}

// The name is passed by reference, so validate_field_name may change the name that OnOK then puts
// in the markup.
bool CFormFieldDlg::check_field_name(std::string& name)
{
    return validate_field_name(host(), name, old_name_, pair_, element_);
}

// A new button proposes its name from the "button" prefix and starts as type 0 (Normal).
CButtonDlg::CButtonDlg(const form_dialog_context& context, const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, nullptr), name(propose_field_name(context.names, "button", pair))
{
}

CButtonDlg::CButtonDlg(const form_dialog_context& context, const html::element_ptr& element, bool secure,
    const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, element), name(attribute_text(element, "name")),
      value(attribute_text(element, "value")), secure(secure ? 1 : 0)
{
    old_name_ = name;
    html::value written;
    // The type word is matched without regard to case: "button" gives 0, "submit" gives 1 and any
    // other word gives 2 (Reset), so "SUBMIT" gives 1. If the attribute cannot be read, type keeps
    // 0.
    if (element->get_attribute("type", written) == html::S_OK) {
        const auto word = written.to_text();
        type = core::equal_ignoring_case(word, "button") ? 0 : core::equal_ignoring_case(word, "submit") ? 1 : 2;
    }
}

bool CButtonDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    limit_property_edits(*this, {IDC_NAME, IDC_VALUE}, {});
    // Only the radio at IDC_NORMAL + type stays enabled. With type 1 that is 1108 + 1 = 1109,
    // IDC_SUBMIT, which relies on the three radio ids being consecutive.
    if (from_element()) {
        // The type of an existing input cannot change.
        for (int id : {IDC_NORMAL, IDC_SUBMIT, IDC_RESET})
            EnableItem(id, id == IDC_NORMAL + type);
    }
    // Secure applies only to Submit, so it starts enabled just for type 1; OnCommand keeps it in
    // step with later clicks.
    EnableItem(IDC_SECURE, type == 1);
    return true;
}

void CButtonDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    exchange.text(IDC_VALUE, value);
    // The radio group starting at IDC_NORMAL is exchanged as an index. When saving, a negative
    // index is turned into 2 (Reset) so the markup always gets a valid type.
    exchange.radio(IDC_NORMAL, type);
    if (exchange.saving() && type < 0)
        type = 2;
    exchange.check(IDC_SECURE, secure);
}

void CButtonDlg::OnCommand(int control, int code)
{
    // Normal and Reset disable Secure and Submit enables it, matching the rule used in
    // OnInitDialog; every other command goes to the base for Help.
    if (code == BN_CLICKED && (control == IDC_NORMAL || control == IDC_RESET))
        EnableItem(IDC_SECURE, false);
    else if (code == BN_CLICKED && control == IDC_SUBMIT)
        EnableItem(IDC_SECURE, true);
    else
        CFormFieldDlg::OnCommand(control, code);
}

void CButtonDlg::OnOK()
{
    if (!exchanged() || !check_field_name(name))
        return;
    markup = make_button_markup(type, value, name);
    EndDialog(IDOK);
}

// Only name and value are written back; the type is not, in line with its radios being locked for
// an existing element.
void CButtonDlg::write_button_element()
{
    (void)element_->set_attribute("name", html::value(name));
    (void)element_->set_attribute("value", html::value(value));
}

// A new radio button's value defaults to its proposed group name and a check box's value to "ON";
// both start checked, because checked defaults to 1.
CCheckRadioDlg::CCheckRadioDlg(bool radio, int template_id, const form_dialog_context& context,
    const document_pair& pair)
    : CFormFieldDlg(context, template_id, pair, nullptr), radio(radio),
      name(propose_field_name(context.names, radio ? "radio" : "chkbox", pair)), value(radio ? name : "ON")
{
}

// The fields are read through the input facet; any nonzero checked value becomes 1 for the check
// control.
CCheckRadioDlg::CCheckRadioDlg(bool radio, int template_id, const form_dialog_context& context,
    const html::element_ptr& element, const document_pair& pair)
    : CFormFieldDlg(context, template_id, pair, element), radio(radio),
      name(facet_member(element, html::facet::input, "name").to_text()),
      value(facet_member(element, html::facet::input, "value").to_text()),
      checked(facet_member(element, html::facet::input, "checked").to_int32() != 0 ? 1 : 0)
{
    old_name_ = name;
}

bool CCheckRadioDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    limit_property_edits(*this, {IDC_NAME, IDC_VALUE}, {});
    // Only radio buttons fill the name list with the page's existing groups.
    if (radio)
        fill_radio_group_combo();
    return true;
}

// All elements of the page are walked, keeping only input elements whose type is "radio" in any
// case. find_string_exact stops a group from being listed twice, so three radios in group "size"
// add "size" once. If the element collection cannot be had, the list is left unfilled.
void CCheckRadioDlg::fill_radio_group_combo()
{
    html::collection_ptr all;
    if (!get_all_elements(pair_, all) || !all)
        return;
    for (long i = 0; i < all->length(); ++i) {
        auto e = all->item(i);
        if (!e || !e->has(html::facet::input))
            continue;
        if (!core::equal_ignoring_case(facet_member(e, html::facet::input, "type").to_text(), "radio"))
            continue;
        const auto group = facet_member(e, html::facet::input, "name").to_text();
        if (find_string_exact(IDC_NAME, group) < 0)
            add_string(IDC_NAME, group);
    }
}

void CCheckRadioDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    exchange.text(IDC_VALUE, value);
    exchange.check(IDC_CHECKED, checked);
}

void CCheckRadioDlg::OnOK()
{
    if (!exchanged())
        return;
    // A radio button may join a group other radio buttons of the page already carry.
    if (radio ? !validate_group_name(host(), name) : !check_field_name(name))
        return;
    // The checked flag turns into the bare CHECKED word in the markup when nonzero.
    markup = radio ? make_radio_button_markup(checked != 0, name, value)
                   : make_check_box_markup(checked != 0, name, value);
    EndDialog(IDOK);
}

// The values are written through the input facet, with checked passed as a bool rather than the
// 0/1 int the check control uses.
void CCheckRadioDlg::write_check_radio_element()
{
    (void)element_->put(html::facet::input, "checked", html::value(checked != 0));
    (void)element_->put(html::facet::input, "name", html::value(name));
    (void)element_->put(html::facet::input, "value", html::value(value));
}

// A new hidden field proposes its name from the "hidden" prefix.
CHiddenFieldPropDlg::CHiddenFieldPropDlg(const form_dialog_context& context, const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, nullptr), name(propose_field_name(context.names, "hidden", pair))
{
}

CHiddenFieldPropDlg::CHiddenFieldPropDlg(const form_dialog_context& context, const html::element_ptr& element,
    const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, element), name(attribute_text(element, "name")),
      value(attribute_text(element, "value"))
{
    old_name_ = name;
}

bool CHiddenFieldPropDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    limit_property_edits(*this, {IDC_NAME, IDC_VALUE}, {});
    return true;
}

void CHiddenFieldPropDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    exchange.text(IDC_VALUE, value);
}

void CHiddenFieldPropDlg::OnOK()
{
    if (!exchanged() || !check_field_name(name))
        return;
    markup = make_hidden_field_markup(name, value);
    EndDialog(IDOK);
}

void CHiddenFieldPropDlg::write_hidden_element()
{
    (void)element_->set_attribute("value", html::value(value));
    (void)element_->set_attribute("name", html::value(name));
}

CLabelPropertiesDlg::CLabelPropertiesDlg(const form_dialog_context& context, const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, nullptr), name(propose_field_name(context.names, "label", pair))
{
}

// An existing label supplies its name attribute and its inner text; the inner_text result is
// ignored.
CLabelPropertiesDlg::CLabelPropertiesDlg(const form_dialog_context& context, const html::element_ptr& element,
    const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, element), name(attribute_text(element, "name"))
{
    old_name_ = name;
    (void)element->inner_text(text);
}

bool CLabelPropertiesDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    // The label's text is edited in the IDC_VALUE control.
    limit_property_edits(*this, {IDC_NAME, IDC_VALUE}, {});
    return true;
}

void CLabelPropertiesDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    exchange.text(IDC_VALUE, text);
}

void CLabelPropertiesDlg::OnOK()
{
    if (!exchanged() || !check_field_name(name))
        return;
    markup = make_label_markup(name, text);
    EndDialog(IDOK);
}

// The label's contents are replaced with the edited text as plain text, then the name is written.
void CLabelPropertiesDlg::write_label_element()
{
    (void)element_->put_inner_text(text);
    (void)element_->set_attribute("name", html::value(name));
}

// New one-line boxes propose names from the "edit" prefix, the same prefix used by scrolling text
// boxes.
COneLineEditBoxDlg::COneLineEditBoxDlg(const form_dialog_context& context, const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, nullptr), name(propose_field_name(context.names, "edit", pair))
{
}

// The size, read as an int32, becomes the width, and the required flag becomes 0 or 1 for the
// check control.
COneLineEditBoxDlg::COneLineEditBoxDlg(const form_dialog_context& context, const html::element_ptr& element,
    const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, element), name(facet_member(element, html::facet::input, "name").to_text()),
      value(facet_member(element, html::facet::input, "value").to_text()),
      width(facet_member(element, html::facet::input, "size").to_int32()), required(is_required(element) ? 1 : 0)
{
    old_name_ = name;
}

bool COneLineEditBoxDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    limit_property_edits(*this, {IDC_NAME, IDC_INITIAL_VALUE}, {IDC_WIDTH});
    return true;
}

void COneLineEditBoxDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    exchange.text(IDC_INITIAL_VALUE, value);
    // A width outside 1..500 fails the exchange.
    exchange_number(exchange, IDC_WIDTH, width, 500);
    exchange.check(IDC_REQUIRED, required);
}

void COneLineEditBoxDlg::OnOK()
{
    if (!exchanged() || !check_field_name(name))
        return;
    markup = make_text_box_markup(name, width, value, required != 0);
    EndDialog(IDOK);
}

void COneLineEditBoxDlg::write_text_box_element()
{
    (void)element_->put(html::facet::input, "value", html::value(value));
    (void)element_->put(html::facet::input, "name", html::value(name));
    (void)element_->put(html::facet::input, "size", html::value(std::int32_t {width}));
    // The required attribute is added or removed to match the check box.
    write_required(element_, required != 0);
}

CScrollingLineDlg::CScrollingLineDlg(const form_dialog_context& context, const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, nullptr), name(propose_field_name(context.names, "edit", pair))
{
}

// Columns and rows come from the textarea facet's cols and rows as int32 values.
CScrollingLineDlg::CScrollingLineDlg(const form_dialog_context& context, const html::element_ptr& element,
    const document_pair& pair)
    : CFormFieldDlg(context, IDD, pair, element), name(facet_member(element, html::facet::textarea, "name").to_text()),
      value(facet_member(element, html::facet::textarea, "value").to_text()),
      columns(facet_member(element, html::facet::textarea, "cols").to_int32()),
      rows(facet_member(element, html::facet::textarea, "rows").to_int32()), required(is_required(element) ? 1 : 0)
{
    old_name_ = name;
}

bool CScrollingLineDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    limit_property_edits(*this, {IDC_NAME, IDC_INITIAL_VALUE}, {IDC_WIDTH, IDC_LINES});
    return true;
}

void CScrollingLineDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_NAME, name);
    exchange.text(IDC_INITIAL_VALUE, value);
    exchange_number(exchange, IDC_WIDTH, columns, 500);
    // Columns are held to 1..500 and lines to 1..999.
    exchange_number(exchange, IDC_LINES, rows, 999);
    exchange.check(IDC_REQUIRED, required);
}

void CScrollingLineDlg::OnOK()
{
    if (!exchanged() || !check_field_name(name))
        return;
    // make_text_area_markup takes rows first and value last, an order unlike the members' order
    // here.
    markup = make_text_area_markup(rows, name, columns, required != 0, value);
    EndDialog(IDOK);
}

void CScrollingLineDlg::write_text_area_element()
{
    (void)element_->put(html::facet::textarea, "cols", html::value(std::int32_t {columns}));
    (void)element_->put(html::facet::textarea, "rows", html::value(std::int32_t {rows}));
    (void)element_->put(html::facet::textarea, "value", html::value(value));
    (void)element_->put(html::facet::textarea, "name", html::value(name));
    // The required attribute is added or removed to match the check box.
    write_required(element_, required != 0);
}

}
