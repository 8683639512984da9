#include "shell/documents/talverin_doc.h"

#include "broadcast/form_site/register_dlg.h"
#include "editing/dialogs/attachment_dialogs.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/markup/page_charset.h"
#include "core/markup/copying_callback.h"
#include "core/files/file_path.h"
#include "core/files/spilled_text.h"
#include "platform/com/com_error.h"
#include "platform/files/atomic_write.h"
#include "platform/files/copy_file.h"
#include "platform/files/regular_file.h"
#include "shell/app_context.h"
#include "shell/documents/body_parts.h"
#include "shell/documents/importing_prompt_dlg.h"
#include "shell/documents/open_refusal.h"
#include "shell/documents/page_bodies.h"
#include "shell/documents/recent_forms.h"
#include "shell/documents/save_results_page.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/lite/clickto_handback.h"
#include "shell/view/page_reduction.h"
#include "shell/package/job_commands.h"
#include "objects/object_file_name.h"
#include "objects/shell_files.h"
#include "objects/shell_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace fs = std::filesystem;
using platform::ui::IDCANCEL;
using platform::ui::IDNO;
using platform::ui::IDYES;
using platform::ui::MB_ICONERROR;
using platform::ui::MB_ICONEXCLAMATION;
using platform::ui::MB_OK;
using platform::ui::MB_YESNOCANCEL;

