/*
 * Shows a broadcast worker's progress by following a shared broadcast_status rather than being
 * called by the worker. OnInitDialog attaches the dialog to the status, and each posted
 * changed_message makes follow_status copy a snapshot and apply it. The snapshot is applied either
 * as a state through SetState or, once it holds a result, as the outcome. The bar runs from 0 to 4
 * * bar_steps, and each of states 1 to 4 owns one band of bar_steps positions. Cancel and the
 * program's end both go through interrupt, which logs the interruption only when the status
 * accepts the cancel, so a broadcast is reported once.
 */
#include "broadcast/status/broadcast_dlg.h"

#include "broadcast/status/status_template.h"
#include "core/util/strings.h"

namespace broadcast {

using namespace status_template;

// Maps a state to a string resource id, with states 3 and 4 sharing one text. For example, state 2
// with detail "x" yields the text of resource 3100, then CR LF, then "x". An unknown state returns
// empty before any detail is added.
std::string broadcast_state_text(int state, const std::string& detail)
{
    unsigned id = 0;
    switch (state) {
    case 1: id = 3101; break;
    case 2: id = 3100; break;
    case 3:
    case 4: id = 1143; break;
    case state_succeeded: id = 20036; break;
    case state_failed: id = 20037; break;
    default: return {};
    }
    std::string text = core::load_string_resource(id);
    if (!detail.empty())
        text += "\r\n" + detail;
    return text;
}

// The services are copied into services_, so the log path string is the dialog's own while the
// references still point at the program's objects.
CBroadcastDlg::CBroadcastDlg(unsigned title_id, std::string transport_word, broadcast_ref job,
    std::shared_ptr<broadcast_status> status, const broadcast_dialog_services& services)
    : Dialog(services.dialogs.get(template_id), services.host), title_id_(title_id),
      transport_word_(std::move(transport_word)), job_(std::move(job)), status_(std::move(status)),
      services_(services)
{
}

CBroadcastDlg::~CBroadcastDlg()
{
    // Detach only clears the pointer when this dialog is the attached one, so the worker's later
    // reports stop posting to a destroyed window.
    status_->detach(*this);
}

bool CBroadcastDlg::OnInitDialog()
{
    if (!Dialog::OnInitDialog())
        return false;
    item(control_picture).image = picture_working;
    // The transport's title over the shared template's caption.
    SetWindowText(core::load_string_resource(title_id_));
    // With bar_steps of 100 this gives 0 to 400, one band of 100 per state.
    set_range(control_bar, 0, 4 * bar_steps);
    // Attaching posts a change at once, so the first follow_status fills the controls from
    // whatever the worker has already reported.
    status_->attach(*this);
    // Closed by the program's end (a quit, Ctrl+C, a terminate) before the outcome, the
    // broadcast is stopped and told as interrupted, as a Cancel would have it.
    after_end([this] { interrupt(); });
    return true;
}

std::string CBroadcastDlg::SetState(int state, const std::string& detail)
{
    state_ = state;
    // state_ is stored before this check, so GetState and work_done stay correct even when the
    // window is gone.
    if (!created() || ended())
        return {};
    const std::string text = broadcast_state_text(state, detail);
    SetDlgItemText(control_text, text);
    // Only states 1 to 4 place the bar: state 2 puts it at 200. follow_status refines state 3
    // inside its band.
    if (state >= 1 && state <= 4) {
        set_position(control_bar, state * bar_steps);
    } else if (is_final_state(state)) {
        ShowItem(control_bar, false);
        item(control_picture).image = state == state_succeeded ? picture_succeeded : picture_failed;
        SetDlgItemText(control_button, core::load_string_resource(20038));
    }
    return text;
}

void CBroadcastDlg::show_outcome(const outcome& result)
{
    // The state is derived from the result kind exactly as broadcast_status::set_outcome derives
    // it, so the dialog and the status agree.
    state_ = outcome_succeeded(result.kind) ? state_succeeded : state_failed;
    SetDlgItemText(control_text, outcome_text(result, outcome_layout::status_dialog));
    ShowItem(control_bar, false);
    item(control_picture).image = state_ == state_succeeded ? picture_succeeded : picture_failed;
    SetDlgItemText(control_button, core::load_string_resource(20038));
}

void CBroadcastDlg::OnMessage(std::uint32_t id, std::uintptr_t, std::intptr_t)
{
    if (id == broadcast_status::changed_message)
        follow_status();
}

void CBroadcastDlg::follow_status()
{
    const status_snapshot now = status_->snapshot();
    if (now.result) {
        // Once state_ is final the outcome is not redrawn on later posts, such as a file size
        // change.
        if (!is_final_state(state_))
            show_outcome(*now.result);
    } else if (now.state != state_ || now.detail != detail_) {
        detail_ = now.detail;
        SetState(now.state, now.detail);
    }
    if (GetDlgItemText(control_second_line) != now.file_size_text)
        SetDlgItemText(control_second_line, now.file_size_text);
    // The total > 0 test avoids dividing by zero while the size is unknown. For example, 250 of
    // 1000 bytes sent places the bar at 300 + 25 = 325.
    if (state_ == 3 && now.total > 0)
        set_position(control_bar, static_cast<int>(3 * bar_steps + now.sent * bar_steps / now.total));
}

bool CBroadcastDlg::interrupt()
{
    // The status refuses when the worker is final, has claimed its outcome, or was cancelled
    // before; nothing is logged then.
    if (!status_->cancel())
        return false;
    report_outcome({services_.clock, services_.log_path, services_.board}, transport_word_, job_->name,
        outcome {outcome_kind::cancelled, {}, {}, {}}, outcome_layout::status_dialog);
    return true;
}

void CBroadcastDlg::OnCancel()
{
    const bool interrupted = interrupt();
    // The dialog ends whether or not the cancel was accepted; the information box follows only an
    // accepted one, after the dialog has gone.
    EndDialog(platform::ui::IDCANCEL);
    if (!interrupted)
        return;
    after_end([this] {
        services_.host.message_box(core::load_string_resource(20039), platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
    });
}

}
