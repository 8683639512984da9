/*
 * Holds two dialogs used when editing objects. CAllPushfilesDlg edits a caller-owned list of
 * attachment records: the list control shows each record's file name, Add asks for a file and
 * keeps a working copy in the dialog's folder, and Remove deletes the selected record and its
 * copy; both set modified and rebuild the rows. CClicktoFilenameDlg asks for an HTML file name,
 * trims it, adds ".html" when neither extension is present, accepts only ASCII letters, digits,
 * '.', '-' and '_', and refuses a title already used by another record. Either error puts the
 * focus back in the name field and keeps the dialog open.
 */
#include "editing/dialogs/attachment_dialogs.h"

#include "core/markup/ascii.h"
#include "editing/dialogs/detail/object_dialog_parts.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "platform/registry/profile.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"

#include <algorithm>

namespace editing {

using namespace platform::ui;

namespace {

constexpr unsigned IDS_ATTACHMENT_COLUMN = 163;
constexpr unsigned IDS_ATTACHMENT_TITLE = 20010;
constexpr unsigned IDS_BAD_FILE_NAME_SYMBOL = 33113;
constexpr unsigned IDS_EXISTING_FILE_NAME = 33116;
constexpr unsigned IDS_EMPTY_FILE_NAME = 33117;
// Profile section and key that hold the last folder an attachment was added from, so the next file
// prompt starts there.
constexpr const char* save_settings = "SaveSettings";
constexpr const char* push_last_path = "PushLastPath";

std::string file_name_of(const std::string& path)
{
    // Accepts either separator; "C:\docs\a.txt" gives "a.txt", and a name without separators comes
    // back whole.
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool allowed_in_file_name(char c)
{
    // Plain ASCII only, so any byte of a UTF-8 sequence is refused.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_';
}

// The whole character that starts at the byte (a UTF-8 sequence stays together).
std::string character_at(const std::string& text, std::size_t at)
{
    // Continuation bytes have the form 10xxxxxx; for "é" (bytes C3 A9) at 0 the loop stops at 2
    // and both bytes are returned.
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return text.substr(at, end - at);
}

}

// The list is held by reference, so additions and removals change the caller's vector directly.
CAllPushfilesDlg::CAllPushfilesDlg(const DialogTemplates& dialogs, UiHost& host, platform::registry::profile& profile,
    std::vector<shell::push_file_record>& attachments, std::string folder)
    : Dialog(dialogs.get(IDD), host), profile_(profile), attachments_(attachments), folder_(std::move(folder))
{
}

bool CAllPushfilesDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    auto& list = item(IDC_LIST);
    list.declared.columns = {ListColumn {host().strings().text(IDS_ATTACHMENT_COLUMN), 250}};
    list.cell_text = [this](std::size_t row, std::size_t) {
        // Returns an empty name for a row past the end of the list.
        return row < attachments_.size() ? file_name_of(attachments_[row].path) : std::string();
    };
    show_rows();
    return true;
}

void CAllPushfilesDlg::show_rows()
{
    // Rows are indices into attachments_, so they are rebuilt and the selection cleared after each
    // change that shifts them.
    auto& list = item(IDC_LIST);
    list.rows.clear();
    for (std::size_t i = 0; i < attachments_.size(); ++i)
        list.rows.push_back(i);
    set_selected_items(IDC_LIST, {});
    EnableItem(IDC_REMOVE, !attachments_.empty());
}

void CAllPushfilesDlg::OnCommand(int control, int code)
{
    // Other commands go first to the property help, then to the base dialog.
    if (control == IDC_ADD && code == BN_CLICKED)
        add();
    else if (control == IDC_REMOVE && code == BN_CLICKED)
        remove();
    else if (!on_property_help(*this, control, code))
        Dialog::OnCommand(control, code);
}

void CAllPushfilesDlg::add()
{
    const auto start = profile_.get_string(save_settings, push_last_path, "");
    const auto path = detail::prompt_open_file(*this, IDS_ATTACHMENT_TITLE, 0, start, true);
    if (path.empty())
        return;
    const auto name = file_name_of(path);
    // Compares only file names, ignoring case, so the same name from another folder is silently
    // refused.
    const bool listed = std::any_of(attachments_.begin(), attachments_.end(),
        [&](const shell::push_file_record& record) { return core::equal_ignoring_case(file_name_of(record.path), name); });
    if (listed)
        return;
    shell::push_file_record record {path};
    // If the working copy fails, the list stays as it was and the failure is reported.
    if (!shell::make_working_copy(record, folder_)) {
        detail::report_not_placed(*this, path);
        return;
    }
    attachments_.push_back(std::move(record));
    show_rows();
    // The folder is remembered only after a successful add; a failed profile write is ignored.
    modified = 1;
    (void)profile_.write_string(save_settings, push_last_path, detail::folder_of(path));
}

void CAllPushfilesDlg::remove()
{
    const auto& selected = selected_items(IDC_LIST);
    if (selected.empty())
        return;
    // Only the first selected row is removed.
    const auto index = static_cast<std::size_t>(selected.front());
    if (index >= attachments_.size())
        return;
    // The working copy goes before the record is erased, while the record is still valid.
    shell::remove_working_copy(attachments_[index]);
    attachments_.erase(attachments_.begin() + static_cast<std::ptrdiff_t>(index));
    show_rows();
    modified = 1;
}

CClicktoFilenameDlg::CClicktoFilenameDlg(const DialogTemplates& dialogs, UiHost& host) : Dialog(dialogs.get(IDD), host)
{
}

bool CClicktoFilenameDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    SendDlgItemMessage(IDC_FILE_NAME, EM_LIMITTEXT, name_limit);
    return true;
}

