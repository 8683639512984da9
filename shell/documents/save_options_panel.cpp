/*
 * A dialog that lets the user choose which of the three bodies a save makes, and whether the
 * results are shown. The choice lives in the manager's save mask, one bit per body kind (1 <<
 * kind). `OnInitDialog` fills in each body's file size and ticks the boxes from the mask. Each
 * click on a body box rebuilds the low three bits from the boxes and writes the mask back at once,
 * keeping any higher bits.
 */
#include "shell/documents/save_options_panel.h"

#include "core/files/file_text.h"
#include "platform/ui/messages.h"
#include "shell/documents/talverin_doc_manager.h"

namespace shell {

namespace {

// Kinds 0 to 2 index consecutive control ids from IDC_HTML_FILE_SIZE and IDC_CREATE_HTML_BODY.
constexpr int body_kinds = 3;

// For example, mask 5 (binary 101) holds kinds 0 and 2 but not 1.
bool has_kind(int mask, int kind)
{
    return (mask & (1 << kind)) != 0;
}

}

SaveOptionsPanel::SaveOptionsPanel(const platform::ui::DialogTemplate& dialog_template, platform::ui::UiHost& host,
    CTalverinDocManager& manager, bool single_body)
    : Dialog(dialog_template, host), manager_(manager), single_body_(single_body)
{
}

void SaveOptionsPanel::show_body_boxes(int mask)
{
    for (int kind = 0; kind < body_kinds; ++kind) {
        // A body's size label shows only while its box is ticked.
        ShowItem(IDC_HTML_FILE_SIZE + kind, has_kind(mask, kind));
        CheckDlgButton(IDC_CREATE_HTML_BODY + kind, has_kind(mask, kind));
    }
}

bool SaveOptionsPanel::OnInitDialog()
{
    for (int kind = 0; kind < body_kinds; ++kind) {
        // A body the message does not have yet is empty: there is no file to measure.
        const auto file = manager_.GetDocFileName(kind, true);
        // Both branches use the same Mb/Kb/b formats, so a missing file reads as a zero size.
        SetDlgItemText(IDC_HTML_FILE_SIZE + kind, file.empty() ? core::format_size(0, "%s Mb", "%s Kb", "%s b")
                                                               : core::format_file_size(file, "%s Mb", "%s Kb", "%s b"));
    }
    CheckDlgButton(IDC_DISPLAY_SAVE_RESULTS, manager_.display_results() != 0);
    // With a single body the whole mask becomes 1, dropping any higher bits, and the other two
    // kinds are hidden and disabled.
    if (single_body_) {
        manager_.set_save_mask(1);
        ShowItem(IDC_HTML_FILE_SIZE + 1, false);
        ShowItem(IDC_HTML_FILE_SIZE + 2, false);
        CheckDlgButton(IDC_CREATE_HTML_BODY, true);
        EnableItem(IDC_CREATE_HTML_BODY + 1, false);
        EnableItem(IDC_CREATE_HTML_BODY + 2, false);
        return true;
    }
    // A zero mask would make no body, so it falls back to the HTML body alone.
    if (manager_.save_mask() == 0)
        manager_.set_save_mask(1);
    const int mask = manager_.save_mask();
    show_body_boxes(mask);
    // With the HTML body alone it cannot be cleared.
    EnableItem(IDC_CREATE_HTML_BODY, mask != 1);
    return true;
}

void SaveOptionsPanel::on_body_box_clicked()
{
    // Bits above the three body kinds are carried over untouched.
    int mask = manager_.save_mask() & ~0x7;
    for (int kind = 0; kind < body_kinds; ++kind) {
        const bool ticked = IsDlgButtonChecked(IDC_CREATE_HTML_BODY + kind);
        ShowItem(IDC_HTML_FILE_SIZE + kind, ticked);
        if (ticked)
            mask |= 1 << kind;
    }
    // For example, unticking the last ticked box leaves the low bits at 0, so the mask gets 1
    // back.
    if ((mask & 0x7) == 0) {
        // Some body is always made: the HTML one comes back and stays.
        mask |= 1;
        CheckDlgButton(IDC_CREATE_HTML_BODY, true);
        ShowItem(IDC_HTML_FILE_SIZE, true);
        EnableItem(IDC_CREATE_HTML_BODY, false);
    } else {
        // Once any box is ticked, the HTML box can be cleared again.
        EnableItem(IDC_CREATE_HTML_BODY, true);
    }
    manager_.set_save_mask(mask);
}

void SaveOptionsPanel::OnCommand(int control, int code)
{
    // Only button clicks matter to this panel.
    if (code != platform::ui::BN_CLICKED)
        return;
    // A click on any of the three body boxes rebuilds the whole body part of the mask from all
    // three boxes.
    if (control >= IDC_CREATE_HTML_BODY && control < IDC_CREATE_HTML_BODY + body_kinds)
        on_body_box_clicked();
    else if (control == IDC_DISPLAY_SAVE_RESULTS)
        manager_.set_display_results(IsDlgButtonChecked(IDC_DISPLAY_SAVE_RESULTS) ? 1 : 0);
    else if (control == IDC_SKIP_SAVE)
        EndDialog(platform::ui::IDOK);
}

}
