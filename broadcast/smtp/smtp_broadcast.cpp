/*
 * Runs an SMTP broadcast. make_smtp_transport returns the launch slot, which joins any earlier
 * worker, snapshots the active configuration into smtp_broadcast_settings and shows
 * CSMTPBroadcastDlg modally. The dialog's OnInitDialog starts sendSMTPbroadcast on a jthread kept
 * in the slot. The worker then builds the package, builds the MIME message, writes the message
 * file and sends it through SendViaSMTP. Before each step it checks stopped() and sets a status
 * state from 1 to 4; a failure finishes with an outcome, while a Cancel returns without one.
 */
#include "broadcast/smtp/smtp_broadcast.h"

#include "broadcast/job/quorbis_broadcast.h"
#include "broadcast/log/broadcast_log.h"
#include "broadcast/mime/mime_msg.h"
#include "broadcast/package/quorbis_zip.h"
#include "broadcast/smtp/mail_thread.h"
#include "broadcast/smtp/smtp_outcome.h"
#include "broadcast/smtp/smtp_settings.h"
#include "broadcast/status/status_worker.h"
#include "core/files/file_text.h"
#include "core/log/trace_log.h"
#include "core/util/strings.h"
#include "platform/threads/thread_queue.h"

#include <optional>
#include <stop_token>

namespace broadcast {

namespace {

// Prefixes each trace with the worker's name; __VA_OPT__ drops the comma when only a format is
// given.
#define WORKER_TRACE(format, ...) TRACE_LOG("sendSMTPbroadcast() - " format __VA_OPT__(, ) __VA_ARGS__)

constexpr const char* smtp_transport_word = "Native SMTP";

class smtp_worker : public status_worker {
public:
    // Hands status_worker the transport word, the log's clock, path and outcome board, and the
    // trace written when a quit is noticed.
    smtp_worker(broadcast_ref job, std::shared_ptr<broadcast_status> status, const smtp_broadcast_settings& settings,
        const smtp_broadcast_services& services)
        : status_worker(std::move(job), std::move(status), smtp_transport_word,
              {services.clock, services.log_path, services.board}, "sendSMTPbroadcast - quit message arrived\n"),
          settings_(settings), services_(services)
    {
    }