void CClicktoFilenameDlg::DoDataExchange(DataExchange& exchange)
{
    exchange.text(IDC_FILE_NAME, file_name);
    // The length limit is checked only when reading the field into file_name.
    if (exchange.saving())
        exchange.max_chars(file_name, name_limit);
}

void CClicktoFilenameDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    const auto first = file_name.find_first_not_of(" \t");
    // Strips leading and trailing spaces and tabs: " a.htm\t" becomes "a.htm"; a blank entry
    // becomes empty.
    file_name = first == std::string::npos ? std::string() : file_name.substr(first, file_name.find_last_not_of(" \t") - first + 1);
    if (file_name.size() > name_limit)
        return;
    if (file_name.empty()) {
        host().message_box(IDS_EMPTY_FILE_NAME, MB_OK | MB_ICONSTOP);
        GotoDlgCtrl(IDC_FILE_NAME);
        return;
    }
    // The check is case-sensitive, so "a.HTML" becomes "a.HTML.html"; the field shows the new
    // name.
    if (!file_name.ends_with(".html") && !file_name.ends_with(".htm")) {
        file_name += ".html";
        SetDlgItemText(IDC_FILE_NAME, file_name);
    }
    for (std::size_t i = 0; i < file_name.size(); ++i) {
        // The first refused character is named in full, even a multi-byte one; inner spaces are
        // refused too.
        if (!allowed_in_file_name(file_name[i])) {
            host().message_box(detail::filled_string(*this, IDS_BAD_FILE_NAME_SYMBOL, {character_at(file_name, i)}),
                MB_OK | MB_ICONSTOP);
            GotoDlgCtrl(IDC_FILE_NAME);
            return;
        }
    }
    if (records) {
        for (const auto& [number, record] : *records) {
            // named is the record being renamed, so its own title is not a clash; titles are
            // compared exactly.
            if (&record != named && record.file.title == file_name) {
                host().message_box(IDS_EXISTING_FILE_NAME, MB_OK | MB_ICONSTOP);
                GotoDlgCtrl(IDC_FILE_NAME);
                return;
            }
        }
    }
    // Closes only after every check has passed.
    EndDialog(IDOK);
}

}