namespace {

constexpr unsigned IDS_IMPORT_PROMPT = 20015;
constexpr unsigned IDS_MESSAGE_FOLDER_MISSING = 34981;
constexpr unsigned IDS_MESSAGE_FILE_AND_FOLDER_MISSING = 34982;
constexpr unsigned IDS_OBJECT_FILES_UNREAD = 34988;
constexpr unsigned IDS_OBJECT_FILES_LEFT_OUT = 34990;
constexpr unsigned IDS_CLICKTO_CHANGED = 34983;
constexpr unsigned IDS_NO_SUBMIT_BUTTON = 34984;
constexpr unsigned IDS_SAVE_FAILED = 34985;
constexpr unsigned IDS_CANNOT_OPEN = 34986;
constexpr unsigned IDS_UNREGISTERED_MESSAGE_PAGE = 34987;
constexpr unsigned IDS_NO_RESULTS_VIEWER = 20992;
constexpr unsigned IDS_EMPTY_TEXT = 3095; // "(empty)"
constexpr unsigned AFX_IDS_APP_TITLE = 57344;
constexpr unsigned AFX_IDS_SAVEFILECOPY = 61447;
constexpr int IDC_SEND = CImportingPromptDlg::IDC_SEND;
// The largest page or body file the document reads.
constexpr std::size_t max_page_size = 256u * 1024 * 1024;
// How much of a page a save writes at a time.
constexpr std::size_t body_piece_size = 1024 * 1024;

bool is_file(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_folder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Nothing is there at all (not a file that only cannot be reached).
bool is_missing(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

// Why a file that could not be read is unreadable, as the user is told after its name.
std::string unread_cause(const std::string& path)
{
    const int error = platform::files::read_open_error(path);
    return error ? "cannot be read: " + std::string(std::strerror(error)) : "cannot be read";
}

// Why a page was not read, as the user is told after "cannot be opened".
std::string unread_page_cause(const platform::files::regular_file& page)
{
    return page.result == platform::files::regular_file::outcome::missing ? std::string("there is no such file")
                                                                          : page.problem;
}

// The first bytes of a file, where a page says what it is.
std::string head_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

std::string current_folder()
{
    std::error_code ec;
    auto folder = fs::current_path(ec);
    return ec ? std::string("/") : folder.string();
}

// The path's own extension equals the given one, case ignored.
bool same_extension(const std::string& path, const std::string& extension)
{
    auto dot = path.rfind('.');
    auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return extension.empty();
    return core::equal_ignoring_case(std::string_view(path).substr(dot), extension);
}

// The regular files of a folder, sorted by name.
std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator walk(folder, ec), end; !ec && walk != end; walk.increment(ec)) {
        if (walk->symlink_status(ec).type() == fs::file_type::regular)
            names.push_back(walk->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

constexpr const char* part_labels[] = {"HTML", "HTML-lite", "Text"};

}

CTalverinDoc::CTalverinDoc(AppContext& context, CTalverinDocManager& manager)
    : Document(&context.services.ui), context_(context), manager_(manager)
{
    route_file_commands(commands_);
    commands_.on_command(ID_PUSH_FILES, [this](int) { OnPushFiles(); });
    commands_.on_command(ID_FILE_EXPORT_JOB, [this](int) { OnExportJob(); });
    commands_.on_command(ID_FILE_IMPORT_JOB, [this](int) { OnImportJob(); });
}

void CTalverinDoc::OnPushFiles()
{
    editing::CAllPushfilesDlg dialog(context_.services.dialogs, context_.services.ui, context_.services.profile,
        manager_.dictionary().push_files(), manager_.GetTempFolder());
    dialog.DoModal();
    if (dialog.modified)
        SetModifiedFlag(true);
}

void CTalverinDoc::OnExportJob()
{
    export_job_command(context_.services.ui, manager_, [this] { return DoFileSave(); }, [this] { return doc_path_; },
        anchor_extension());
}

void CTalverinDoc::OnImportJob()
{
    auto& ui = context_.services.ui;
    job_package_importer importer(ui, ui.strings(), manager_.dictionaries_folder(), anchor_extension());
    const auto page = import_job_command(ui, importer);
    if (page.empty())
        return;
    // The message keeps the bodies it came with: the save mask is kept by path, and the
    // imported message's path is new to this store.
    const auto base = document_base_path(page, current_folder());
    if (auto flat = flat_document_name(base)) {
        int mask = 1;
        for (int kind = 1; kind < 3; ++kind) {
            if (is_file(message_files_folder(base) + "/" + std::string(message_part_name(kind))))
                mask |= 1 << kind;
        }
        if (!write_save_mask(context_.services.profile, *flat, std::to_string(mask)))
            TRACE_LOG("CTalverinDoc::OnImportJob() -- SaveMask not written for %s\n", flat->c_str());
    }
    // The open path asks about the message open now before another takes its place.
    if (context_.open_document)
        context_.open_document(page);
}

CTalverinDoc::~CTalverinDoc()
{
    if (context_.current_document == this)
        context_.current_document = nullptr;
}

MessageView* CTalverinDoc::view() const
{
    for (auto* candidate : views()) {
        if (auto* message = dynamic_cast<MessageView*>(candidate))
            return message;
    }
    return nullptr;
}

void CTalverinDoc::DetachFromFile()
{
    doc_path_.clear();
    manager_.SetDocumentName({});
    SetPathName({}, false);
    SetModifiedFlag(true);
}

void CTalverinDoc::KeepLoadedPage(stored_page loaded)
{
    saved_page_ = loaded;
    awaits_loaded_page_ = false;
}

void CTalverinDoc::show(std::string page, std::optional<bool> form_mode, bool secure_form)
{
    page_to_show_ = std::move(page);
    form_mode_to_show_ = form_mode;
    secure_form_to_show_ = secure_form;
    if (auto* message_view = view())
        show_kept_page(*message_view);
}

void CTalverinDoc::OnViewAdded(platform::ui::View& added)
{
    if (auto* message_view = dynamic_cast<MessageView*>(&added); message_view && page_to_show_)
        show_kept_page(*message_view);
}

void CTalverinDoc::show_kept_page(MessageView& message_view)
{
    message_view.show_page(std::move(*page_to_show_));
    if (form_mode_to_show_) {
        message_view.set_form_creation_mode(*form_mode_to_show_);
        message_view.set_secure_submission(*form_mode_to_show_ && secure_form_to_show_);
    }
    page_to_show_.reset();
    form_mode_to_show_.reset();
}

std::string CTalverinDoc::anchor_extension() const
{
    const auto& templates = manager_.templates();
    if (!templates.empty()) {
        const auto& extension = templates.front()->GetDocString(platform::ui::DocTemplate::filterExt);
        if (!extension.empty())
            return extension;
    }
    return context_.edit_mode == 1 ? ".greetings" : ".htm";
}

std::optional<document_files> CTalverinDoc::files_for(const std::string& base) const
{
    return document_files_for(base, anchor_extension(), manager_.dictionaries_folder());
}

std::string CTalverinDoc::GetDocumentFilePath(bool full)
{
    if (doc_path_.empty())
        return {};
    const auto anchor = doc_path_ + anchor_extension();
    if (!ensure_anchor(anchor))
        TRACE_LOG("CTalverinDoc::GetDocumentFilePath() - cannot write the placeholder %s\n", anchor.c_str());
    return full ? anchor : file_name_of(anchor);
}

std::string CTalverinDoc::GetMessagePartPath(int kind)
{
    auto path = message_part_path(doc_path_, kind, manager_.dictionaries_folder());
    if (!path.empty()) {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
    }
    return path;
}

bool CTalverinDoc::HasMessageParts() const
{
    if (doc_path_.empty())
        return false;
    for (int kind = 0; kind < 3; ++kind) {
        if (is_body_kind_in_save_mask(manager_, kind)
            && !is_file(message_part_path(doc_path_, kind, manager_.dictionaries_folder())))
            return false;
    }
    return true;
}

bool CTalverinDoc::IsModified()
{
    if (Document::IsModified() || manager_.GetPendingChange())
        return true;
    auto* message_view = view();
    return message_view && !message_view->is_page_unchanged(saved_page_);
}

void CTalverinDoc::SetPathName(const std::string& path, bool add_to_recent)
{
    if (context_.edit_mode == 2) {
        Document::SetPathName(path, add_to_recent);
        return;
    }
    const auto anchor = GetDocumentFilePath(true);
    Document::SetPathName(anchor, add_to_recent);
    SetTitle(remove_extension(source_name_));
    if (add_to_recent && !anchor.empty() && context_.recent_files)
        context_.recent_files->Add(anchor);
}

bool CTalverinDoc::OnNewDocument()
{
    auto& dictionary = manager_.dictionary();
    for (int kind = 0; kind < 3; ++kind) {
        dictionary.ClearKnownDictionary(kind);
        dictionary.ClearBodyDictionary(kind);
    }
    manager_.ClearPushFiles();
    manager_.DeleteDocFiles();
    manager_.SetPendingChange(0);
    saved_page_ = {};
    awaits_loaded_page_ = false;
    source_name_.clear();
    doc_path_.clear();
    SetModifiedFlag(false);
    if (auto* message_view = view())
        message_view->navigate_to_start_page();
    return true;
}

// Why a file is not opened, told once: the application adds no message of its own.
void CTalverinDoc::tell_not_opened(unsigned string_id, unsigned type, const std::vector<std::string>& arguments)
{
    context_.services.ui.message_box(string_id, type, arguments);
    context_.open_failure_told = true;
}

bool CTalverinDoc::OnOpenDocument(const std::string& path)
{
    switch (context_.edit_mode) {
    case 2: {
        auto page = platform::files::read_regular_file(path, max_page_size);
        if (page.result != platform::files::regular_file::outcome::read) {
            tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR, {path, unread_page_cause(page)});
            return false;
        }
        doc_path_ = path;
        source_name_ = file_name_of(path);
        saved_page_ = stored_page(page.bytes);
        awaits_loaded_page_ = true;
        show(std::move(page.bytes));
        SetModifiedFlag(false);
        return true;
    }
    case 1:
        doc_path_ = document_base_path(path, current_folder());
        return common_load(path);
    default:
        return open_message_mode0(path);
    }
}

bool CTalverinDoc::open_message_mode0(const std::string& path)
{
    if (IsModified())
        TRACE_LOG("Warning: OnOpenDocument replaces an unsaved document.\n");
    auto base = document_base_path(path, current_folder());
    auto files = files_for(base);
    if (!files) {
        tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR, {path, "it names no message"});
        return false;
    }
    // A message saved in a folder now reached through a link is registered under the folder's
    // own path.
    if (!is_file(files->body_parts)) {
        std::error_code error;
        const auto folder = std::filesystem::canonical(std::filesystem::path(base).parent_path(), error);
        const auto real = (folder / std::filesystem::path(base).filename()).string();
        if (!error && real != base) {
            if (auto registered = files_for(real); registered && is_file(registered->body_parts)) {
                base = real;
                files = registered;
            }
        }
    }
    if (auto problem = recover_document(*files); !problem.empty()) {
        TRACE_LOG("CTalverinDoc::OnOpenDocument() - recovery failed: %s\n", problem.c_str());
        tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR,
            {path, "its last save could not be finished: " + problem});
        return false;
    }
    if (is_file(files->body_parts)) {
        if (!is_folder(files->companion)) {
            // The body-parts file stays: the folder may only be out of reach for now. A page
            // gone with its folder (both moved or deleted) is told as the file the user chose.
            if (is_missing(path))
                tell_not_opened(IDS_MESSAGE_FILE_AND_FOLDER_MISSING, MB_OK | MB_ICONERROR,
                    {path, files->companion, files->body_parts});
            else
                tell_not_opened(IDS_MESSAGE_FOLDER_MISSING, MB_OK | MB_ICONERROR,
                    {files->companion, files->body_parts});
            return false;
        }
        // A body read from a file cut short is only its beginning, and a save would put it
        // over the message's good body: the message is not opened and its files stay as they are.
        // So it is with a file that cannot be read at all, which would open as an empty message.
        const auto parts = read_body_parts_text(files->body_parts);
        if (!parts) {
            tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR,
                {path, "its body-parts file " + files->body_parts + " " + unread_cause(files->body_parts)});
            return false;
        }
        if (body_parts_cut_short(*parts)) {
            tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR,
                {path, "its body-parts file " + files->body_parts + " is cut short"});
            return false;
        }
        if (body_parts_damaged(*parts)) {
            const std::string why = parts->empty() ? "it is empty" : "it holds no body part";
            tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR,
                {path, "its body-parts file " + files->body_parts + " is damaged: " + why});
            return false;
        }
        doc_path_ = base;
        return common_load(path);
    }
    // A file that is missing (a recent file gone, a name on the command line), a folder or
    // no page: the user is told why, on the screen too.
    if (auto refusal = open_refusal(path); !refusal.empty()) {
        tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR, {path, refusal});
        return false;
    }
    // The page file of a message whose own files are elsewhere: not a page to import.
    if (is_message_page_file(head_of(path))) {
        tell_not_opened(IDS_UNREGISTERED_MESSAGE_PAGE, MB_OK | MB_ICONEXCLAMATION, {path});
        return false;
    }
    return import_file(path);
}

