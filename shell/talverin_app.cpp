/*
 * Starts, runs and ends the application. run_startup calls a fixed list of steps in order, each
 * reading or filling the shared AppContext, and stops at the first one that returns an outcome.
 * Later steps rely on earlier ones: the command line is parsed before the edit mode is checked,
 * and templates are added before the shell command opens a document. CTalverinApp binds the menu
 * commands, queues documents to open through a posted thread message, and sends every open through
 * OpenDocumentFile, which resets the per-open state that documents set. run_shutdown writes the
 * recent list and the settings back and releases what the start took; abandon_startup undoes only
 * the mail load and the menu hook.
 */
#include "shell/talverin_app.h"

#include "core/log/trace_log.h"
#include "editing/spelling/spelling_setup_dialog.h"
#include "platform/files/full_path.h"
#include "platform/registry/registry_tree.h"
#include "shell/about_dlg.h"
#include "shell/default_font.h"
#include "shell/doc_templates.h"
#include "shell/frames/main_frame.h"
#include "shell/documents/conversion_binding.h"
#include "shell/documents/open_refusal.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/importer/html_import_binding.h"
#include "shell/splash.h"

#include <algorithm>
#include <filesystem>

namespace shell {

using platform::ui::DocManager;

namespace {

// Compares the tail of text with suffix, lowering only the ASCII capitals in text, so suffix must
// be given in lower case: "Card.GREETINGS" matches ".greetings".
bool ends_with_no_case(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

StartupOutcome refuse(std::string reason)
{
    return {StartupOutcome::Kind::refused, std::move(reason)};
}

// The steps of the start-up, in order. Each answers nothing to go on, or the outcome
// that ends the start.
using Step = std::optional<StartupOutcome>;

Step InitCommonControls(AppContext&)
{
    return std::nullopt; // no common-control library to load on this platform
}

Step SetRegistryKey(AppContext&)
{
    return std::nullopt; // the profile is bound to Software\Holvane\Talverin when it is made
}

Step ReadLoggingSwitch(AppContext& context)
{
    // Logging is read straight from the profile before the full settings load, so tracing follows
    // it for the rest of the start.
    context.settings.logging = context.services.profile.get_int("Settings", "Logging", 0);
    // The debugger output's own switch stays as the program set it.
    core::trace_enabled = (core::trace_enabled & core::trace_debugger) | (context.settings.logging ? core::trace_file : 0);
    return std::nullopt;
}

// A settings store that cannot be used keeps this run's settings in memory only; the
// user is told once, so that changes made now are not lost without a word.
Step ReportUnusableSettingsStore(AppContext& context)
{
    // A store that cannot be written (a full disk, a link into a missing folder) is told
    // once, the first time a write fails; the file stays as it was.
    auto& host = context.services.ui;
    // The handler holds host by reference. It is installed before the unusable check, so it is in
    // place even when the store is usable, and the destructor clears it again.
    context.services.profile.backing().set_write_failure_handler([&host](const std::string& failure) {
        TRACE_LOG("CTalverinApp -- settings not written: %s\n", failure.c_str());
        host.message_box("The settings could not be written: " + failure
                + "\nChanges to the settings made in this run are not kept.",
            platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
    });
    auto reason = context.services.profile.backing().unusable_reason();
    // An empty reason means the store is usable. Either way the start goes on: an unusable store
    // is reported to the user, never refused.
    if (reason.empty())
        return std::nullopt;
    TRACE_LOG("CTalverinApp::InitInstance() -- settings store unusable: %s\n", reason.c_str());
    context.services.ui.message_box("The settings cannot be read: " + reason
            + "\nTalverin runs with default settings, and no change made in this run is saved. Mend or remove the file "
              "and start Talverin again to use it.",
        platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
    return std::nullopt;
}

Step InitializeMenuHook(CTalverinApp& app)
{
    TRACE_LOG("CMenuXP::InitializeHook()\n");
    auto& context = app.context();
    // The menu look is made once and kept in the context. run_shutdown and abandon_startup undo
    // its hook, and the destructor drops it.
    if (!context.menu_look)
        context.menu_look = std::make_unique<widgets::MenuLook>(app.queue(), context.services.ui);
    context.menu_look->menus().InitializeHook();
    return std::nullopt;
}

Step MakeTemplatesFolder(AppContext& context)
{
    std::string folder = context.services.locations.data + "/templates";
    // The error code swallows failures, so a templates folder that cannot be made does not stop
    // the start.
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) {
        TRACE_LOG("CreateDirectory(\"%s\",NULL)\n", folder.c_str());
        std::filesystem::create_directories(folder, ec);
    }
    return std::nullopt;
}

Step ParseCommandLine(AppContext& context, const std::vector<std::string>& arguments)
{
    auto& line = context.command_line;
    line = parse_command_line(arguments);
    // The edit mode, the paths and the redirect-link flag are copied into the context for later
    // steps and for the shutdown.
    context.edit_mode = line.edit_mode;
    context.result_file_path = line.result_path;
    context.redirector_path = line.redirector_path;
    context.remove_redirect_link = line.remove_redirect_link ? 1 : 0;
    // Unknown parameters do not stop the start. Each one is traced and, when a warn callback is
    // set, also reported.
    for (const auto& ignored : line.ignored) {
        TRACE_LOG("CTalverinApp::InitInstance() -- parameter ignored: %s\n", ignored.c_str());
        if (context.services.warn)
            context.services.warn("parameter ignored: " + ignored);
    }
    return std::nullopt;
}

Step CheckEditMode(AppContext& context)
{
    const auto& file = context.command_line.file_name;
    // Edit mode 1 requires a .greetings or .txtgreetings file, matched without regard to case.
    // Mode 2 requires any file name, and other modes pass.
    if (context.edit_mode == 1 && !(ends_with_no_case(file, ".greetings") || ends_with_no_case(file, ".txtgreetings")))
        return refuse(file.empty() ? "form greetings mode needs a .greetings or .txtgreetings file"
                                   : "form greetings mode needs a .greetings or .txtgreetings file, not \"" + file + "\"");
    if (context.edit_mode == 2 && file.empty())
        return refuse("click-to customize mode needs a file");
    return std::nullopt;
}

Step EnableSplashScreen(AppContext& context)
{
    TRACE_LOG("CSplashWnd::EnableSplashScreen\n");
    // The splash is enabled only in edit mode 0, and only when the command line asks for it.
    CSplashWnd::EnableSplashScreen(context, context.edit_mode == 0 && context.command_line.show_splash);
    return std::nullopt;
}

Step AfxOleInit(AppContext& context)
{
    TRACE_LOG("AfxOleInit()\n");
    // The failure has already been shown here, so the outcome kind marks the message as told and
    // carries the same string as its reason.
    if (platform::com::failed(context.services.ole.ole_initialize())) {
        context.services.ui.message_box(IDP_OLE_INIT_FAILED, platform::prompts::MB_OK);
        return StartupOutcome {StartupOutcome::Kind::refused_after_message,
            context.services.ui.strings().text(IDP_OLE_INIT_FAILED)};
    }
    // The flag is recorded so that the destructor ends this start of the runtime exactly once.
    context.afx_ole_initialised = true;
    return std::nullopt;
}

Step AfxEnableControlContainer(AppContext&)
{
    TRACE_LOG("AfxEnableControlContainer()\n");
    return std::nullopt;
}

Step InitSimpleMAPI(AppContext& context)
{
    TRACE_LOG("InitSimpleMAPI()\n");
    // A failed load is followed by an unload, and the start continues either way.
    if (!context.services.mail.load_simple_mapi())
        context.services.mail.unload_simple_mapi();
    return std::nullopt;
}

Step LoadStdProfileSettings(AppContext&)
{
    TRACE_LOG("LoadStdProfileSettings()\n"); // the program's own recent list replaces the standard one
    return std::nullopt;
}

Step LoadSettings(AppContext& context)
{
    // The defaults are kept in the context, so run_shutdown saves against the same table that did
    // the loading.
    context.defaults = deployment_defaults(context.services.user_lcid);
    // logging is put back after the full load, so the field keeps the value that the trace switch
    // was set from.
    int logging = context.settings.logging;
    context.settings = load_settings(context.services.profile, context.defaults);
    context.settings.logging = logging;
    return std::nullopt;
}

Step LoadCurrentConfig(AppContext& context)
{
    TRACE_LOG("LoadCurrentConfig()\n");
    if (!context.configuration) {
        TRACE_LOG("CTalverinApp::InitInstance() -- no configuration services: no configuration loaded\n");
        return std::nullopt;
    }
    context.current_config.LoadActive(*context.configuration);
    return std::nullopt;
}

Step ConvertConfigs(AppContext& context)
{
    TRACE_LOG("ConvertConfigs()\n");
    // Both configuration steps do nothing when no configuration services are present.
    if (context.configuration)
        shell::ConvertConfigs(*context.configuration, context.current_config);
    return std::nullopt;
}

Step CreateRecentFileList(AppContext& context)
{
    // The recent list is made fresh on every start and filled from the profile. run_shutdown
    // writes it back only in edit mode 0.
    context.recent_files = std::make_unique<CRecentFileListEx>();
    context.recent_files->ReadList(context.services.profile);
    return std::nullopt;
}

Step OleInitialize(AppContext& context)
{
    TRACE_LOG("OleInitialize(NULL)\n");
    // This second start of the runtime is tracked apart from AfxOleInit's, so each success gets
    // its own uninitialize in the destructor.
    if (platform::com::failed(context.services.ole.ole_initialize()))
        return refuse("the object-linking runtime could not be started");
    context.ole_initialised = true;
    return std::nullopt;
}

Step AddDocTemplates(CTalverinApp& app)
{
    auto& context = app.context();
    // Templates are registered for the edit mode read from the command line, so this step must
    // follow ParseCommandLine.
    register_document_templates(*app.doc_manager(), context.services.ui.strings(), context.edit_mode,
        context.document_factories);
    return std::nullopt;
}

Step ProcessShellCommand(CTalverinApp& app)
{
    const auto& line = app.context().command_line;
    // Only file_open opens the named file; any other shell command makes a new document.
    if (line.shell_command == CommandLine::ShellCommand::file_open) {
        auto opened = DocManager::Outcome::failed;
        // An exception from the open is reported here and leaves opened as failed, so the checks
        // below still run.
        try {
            opened = app.OpenDocumentFile(line.file_name);
        } catch (...) {
            // What a command's handler would do with it: a cancel ends quietly, else the user is told.
            app.report_exception(std::current_exception());
        }
        // A file the user chose to send rather than open is not a failure. OpenDocumentFile clears
        // sent_file before opening and stores full paths, so a match against the full path means
        // this open set it.
        if (opened != DocManager::Outcome::opened && !app.context().sent_file.empty()
            && app.context().sent_file == platform::files::full_path(line.file_name)) {
            TRACE_LOG("CTalverinApp::InitInstance() -- %s was sent, not opened\n", line.file_name.c_str());
            // How the broadcast ended is told by the broadcast itself: this says only what the
            // start did with the file.
            return StartupOutcome {StartupOutcome::Kind::sent,
                "\"" + line.file_name + "\" was not opened: Send was chosen, to broadcast it as it stands"};
        }
        // Likewise, a cancelled broadcast settings prompt ends the start with its own outcome, and
        // nothing is opened.
        if (opened != DocManager::Outcome::opened && !app.context().send_cancelled_file.empty()
            && app.context().send_cancelled_file == platform::files::full_path(line.file_name)) {
            TRACE_LOG("CTalverinApp::InitInstance() -- %s: the broadcast settings were cancelled\n", line.file_name.c_str());
            return StartupOutcome {StartupOutcome::Kind::send_cancelled,
                "\"" + line.file_name + "\" was not opened, and nothing was sent: the broadcast settings were cancelled"};
        }
        if (opened != DocManager::Outcome::opened) {
            TRACE_LOG("CTalverinApp::InitInstance() -- cannot open %s\n", line.file_name.c_str());
            // no_document_class gets a fixed reason. Any other failure asks open_refusal what the
            // file's state says, which may be empty.
            auto reason = opened == DocManager::Outcome::no_document_class ? std::string("message documents cannot be opened yet")
                                                                           : open_refusal(line.file_name);
            return refuse("cannot open \"" + line.file_name + "\"" + (reason.empty() ? "" : ": " + reason));
        }
        return std::nullopt;
    }
    auto made = app.doc_manager()->on_file_new();
    // Having no document class to make is not an error at start: the program runs with no
    // document.
    if (made == DocManager::Outcome::no_document_class) {
        TRACE_LOG("CTalverinApp::InitInstance() -- no document class yet: no document opened\n");
        return std::nullopt;
    }
    if (made != DocManager::Outcome::opened)
        return refuse("cannot make a new document");
    return std::nullopt;
}

Step ShowConfigurationName(CTalverinApp& app)
{
    // Only a CMainFrame shows the configuration name; any other frame, or none, is passed over.
    if (auto* frame = dynamic_cast<CMainFrame*>(app.doc_manager()->main_frame()))
        frame->ShowConfigurationName();
    return std::nullopt;
}

Step ShowMainWindow(CTalverinApp& app)
{
    auto& queue = app.queue();
    // A main window handle of 0 means no window exists, so nothing is shown.
    if (auto main = queue.main_window(); main != 0)
        queue.show_window(main, true);
    TRACE_LOG("InitInstance() return TRUE\n");
    return std::nullopt;
}

}

// Collects every string ID that the start and the document templates need, each ID once, in
// first-seen order with the two fixed IDs first.
std::vector<unsigned> required_string_ids()
{
    std::vector<unsigned> ids {IDP_OLE_INIT_FAILED, IDS_DEFAULT_CONFIG};
    for (const auto& row : document_templates) {
        for (unsigned id : row.string_id) {
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    }
    return ids;
}

StartupOutcome run_startup(CTalverinApp& app, const std::vector<std::string>& arguments)
{
    auto& context = app.context();
    // The order is the start's contract: each step may read what the earlier steps put into the
    // context.
    const std::function<Step()> steps[] = {
        [&] { return InitCommonControls(context); },
        [&] { return SetRegistryKey(context); },
        [&] { return ReadLoggingSwitch(context); },
        [&] { return ReportUnusableSettingsStore(context); },
        [&] { return InitializeMenuHook(app); },
        [&] { return MakeTemplatesFolder(context); },
        [&] { return ParseCommandLine(context, arguments); },
        [&] { return CheckEditMode(context); },
        [&] { return EnableSplashScreen(context); },
        [&] { return AfxOleInit(context); },
        [&] { return AfxEnableControlContainer(context); },
        [&] { return InitSimpleMAPI(context); },
        [&] { return LoadStdProfileSettings(context); },
        [&] { return LoadSettings(context); },
        [&] { return LoadCurrentConfig(context); },
        [&] { return ConvertConfigs(context); },
        [&] { return CreateRecentFileList(context); },
        [&] { return OleInitialize(context); },
        [&] { return AddDocTemplates(app); },
        [&] { return ProcessShellCommand(app); },
        [&] { return ShowConfigurationName(app); },
        [&] { return ShowMainWindow(app); },
    };
    // The first step that returns an outcome ends the start with it, and the later steps do not
    // run.
    for (const auto& step : steps) {
        if (auto ended = step())
            return *ended;
    }
    // A default outcome means every step passed; InitInstance asks it whether the program runs.
    return {};
}

int run_shutdown(CTalverinApp& app)
{
    auto& context = app.context();
    auto& profile = context.services.profile;
    // The recent list is written only in edit mode 0, and only if the start got as far as making
    // it.
    if (context.edit_mode == 0 && context.recent_files) {
        // Failures here are traced, not returned: the shutdown always goes on to the next write
        // and ends with 0.
        if (auto code = context.recent_files->WriteList(profile); code != platform::registry::status::ok)
            TRACE_LOG("CTalverinApp::ExitInstance() -- recent files not written: %s\n", platform::registry::to_string(code));
    }
    context.services.mail.unload_simple_mapi();
    // Settings are saved with the defaults the start loaded them with, so both directions use the
    // same table.
    if (auto code = save_settings(profile, context.settings, context.defaults); code != platform::registry::status::ok)
        TRACE_LOG("CTalverinApp::ExitInstance() -- settings not written: %s\n", platform::registry::to_string(code));
    // delete_all answers the paths it could not delete, and each of them is traced.
    for (const auto& failure : context.temporary_paths.delete_all())
        TRACE_LOG("CTalverinApp::ExitInstance() -- not deleted: %s\n", failure.c_str());
    if (context.menu_look)
        context.menu_look->menus().UninitializeHook();
    return 0;
}

// For a start that ended early: it undoes only the mail load and the menu hook, while runtime
// starts are ended by the destructor.
void abandon_startup(CTalverinApp& app)
{
    app.context().services.mail.unload_simple_mapi();
    if (app.context().menu_look)
        app.context().menu_look->menus().UninitializeHook();
}

CTalverinApp::CTalverinApp(AppContext& context, platform::ui::MessageQueue& queue, std::vector<std::string> arguments)
    : Application(queue, context.services.ui), context_(context), arguments_(std::move(arguments))
{
    auto& router = commands();
    router.on_command(ID_APP_ABOUT, [this](int) { OnAppAbout(); });
    // File, "E&xit": the main window closes as its close box closes it, asking first. Posted,
    // as the close box's is: the frame is not destroyed inside its own menu's command.
    const auto close_main_window = [this] {
        if (auto main = this->queue().main_window(); main != 0)
            this->queue().post(main, platform::ui::WM_CLOSE);
    };
    // Exit and Save and Send share the same posted close.
    router.on_command(ID_APP_EXIT, [close_main_window](int) { close_main_window(); });
    // "Save and Send", the form greetings editor's Broadcast button: every open document is
    // saved with its body parts (not discarded, as a close without it does), then the program
    // ends as Exit ends it, and its caller takes the saved greetings.
    router.on_command(ID_SAVE_AND_SEND, [this, close_main_window](int) {
        // discard_on_close is cleared so that the close keeps the documents, and it is restored
        // only if a save fails. On success it stays 0 while the window closes.
        const int discard = context_.discard_on_close;
        context_.discard_on_close = 0;
        if (doc_manager()->save_all_modified())
            close_main_window();
        else
            context_.discard_on_close = discard;
    });
    router.on_command(ID_FILE_NEW, [this](int) { doc_manager()->on_file_new(); });
    router.on_command(ID_FILE_OPEN, [this](int) {
        std::string chosen;
        auto* manager = static_cast<CTalverinDocManager*>(doc_manager());
        // The open runs only when the prompt answers chosen; a cancel does nothing.
        if (manager->DoPromptFileName(chosen, AFX_IDS_OPENFILE, true, nullptr)
            == CTalverinDocManager::prompt_answer::chosen)
            open_or_tell(chosen);
    });
    router.on_command(ID_HELP, [this](int) { host().help(0); });
    // Opening is deferred: the path is queued and a thread message is posted, so
    // PreTranslateMessage opens it from the message loop, one path per message.
    context_.open_document = [this](const std::string& path) {
        documents_to_open_.push_back(path);
        this->queue().post_thread(WM_OPEN_DOCUMENT_FILE);
    };
    router.on_command(ID_SPELLING_SETUP, [this](int) { OnSpellingSetup(); });
    // One handler covers the whole recent range; the command ID minus ID_FILE_MRU_FILE1 picks the
    // entry.
    router.on_command(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + recent_file_count - 1,
        [this](int id) { OnOpenRecentFile(id); });
    router.on_update(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + recent_file_count - 1, [this](platform::ui::CmdUI& ui) {
        // Before the list exists, the recent items are greyed.
        if (context_.recent_files)
            context_.recent_files->UpdateMenu(ui);
        else
            ui.Enable(false);
    });
}

CTalverinApp::~CTalverinApp()
{
    // Everything that captured this application or its host is detached before the members go.
    context_.services.profile.backing().set_write_failure_handler(nullptr);
    context_.open_document = nullptr;
    // The menus' hook goes with the application, while the queue it hooks still stands.
    context_.menu_look.reset();
    // Each successful start of the runtime is ended once.
    for (bool* started : {&context_.ole_initialised, &context_.afx_ole_initialised}) {
        if (*started) {
            context_.services.ole.ole_uninitialize();
            *started = false;
        }
    }
}

bool CTalverinApp::InitApplication()
{
    // The conversion binding is made once. Its callbacks read the current configuration's display
    // delay and the manager's objects when they are called.
    if (!context_.conversion)
        context_.conversion = std::make_unique<ConversionBinding>(
            std::nullopt, [this] { return context_.current_config.GetDisplayDelay(); },
            [this] { return message_objects(); });
    // A new manager is made on each call; InitInstance calls this only when no manager exists yet.
    auto manager = std::make_unique<CTalverinDocManager>(context_, *context_.conversion);
    // "&Yes" of the importing prompt imports the page through the HTML importer.
    if (!context_.document_seams.import_page)
        bind_html_importer(context_, *manager);
    set_doc_manager(std::move(manager));
    return true;
}

const object_maps* CTalverinApp::message_objects()
{
    // Null when there is no manager, or when it is not a CTalverinDocManager.
    auto* documents = dynamic_cast<CTalverinDocManager*>(doc_manager());
    return documents ? documents->conversion_objects() : nullptr;
}

bool CTalverinApp::InitInstance()
{
    // An existing manager is kept, and InitApplication runs only when there is none.
    if (!doc_manager())
        InitApplication();
    outcome_ = run_startup(*this, arguments_);
    // The outcome is stored in outcome_, and the start runs on only when that outcome says so.
    return outcome_.runs();
}

bool CTalverinApp::PreTranslateMessage(const platform::threads::message& message)
{
    // Window 0 marks the thread message posted by open_document. Each such message opens at most
    // one queued path, first in, first out.
    if (message.window == 0 && message.id == WM_OPEN_DOCUMENT_FILE) {
        // A message that arrives with an empty queue is still consumed.
        if (documents_to_open_.empty())
            return true;
        auto path = documents_to_open_.front();
        documents_to_open_.erase(documents_to_open_.begin());
        open_or_tell(path);
        return true;
    }
    // Any other message goes to the splash filter, whose answer decides whether the message is
    // consumed.
    return CSplashWnd::FilterMessage(context_, queue(), message);
}

int CTalverinApp::ExitInstance()
{
    return run_shutdown(*this);
}

DocManager::Outcome CTalverinApp::OpenDocumentFile(const std::string& named)
{
    // The document, the recent list and the page sent or left all hold the full path.
    const std::string path = platform::files::full_path(named);
    // The per-open markers are cleared first, so only what this open sets can match below or in
    // ProcessShellCommand.
    context_.sent_file.clear();
    context_.left_file.clear();
    context_.send_cancelled_file.clear();
    context_.open_failure_told = false;
    auto opened = doc_manager()->open_document_file(path);
    // Only a real open joins the recent list, and it joins under its full path.
    if (opened == DocManager::Outcome::opened && context_.recent_files)
        context_.recent_files->Add(path);
    // A page the user chose to send as it is, or to leave, was not opened: no failure.
    if (opened == DocManager::Outcome::failed && (context_.sent_file == path || context_.left_file == path))
        return DocManager::Outcome::kept;
    return opened;
}

DocManager::Outcome CTalverinApp::open_or_tell(const std::string& path)
{
    // A failure the document told in its own words is not told again; else the file's own
    // state says why, where it can.
    const auto opened = OpenDocumentFile(path);
    // kept and no_document_class are not reported here, and neither is a failure the document
    // already told.
    if (opened == DocManager::Outcome::failed && !context_.open_failure_told) {
        const auto why = open_refusal(platform::files::full_path(path));
        host().message_box("Cannot open \"" + path + "\"" + (why.empty() ? "." : ": " + why + "."),
            platform::prompts::MB_OK | platform::prompts::MB_ICONEXCLAMATION);
    }
    return opened;
}

void CTalverinApp::OnOpenRecentFile(int command_id)
{
    auto& recent = context_.recent_files;
    int index = command_id - ID_FILE_MRU_FILE1;
    // A stale command ID, an index past the list or an empty slot does nothing. An entry without
    // an extension is tried as .htm, and only a failed open drops it, so a page that was sent or
    // left stays in the list.
    if (!recent || index < 0 || index >= recent->size() || (*recent)[index].empty())
        return;
    // An entry that no longer opens is dropped, and the user is told why.
    if (open_or_tell(recent_file_to_open((*recent)[index])) == DocManager::Outcome::failed)
        recent->Remove(index);
}

int CTalverinApp::ChooseDefaultFont()
{
    // Without a font catalogue the dialog cannot run, and the answer is IDCANCEL, as if the user
    // had cancelled.
    if (!context_.services.fonts) {
        TRACE_LOG("CTalverinApp::ChooseDefaultFont() -- no font catalogue\n");
        return platform::prompts::IDCANCEL;
    }
    return shell::ChooseDefaultFont(context_.settings, context_.services.dialogs, host(), *context_.services.fonts);
}

bool CTalverinApp::execute_command(int id)
{
    // Without a frame, the command goes to the base application's handler.
    auto* frame = dynamic_cast<platform::ui::FrameWnd*>(doc_manager() ? doc_manager()->frame() : nullptr);
    if (!frame)
        return Application::execute_command(id);
    // As on a screen, a greyed item cannot be chosen. The script asked for what no user could
    // do, so the answers after it no longer fit: the run stops with status 1, saying why.
    platform::ui::CmdUI state;
    state.id = id;
    // The frame's update handler decides whether the command is enabled, just as it would for a
    // menu item.
    frame->UpdateCommand(state);
    if (!state.enabled) {
        TRACE_LOG("CTalverinApp::execute_command() -- command %d is greyed here\n", id);
        if (context_.services.warn) {
            const std::string prompt = frame->GetMessageString(id);
            context_.services.warn("command " + std::to_string(id) + " is greyed here, so the run stops"
                + (prompt.empty() ? std::string() : ": " + prompt));
        }
        // post_quit(1) ends the run with status 1, and true is returned although the command did
        // not run.
        queue().post_quit(1);
        return true;
    }
    return frame->OnCommand(id);
}

bool CTalverinApp::CloseWhenIdle()
{
    // Only a wizard frame is closed this way.
    auto* frame = dynamic_cast<CWizardFrame*>(doc_manager() ? doc_manager()->frame() : nullptr);
    // A broadcast still under way (the Simple MAPI worker) tells its outcome first.
    const auto* dispatcher = context_.document_seams.dispatcher;
    // Not idle yet: there is no wizard frame or window, downloads are running, a quit is already
    // posted, or the dispatcher is busy. false means nothing was closed.
    if (!frame || frame->window() == 0 || frame->running_downloads() > 0 || queue().quit_pending()
        || (dispatcher && dispatcher->busy()))
        return false;
    // true when the frame accepted the close.
    if (frame->OnClose())
        return true;
    TRACE_LOG("CTalverinApp::CloseWhenIdle() -- the message refused to close\n");
    if (context_.services.warn)
        context_.services.warn("the open message was not closed, so its changes were not saved");
    // A refused close is reported and the run stops with status 1, so unsaved changes are not
    // dropped without a word.
    queue().post_quit(1);
    return true;
}

void CTalverinApp::OnAppAbout()
{
    CAboutDlg about(context_);
    about.DoModal();
}

void CTalverinApp::OnSpellingSetup()
{
    // The dialog is given the dictionaries found in the configured folders, together with the
    // spell checker and locale settings.
    editing::CSpellingSetupDialog setup(context_.services.dialogs, host(),
        platform::spell::dictionary_catalogue(context_.services.dictionary_folders), context_.settings.spell_checker,
        context_.settings.lcid);
    setup.DoModal();
}

}
