/*
 * Runs the broadcast settings dialog and copies its results into the job. DoDataExchange moves the
 * dialog's fields to and from the controls. ValidateSubmission checks the pull password and future
 * delivery around UpdateData before the dialog may close. The submit button stays enabled only
 * while CanSubmit accepts the subject, the addresses and the list counts. RunBroadcastSettings
 * then turns the saved fields into the job's values, throwing command_aborted unless the dialog
 * closed with OK.
 */
#include "broadcast/settings/broadcast_settings.h"

#include "broadcast/settings/pull_file_dialogs.h"
#include "broadcast/settings/remote_list_prompt.h"
#include "broadcast/settings/settings_strings.h"
#include "broadcast/settings/submission_values.h"
#include "core/markup/html_tag.h"
#include "platform/com/com_error.h"
#include "platform/strings/string_table.h"
#include "platform/ui/messages.h"

#include <algorithm>

namespace broadcast {

using namespace platform::ui;

namespace {

constexpr int submit_button = 1225;
constexpr int to_button = 1115;
constexpr int help_button = 9;
constexpr int local_list_box = 1035;
constexpr int add_local = 1036;
constexpr int remove_local = 1037;
constexpr int remote_list_box = 1034;
constexpr int add_remote = 1056;
constexpr int remove_remote = 1057;
constexpr int addresses_edit = 1021;
constexpr int subject_edit = 1087;
constexpr int billing_edit = 1039;
constexpr int reference_edit = 1089;
constexpr int charset_combo = 1038;
constexpr int all_pull_files = 1192;
constexpr int pull_security_combo = 1041;
constexpr int expiration_edit = 1059;
constexpr int pull_password_check = 1044;
constexpr int master_password_edit = 1010;
constexpr int reenter_password_edit = 1011;
constexpr int future_check = 1046;
constexpr int start_date_picker = 1047;
constexpr int start_time_picker = 1062;
constexpr int posting_none_radio = 1053;
constexpr int completion_combo = 1052;
constexpr int send_friend_combo = 1160;
constexpr int picture = 1119;
constexpr int picture_bitmap = 214;

// tm_isdst -1 lets mktime work out daylight saving itself, so the result compares with the moment
// that future_delivery_time gives.
std::time_t now_of(const platform::clock& clock)
{
    std::tm local = clock.local_now();
    local.tm_isdst = -1;
    return std::mktime(&local);
}


// Keeps target's order and adds only entries not yet in it, comparing exactly; a repeated entry is
// added once.
void append_missing(std::vector<std::string>& target, const std::vector<std::string>& entries)
{
    for (const auto& entry : entries) {
        if (std::find(target.begin(), target.end(), entry) == target.end())
            target.push_back(entry);
    }
}

}

CBroadcastSettings::CBroadcastSettings(settings_services& services, quorbis_broadcast& job)
    : Dialog(services.dialogs.get(template_id), services.host), services_(services), job_(job)
{
    // Start date and time default to now, so turning on future delivery begins from the present
    // moment.
    const auto now = calendar_time_of(services.clock.local_now());
    start_date = now;
    start_time = now;
}

bool CBroadcastSettings::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    item(picture).image = picture_bitmap;
    submit_button_.SubclassDlgItem(*this, submit_button);
    // The To button works only when the host supplies a recipient picker.
    EnableItem(to_button, static_cast<bool>(services_.pick_recipients));
    UpdateSubmitButton();
    return true;
}