bool CTalverinDoc::common_load(const std::string& page_path)
{
    const auto files = files_for(doc_path_);
    if (!files)
        return false;
    (void)GetDocumentFilePath(true);
    std::string why;
    auto body = load_body(page_path, *files, why);
    if (!body) {
        TRACE_LOG("CTalverinDoc::common_load() -- %s: %s\n", page_path.c_str(), why.c_str());
        tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR, {page_path, why});
        return false;
    }
    if (context_.edit_mode == 0)
        manager_.SetDocumentName(fs::path(files->body_parts).stem().string(), doc_path_);
    source_name_ = file_name_of(page_path);
    // File Save writes back to the page opened.
    SetPathName(page_path);
    SetModifiedFlag(false);
    saved_page_ = stored_page(body->saved);
    awaits_loaded_page_ = true;
    const bool form = body->form_page.has_value();
    show(form ? std::move(*body->form_page) : std::move(body->saved), form, body->secure_form);
    return true;
}

std::string CTalverinDoc::write_new_body(std::string_view page, std::string& file)
{
    file = manager_.MakeDocFileName(0);
    if (file.empty())
        return "no body file can be made in " + manager_.GetTempFolder();
    if (auto error = platform::files::atomic_write(file, page, 0600)) {
        ::unlink(file.c_str());
        ::unlink(replace_extension(file, ".tmp").c_str());
        return "its body could not be written in " + manager_.GetTempFolder() + ": " + error.message();
    }
    return {};
}

