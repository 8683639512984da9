#include "broadcast/contacts/address_books.h"
#include "broadcast/package/command_file.h"
#include "broadcast/wininet/proxy_login_dlg.h"
#include "core/errors/wizard_thrower.h"
#include "core/log/log_stream.h"
#include "core/log/trace_log.h"
#include "core/mail/local_mail.h"
#include "dialup/dunvell_imports.h"
#include "html/clipboard.h"
#include "html/headless/headless_document.h"
#include "html/onscreen/onscreen_module.h"
#include "platform/clock/utc_clock.h"
#include "platform/gfx/font_catalogue.h"
#include "platform/gfx/png_size.h"
#include "platform/inet/curl_internet.h"
#include "platform/locale/lcid.h"
#include "platform/mail/sendmail_transfer.h"
#include "platform/random/random_source.h"
#include "platform/services.h"
#include "platform/threads/quit_on_signals.h"
#include "platform/spell/dictionary_catalogue.h"
#include "platform/ui/desktop.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/screen.h"
#include "shell/broadcasting/program_launch.h"
#include "shell/broadcasting/settings_runner.h"
#include "shell/command_line.h"
#include "shell/documents/conversion_binding.h"
#include "shell/documents/message_commands.h"
#include "shell/documents/talverin_doc.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/wizard_doc.h"
#include "shell/downloads/download_service.h"
#include "shell/downloads/service_download_starter.h"
#include "shell/frames/frame_install.h"
#include "shell/frames/main_frame.h"
#include "shell/importer/html_import_binding.h"
#include "shell/lite/html_lite_wizard_view.h"
#include "shell/package/job_import.h"
#include "shell/talverin_app.h"
#include "shell/view/object_dialog_services.h"
#include "shell/view/program_ui_queue.h"
#include "shell/view/talverin_view.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include <malloc.h>

namespace {

std::array<unsigned, 4> version_numbers(const char* text)
{
    std::array<unsigned, 4> numbers {};
    std::istringstream in(text);
    std::string part;
    for (std::size_t i = 0; i < numbers.size() && std::getline(in, part, '.'); ++i)
        numbers[i] = static_cast<unsigned>(std::stoul(part));
    return numbers;
}

void print_line(const std::string& text)
{
    std::fprintf(stderr, "talverin: %s\n", text.c_str());
}

// "--version" and the usage an unknown switch asks for are answered before anything starts;
// true when one was.
bool answered_before_start(const std::vector<std::string>& arguments)
{
    const auto line = shell::parse_command_line(arguments);
    if (line.version_asked) {
        std::printf("Talverin %s\n", TALVERIN_VERSION);
        return true;
    }
    if (!line.usage_asked)
        return false;
    for (const auto& ignored : line.ignored)
        print_line(ignored);
    const auto usage_file = std::filesystem::path(platform::env::executable_path()).parent_path()
        / "../share/talverin/talverin/usage.txt";
    std::ifstream usage(usage_file);
    if (!usage) {
        print_line("the usage text " + usage_file.lexically_normal().string() + " cannot be read");
        return true;
    }
    std::cout << usage.rdbuf();
    return true;
}

}

