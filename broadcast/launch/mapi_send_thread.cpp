/*
 * Runs one Simple MAPI send on a worker thread, choosing between a stopped job, an unbound mail
 * system and a real send. A real send adopts the form folders, writes the command file, logs on,
 * mails command.txt and the package files, records the outcome, and tells the user. Each failure
 * is recorded in the log and on the board before it is shown, with prompts carried to the
 * user-interface thread. On every end the session is closed if it was opened and the job released;
 * then on_end runs and WM_USER+1 is posted.
 */
#include "broadcast/launch/mapi_send_thread.h"

#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/util/strings.h"
#include "platform/com/com_error.h"
#include "platform/strings/string_table.h"
#include "platform/ui/worker_prompt.h"

namespace broadcast {

namespace {

using platform::ui::MB_ICONERROR;
using platform::ui::MB_ICONINFORMATION;
using platform::ui::MB_OK;

constexpr const char* transport_word = "MAPI SMTP";
constexpr unsigned IDS_SENT = 3098;                    // "Job was sent to the Quorbis server."
constexpr unsigned IDS_NOT_INSTALLED = 1149;

// Writes to the broadcast log and the board under the job's name.
void report(const mapi_send_job& send, const mapi_worker_services& services, const outcome& result)
{
    report_outcome({services.clock, services.log_path, services.board}, transport_word, send.job->name, result,
        outcome_layout::status_dialog);
}

// The mail of the package: command.txt first, then the files in command-file order.
mapi_mail package_mail(const mapi_send_job& send)
{
    mapi_mail mail {send.job->subject, send.recipient, {}};
    TRACE_LOG("Preparing MAPI message...\n");
    TRACE_LOG("Attaching \"command.txt\" file\n");
    // Every attachment is a path in the package folder.
    mail.attachments.push_back(core::path_combine(send.package.package_folder(), "command.txt"));
    for (const auto& name : send.package.files_to_archive()) {
        TRACE_LOG("Attaching \"%s\" file\n", name.c_str());
        mail.attachments.push_back(core::path_combine(send.package.package_folder(), name));
    }
    TRACE_LOG("MIME message is ready\n");
    return mail;
}

void send_package(mapi_send_job& send, mapi_worker_services const& services, platform::prompts::prompt& prompt,
    bool& logged_on)
{
    auto& job = *send.job;
    // Must precede write_command_file, so the adopted bodies and files reach the command file; a
    // failure here stops the send before logon.
    if (job.is_form_)
        job.adopt_form_folders(form_greetings_file(job.send_form_as_attachment_));
    // Read after adoption, because the greetings bodies replace the bodies it scans.
    send.inputs.send_friend = job.IsUseSendFriendStatment();
    send.package.write_command_file(send.job, send.inputs, system_time_zone());
    send.sender->logon(send.main_window);
    // Set only once logon returns, so a failed logon is never logged off. It is set through the
    // reference so it survives a throwing send.
    logged_on = true;
    send.sender->send(package_mail(send));
    // The outcome is recorded before the prompt, so an abandoned prompt still leaves "sent".
    report(send, services, {outcome_kind::sent_no_number, {}, core::load_string_resource(IDS_SENT), {}});
    prompt.message_box(services.ui.strings(), 20036, MB_OK | MB_ICONINFORMATION);
}

}

std::uint32_t mapi_send_thread(std::unique_ptr<mapi_send_job> send, const mapi_worker_services& services,
    std::stop_token stop)
{
    platform::ui::worker_prompt prompt(services.ui, services.queue.ui_calls(), stop);
    std::uint32_t result = 0;
    bool logged_on = false;
    services.ui.begin_wait_cursor();
    try {
        // No logon and no prompt here; the summary carries any stop reason.
        if (send->job->stop_immediately_) {
            result = E_FAIL;
            report(*send, services, {outcome_kind::failed, {}, send->job->stopped_summary(), {}});
        } else if (!send->sender || !send->sender->loaded()) {
            result = E_FAIL;
            report(*send, services, {outcome_kind::failed, {}, core::load_string_resource(IDS_NOT_INSTALLED), {}});
            prompt.message_box(services.ui.strings(), IDS_NOT_INSTALLED, MB_OK | MB_ICONERROR);
        } else {
            try {
                send_package(*send, services, prompt, logged_on);
            } catch (const mapi_error& failure) {
                TRACE_LOG("mapi_send_thread() -- %s: %s\n", failure.what(), failure.report().c_str());
                report(*send, services, {outcome_kind::failed, {},
                    // One line, as every outcome's summary: the message's line breaks become blanks.
                    quote_server_text(services.ui.strings().text(core::mapi_failure_message_id(failure.failure()))),
                    quote_server_text(failure.report())});
                // A command_aborted from this prompt reaches the outer handler.
                core::ReportMapiError(failure.failure(), prompt, services.ui.strings());
            }
        }
    } catch (const platform::ui::command_aborted&) {
        // The user was told already, or the prompt was abandoned.
    } catch (const std::exception& failure) {
        // Any other failure, such as writing the command file, also leaves the result 0.
        TRACE_LOG("mapi_send_thread() -- %s\n", failure.what());
        report(*send, services, {outcome_kind::failed, {}, quote_server_text(failure.what()), {}});
        try {
            prompt.message_box(failure.what(), MB_OK | MB_ICONERROR);
        } catch (const platform::ui::command_aborted&) {
        }
    }
    if (logged_on) {
        try {
            // A logoff failure is only traced, so the ending steps below still run.
            send->sender->logoff();
        } catch (const std::exception& failure) {
            TRACE_LOG("mapi_send_thread() -- logoff: %s\n", failure.what());
        }
    }
    services.ui.end_wait_cursor();
    // Copied before reset, since send owns it. Reset ends the package builder and releases the job
    // before the busy flag is cleared.
    auto main_window = send->main_window;
    send.reset();
    // Runs before the post, so the busy flag is already false when WM_USER+1 is handled.
    if (services.on_end)
        services.on_end();
    services.queue.post(main_window, platform::threads::WM_USER + 1);
    return result;
}

}