std::optional<CTalverinDoc::loaded_body> CTalverinDoc::load_body(const std::string& page_path, const document_files& files,
    std::string& why)
{
    if (!is_file(files.body_parts)) {
        // A page never saved as a message (a greetings page): its text is the HTML body.
        auto page = platform::files::read_regular_file(page_path, max_page_size);
        if (page.result != platform::files::regular_file::outcome::read) {
            why = unread_page_cause(page);
            return std::nullopt;
        }
        manager_.DeleteDocFiles();
        std::string body;
        why = write_new_body(page.bytes, body);
        if (!why.empty())
            return std::nullopt;
        manager_.SetDocFileName(0, body);
        return loaded_body {std::move(page.bytes)};
    }
    auto generated = manager_.LoadBodyParts(files.body_parts);
    if (!generated) {
        why = manager_.load_problem();
        return std::nullopt;
    }
    const auto body_file = manager_.GetDocFileName(0, true);
    if (body_file.empty()) {
        why = "its body-parts file " + files.body_parts + " holds no HTML body";
        return std::nullopt;
    }
    auto body = platform::files::read_regular_file(body_file, max_page_size);
    if (body.result != platform::files::regular_file::outcome::read) {
        why = "its body " + body_file + " " + (body.problem.empty() ? "is missing" : body.problem);
        return std::nullopt;
    }
    if (!manager_.ExchangeDictionary(0, join_path(files.companion, "Pull_Files"), join_path(files.companion, "Push_Files"),
            files.manifest)) {
        // A file of the message removed by hand leaves its object empty, not the whole message
        // unopenable; a save names it again until its object is taken out or the file is back
        // and the message opened again.
        std::string unread;
        for (const auto& problem : manager_.open_problems())
            unread += "\n" + problem;
        context_.services.ui.message_box(IDS_OBJECT_FILES_UNREAD, MB_OK | MB_ICONEXCLAMATION, {page_path, unread});
    }
    // A message saved as a form opens in Form Creation mode, its wrapper left to the next save.
    if (!generated->had_form)
        return loaded_body {std::move(body.bytes)};
    return loaded_body {std::move(body.bytes), std::move(generated->text), generated->secure_form};
}

