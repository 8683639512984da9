/*
 * Runs the FTP status dialog and its operation manager. The manager's hooks, reached from the
 * task's thread through the observer copy, turn steps, progress and the end into channel events.
 * The dialog attaches to the channel in OnInitDialog, drains it on each channel message in
 * follow_channel, and on the ended event shows and logs the outcome. Cancel and the program's quit
 * both stop the channel and log an interruption, unless the end was already shown. The Talverin
 * subclass supplies the account's credentials and registers itself for its lifetime.
 */
#include "broadcast/ftp/quorbis_broadcast_dlg.h"

#include "broadcast/status/broadcast_dlg.h"
#include "broadcast/status/status_template.h"
#include "core/log/trace_log.h"
#include "core/util/strings.h"
#include "platform/ui/message_queue.h"

namespace broadcast {

using namespace status_template;

namespace {

constexpr const char* transport_word = "FTP";

}

std::unique_ptr<hevtools::durable_operation_manager> progressdlg_dopmanager::make_observer()
{
    // The observer shares the same channel, so it keeps reporting after the dialog itself is
    // destroyed.
    return std::make_unique<progressdlg_dopmanager>(channel_);
}

bool progressdlg_dopmanager::report_progress(hevtools::operation_step& step)
{
    // The channel's answer becomes the task's go-on, which turns false once the run is stopped or
    // detached.
    return channel_->report(step.progress(), step.status_text);
}

void progressdlg_dopmanager::signal(std::int32_t value)
{
    // Any nonzero value counts as success.
    channel_->end(value != 0);
}

bool progressdlg_dopmanager::enter_step(hevtools::operation_step& step)
{
    durable_operation_manager::enter_step(step);
    channel_->set_busy(current_step() != nullptr);
    show_step(step, true);
    return true;
}

void progressdlg_dopmanager::leave_step(hevtools::operation_step& step)
{
    show_step(step, false);
    durable_operation_manager::leave_step(step);
    // Read after the base has left the step, so busy reflects whichever step is current
    // afterwards, if any.
    channel_->set_busy(current_step() != nullptr);
}

void progressdlg_dopmanager::show_step(const hevtools::operation_step& step, bool entering)
{
    if (step.kind() == step_no_line)
        return;
    if (step.kind() == step_second_line) {
        channel_->line(control_second_line, step.name());
        return;
    }
    std::string text = step.name();
    // Only a main step that is left without failing gets the resource suffix. Entering a step
    // shows its bare name.
    if (!entering && step.value != step_failed)
        text += core::load_string_resource(20031);
    channel_->line(control_text, std::move(text));
}

CQuorbisBroadcastDlg::CQuorbisBroadcastDlg(const broadcast_dialog_services& services,
    std::shared_ptr<ftp_status_channel> channel)
    : Dialog(services.dialogs.get(template_id), services.host), progressdlg_dopmanager(std::move(channel)),
      services_(services)
{
}

CQuorbisBroadcastDlg::~CQuorbisBroadcastDlg()
{
    // Detaching marks the channel detached, so a task still running sees go_on false at its next
    // report.
    channel()->detach(*this);
}

int CQuorbisBroadcastDlg::DoBroadcast(std::shared_ptr<quorbis_broadcaster> broadcaster, broadcast_ref job)
{
    broadcaster_ = std::move(broadcaster);
    job_ = std::move(job);
    return DoModal();
}

bool CQuorbisBroadcastDlg::OnInitDialog()
{
    // Without a broadcaster or a job the dialog refuses to open, so the handlers below can rely on
    // both.
    if (!broadcaster_ || !job_)
        return false;
    if (!Dialog::OnInitDialog())
        return false;
    item(control_picture).image = picture_working;
    // Attached before the task starts. Events queued earlier would still be announced by attach
    // itself.
    channel()->attach(*this);
    broadcaster_->broadcast(job_, credentials(), port(), this);
    // Closed by the program's end (a quit, Ctrl+C, a terminate): an end already queued is
    // told; a task still running is stopped and told as interrupted, as a Cancel would have it.
    after_end([this] {
        const auto* queue = services_.host.ui_queue();
        if (!queue || !queue->quit_pending())
            return;
        // The queue is drained first. An end already queued then sets finished_ and is shown,
        // instead of being logged as interrupted.
        follow_channel();
        // stop() is false when the task had already ended, so only a real interruption is logged.
        if (!finished_ && channel()->stop())
            report_interrupted();
    });
    return true;
}

void CQuorbisBroadcastDlg::OnMessage(std::uint32_t id, std::uintptr_t, std::intptr_t)
{
    // wParam is ignored, because the whole queue is drained whatever kind announced it.
    if (id == ftp_status_channel::message && !ended())
        follow_channel();
}

void CQuorbisBroadcastDlg::follow_channel()
{
    for (auto& event : channel()->take_events()) {
        // Events after the end are dropped. An ended event sets finished_ through operation_ended.
        if (finished_)
            break;
        switch (event.what) {
        case ftp_status_event::kind::progress:
            if (!range_set_) {
                set_range(control_bar, 0, 100);
                range_set_ = true;
            }
            set_position(control_bar, event.value);
            break;
        case ftp_status_event::kind::text:
            last_status_ = event.text;
            // Each status text is appended as a new line. last_status_ keeps the newest one as the
            // cause when the task tells no outcome.
            SetDlgItemText(control_text, GetDlgItemText(control_text) + "\r\n" + event.text);
            break;
        case ftp_status_event::kind::line:
            // For a line event, value holds the control id.
            SetDlgItemText(event.value, event.text);
            break;
        case ftp_status_event::kind::ended:
            operation_ended(event.value != 0);
            break;
        }
    }
}

void CQuorbisBroadcastDlg::operation_ended(bool success)
{
    // A task that told no outcome ends as it signalled, with its last status text as the cause.
    const outcome result = channel()->result().value_or(
        outcome {success ? outcome_kind::sent_no_number : outcome_kind::failed, {}, last_status_, {}});
    SetDlgItemText(control_text, outcome_text(result, outcome_layout::ftp_dialog));
    SetDlgItemText(control_button, core::load_string_resource(20038));
    ShowItem(control_bar, false);
    item(control_picture).image = outcome_succeeded(result.kind) ? picture_succeeded : picture_failed;
    // finished_ makes follow_channel stop and makes a later Cancel skip the interruption log.
    finished_ = true;
    report_outcome({services_.clock, services_.log_path, services_.board}, transport_word, job_->name, result,
        outcome_layout::ftp_dialog);
}

void CQuorbisBroadcastDlg::report_interrupted()
{
    TRACE_LOG("CQuorbisBroadcastDlg::OnCancel() - broadcast interrupted by the user\n");
    report_outcome({services_.clock, services_.log_path, services_.board}, transport_word, job_->name,
        outcome {outcome_kind::cancelled, {}, {}, {}}, outcome_layout::ftp_dialog);
}

void CQuorbisBroadcastDlg::OnCancel()
{
    // An end already queued is shown and logged first: that broadcast was not interrupted.
    OnMessage(ftp_status_channel::message, 0, 0);
    // Stopping happens even when finished; the result is not needed because finished_ decides
    // below.
    channel()->stop();
    EndDialog(platform::ui::IDCANCEL);
    // A run already shown as ended is not logged as interrupted.
    if (finished_)
        return;
    report_interrupted();
    after_end([this] {
        services_.host.message_box(core::load_string_resource(20039), platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
    });
}

void CQuorbisBroadcastDlg::close(bool flag)
{
    // With false, the dialog stays open.
    if (flag)
        EndDialog(0);
}

CTalverinBroadcastDlg::CTalverinBroadcastDlg(const broadcast_dialog_services& services,
    std::shared_ptr<ftp_status_channel> channel, std::function<ftp_credentials()> account,
    std::function<void(registered_broadcast_dialog*)> register_dialog)
    : CQuorbisBroadcastDlg(services, std::move(channel)), account_(std::move(account)),
      register_dialog_(std::move(register_dialog))
{
    // Registered here and cleared in the destructor. An empty function registers nothing.
    if (register_dialog_)
        register_dialog_(this);
}

CTalverinBroadcastDlg::~CTalverinBroadcastDlg()
{
    if (register_dialog_)
        register_dialog_(nullptr);
}

}
