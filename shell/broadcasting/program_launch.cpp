/*
 * Builds the broadcast launch that sends a message document by FTP, SMTP, HTTP(S) or Simple MAPI,
 * and wires it into the application. The constructor assembles each transport from the application
 * context and the launch services. The account and settings are read through lambdas, so every
 * broadcast sees the current configuration. The constructor then installs the launch as the
 * message document's job maker and dispatcher. register_broadcast_command routes File Broadcast to
 * on_broadcast and keeps the command disabled while a broadcast runs. The destructor triggers the
 * stop token given to the SMTP prompt and unhooks the document seams it installed.
 */
#include "shell/broadcasting/program_launch.h"

#include "broadcast/ftp/ftp_transport.h"
#include "broadcast/http/http_broadcast_dlg.h"
#include "broadcast/job/quorbis_broadcast.h"
#include "broadcast/log/broadcast_log.h"
#include "broadcast/mapi/simple_mapi_classes.h"
#include "broadcast/outcome/outcome_report.h"
#include "broadcast/smtp/smtp_broadcast.h"
#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/util/strings.h"
#include "platform/ftp/ftp_session.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/worker_prompt.h"
#include "shell/app_context.h"
#include "shell/broadcasting/service_form_site.h"
#include "shell/broadcasting/settings_runner.h"
#include "shell/command_line.h"
#include "shell/documents/talverin_doc.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/jobs/broadcast_jobs.h"
#include "shell/view/broadcast_command.h"

#include <algorithm>
#include <thread>

namespace shell {

namespace {

constexpr unsigned IDS_APP_TITLE = 57344; // the user agent of the service's gateway

broadcast::command_settings command_settings_of(const Settings& settings)
{
    // The five fields go in the order command_settings declares them; the same packing feeds the
    // HTTP command inputs and the service settings the constructor builds.
    return {settings.autopull_images, settings.acceptance_report, settings.dsn, settings.mdn, settings.progress_report};
}

// The HTTP(S) transport: its status dialog runs the worker; when the dialog closes the
// worker is told to stop and joined before the job's reference goes.
void run_http_broadcast(const ProgramLaunchServices& services, broadcast::broadcast_ref job)
{
    auto& context = services.context;
    const auto& config = context.current_config;
    // Any nonzero stored value selects the secure URL and marks the transfer secure.
    const bool secure = config.GetHTTPUseSecure() != 0;
    const auto version = core::GetProgramVersionString();
    const broadcast::service_account account {config.GetLogin(), config.GetPassword()};

    broadcast::http_broadcast_settings settings;
    settings.account = {account.login, account.password, version};
    settings.url = secure ? context.settings.http_broadcast_url_secure : context.settings.http_broadcast_url;
    settings.secure = secure;
    settings.agent = context.services.ui.strings().text(IDS_APP_TITLE);
    settings.command_inputs = {command_settings_of(context.settings), account, version, job->IsUseSendFriendStatment()};
    // Only a form message gets a greetings file; which one depends on whether the form is sent as
    // an attachment.
    if (job->is_form_)
        settings.greetings_file = broadcast::form_greetings_file(job->send_form_as_attachment_);

    const broadcast::http_broadcast_services transfer {services.internet, services.zone, services.utc, services.clock,
        broadcast::broadcast_log_path(), core::standard_folder_path(0), services.board};
    const broadcast::broadcast_dialog_services dialog_services {context.services.ui, context.services.dialogs,
        services.clock, broadcast::broadcast_log_path(), services.board};
    // Default-constructed and handed to the dialog by reference; declared before the dialog, so
    // the thread object is destroyed after the dialog.
    std::jthread worker;
    broadcast::CHTTPBroadcastDlg dialog(std::move(job), std::make_shared<broadcast::broadcast_status>(),
        dialog_services, std::move(settings), transfer, worker);
    // Blocks until the status dialog closes; the job was moved into the dialog, so this function
    // holds no reference of its own.
    dialog.DoModal();
}

// The Simple MAPI worker's sender: one session of the mail system's classes, their
// failures as the worker reports them.
class local_mail_sender final : public broadcast::mapi_mail_sender {
public:
    // Initializers run in declaration order, so sender_ is built last, over the same mail system
    // that loaded() asks.
    local_mail_sender(platform::mail::simple_mapi& mail_system, std::function<std::string()> report)
        : mail_system_(mail_system), report_(std::move(report)), sender_(mail_system)
    {
    }