bool CTalverinDoc::import_file(const std::string& path)
{
    const auto& seams = context_.document_seams;
    auto& ui = context_.services.ui;
    CImportingPromptDlg prompt(context_.services.dialogs.get(CImportingPromptDlg::IDD), ui,
        ui.strings().text(AFX_IDS_APP_TITLE), ui.strings().text(IDS_IMPORT_PROMPT),
        seams.make_job && seams.dispatcher);
    switch (prompt.DoModal()) {
    case IDYES: {
        // The new message starts with no objects: those of the message open before are set
        // aside, and come back only if the import fails.
        auto& dictionary = manager_.dictionary();
        auto earlier = dictionary.SetAside();
        page_import imported;
        if (seams.import_page) {
            imported = seams.import_page(path);
        } else {
            auto page = platform::files::read_regular_file(path, max_page_size);
            if (page.result == platform::files::regular_file::outcome::read)
                imported.body = std::move(page.bytes);
            else
                imported.problem = unread_page_cause(page);
        }
        auto& body = imported.body;
        // The new body is written before the earlier message's bodies go, so that a failed
        // write (a full working folder) leaves that message as it was.
        std::string file;
        if (body) {
            imported.problem = write_new_body(*body, file);
            if (!imported.problem.empty())
                body.reset();
        }
        if (!body) {
            TRACE_LOG("CTalverinDoc::import_file() -- %s: %s\n", path.c_str(), imported.problem.c_str());
            dictionary.PutBack(std::move(earlier));
            tell_not_opened(IDS_CANNOT_OPEN, MB_OK | MB_ICONERROR, {path, imported.problem});
            return false;
        }
        manager_.DeleteDocFiles();
        manager_.SetDocFileName(0, file);
        ObjectDictionary::Discard(std::move(earlier));
        doc_path_.clear();
        manager_.SetDocumentName({});
        saved_page_ = {};
        awaits_loaded_page_ = false;
        source_name_ = file_name_of(path);
        SetPathName({}, false);
        // A page whose forms the import gave the service's wrapper is a form, as it will be
        // when the saved message opens again: Form Creation mode, the wrapper left to the save.
        std::optional<bool> form;
        bool secure = false;
        if (context_.conversion) {
            if (auto generated = context_.conversion->generate_meta_and_form(*body); generated && generated->had_form) {
                form = true;
                secure = generated->secure_form;
                body = std::move(generated->text);
            }
        }
        show(std::move(*body), form, secure);
        SetModifiedFlag(true); // a new message, never saved
        return true;
    }
    case IDC_SEND:
        if (seams.make_job && seams.dispatcher) {
            if (auto job = seams.make_job(path)) {
                try {
                    seams.dispatcher->DispatchBroadcast(std::move(*job));
                } catch (const platform::ui::command_aborted&) {
                    context_.send_cancelled_file = path;
                    throw;
                }
                context_.sent_file = path;
            }
        }
        return false;
    default:
        context_.left_file = path;
        return false;
    }
}

