#pragma once

// The drop-down menu dialog (a SELECT of the form: name, choices, multiple selection, width
// and height) and the small dialog that adds or changes one choice.

#include "editing/dialogs/form_field_dialogs.h"
#include "editing/dialogs/form_field_markup.h"

#include <string>
#include <vector>

namespace editing {

inline constexpr unsigned IDS_CHOICE_REQUIRED = 20050;
inline constexpr unsigned IDS_CHOICE_COLUMN = 33156;

class CDropDownAddChoiceDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 193;
    static constexpr int IDC_CHOICE = 1113;
    static constexpr int IDC_VALUE = 1107;
    static constexpr int IDC_SPECIFY_VALUE = 1084;
    static constexpr int IDC_SELECTED = 1085;

    // A new choice.
    CDropDownAddChoiceDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host);
    // An existing choice; its value is specified when it is not empty.
    CDropDownAddChoiceDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host,
        const select_choice& choice);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    void OnOK() override;

    // The choice as the list keeps it: without a specified value, none.
    select_choice result() const { return {choice, selected != 0, value_specified ? value : std::string()}; }

    std::string choice;
    std::string value;
    int value_specified = 0;
    int selected = 0;

private:
    // The value typed before the box went back to mirroring the choice.
    std::string remembered_value_;
};

class CDropDownPropertiesDlg final : public CFormFieldDlg {
public:
    static constexpr int IDD = 194;
    static constexpr int IDC_CHOICES = 1109;
    static constexpr int IDC_ADD = 1112;
    static constexpr int IDC_MODIFY = 1113;
    static constexpr int IDC_REMOVE = 1114;
    static constexpr int IDC_MOVE_UP = 1115;
    static constexpr int IDC_MOVE_DOWN = 1116;
    static constexpr int IDC_MULTIPLE_YES = 1110;
    static constexpr int IDC_MULTIPLE_NO = 1111;
    static constexpr int IDC_WIDTH_CHECK = 1214;
    static constexpr int IDC_HEIGHT_CHECK = 1163;

    CDropDownPropertiesDlg(const form_dialog_context& context, const document_pair& pair);
    // An existing SELECT: its name, multiple flag, style width and height (else 20 pixels a
    // line of its size) and its options.
    CDropDownPropertiesDlg(const form_dialog_context& context, const html::element_ptr& select,
        const document_pair& pair);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    void OnOK() override;

    // The edited SELECT takes the dialog's name, multiple flag, style height and width and
    // choices; its other attributes and style properties stay. Nothing without an element.
    void write_select_element();

    const std::vector<select_choice>& choices() const { return choices_; }

    std::string name;
    std::string width;
    std::string height;
    int multiple = 0;
    int current = -1;

private:
    void show_choices();
    void enable_width();
    void enable_height();
    void set_choice(std::size_t row, const select_choice& choice);
    void add_choice();
    void modify_choice();
    void remove_choice();
    void move_choice(int by);

    const platform::ui::DialogTemplates& dialogs_;
    std::vector<select_choice> choices_;
};

}
