/*
 * Builds the FTP transport as a function over a shared slot. Each call waits for the previous
 * broadcaster to end, builds a new one from the services, and runs the modal status dialog over it
 * and the job with a fresh channel. The slot is shared by the function's copies and outlives each
 * call. A broadcaster the user cancelled is therefore waited for at the next call, or when the
 * last copy goes.
 */
#include "broadcast/ftp/ftp_transport.h"

#include "broadcast/ftp/quorbis_broadcast_dlg.h"
#include "broadcast/ftp/quorbis_ftp_broadcaster.h"
#include "broadcast/job/quorbis_broadcast.h"
#include "core/util/strings.h"

namespace broadcast {

namespace {

// The slot keeps the last broadcaster: a task the user cancelled may still be ending, and
// is waited for before the next broadcast and when the slot goes.
struct ftp_slot {
    explicit ftp_slot(ftp_transport_services services) : services(std::move(services)) { }
    // Destroying the slot blocks until the last task has ended.
    ~ftp_slot() { wait_for_last(); }
    ftp_slot(const ftp_slot&) = delete;
    ftp_slot& operator=(const ftp_slot&) = delete;

    void wait_for_last()
    {
        if (last)
            last->wait_until_ended(core::infinite_timeout);
        last.reset();
    }

    ftp_transport_services services;
    std::shared_ptr<quorbis_ftp_broadcaster> last;
};

}

std::function<void(broadcast_ref, const form_preparation&)> make_ftp_transport(ftp_transport_services services)
{
    auto slot = std::make_shared<ftp_slot>(std::move(services));
    return [slot](broadcast_ref job, const form_preparation& preparation) {
        // Waiting first means a new broadcaster starts only after the previous one from this slot
        // has ended.
        slot->wait_for_last();
        const ftp_transport_services& services = slot->services;
        ftp_broadcast_services task_services {services.server, services.sessions, services.zone,
            [settings = services.settings] {
                // FTP's command file carries no "user " line: the login is the account.
                return command_file_inputs {settings().command, std::nullopt, core::GetProgramVersionString(), false};
            },
            [](const quorbis_broadcast& job) { return form_greetings_file(job.send_form_as_attachment_); }};
        // Kept in the slot after the dialog closes, so the next call or the slot's destruction can
        // wait for it.
        slot->last = std::make_shared<quorbis_ftp_broadcaster>(std::move(task_services), &preparation);
        const broadcast_dialog_services dialog_services {services.host, services.dialogs, services.clock,
            services.log_path, services.board};
        // The credentials are read when the dialog asks for them, from the account snapshot at
        // that moment.
        CTalverinBroadcastDlg dialog(dialog_services, std::make_shared<ftp_status_channel>(), [account = services.account] {
            const auto login = account().login;
            return ftp_credentials {login.login, login.password};
        }, services.register_dialog);
        dialog.DoBroadcast(slot->last, std::move(job));
    };
}

}