bool CTalverinDoc::SaveModified()
{
    switch (context_.edit_mode) {
    case 1:
        if (!doc_path_.empty() && context_.discard_on_close) {
            for (int kind = 0; kind < 3; ++kind)
                ::unlink(message_part_path(doc_path_, kind, manager_.dictionaries_folder()).c_str());
        }
        return doc_path_.empty() || DoFileSave();
    case 2:
        if (!IsModified())
            return true;
        switch (context_.services.ui.message_box(IDS_CLICKTO_CHANGED, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES:
            return DoFileSave();
        case IDNO:
            return true;
        default:
            return false;
        }
    default:
        return Document::SaveModified();
    }
}

void CTalverinDoc::report_save_failure(const std::string& reason)
{
    TRACE_LOG("CTalverinDoc::DoSave() - %s\n", reason.c_str());
    save_failed_ = true;
    context_.services.ui.message_box(IDS_SAVE_FAILED, MB_OK | MB_ICONERROR, {reason});
}

bool CTalverinDoc::DoSave(const std::string& path, bool replace)
{
    save_failed_ = false;
    auto* message_view = view();
    if (!message_view || !message_view->has_page())
        return false;
    // The form's name as the page held it before this save named it again.
    const bool names_form = message_view->form_creation_mode();
    const std::string earlier_name = names_form ? message_view->form_field("KDV-form") : std::string();
    const std::string earlier_database = names_form ? message_view->form_field("KDV-db") : std::string();
    if (names_form && !ask_form_name())
        return false;
    // A save that writes nothing leaves the form named as the saved page names it: the
    // Broadcast command registers that page and records the name it carries.
    const auto keep_earlier_name = [&] {
        if (names_form)
            restore_form_name(earlier_name, earlier_database);
    };
    platform::ui::WaitCursor wait(context_.services.ui);
    if (context_.edit_mode == 2)
        return save_clickto_page(path.empty() ? doc_path_ : path);
    if (context_.edit_mode == 1 && !save_greetings_body())
        return false;

    std::string name = path;
    if (name.empty()) {
        // The prompt proposes the message's own file, once it has one, as the framework's does.
        name = doc_path_.empty() ? std::string() : GetPathName();
        const auto* first = manager_.templates().empty() ? nullptr : manager_.templates().front().get();
        switch (manager_.DoPromptFileName(name, replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY, false, first)) {
        case CTalverinDocManager::prompt_answer::cancelled:
            keep_earlier_name();
            return false;
        case CTalverinDocManager::prompt_answer::skipped:
            keep_earlier_name();
            return true; // the user chose, in this very dialog, to leave the document as it is
        case CTalverinDocManager::prompt_answer::chosen:
            break;
        }
        if (name.empty())
            return false;
        if (!same_extension(name, anchor_extension()))
            name += anchor_extension();
    }
    if (!OnSaveDocument(name))
        return false;
    if (replace) {
        doc_path_ = document_base_path(name, current_folder());
        if (context_.edit_mode == 0) {
            if (auto flat = flat_document_name(doc_path_))
                manager_.SetDocumentName(*flat, doc_path_);
        }
        source_name_ = file_name_of(name);
        SetPathName(name, true);
        if (manager_.display_results()) {
            const auto results = GetDocumentFilePath(true);
            if (!context_.services.ui.shell_open(results))
                context_.services.ui.message_box(IDS_NO_RESULTS_VIEWER, MB_OK | MB_ICONEXCLAMATION, {results});
        }
    }
    return true;
}

bool CTalverinDoc::OnSaveDocument(const std::string& path)
{
    if (path.empty() || !Serialize(path))
        return false;
    SetModifiedFlag(false);
    manager_.SetPendingChange(0);
    // The bodies written are the ones the message opens with next time.
    if (context_.edit_mode == 0)
        manager_.remember_save_mask();
    return true;
}

bool CTalverinDoc::creates_body(int kind) const
{
    return (context_.edit_mode == 0 && is_body_kind_in_save_mask(manager_, kind))
        || (context_.edit_mode == 1 && !context_.discard_on_close);
}

std::vector<int> CTalverinDoc::bodies_from_page()
{
    std::vector<int> kinds;
    // The greetings editor's bodies are the page's at every save.
    const bool always = context_.edit_mode == 1 && !context_.discard_on_close;
    for (int kind : {1, 2}) {
        if (!always && !body_follows_page(manager_, kind))
            continue; // the user's own, saved from its editor
        if (creates_body(kind))
            kinds.push_back(kind);
        else
            manager_.DeleteDocFile(kind); // not asked for, and it would not follow the page
    }
    return kinds;
}

bool CTalverinDoc::Serialize(const std::string& path)
{
    if (context_.edit_mode == 2)
        return false;
    auto* message_view = view();
    // The page goes to a private file as the view writes it, what the unchanged test keeps of
    // it made on the way: no copy of a large message is ever held whole.
    core::files::spilled_text page;
    stored_page_maker saved_page;
    if (!message_view || !message_view->write_page_text(page_flags_store, {{}, [&](std::string_view piece) {
            saved_page.add(piece);
            page.write(piece);
        }})) {
        report_save_failure("the page could not be read from the editor");
        return false;
    }
    const auto base = document_base_path(path, current_folder());
    const auto files = files_for(base);
    if (!files) {
        report_save_failure("the path \"" + base + "\" is too long to name its files");
        return false;
    }
    if (auto error = page.finish()) {
        report_save_failure("the page could not be set aside in " + core::standard_folder_path(0) + ": " + error.message());
        return false;
    }
    // What the unchanged test keeps of this page once the save has succeeded.
    const stored_page saved = saved_page.finish();
    // The page goes into the HTML body file first, its object markers cut out, so that every
    // copy made of the body below is this save's page. Each part of the page read is given
    // back at once.
    const auto release = [&page](std::size_t read) { page.release_before(read); };
    const auto markers = manager_.TakeObjectMarkers(page.text(), 0, release);
    auto html_body = manager_.GetDocFileName(0, true);
    if (html_body.empty()) {
        html_body = manager_.MakeDocFileName(0);
        if (html_body.empty() || !manager_.SetDocFileName(0, html_body)) {
            report_save_failure("no body file can be made in " + manager_.GetTempFolder());
            return false;
        }
    }
    // Which bodies follow the page is read before this page replaces the HTML body they match;
    // they are made from the stored page, the one copy of it kept whole.
    const auto from_page = bodies_from_page();
    std::string page_for_bodies;
    // The working copy needs no flush: the saved document gets its own, flushed copy below.
    if (auto error = platform::files::atomic_replace_pieces(html_body, 0600, [&](const platform::files::piece_writer& write) {
            std::error_code failed;
            core::for_each_kept_part(page.text(), markers, [&](std::string_view part) {
                for (std::size_t at = 0; at < part.size() && !failed; at += body_piece_size) {
                    const auto piece = part.substr(at, body_piece_size);
                    failed = write(piece);
                    release(static_cast<std::size_t>(piece.data() + piece.size() - page.text().data()));
                }
                if (!from_page.empty())
                    page_for_bodies += part;
            });
            return failed;
        })) {
        report_save_failure("\"" + html_body + "\": " + error.message());
        return false;
    }
    if (!from_page.empty()) {
        const auto problem = context_.conversion
            ? make_bodies_from_page(manager_, *context_.conversion, page_for_bodies, from_page,
                  context_.services.ui.strings().text(IDS_EMPTY_TEXT))
            : std::string("no message conversion");
        if (!problem.empty()) {
            report_save_failure(problem);
            return false;
        }
    }
    std::string().swap(page_for_bodies); // its memory is free before the copies below are made

    try {
        SaveTransaction transaction(*files, save_hook_);
        const auto& staged = transaction.staged();
        const auto parts = join_path(staged.companion, "Message_Files");
        const auto pull = join_path(staged.companion, "Pull_Files");
        const auto push = join_path(staged.companion, "Push_Files");
        for (const auto& folder : {parts, pull, push}) {
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (ec) {
                report_save_failure("\"" + folder + "\": " + ec.message());
                return false;
            }
        }
        for (int kind = 0; kind < 3; ++kind) {
            const bool wanted = manager_.write_every_part() || creates_body(kind);
            const auto source = manager_.GetDocFileName(kind, true);
            if (!wanted || source.empty() || !is_file(source))
                continue;
            if (auto problem = copy_file_over(source, join_path(parts, message_part_name(kind))); !problem.empty()) {
                report_save_failure(problem);
                return false;
            }
        }
        if (!manager_.SaveBodyParts(staged.body_parts)) {
            report_save_failure(manager_.save_problem());
            return false;
        }
        if (!manager_.ExchangeDictionary(1, pull, push, staged.manifest)) {
            report_save_failure("the message's object files could not be written into " + staged.companion + ": "
                + manager_.save_problem());
            return false;
        }
        // Staging: the commit flushes it with the staged tree.
        if (auto error = platform::files::atomic_replace_pieces(staged.anchor, 0644, [&](const platform::files::piece_writer& write) {
                std::error_code failed;
                WriteSaveResultsPage(*files, staged.companion, [&](std::string_view piece) {
                    if (!failed)
                        failed = write(piece);
                });
                return failed;
            })) {
            report_save_failure("\"" + staged.anchor + "\": " + error.message());
            return false;
        }
        if (auto problem = transaction.commit(); !problem.empty()) {
            report_save_failure(problem);
            return false;
        }
    } catch (const std::runtime_error& error) {
        report_save_failure(error.what());
        return false;
    }
    saved_page_ = saved;
    awaits_loaded_page_ = false;
    if (const auto& missing = manager_.left_out_files(); !missing.empty()) {
        std::string names;
        for (const auto& name : missing)
            names += "\n" + name;
        context_.services.ui.message_box(IDS_OBJECT_FILES_LEFT_OUT, MB_OK | MB_ICONEXCLAMATION, {names});
    }
    return true;
}

void CTalverinDoc::WriteSaveResultsPage(const document_files& files, const std::string& listed_companion,
    const std::function<void(std::string_view)>& write) const
{
    save_results results;
    const auto base = remove_extension(files.anchor);
    results.project = file_name_of(base);
    results.generator = context_.services.ui.strings().text(AFX_IDS_APP_TITLE);
    results.qbb_file = file_name_of(base);
    results.companion = file_name_of(files.companion);
    for (int kind = 0; kind < 3; ++kind) {
        const auto name = std::string(message_part_name(kind));
        if (is_file(join_path(join_path(listed_companion, "Message_Files"), name)))
            results.parts.push_back({part_labels[kind], join_path(join_path(files.companion, "Message_Files"), name)});
    }
    results.pull_files = files_in(join_path(listed_companion, "Pull_Files"));
    results.push_files = files_in(join_path(listed_companion, "Push_Files"));
    write_save_results_page(context_.services.ui.strings(), results, write);
}

bool CTalverinDoc::save_clickto_page(const std::string& path)
{
    auto* message_view = view();
    auto page = message_view->page_text(page_flags_save);
    if (!page || path.empty())
        return false;
    // The page goes to the message's readers as a pull file: a UTF-8 page that names no
    // charset gets the byte-order mark, or a browser reads it in a Western charset.
    const auto mark = core::utf8_mark_for_undeclared(*page);
    if (auto error = platform::files::atomic_write(path, std::string(mark) + *page, 0644)) {
        report_save_failure("\"" + path + "\": " + error.message());
        return false;
    }
    if (!context_.result_file_path.empty())
        write_picture_results();
    SetModifiedFlag(false);
    auto marked = message_view->page_text(page_flags_store).value_or(*page);
    saved_page_ = stored_page(core::break_html_lines(marked, true, true, "", "\r\n"));
    awaits_loaded_page_ = false;
    return true;
}

void CTalverinDoc::write_picture_results()
{
    // Copies of this run go into a folder of their own, one name each, so that pictures
    // with the same title, or another run's, never overwrite each other.
    std::string folder = (fs::temp_directory_path() / (std::string(picture_copies_prefix) + "XXXXXX")).string();
    const bool have_folder = ::mkdtemp(folder.data()) != nullptr;
    std::set<std::string> given;
    std::string lines;
    for (const auto& [id, picture] : manager_.dictionary().known(0).pictures) {
        if (picture.pulled != 0) {
            lines.append(picture.source).append("\n1\n");
            continue;
        }
        const auto source = picture.source.str(); // the working copy once the message is open
        const auto name = free_file_name(object_file_name(picture.title), given);
        const auto copy = join_path(folder, name);
        const auto error = have_folder
            ? platform::files::copy_regular_file(source, copy, platform::files::existing_target::keep)
            : std::make_error_code(std::errc::no_such_file_or_directory);
        if (error) {
            TRACE_LOG("CTalverinDoc::DoSave() - picture %s not copied: %s\n", source.c_str(), error.message().c_str());
            continue;
        }
        given.insert(file_name_key(name));
        lines += copy + "\n0\n";
    }
    if (platform::files::atomic_write(context_.result_file_path, lines, 0644))
        TRACE_LOG("CTalverinDoc::DoSave() - result file %s not written\n", context_.result_file_path.c_str());
}

bool CTalverinDoc::save_greetings_body()
{
    auto* message_view = view();
    message_view->UpdateRedirectScript();
    auto page = message_view->page_text(page_flags_save);
    if (!page)
        return false;
    auto file = manager_.GetDocFileName(0, true);
    if (file.empty()) {
        file = manager_.MakeDocFileName(0);
        if (file.empty() || !manager_.SetDocFileName(0, file))
            return false;
    }
    if (auto error = platform::files::atomic_write(file, *page, 0600)) {
        report_save_failure("\"" + file + "\": " + error.message());
        return false;
    }
    return true;
}

bool CTalverinDoc::ask_form_name()
{
    auto& ui = context_.services.ui;
    auto* message_view = view();
    std::string name = message_view->form_field("KDV-form");
    bool registered_before = false;
    for (;;) {
        broadcast::CRegisterDlg ask(context_.services.dialogs.get(broadcast::CRegisterDlg::IDD), ui);
        ask.form_name = name;
        if (ask.DoModal() != platform::ui::IDOK)
            return false;
        name = ask.form_name;
        registered_before = is_recent_form(context_.services.profile, name);
        if (!registered_before)
            break;
        broadcast::CFormNameWarnDlg warn(context_.services.dialogs.get(broadcast::CFormNameWarnDlg::IDD), ui);
        if (warn.DoModal() == platform::ui::IDOK)
            break;
    }
    message_view->set_form_registration(name, context_.current_config.GetLogin());
    message_view->set_broadcast_form({name, registered_before ? 1 : 0});
    if (!message_view->has_submit_input())
        ui.message_box(IDS_NO_SUBMIT_BUTTON, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void CTalverinDoc::restore_form_name(const std::string& name, const std::string& database)
{
    auto* message_view = view();
    if (!name.empty())
        message_view->set_form_registration(name, database);
    message_view->set_broadcast_form({name, is_recent_form(context_.services.profile, name) ? 1 : 0});
}

void install_message_document(AppContext& context, std::function<platform::ui::DocManager*()> manager)
{
    context.document_factories[0].document
        = [&context, manager = std::move(manager)]() -> std::unique_ptr<platform::ui::Document> {
        auto* documents = dynamic_cast<CTalverinDocManager*>(manager());
        if (!documents)
            return nullptr;
        return std::make_unique<CTalverinDoc>(context, *documents);
    };
}

}