    bool loaded() const override { return mail_system_.loaded(); }
    void logon(std::uintptr_t parent_window) override
    {
        translated([&] { sender_.logon(parent_window); });
    }
    void send(const broadcast::mapi_mail& mail) override
    {
        translated([&] { sender_.send(mail.subject, mail.recipient, mail.attachments); });
    }
    void logoff() override
    {
        translated([&] { sender_.logoff(); });
    }

private:
    // Runs a mail-system call and rethrows its mapi_error as the worker's broadcast::mapi_error,
    // keeping the failure code and adding the report text, which is empty when no report function
    // was given; any other exception passes through unchanged.
    template <typename Call> void translated(Call call)
    {
        try {
            call();
        } catch (const broadcast::mapi::mapi_error& error) {
            throw broadcast::mapi_error(error.failure(), report_ ? report_() : std::string());
        }
    }

    platform::mail::simple_mapi& mail_system_;
    std::function<std::string()> report_;
    broadcast::mapi::mapi_mail_sender sender_;
};

}

std::shared_ptr<broadcast::mapi_mail_sender> make_local_mail_sender(platform::mail::simple_mapi& mail_system,
    std::function<std::string()> report)
{
    return std::make_shared<local_mail_sender>(mail_system, std::move(report));
}

// The launch's view of the dial-up library.
class ProgramLaunch::dialup_adapter final : public broadcast::dialup_connection {
public:
    // Holds the library by reference, so the library must outlive the adapter.
    explicit dialup_adapter(dunvell::DialupLibrary& library) : library_(library) { }
    int RASDllOK() override { return library_.RASDllOK(); }
    long SetCurrentConfig(const std::string& name) override { return library_.SetCurrentConfig(name); }
    int Dial(std::uintptr_t window) override { return library_.Dial(window); }
    int State() override { return library_.State(); }

private:
    dunvell::DialupLibrary& library_;
};

// Copies the current configuration's name, transport, connection, login, SMTP server and wait
// timeout into the launch's account record.
broadcast::launch_account launch_account_of(const AppContext& context)
{
    const auto& config = context.current_config;
    // A negative SMTP wait timeout is raised to 0 before the cast to unsigned: -5 gives 0 and 30
    // gives 30, where -1 cast directly would wrap to the largest unsigned value.
    return {config.GetName(), config.GetTransportProtocol(), config.GetConnection(),
        broadcast::service_account {config.GetLogin(), config.GetPassword()}, config.GetSMTPServer(),
        static_cast<unsigned>(std::max(config.GetSMTPWaitTimeout(), 0))};
}

// Turns a file into a shared broadcast job; a broadcast_job_error is traced, shown in an error box
// and yields nothing, while any other exception reaches the caller.
std::optional<broadcast::broadcast_ref> job_for_file(AppContext& context, const std::string& file)
{
    try {
        return share_broadcast_job(job_from_file(file));
    } catch (const broadcast_job_error& error) {
        TRACE_LOG("job_for_file() -- %s\n", error.what());
        context.services.ui.message_box(error.what(), platform::ui::MB_OK | platform::ui::MB_ICONERROR);
        return std::nullopt;
    }
}

// ftp_server_ gets a callable rather than a value, so the profile's broadcast/FTPServer entry,
// empty by default, is read each time it is called.
ProgramLaunch::ProgramLaunch(ProgramLaunchServices services)
    : services_(std::move(services)), dialup_(std::make_unique<dialup_adapter>(services_.dialup)),
      ftp_server_([&profile = services_.context.services.profile] { return profile.get_string("broadcast", "FTPServer", ""); },
          broadcast::default_ftp_host())
{
    auto& context = services_.context;
    auto& ui = context.services.ui;
    // The prompt takes the token of ending_, so the destructor's request_stop reaches it.
    smtp_prompt_ = std::make_unique<platform::ui::worker_prompt>(ui, services_.queue.ui_calls(), ending_.get_token());
    // Both lambdas capture the context by reference and rebuild their value on each call, so
    // configuration or settings changed after construction reach later broadcasts.
    auto account = [&context] { return launch_account_of(context); };
    auto settings = [&context] {
        return broadcast::service_settings {context.settings.smtp_dest_addr, command_settings_of(context.settings)};
    };
    const broadcast::broadcast_dialog_services dialog_services {ui, context.services.dialogs, services_.clock,
        broadcast::broadcast_log_path(), services_.board};

    broadcast::transport_set transports;
    // Each call of the session factory makes a new curl FTP session for the endpoint it is given.
    transports.ftp = broadcast::make_ftp_transport({ui, context.services.dialogs, services_.clock,
        broadcast::broadcast_log_path(), ftp_server_,
        [](const platform::ftp::ftp_endpoint& endpoint) { return platform::ftp::make_curl_ftp_session(endpoint); },
        services_.zone, account, settings, services_.register_dialog, services_.board});
    // The SMTP transport is handed *smtp_prompt_ by reference, which is why the prompt is created
    // first.
    transports.smtp = broadcast::make_smtp_transport({dialog_services,
        {*smtp_prompt_, ui.strings(), host_names_, std::chrono::milliseconds(1000), services_.zone, services_.utc,
            services_.clock, broadcast::broadcast_log_path(), core::standard_folder_path(0), services_.board},
        account, settings});
    // Captures this, so each HTTP broadcast reads services_ and the context at run time and blocks
    // in run_http_broadcast's modal dialog.
    transports.http = [this](broadcast::broadcast_ref job) { run_http_broadcast(services_, std::move(job)); };
    transports.simple_mapi = services_.simple_mapi;
    // The launch takes *dialup_ by reference, so dialup_ must stay alive while launch_ is used.
    launch_ = std::make_unique<broadcast::broadcast_launch>(broadcast::launch_services {ui,
        services_.queue, context.services.clock, services_.clock, context.services.dialogs, account, settings,
        *dialup_, std::move(transports), make_settings_runner(context, services_.clock, services_.books),
        services_.program, form_greetings_arguments,
        [&context] {
            // A message made in Form Creation mode travels as a web form.
            auto* view = context.current_document ? context.current_document->view() : nullptr;
            // No current document, or a document without a view, counts as not in Form Creation
            // mode.
            return view && view->form_creation_mode();
        },
        services_.register_dialog, services_.board});
    form_site_ = std::make_unique<ServiceFormSite>(context, services_.internet, random_,
        [&queue = services_.queue](const std::string& text) {
            // With no main window (id 0) the status text is dropped; otherwise the text's pointer
            // is sent, and it is valid only while text lives.
            if (auto main = queue.main_window(); main != 0)
                queue.send(main, platform::ui::WM_SETMESSAGESTRING, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
        });
    // make_job turns a file into a job through job_for_file, and this launch dispatches it; the
    // destructor undoes both.
    context.document_seams.make_job = [&context](const std::string& file) { return job_for_file(context, file); };
    context.document_seams.dispatcher = launch_.get();
}

void ProgramLaunch::register_broadcast_command(platform::ui::Application& app)
{
    // Does nothing unless there is a current message document and the document manager is the
    // Talverin manager.
    app.commands().on_command(ID_FILE_BROADCAST, [this, &app](int) {
        auto* document = services_.context.current_document;
        auto* manager = dynamic_cast<CTalverinDocManager*>(app.doc_manager());
        if (!document || !manager)
            return;
        // The busy check ignores its flag and asks the launch whether a broadcast is running.
        on_broadcast(*document,
            {services_.context, *manager, *launch_, *form_site_, [this](bool) { return launch_->busy(); }, services_.board});
    });
    // Only an HTML message is broadcast; a text or HTML-lite body part goes with its message.
    // While a broadcast runs (the mail system's send has no dialog) no second one may start.
    app.commands().on_update(ID_FILE_BROADCAST, [this, &app](platform::ui::CmdUI& state) {
        auto* manager = app.doc_manager();
        // Enabled only when the current document is a CTalverinDoc and no broadcast is running; a
        // missing document manager disables the command.
        state.Enable(manager && dynamic_cast<CTalverinDoc*>(manager->current_document()) != nullptr
            && !launch_->busy());
    });
}

ProgramLaunch::~ProgramLaunch()
{
    // Triggers the token held by the SMTP worker prompt before any member is destroyed.
    ending_.request_stop();
    auto& seams = services_.context.document_seams;
    // The seams are cleared only if they still point at this launch, so a dispatcher installed
    // since then is left alone; launch_ is destroyed after this body, and clearing keeps the
    // document from reaching it.
    if (seams.dispatcher == launch_.get()) {
        seams.dispatcher = nullptr;
        seams.make_job = nullptr;
    }
}

}