void CBroadcastSettings::DoDataExchange(DataExchange& exchange)
{
    exchange.text(addresses_edit, additional_addresses);
    exchange.combo_index(charset_combo, charset_index);
    exchange.text(subject_edit, subject);
    exchange.text(billing_edit, billing_code);
    exchange.text(reference_edit, customer_reference);
    exchange.combo_index(pull_security_combo, pull_security_index);
    exchange.check(pull_password_check, pull_password);
    exchange.text(master_password_edit, master_password);
    exchange.date_time(start_date_picker, start_date);
    exchange.date_time(start_time_picker, start_time);
    exchange.check(future_check, future_delivery);
    exchange.combo_index(completion_combo, completion_report_index);
    exchange.radio(posting_none_radio, posting_report);
    exchange.text(expiration_edit, pull_expiration_days);
    // An empty expiration skips the 1 to 14 check and stays empty in the job.
    if (!pull_expiration_days.empty()) {
        const auto days = expiration_days_number(pull_expiration_days);
        exchange.int_range(days, 1, 14);
        // The job carries the number the check read ("3x" is 3), never the text around it.
        if (exchange.saving())
            pull_expiration_days = std::to_string(days);
    }
    exchange.combo_index(send_friend_combo, send_friend_report_index);
    if (exchange.saving()) {
        // With the pull password off, a typed password is dropped so it does not reach the job.
        if (!pull_password)
            master_password.clear();
        // The lists gain what the list boxes hold, and entries already present are not doubled.
        append_missing(local_lists, item(local_list_box).items);
        append_missing(remote_lists, item(remote_list_box).items);
    }
}