int main(int argc, char** argv)
{
    // Blocks of a megabyte and more (a large page's text and its copies while it is read or
    // written) are mapped on their own and go back to the system when freed. Without a fixed
    // threshold the allocator raises it after the first such block is freed and serves the
    // next ones from its heap, which keeps their memory after they are gone.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (answered_before_start(arguments))
        return 0;
    // Before any other thread starts: Ctrl+C and terminate end the run as a quit does.
    platform::threads::quit_on_signals quitter(platform::threads::current_thread_id());
    platform::services services;
    platform::ui::DialogTemplates dialogs;
    platform::ui::ToolbarResources toolbars;
    platform::ui::MenuResources menus;
    const auto environment = platform::env::current_environment();
    try {
        services = platform::make_system_services(environment, platform::env::executable_path(),
            shell::required_string_ids());
        dialogs = platform::ui::DialogTemplates::load(services.locations.resources + "/talverin/dialogs.txt");
        toolbars = platform::ui::ToolbarResources::load(services.locations.resources + "/talverin/toolbars.txt");
        menus = platform::ui::MenuResources::load(services.locations.resources + "/talverin/menus.txt");
    } catch (const std::exception& e) {
        print_line(e.what());
        return 1;
    }

    // The desktop's screen when the environment has one (platform/ui/screen.h), else none.
    auto display = platform::ui::choose_screen({services.strings, services.locations.resources + "/talverin", environment});
    std::optional<platform::ui::HeadlessHost> headless;
    if (!display)
        headless.emplace(services.strings);
    platform::ui::UiHost& host = display ? display->host() : *headless;
    core::default_wizard_thrower ui_reporter(host);
    core::set_current_thrower(&ui_reporter);

    platform::env::ensure_private_folder(services.locations.data);
    core::trace_logger logger({services.trace_log_path(), services.clock.get(), services.debug_output.get(),
        services.system_description});
    core::install_trace_logger(&logger);
    // TALVERIN_DEBUG_OUTPUT alone shows the trace on stderr; the log file waits for Settings\Logging.
    if (environment.count("TALVERIN_DEBUG_OUTPUT") != 0)
        core::trace_enabled = core::trace_debugger;
    core::singleton_initiator<core::log_stream_provider>::instance().configure(services.log_stream_path(),
        services.clock.get());
    platform::ui::set_ui_trace([](const std::string& line) { TRACE_LOG("%s", line.c_str()); });

    platform::registry::profile profile(*services.registry, shell::application_key);
    platform::ui::steady_tick_clock ticks;
    // The local mail system: the sendmail program named by $TALVERIN_SENDMAIL, else the usual places.
    platform::mail::sendmail_setup sendmail;
    if (auto named = environment.find("TALVERIN_SENDMAIL"); named != environment.end())
        sendmail.named_program = named->second;
    sendmail.temp_folder = services.locations.temp;
    platform::mail::sendmail_transfer mail_system(sendmail);
    auto local_mail = std::make_unique<core::local_mail>(mail_system, *services.clock);
    core::local_mail& mail = *local_mail;
    services.mail = std::move(local_mail);
    platform::com::local_ole_runtime ole;
    const std::string bitmaps = services.locations.resources + "/talverin/bitmaps/";

    shell::AppContext context({profile, services.locations, ticks, host, mail, ole, dialogs,
        platform::locale::user_default_lcid(environment), version_numbers(TALVERIN_VERSION),
        [&bitmaps](int id) -> std::optional<shell::BitmapSize> {
            auto size = platform::gfx::png_size(bitmaps + std::to_string(id) + ".png");
            if (!size)
                return std::nullopt;
            return shell::BitmapSize {size->width, size->height};
        },
        print_line});
    auto fonts = platform::gfx::make_system_font_catalogue();
    context.services.fonts = fonts.get();
    auto tip_text = platform::gfx::make_system_text_engine();
    context.services.text = tip_text.get();
    context.services.menus = &menus;
    context.services.clipboard = display ? std::make_shared<html::clipboard>(display->clipboard())
                                         : std::make_shared<html::clipboard>();
    context.services.dictionary_folders = platform::spell::dictionary_folders(environment);
    // The image-map editor is the program beside this one.
    context.kestrom_program = std::filesystem::path(platform::env::executable_path()).replace_filename("kestrom").string();
    context.talverin_program = platform::env::executable_path();

    DunvellImports dialup;
    broadcast::contacts::file_address_books address_books(shell::read_book_locations(profile, services.locations));
    platform::com::system_class_registry classes(*services.registry);
    platform::random::engine_random_source random;
    shell::ConfigServices configuration {*services.registry, services.strings, host, dialup, mail, address_books,
        classes, random, services.locations.resources + "/talverin/templates", services.locations.data + "/templates"};
    shell::job_package_importer importer(host, services.strings, services.locations.data + "/dictionaries", ".htm");
    configuration.importer = &importer;
    context.configuration = &configuration;

    // Without a screen each broadcast's outcome is printed as it ends, and the last one's
    // decides the exit status (3 failed, refused or unknown, 4 cancelled).
    broadcast::outcome_board outcomes(print_line);
    int status = 1;
    {
        platform::ui::MessageQueue queue(ticks);
        host.set_ui_queue(&queue);
        if (display)
            display->attach(queue);
        // Message views edit headless documents whose tasks run on this thread's queue; on a
        // screen the document is shown in the main frame's view slot.
        shell::ProgramUiQueue pages(queue);
        html::onscreen_maker onscreen;
        if (display) {
            std::string why;
            onscreen = html::load_onscreen_module(why);
            if (!onscreen)
                print_line("messages are edited without being shown (" + why + ")");
        }
        shell::CTalverinApp* running = nullptr;
        context.services.document_factory = [&pages, &context, &services, &onscreen, &running](html::document_host& document_host) {
            html::headless_ports ports;
            ports.queue = &pages;
            ports.clip = context.services.clipboard;
            ports.resource_folder = services.locations.resources + "/talverin";
            auto* documents = running ? running->doc_manager() : nullptr;
            if (auto* messages = dynamic_cast<shell::CTalverinDocManager*>(documents))
                ports.working_folder = messages->GetTempFolder();
            if (auto* frame = dynamic_cast<platform::ui::FrameWnd*>(documents ? documents->frame() : nullptr); onscreen && frame)
                return onscreen(document_host, std::move(ports), frame->window());
            return html::make_headless_document(document_host, std::move(ports));
        };
        platform::ui::set_desktop(&queue, &host); // the dial-up library's dialogs and notices
        shell::FrameServices frames {context, queue, toolbars, menus, *fonts}; // outlives the frames the app keeps
        frames.dialup = &dialup;
        shell::CTalverinApp app(context, queue, arguments);
        running = &app;
        shell::install_message_document(context, [&app] { return app.doc_manager(); });
        shell::install_message_view(context, [&app] { return app.doc_manager(); });
        shell::install_lite_document(context, [&app] { return app.doc_manager(); });
        shell::install_text_document(context, [&app] { return app.doc_manager(); });
        shell::register_message_commands(context, app);
        platform::system_utc_clock utc;
        broadcast::system_time_zone zone;
        // The internet layer asks for a proxy's login (12014) on this thread, also for workers,
        // until the program ends.
        std::stop_source ending;
        platform::inet::internet_options internet;
        internet.prompt = broadcast::wininet::make_proxy_login_prompt(dialogs, host, queue.ui_calls(), ending.get_token());
        // The FTP status dialog is the main frame's broadcast dialog while it is open.
        auto register_dialog = [&app](broadcast::registered_broadcast_dialog* dialog) {
            if (auto* main = dynamic_cast<shell::CMainFrame*>(app.doc_manager() ? app.doc_manager()->main_frame() : nullptr))
                main->RegisterBroadcastDialog(dialog);
        };
        const auto internet_layer = platform::inet::make_curl_internet(std::move(internet));
        shell::ProgramLaunch launch({context, queue, *services.clock, utc, zone, dialup, internet_layer, address_books,
            shell::make_local_mail_sender(mail, [&mail_system] { return mail_system.last_report(); }),
            platform::env::executable_path(), register_dialog, &outcomes});
        // The views' pictures and pull files come down in the background into the document
        // manager's working folder.
        shell::DownloadService downloads({internet_layer, queue, context.download_results,
            [&app] {
                auto* documents = dynamic_cast<shell::CTalverinDocManager*>(app.doc_manager());
                return documents ? documents->GetTempFolder() : std::string();
            },
            [&context](const std::string& path) { context.temporary_paths.add(path); }});
        shell::ServiceDownloadStarter download_starter(downloads);
        context.download_starter = &download_starter;
        launch.register_broadcast_command(app);
        frames.dispatcher = &launch.launch();
        frames.route.application = &app.commands();
        frames.choose_default_font = [&app] { return app.ChooseDefaultFont(); };
        shell::install_frames(context, frames, [&app] { return app.doc_manager(); });
        // Without anyone at a screen the run ends once the main frame may close.
        if (!display || !display->interactive())
            queue.set_idle_handler([&app, &display] {
                if (display)
                    display->idle();
                return app.CloseWhenIdle();
            });
        // Page text comes through the off-screen page loader on the program's queue.
        context.conversion = std::make_unique<shell::ConversionBinding>(
            editing::page_services {pages, *services.debug_output, services.strings,
                services.locations.resources + "/talverin", services.locations.temp, nullptr},
            [&context] { return context.current_config.GetDisplayDelay(); }, [&app] { return app.message_objects(); });
        bool started = app.InitApplication();
        // A paste into a view brings its pictures and files in through the HTML importer.
        std::optional<shell::PasteFragmentImporter> paste;
        if (auto* documents = dynamic_cast<shell::CTalverinDocManager*>(app.doc_manager()); started && documents) {
            paste.emplace(context, *documents);
            context.fragment_importer = &*paste;
        }
        // The views' insert commands open the object dialogs over the message's objects; their
        // previews and spellers come from the same binding.
        std::optional<shell::ObjectDialogServices> object_dialogs;
        if (auto* documents = dynamic_cast<shell::CTalverinDocManager*>(app.doc_manager()); started && documents) {
            object_dialogs.emplace(context, *documents);
            context.view_objects = &*object_dialogs;
        }
        started = started && app.InitInstance();
        // Start-up has read the logging switch by now.
        TRACE_LOG("main() -- Talverin %s, resources folder: %s, data folder: %s\n", TALVERIN_VERSION,
            services.locations.resources.c_str(), services.locations.data.c_str());
        if (started) {
            status = app.Run();
        } else {
            print_line(app.outcome().reason);
            // A job the start sent ("&Send") by the mail system is still going.
            launch.launch().wait_until_done();
            shell::abandon_startup(app);
            if (app.outcome().kind == shell::StartupOutcome::Kind::sent)
                status = 0;
            else if (app.outcome().kind == shell::StartupOutcome::Kind::send_cancelled)
                status = broadcast::headless_exit_status(broadcast::outcome_kind::cancelled);
        }
        ending.request_stop();
        // No transfer outlives the windows it reports to.
        context.download_starter = nullptr;
        context.fragment_importer = nullptr;
        context.view_objects = nullptr;
        downloads.shutdown();
        context.services.document_factory = nullptr;
        queue.set_idle_handler(nullptr);
        platform::ui::set_desktop(nullptr, nullptr);
        if (display)
            display->detach();
        host.set_ui_queue(nullptr);
    }

    context.conversion.reset(); // its page loader ran on the program's queue, gone now
    platform::ui::set_ui_trace(nullptr);
    core::install_trace_logger(nullptr);
    if (quitter.received() != 0)
        return 128 + quitter.received();
    if (const auto last = outcomes.last(); last && broadcast::headless_exit_status(*last) != 0)
        return broadcast::headless_exit_status(*last);
    return status;
}
