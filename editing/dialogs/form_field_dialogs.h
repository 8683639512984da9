#pragma once

// The property dialogs of the form fields: push button, check box and radio button, hidden
// field, label, one-line and scrolling text box. Made for a new field they compose its
// markup at OK; made from an element they read it, and the caller writes the dialog's values
// back after OK.

#include "editing/dialogs/element_properties.h"
#include "platform/ui/dialog.h"

#include <string>

namespace editing {

// What every form-field dialog is made with.
struct form_dialog_context {
    const platform::ui::DialogTemplates& dialogs;
    platform::ui::UiHost& host;
    element_name_counter& names;
};

// The part the six dialogs share: the page (for the name checks), the edited element (null
// for a new field), the name it had, Help and the composed markup.
class CFormFieldDlg : public platform::ui::Dialog {
public:
    // Empty until OK on a new field.
    std::string markup;
    bool from_element() const { return element_ != nullptr; }

protected:
    CFormFieldDlg(const form_dialog_context& context, int template_id, const document_pair& pair,
        html::element_ptr element);
    void OnCommand(int control, int code) override;
    // OK's exchange; a failure is traced and keeps the dialog open.
    bool exchanged();
    // validate_field_name over this field's old name and element.
    bool check_field_name(std::string& name);

    document_pair pair_;
    html::element_ptr element_;
    std::string old_name_;
};

class CButtonDlg final : public CFormFieldDlg {
public:
    static constexpr int IDD = 171;
    static constexpr int IDC_NORMAL = 1108;
    static constexpr int IDC_SUBMIT = 1109;
    static constexpr int IDC_RESET = 1110;
    static constexpr int IDC_SECURE = 1084;

    CButtonDlg(const form_dialog_context& context, const document_pair& pair);
    // An existing INPUT of type button, submit or reset; `secure` is the view's setting.
    CButtonDlg(const form_dialog_context& context, const html::element_ptr& element, bool secure,
        const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    void OnOK() override;

    void write_button_element();

    std::string name;
    std::string value;
    int type = 0; // 0 Normal, 1 Submit, 2 Reset
    int secure = 0;
};

class CCheckRadioDlg final : public CFormFieldDlg {
public:
    static constexpr int IDD_RADIO = 152;
    static constexpr int IDD_CHECK_BOX = 170;

    CCheckRadioDlg(bool radio, int template_id, const form_dialog_context& context, const document_pair& pair);
    CCheckRadioDlg(bool radio, int template_id, const form_dialog_context& context, const html::element_ptr& element,
        const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnOK() override;

    // The group combo lists each radio group of the page once, in page order.
    void fill_radio_group_combo();
    void write_check_radio_element();

    bool radio;
    std::string name; // a radio button's group
    std::string value;
    int checked = 1;
};

class CHiddenFieldPropDlg final : public CFormFieldDlg {
public:
    static constexpr int IDD = 263;

    CHiddenFieldPropDlg(const form_dialog_context& context, const document_pair& pair);
    CHiddenFieldPropDlg(const form_dialog_context& context, const html::element_ptr& element,
        const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnOK() override;
    void write_hidden_element();

    std::string name;
    std::string value;
};

class CLabelPropertiesDlg final : public CFormFieldDlg {
public:
    static constexpr int IDD = 210;

    CLabelPropertiesDlg(const form_dialog_context& context, const document_pair& pair);
    CLabelPropertiesDlg(const form_dialog_context& context, const html::element_ptr& element,
        const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnOK() override;
    void write_label_element();

    std::string name;
    std::string text;
};

class COneLineEditBoxDlg final : public CFormFieldDlg {
public:
    static constexpr int IDD = 150;

    COneLineEditBoxDlg(const form_dialog_context& context, const document_pair& pair);
    COneLineEditBoxDlg(const form_dialog_context& context, const html::element_ptr& element,
        const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnOK() override;
    void write_text_box_element();

    std::string name;
    std::string value;
    int width = 20;
    int required = 0;
};

class CScrollingLineDlg final : public CFormFieldDlg {
public:
    static constexpr int IDD = 192;

    CScrollingLineDlg(const form_dialog_context& context, const document_pair& pair);
    CScrollingLineDlg(const form_dialog_context& context, const html::element_ptr& element,
        const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnOK() override;
    void write_text_area_element();

    std::string name;
    std::string value;
    int columns = 20;
    int rows = 2;
    int required = 0;
};

}
