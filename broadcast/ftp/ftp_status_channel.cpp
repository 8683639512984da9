/*
 * Queues the FTP task's status changes for its status dialog under one mutex. The worker calls
 * report, line and end, which push events and post the channel's message to an attached dialog.
 * The dialog's thread drains them with take_events and reads the outcome with result. Attach,
 * detach and stop are the dialog's side: after detach, report and go_on answer false, so the task
 * stops at its next report.
 */
#include "broadcast/ftp/ftp_status_channel.h"

#include "platform/ui/dialog.h"

#include <utility>

namespace broadcast {

// The caller holds mutex_. For example, progress 10 then 40 queued and unread leave one progress
// event of 40, and no second message is posted.
void ftp_status_channel::push(ftp_status_event event)
{
    // Progress not yet read is replaced: a slow dialog never falls behind the upload.
    if (event.what == ftp_status_event::kind::progress && !events_.empty()
        && events_.back().what == ftp_status_event::kind::progress) {
        events_.back().value = event.value;
        return;
    }
    // The kind is read before the move, so the posted wParam never comes from a moved-from event.
    const auto what = static_cast<std::uintptr_t>(event.what);
    events_.push_back(std::move(event));
    if (dialog_)
        dialog_->post(message, what);
}

bool ftp_status_channel::report(int percent, std::string text)
{
    std::lock_guard guard(mutex_);
    push({ftp_status_event::kind::progress, percent, {}});
    if (!text.empty())
        push({ftp_status_event::kind::text, 0, std::move(text)});
    // This is the same test as go_on, so the caller learns whether to continue without taking the
    // lock again.
    return !detached_ && !status_.stop_requested();
}

void ftp_status_channel::line(int control, std::string text)
{
    std::lock_guard guard(mutex_);
    push({ftp_status_event::kind::line, control, std::move(text)});
}

void ftp_status_channel::end(bool success)
{
    std::lock_guard guard(mutex_);
    // The state is set before the ended event is queued, so a dialog that sees the event already
    // finds ended() true.
    status_.set_state(success ? state_succeeded : state_failed);
    push({ftp_status_event::kind::ended, success ? 1 : 0, {}});
}

void ftp_status_channel::set_outcome(outcome result)
{
    std::lock_guard guard(mutex_);
    result_ = std::move(result);
}

std::optional<outcome> ftp_status_channel::result() const
{
    std::lock_guard guard(mutex_);
    return result_;
}

bool ftp_status_channel::go_on() const
{
    std::lock_guard guard(mutex_);
    return !detached_ && !status_.stop_requested();
}

void ftp_status_channel::attach(platform::ui::Dialog& dialog)
{
    std::lock_guard guard(mutex_);
    dialog_ = &dialog;
    // A dialog attached after events were queued gets one message, so it drains what it missed.
    // With nothing queued, the next push posts instead.
    if (!events_.empty())
        dialog.post(message, static_cast<std::uintptr_t>(events_.front().what));
}

void ftp_status_channel::detach(const platform::ui::Dialog& dialog)
{
    std::lock_guard guard(mutex_);
    // Only the attached dialog detaches. Another dialog's call leaves both the pointer and the
    // flag as they were.
    if (dialog_ == &dialog) {
        dialog_ = nullptr;
        detached_ = true;
    }
}

bool ftp_status_channel::stop()
{
    std::lock_guard guard(mutex_);
    return status_.cancel();
}

std::deque<ftp_status_event> ftp_status_channel::take_events()
{
    std::lock_guard guard(mutex_);
    // The whole queue is handed over and left empty. A later progress then starts a new entry
    // instead of overwriting one the dialog has already taken.
    return std::exchange(events_, {});
}

}
