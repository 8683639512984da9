#pragma once

// The table dialogs: a new or existing table, a cell and a caption. Tables and cells share
// four border and background colours and a background picture that becomes a picture
// object of the message.

#include "editing/dialogs/object_store.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "editing/document/editing_commands.h"
#include "widgets/color_combo.h"
#include "widgets/custom_color_picker.h"

#include <array>
#include <cstdint>
#include <string>

namespace editing {

inline constexpr unsigned IDS_POSITIVE_ROWS_AND_COLUMNS = 1142;
inline constexpr unsigned IDS_TOO_MANY_CELLS = 20995;
// The most cells a new table may have; the largest table's markup stays a few megabytes.
inline constexpr long long largest_table_cells = 65536;

// What tables and cells share: colour combos 1077 (border), 1097 (light border), 1098
// (dark border) and 1078 (background) with their custom-colour buttons 1184-1187, and the
// background picture (check 1101, edit 1006, Browse 4, hosted outside 1084).
class CTablePropertiesParentDlg : public CWizardPropDlg {
public:
    // The colours in the order of the combos' members: border, dark border, light border,
    // background.
    enum colour { border, dark, light, background_colour };

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    std::array<int, 4> color_index {1, 1, 1, 16};
    std::array<std::string, 4> color_text;
    int hosted_outside = 0;
    int use_background = 0;
    std::string background;
    std::int32_t picture_id = 0;

protected:
    CTablePropertiesParentDlg(const ObjectDialogContext& context, int template_id);
    // Colours and background of a table (facet table) or a cell (facet cell).
    void read_colors(const html::element_ptr& element, html::facet kind);
    // The colour attributes of a new table, and its background picture recorded; false when
    // the picture could not be placed (reported).
    bool AppendColorAttributes(std::string& attributes);
    // The colours and background written into an existing table or cell; "Automatic"
    // removes a colour. False when the picture could not be placed (reported).
    bool apply_colors(const html::element_ptr& element, html::facet kind);

    const ObjectDialogContext& context_;

private:
    void enable_background();
    bool record_background();

    std::array<widgets::CColorComboBox, 4> combos_;
    widgets::CCustomColorPicker picker_;
};

// "Table Properties": a new table's markup, or an existing table's attributes.
class CTablePropertiesDlg final : public CTablePropertiesParentDlg {
public:
    static constexpr int IDD = 159;
    static constexpr int IDC_CAPTION = 118;
    static constexpr int IDC_ALIGN = 1080;
    static constexpr int IDC_COLUMNS = 116;
    static constexpr int IDC_ROWS = 117;

    explicit CTablePropertiesDlg(const ObjectDialogContext& context);
    CTablePropertiesDlg(const ObjectDialogContext& context, const html::element_ptr& table);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;
    void OnOK() override;

    // The new table: its attributes, the caption, then rows of empty cells in a TBODY.
    std::string BuildTableMarkup() const;
    // The dialog's values into the existing table; its rows and columns stay.
    void ApplyToTable(const html::element_ptr& table);

    std::string caption = "New Table";
    std::string alignment;
    std::string width = "100";
    int columns = 2;
    int rows = 2;
    std::string attributes; // built by OnOK
    std::string border_size = "2";
    std::string cell_padding = "2";
    std::string cell_spacing = "2";
    int width_in_percent = 1;
    int specify_width = 1;
    int editing_existing = 0;

private:
    void enable_width();
};

// "Cell Properties" of a TD or TH.
class CCellPropertiesDlg final : public CTablePropertiesParentDlg {
public:
    static constexpr int IDD = 209;

    CCellPropertiesDlg(const ObjectDialogContext& context, const html::element_ptr& cell);

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

    void ApplyToCell(const html::element_ptr& cell);

    std::string horizontal_alignment;
    std::string vertical_alignment;
    int rows_spanned = 1;
    int columns_spanned = 1;
    int no_wrap = 0;
    int specify_height = 0;
    int specify_width = 0;
    std::string width;
    std::string height;
    int width_in_percent = 0;
    int height_in_percent = 0;

private:
    void enable_sizes();
};

// "Caption Properties": the caption above (1091) or below (1092) its table.
class CCaptionPropertiesDlg final : public platform::ui::Dialog {
public:
    static constexpr int IDD = 205;

    CCaptionPropertiesDlg(const platform::ui::DialogTemplates& dialogs, platform::ui::UiHost& host, int& at_bottom);

    void DoDataExchange(platform::ui::DataExchange& exchange) override;
    void OnCommand(int control, int code) override;

private:
    int& at_bottom_;
};

}