    void run();

private:
    // Held by reference: the caller's settings and services must outlive run().
    const smtp_broadcast_settings& settings_;
    const smtp_broadcast_services& services_;
};

void smtp_worker::run()
{
    // A job stopped before anything began returns at once, with no outcome.
    if (job_stopped()) {
        WORKER_TRACE("stop_immediately_, return\n");
        return;
    }

    WORKER_TRACE("step 1: build the broadcast's arcive\n");
    if (stopped())
        return;
    status_->set_state(1);
    std::optional<quorbis_zip> package;
    // Any exception from adopting the form folders or writing the command file finishes the
    // broadcast with resource 3149, filled with the exception's text.
    try {
        job_->adopt_form_folders(settings_.greetings_file);
        package.emplace(true, true);
        package->write_command_file(job_, settings_.command_inputs, services_.zone);
    } catch (const std::exception& error) {
        WORKER_TRACE("failed to build the package: %s\n", error.what());
        finish({outcome_kind::failed, {}, core::format_resource_cstring(3149, error.what()), {}});
        return;
    }

    WORKER_TRACE("step 2: building the message\n");
    if (stopped())
        return;
    status_->set_state(2);
    WORKER_TRACE("host: = %s\n", settings_.server.c_str());
    WORKER_TRACE("destination address: = %s\n", settings_.destination.c_str());
    // A line break would end the envelope's command and start another, a lone "." the data.
    if (!smtp::usable_destination_address(settings_.destination)) {
        // Failing here gives the refusal its own message; SendViaSMTP would only return 0.
        finish({outcome_kind::failed, {}, core::load_string_resource(smtp::dest_addr_refused_message), {}});
        return;
    }
    CMIMEMsg message(services_.utc, services_.temporary_folder);
    message.SetTo(settings_.destination);
    TRACE_LOG("Preparing MIME message...\n");
    // command.txt goes first, then each file the package archives, all as paths inside the package
    // folder; two archived files make three in the message.
    std::vector<std::string> files {package->package_folder() + "/command.txt"};
    for (const auto& name : package->files_to_archive())
        files.push_back(package->package_folder() + "/" + name);
    for (const auto& file : files) {
        TRACE_LOG("\"%s\"\n", file.c_str());
        message.AddFile(file);
    }
    TRACE_LOG("MIME message is ready\n");

    WORKER_TRACE("step 3: set message size\n");
    // Written now, so a file gone since the package was made fails before connecting.
    if (!message.CreateTmpMessageFile()) {
        WORKER_TRACE("failed to create the message file\n");
        // The message's own last error fills resource 3149.
        finish({outcome_kind::failed, {}, core::format_resource_cstring(3149, message.last_error().c_str()), {}});
        return;
    }
    show_file_size(message.GetTmpMessageFile());
    if (stopped())
        return;

    WORKER_TRACE("step 4: sending the message\n");
    if (stopped())
        return;
    status_->set_state(3);
    // The user's Cancel reaches the dialogue as a quit in this thread's queue.
    const auto self = platform::threads::current_thread_id();
    // While this callback is registered, a stop on the status posts WM_QUIT to this worker thread,
    // where SendViaSMTP passes it to the mail thread. A stop already requested fires it at once,
    // and leaving run unregisters it.
    std::stop_callback forward_quit(status_->stop_token(),
        [self] { platform::threads::post_thread_message(self, platform::threads::WM_QUIT, 0, 0); });
    // The prompt in this context is used from the mail thread.
    const smtp::smtp_context context {services_.prompt, services_.strings, services_.names, settings_.wait_timeout,
        services_.tick};
    smtp::smtp_dialogue_end end;
    // The upload fills the bar's last quarter, as the HTTP(S) transport's does.
    const auto status = status_;
    // The empty from address makes the envelope's sender MAIL FROM:<>.
    const int sent = smtp::SendViaSMTP(context,
        {settings_.server, "", settings_.destination, message.GetTmpMessageFile(),
            [status](std::uint64_t done, std::uint64_t total) { status->set_sent(done, total); }},
        &end);
    // A quit, an abandoned question or a Cancel during the send ends with no outcome, as a Cancel
    // between steps does.
    if (sent < 0 || stopped())
        return;
    status_->set_state(4);
    // smtp_outcome turns the 1 or 0 and where the dialogue ended into the reported outcome.
    finish(smtp::smtp_outcome(sent, end, settings_.server));
    WORKER_TRACE("return\n");
}

}

void sendSMTPbroadcast(broadcast_ref job, std::shared_ptr<broadcast_status> status,
    const smtp_broadcast_settings& settings, const smtp_broadcast_services& services)
{
    // The worker is a temporary that lives for one run, on the calling thread.
    smtp_worker(std::move(job), std::move(status), settings, services).run();
}

CSMTPBroadcastDlg::CSMTPBroadcastDlg(broadcast_ref job, std::shared_ptr<broadcast_status> status,
    const broadcast_dialog_services& dialog_services, smtp_broadcast_settings settings,
    const smtp_broadcast_services& services, std::jthread& worker)
    : CBroadcastDlg(1148, smtp_transport_word, std::move(job), std::move(status), dialog_services),
      settings_(std::move(settings)), services_(services), worker_(worker)
{
}

bool CSMTPBroadcastDlg::OnInitDialog()
{
    if (!CBroadcastDlg::OnInitDialog())
        return false;
    // Moves the thread into the creator's slot. The thread copies the job reference, the status
    // and the settings, but takes the services by reference, since they live as long as the
    // program. Assigning to a joinable jthread would stop and join it first; the slot is joined
    // before each dialogue.
    worker_ = std::jthread([job = this->job(), status = this->status(), settings = settings_, &services = services_] {
        sendSMTPbroadcast(job, status, settings, services);
    });
    return true;
}

std::function<void(broadcast_ref)> make_smtp_transport(smtp_transport_services services)
{
    struct slot {
        smtp_transport_services services;
        std::jthread worker;
    };
    // Shared by every copy of the returned function; when the last copy goes, the jthread's
    // destructor joins any worker still running.
    auto state = std::make_shared<slot>(slot {std::move(services), {}});
    return [state](broadcast_ref job) {
        // Waits for the previous worker, which a Cancel may have left ending, so one slot never
        // runs two.
        if (state->worker.joinable())
            state->worker.join();
        // Read at each broadcast, so the configuration active at launch is the one used.
        const launch_account account = state->services.account();
        const service_settings values = state->services.settings();
        smtp_broadcast_settings settings;
        settings.server = account.smtp_server;
        settings.wait_timeout = account.smtp_wait_timeout;
        settings.destination = values.smtp_dest_addr;
        settings.command_inputs = {values.command, account.login, core::GetProgramVersionString(),
            job->IsUseSendFriendStatment()};
        settings.greetings_file = form_greetings_file(job->send_form_as_attachment_);
        // A fresh status for each broadcast; the slot's jthread receives the worker.
        CSMTPBroadcastDlg dialog(std::move(job), std::make_shared<broadcast_status>(), state->services.dialog,
            std::move(settings), state->services.worker, state->worker);
        // Returns when the user closes the dialog; the worker may still be running in the slot.
        dialog.DoModal();
    };
}

}
