/*
 * Holds one snapshot that the worker thread writes and the dialog thread copies, all under one
 * mutex. Each setter changes the snapshot and posts changed_message to the attached dialog while
 * still holding the lock, so a post cannot race with attach or detach. The message carries no
 * data; the dialog reads it through snapshot(). cancel and claim_outcome exclude each other
 * through cancelled_ and claimed_, so at most one side tells how a broadcast ended.
 */
#include "broadcast/status/broadcast_status.h"

#include "platform/ui/dialog.h"

namespace broadcast {

// Called with mutex_ held. With no dialog attached the change is dropped; attach posts one later,
// so nothing is missed.
void broadcast_status::post_change()
{
    if (dialog_)
        dialog_->post(changed_message);
}

void broadcast_status::set_state(int state, std::string detail)
{
    std::lock_guard guard(mutex_);
    snapshot_.state = state;
    snapshot_.detail = std::move(detail);
    post_change();
}

void broadcast_status::set_outcome(outcome result)
{
    std::lock_guard guard(mutex_);
    // A final state replaces the running one and the detail is cleared, so the snapshot shows the
    // result alone.
    snapshot_.state = outcome_succeeded(result.kind) ? state_succeeded : state_failed;
    snapshot_.detail.clear();
    snapshot_.result = std::move(result);
    post_change();
}

void broadcast_status::set_file_size_text(std::string text)
{
    std::lock_guard guard(mutex_);
    snapshot_.file_size_text = std::move(text);
    post_change();
}

void broadcast_status::set_sent(std::uint64_t sent, std::uint64_t total)
{
    std::lock_guard guard(mutex_);
    snapshot_.sent = sent;
    snapshot_.total = total;
    const auto now = std::chrono::steady_clock::now();
    // The snapshot is updated on every call, but posts are throttled. For example, calls at 0, 30,
    // 60 and 110 ms post only at 0 (sent_posted_ starts at the clock's epoch) and at 110, and the
    // 110 post carries the newest counts.
    if (sent == total || now - sent_posted_ >= std::chrono::milliseconds(100)) {
        sent_posted_ = now;
        post_change();
    }
}

status_snapshot broadcast_status::snapshot() const
{
    std::lock_guard guard(mutex_);
    return snapshot_;
}

int broadcast_status::state() const
{
    std::lock_guard guard(mutex_);
    return snapshot_.state;
}

bool broadcast_status::cancel()
{
    std::lock_guard guard(mutex_);
    // A second cancel, or one after the worker has claimed its outcome or reached a final state,
    // changes nothing.
    if (is_final_state(snapshot_.state) || claimed_ || cancelled_)
        return false;
    cancelled_ = true;
    // Wakes every stop_token the worker took from stop_token(), including waits it passed the
    // token to.
    stop_.request_stop();
    return true;
}

bool broadcast_status::claim_outcome()
{
    std::lock_guard guard(mutex_);
    // Only a prior cancel refuses; repeated claims keep returning true.
    if (cancelled_)
        return false;
    claimed_ = true;
    return true;
}

void broadcast_status::attach(platform::ui::Dialog& dialog)
{
    std::lock_guard guard(mutex_);
    dialog_ = &dialog;
    post_change();
}

void broadcast_status::detach(const platform::ui::Dialog& dialog)
{
    std::lock_guard guard(mutex_);
    // The address check keeps a dialog that was replaced from clearing its successor.
    if (dialog_ == &dialog)
        dialog_ = nullptr;
}

}