void CBroadcastSettings::OnOK()
{
    // The user confirms first; answering no leaves the dialog open and unchecked.
    if (host().message_box(IDS_READY_TO_SEND, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    if (ValidateSubmission())
        EndDialog(IDOK);
}

void CBroadcastSettings::OnCommand(int control, int code)
{
    // Subject and addresses feed CanSubmit, so each edit re-evaluates the submit button.
    if (code == EN_CHANGE && (control == addresses_edit || control == subject_edit)) {
        UpdateSubmitButton();
        return;
    }
    if (code != BN_CLICKED) {
        Dialog::OnCommand(control, code);
        return;
    }
    switch (control) {
    case add_local:
        OnAddLocalList();
        break;
    case remove_local:
        RemoveSelectedLists(local_list_box);
        break;
    case add_remote:
        OnAddRemoteList();
        break;
    case remove_remote:
        RemoveSelectedLists(remote_list_box);
        break;
    case pull_password_check: {
        // Both password edits follow the check box; ValidateSubmission compares the re-entry with
        // the master password.
        const bool on = IsDlgButtonChecked(pull_password_check);
        EnableItem(master_password_edit, on);
        EnableItem(reenter_password_edit, on);
        GotoDlgCtrl(master_password_edit);
        break;
    }
    case future_check: {
        const bool on = IsDlgButtonChecked(future_check);
        EnableItem(start_date_picker, on);
        EnableItem(start_time_picker, on);
        break;
    }
    case to_button:
        OnTo();
        break;
    case all_pull_files: {
        // The pull files dialog is told whether a pull password is on, read from the check box
        // rather than from the saved field.
        CAllPullFilesDlg files(services_.dialogs, host(), job_, IsDlgButtonChecked(pull_password_check));
        files.DoModal();
        break;
    }
    case submit_button:
        // Submit skips the confirmation prompt that OnOK asks.
        if (ValidateSubmission())
            EndDialog(IDOK);
        break;
    case help_button:
        host().help(help_topic);
        break;
    default:
        Dialog::OnCommand(control, code);
    }
}

bool CBroadcastSettings::ValidateSubmission()
{
    // Before creation or after the dialog has ended there are no controls to check, so validation
    // passes.
    if (!created() || ended())
        return true;
    if (IsDlgButtonChecked(pull_password_check)) {
        // The passwords are compared on the controls' text before UpdateData, so a mismatch stops
        // without saving any field.
        if (GetDlgItemText(reenter_password_edit) != GetDlgItemText(master_password_edit)) {
            host().message_box(IDS_PULL_PASSWORD_MISMATCH, MB_OK | MB_ICONEXCLAMATION);
            GotoDlgCtrl(reenter_password_edit);
            return false;
        }
        // An empty password needs the user's yes before going on.
        if (GetDlgItemText(master_password_edit).empty()
            && host().message_box(IDS_MISSED_PULL_PASSWORD, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            GotoDlgCtrl(master_password_edit);
            return false;
        }
    }
    // UpdateData(true) runs DoDataExchange's saving pass, which also checks the expiration range.
    if (!UpdateData(true))
        return false;
    if (future_delivery) {
        const auto moment = future_delivery_time(start_date, start_time);
        // A date and time that form no moment, or one already past, needs the user's yes.
        if ((!moment || *moment < now_of(services_.clock))
            && host().message_box(IDS_INCORRECT_DELIVERY_DATE, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
    }
    return true;
}

void CBroadcastSettings::UpdateSubmitButton()
{
    const bool can = CanSubmit(GetDlgItemText(subject_edit), GetDlgItemText(addresses_edit),
        item(local_list_box).items.size(), item(remote_list_box).items.size());
    EnableItem(submit_button, can);
    // A disabled button's tooltip says what submitting needs; an enabled one has none.
    item(submit_button).tooltip = can ? std::string() : host().strings().text(IDS_SUBMIT_NEEDS);
}

void CBroadcastSettings::add_list_entry(int list, const std::string& entry)
{
    // Local lists are paths, where case tells files apart; remote names are compared as the
    // service does, case ignored.
    const auto& items = item(list).items;
    const bool present = list == local_list_box ? std::find(items.begin(), items.end(), entry) != items.end()
                                                : find_string_exact(list, entry) >= 0;
    if (!present)
        add_string(list, entry);
}

void CBroadcastSettings::OnAddLocalList()
{
    OpenFileRequest request;
    request.title = host().strings().text(IDS_SELECT_LOCAL_LIST);
    request.filter = host().strings().text(IDS_LOCAL_LIST_FILTER);
    request.file_must_exist = true;
    request.multiple = true;
    // Several files may be picked at once; each is added unless it is already listed.
    const auto choice = host().open_file(request);
    if (choice) {
        for (const auto& path : choice->paths)
            add_list_entry(local_list_box, path);
    }
    UpdateSubmitButton();
}

void CBroadcastSettings::OnAddRemoteList()
{
    CRemoteListNamePrompt prompt(services_.dialogs, host());
    // The name is trimmed of surrounding blanks before the duplicate check.
    if (prompt.DoModal() == IDOK)
        add_list_entry(remote_list_box, std::string(core::trim_view(prompt.list_name)));
    UpdateSubmitButton();
}

void CBroadcastSettings::RemoveSelectedLists(int list)
{
    const std::vector<int> selected = selected_items(list);
    // Deleting from the last selected entry backwards keeps the indices still to delete pointing
    // at their entries, given an ascending selection.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        delete_string(list, *it);
    UpdateSubmitButton();
}

void CBroadcastSettings::OnTo()
{
    if (!services_.pick_recipients)
        return;
    std::string addresses = GetDlgItemText(addresses_edit);
    // The edit is rewritten only when the picker reports success; otherwise the typed text stays.
    if (services_.pick_recipients(addresses))
        SetDlgItemText(addresses_edit, addresses);
}

void RunBroadcastSettings(settings_services& services, quorbis_broadcast& job)
{
    CBroadcastSettings dialog(services, job);
    if (dialog.DoModal() != IDOK)
        throw command_aborted();
    // swap hands the dialog's remote list to the job without copying it.
    job.remote_lists.swap(dialog.remote_lists);
    job.replace_local_lists(std::move(dialog.local_lists));
    job.subject = dialog.subject;
    // The addresses text is split at commas, spaces and semicolons into the job's list.
    SplitAddresses(dialog.additional_addresses, ", ;", job.additional_addresses, true);
    job.charset = value_at(charset_values, dialog.charset_index);
    job.customer_reference = dialog.customer_reference;
    job.billing_code = dialog.billing_code;
    job.pull_expiration_days = dialog.pull_expiration_days;
    job.pull_security_secure = dialog.pull_security_index == 1;
    job.pull_password_needed = dialog.pull_password != 0;
    job.master_password = dialog.master_password;
    job.future_delivery = false;
    // Future delivery stays off when the date and time give no moment, even with the box ticked.
    if (dialog.future_delivery != 0) {
        if (const auto moment = future_delivery_time(dialog.start_date, dialog.start_time)) {
            job.future_delivery = true;
            job.future_delivery_time = *moment;
        }
    }
    // Radio value 1 means summary; any other value means none.
    job.posting_report = dialog.posting_report == 1 ? "summary" : "none";
    job.completion_report = value_at(completion_report_values, dialog.completion_report_index);
    job.send_friend_report = value_at(send_friend_report_values, dialog.send_friend_report_index);
}

}
