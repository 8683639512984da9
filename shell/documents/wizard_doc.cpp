/*
 * Ties a text message's page, which lives in a CWizardView's editing component, to a document. A
 * save reads the page's markup and visible text from the view. It writes the text into the
 * document's file and the marked markup into the ".htm" file beside it. IsModified and DoSave
 * compare the page source with saved_source_, kept at the last successful save, because the
 * component's dirty flag alone stays set. Closing goes through SaveModified and the frame's close
 * handler. PreCloseFrame deletes files only when they lie directly in the manager's temp folder,
 * and install_text_document registers the document and view factories in slot 2.
 */
#include "shell/documents/wizard_doc.h"

#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui_host.h"
#include "shell/app_context.h"
#include "shell/documents/body_twin.h"
#include "shell/documents/file_dialog_ex.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/view/wizard_view.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <unistd.h>

namespace shell {

namespace {

constexpr unsigned IDS_EMPTY_TEXT = 3095;
constexpr unsigned IDS_SAVE_CHANGES = 61699; // "Save changes to %1?"
constexpr unsigned IDS_SAVE_FAILED = 34985; // "The message could not be saved: %1"

// What a file held before it is replaced; none when it did not exist.
std::optional<std::string> previous_content(const std::string& path)
{
    // The whole file is read with no size limit; any outcome other than a successful read gives
    // none, so the caller treats the twin as absent.
    auto read = platform::files::read_regular_file(path, std::numeric_limits<std::size_t>::max());
    if (read.result != platform::files::regular_file::outcome::read)
        return std::nullopt;
    return std::move(read.bytes);
}

// A file already gone (ENOENT) is not logged; any other failure is only traced, never shown to the
// user.
void remove_file(const std::string& path)
{
    // unlink: a link goes itself, its target stays.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        TRACE_LOG("CWizardDoc::PreCloseFrame() - cannot delete %s\n", path.c_str());
}

}

std::string path_with_extension(const std::string& path, const std::string& extension)
{
    core::file_path changed(path);
    changed.set_extension(extension);
    return changed.path();
}

// Only the parent folder is canonicalised, so a link lying in the folder counts as inside whatever
// it points to. Any filesystem error, such as a folder that does not exist, answers false. For
// example, with folder "/tmp/w" and path "/tmp/w/sub/../a.txt", the parent "/tmp/w/sub/.."
// resolves to "/tmp/w" when sub exists, so the answer is true.
bool lies_in_folder(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return false;
    auto parent = std::filesystem::canonical(absolute.parent_path(), ec);
    if (ec)
        return false;
    auto base = std::filesystem::canonical(folder, ec);
    if (ec)
        return false;
    return parent == base && absolute.filename() != "." && absolute.filename() != "..";
}

// The two exit commands are added after route_file_commands, so the router holds the file commands
// plus Save-and-Exit and Cancel-and-Exit; the lambdas capture this, which is fine because
// commands_ is a member.
CWizardDoc::CWizardDoc(AppContext& context, CTalverinDocManager* manager)
    : Document(&context.services.ui), context_(context), manager_(manager)
{
    SetTitle(body_part_name());
    route_file_commands(commands_);
    commands_.on_command(ID_SAVE_AND_EXIT, [this](int) { OnSaveAndExit(); });
    commands_.on_command(ID_CANCEL_AND_EXIT, [this](int) { OnCancelAndExit(); });
}

std::string CWizardDoc::body_part_name() const
{
    // Any exception from the string lookup gives an empty name, so neither construction nor
    // SetPathName fails over the title.
    try {
        return context_.services.ui.strings().text(GetBodyPartNameId());
    } catch (const std::exception&) {
        return {};
    }
}

bool CWizardDoc::OnOpenDocument(const std::string& path)
{
    // Only readability is checked and nothing is read here, because the view loads the page; an
    // unreadable path fails the open before the path is taken.
    if (::access(path.c_str(), R_OK) != 0)
        return false;
    SetPathName(path);
    return true;
}

void CWizardDoc::SetPathName(const std::string& path, bool add_to_recent)
{
    Document::SetPathName(path, add_to_recent);
    // Whatever title the base call set is overwritten here, so the title never follows the file
    // name.
    SetTitle(body_part_name());
}

CWizardView* CWizardDoc::FindWizardView() const
{
    for (auto* view : views())
        if (auto* wizard = dynamic_cast<CWizardView*>(view))
            return wizard;
    return nullptr;
}

bool CWizardDoc::IsModified()
{
    // A source that cannot be read (none) differs from a kept source, so it counts as modified.
    // For example, dirty with saved_source_ "abc" and page "abc" gives false, while page "abd"
    // gives true.
    return dirty() && (!saved_source_ || page_source() != saved_source_);
}

bool CWizardDoc::dirty() const
{
    // Without a view, nothing counts as edited.
    auto* view = FindWizardView();
    return view && view->IsDocumentDirty();
}

std::optional<std::string> CWizardDoc::page_source() const
{
    auto* view = FindWizardView();
    if (!view)
        return std::nullopt;
    try {
        // Any exception from the mapping is traced and treated like an unreadable source.
        const auto mapped = view->MapPageSource();
        if (!mapped.is_open())
            return std::nullopt;
        // The bytes are copied out because the mapping is released when mapped goes out of scope.
        return std::string(mapped.bytes().data(), mapped.bytes().size());
    } catch (const std::exception& e) {
        TRACE_LOG("CWizardDoc::page_source() - %s\n", e.what());
        return std::nullopt;
    }
}

bool CWizardDoc::Serialize(const std::string& path)
{
    auto* view = FindWizardView();
    if (!view)
        return false;
    std::string markup;
    std::string text;
    try {
        // Both reads happen before anything is written, so a failure in either leaves both files
        // as they were.
        markup = view->GetPageHTML(0x41);
        text = view->GetPageText(true);
    } catch (const std::exception& e) {
        report_save_failure(std::string("the page could not be read: ") + e.what());
        return false;
    }
    // An empty page still writes a non-empty body, the IDS_EMPTY_TEXT string.
    if (text.empty())
        text = context_.services.ui.strings().text(IDS_EMPTY_TEXT);
    return write_body_files(path, markup, text);
}

void CWizardDoc::report_save_failure(const std::string& why) const
{
    TRACE_LOG("CWizardDoc::Serialize() - %s\n", why.c_str());
    context_.services.ui.message_box(IDS_SAVE_FAILED, platform::prompts::MB_OK | platform::prompts::MB_ICONERROR, {why});
}

bool CWizardDoc::write_body_files(const std::string& path, const std::string& page, const std::string& body) const
{
    const auto twin = path_with_extension(path, "htm");
    // The old twin is read first, both to decide whether it is a page of the user's and to restore
    // it if the body write fails. The user is asked only when a twin exists, lacks the twin mark,
    // is not the body file itself, and the body file is the user's. Any answer but Yes abandons
    // the save with nothing written and nothing reported.
    const auto twin_before = previous_content(twin);
    // A page there that no save wrote as a twin, beside a file of the user's, is the user's own.
    if (twin_before && !is_marked_twin(*twin_before) && twin != path && is_users_file(path, context_.edit_mode, manager_)
        && context_.services.ui.message_box(IDS_REPLACE_EXISTING,
               platform::prompts::MB_YESNO | platform::prompts::MB_ICONEXCLAMATION, {twin})
            != platform::prompts::IDYES)
        return false;
    // The twin is written first and the body second; if the body then fails, the twin is put back
    // from twin_before, or deleted when there was none, so neither file changes.
    if (auto error = platform::files::atomic_write(twin, mark_twin(page, body), 0644)) {
        report_save_failure("\"" + twin + "\": " + error.message());
        return false;
    }
    if (auto error = platform::files::atomic_write(path, body, 0644)) {
        report_save_failure("\"" + path + "\": " + error.message());
        // Putting the twin back is best effort: a failure there is only traced, since the save is
        // already reported as failed.
        if (twin_before ? static_cast<bool>(platform::files::atomic_write(twin, *twin_before, 0644))
                        : ::unlink(twin.c_str()) != 0)
            TRACE_LOG("CWizardDoc::Serialize() - %s could not be put back\n", twin.c_str());
        return false;
    }
    return true;
}

bool is_users_file(const std::string& path, int edit_mode, const CTalverinDocManager* manager)
{
    // Only edit mode 0 with a manager counts. For example, with temp folder /tmp/w, the path
    // /home/u/m.txt gives true and /tmp/w/m.txt gives false.
    return edit_mode == 0 && manager && !lies_in_folder(path, manager->GetTempFolder());
}

void CWizardDoc::OnCloseDocument()
{
    // The base close runs first; the main window is then shown and raised only when the UI queue
    // exists and the handle is still a live window.
    Document::OnCloseDocument();
    if (auto* queue = context_.services.ui.ui_queue()) {
        auto main = queue->main_window();
        if (main && queue->is_window(main)) {
            queue->show_window(main, true);
            queue->bring_to_front(main);
        }
    }
}

bool CWizardDoc::SaveModified()
{
    // In edit mode 1 the document's file is deleted whenever changes are not kept (nothing
    // changed, or the user said No); after Yes the save keeps it.
    auto drop_file_in_mode_1 = [this] {
        if (context_.edit_mode == 1 && !GetPathName().empty())
            remove_file(GetPathName());
    };
    if (!IsModified()) {
        drop_file_in_mode_1();
        return true;
    }
    // Yes answers whatever the save answers, so a failed save also keeps the document open; Cancel
    // or any other answer returns false and stops the close.
    switch (context_.services.ui.message_box(IDS_SAVE_CHANGES,
        platform::prompts::MB_YESNOCANCEL | platform::prompts::MB_ICONEXCLAMATION, {body_part_name()})) {
    case platform::prompts::IDYES:
        return DoFileSave();
    case platform::prompts::IDNO:
        drop_file_in_mode_1();
        return true;
    default:
        return false;
    }
}

bool CWizardDoc::DoSave(const std::string& path, bool replace)
{
    // The source is read once: for the test against the last save and to be kept as saved.
    auto source = page_source();
    const bool modified = dirty() && (!saved_source_ || source != saved_source_);
    // A failed base save returns before anything changes, so saved_source_ and the manager keep
    // their state and the page still counts as modified.
    if (!Document::DoSave(path, replace))
        return false;
    // The path is recorded for this document kind only when the manager reports no file for it;
    // otherwise the manager keeps what it has.
    if (manager_ && !manager_->DocFileExists(DocumentKind()))
        manager_->SetDocFileName(DocumentKind(), GetPathName());
    // Only saving an actual change marks the message changed; saving an unchanged page just
    // refreshes saved_source_.
    if (modified)
        body_saved();
    saved_source_ = std::move(source);
    return true;
}

void CWizardDoc::PreCloseFrame(int frame_kind)
{
    // Nothing is removed in edit mode 1, or when the manager already keeps a body file of this
    // frame kind.
    if (context_.edit_mode == 1 || (manager_ && manager_->DocFileExists(frame_kind)))
        return;
    const auto& path = GetPathName();
    // Only a scratch file of ours goes; a file the user opened stays with its siblings.
    if (!manager_ || !lies_in_folder(path, manager_->GetTempFolder()))
        return;
    // The file, its ".htm" twin and its ".tmp" sibling are removed one by one; a sibling that was
    // never made is passed over by remove_file's ENOENT test.
    remove_file(path);
    remove_file(path_with_extension(path, "htm"));
    remove_file(path_with_extension(path, "tmp"));
}

void CWizardDoc::close_document()
{
    // When the frame has set its handler, that handler closes document and frame; otherwise only
    // the document closes.
    if (close_)
        close_();
    else
        OnCloseDocument();
}

// A changed body part saved from its editor: the message has a change to save, and in the
// message editor that body goes with the message.
void CWizardDoc::body_saved()
{
    if (!manager_)
        return;
    manager_->SetPendingChange(1);
    // Every mode gets the pending change, but only edit mode 0 adds this document's kind to the
    // manager's save mask.
    if (context_.edit_mode == 0)
        manager_->include_body_in_save_mask(DocumentKind());
}

// DoFileSave runs directly rather than SaveModified, so the user is not asked; the close follows
// only a successful save.
void CWizardDoc::OnSaveAndExit()
{
    if (!DoFileSave())
        return; // a failed or cancelled save keeps the document open, the flag as it was
    close_document();
}

void CWizardDoc::OnCancelAndExit()
{
    // SaveModified's prompt decides: Yes with a successful save, or No, closes; Cancel keeps the
    // document open.
    if (SaveModified())
        close_document();
}

bool CWizardDoc::OnCmdMsg(int id) { return commands_.execute(id); }

void install_text_document(AppContext& context, std::function<platform::ui::DocManager*()> manager)
{
    // The manager is looked up each time a factory runs, not now; a manager of another type gives
    // null, which the document handles as having no manager.
    auto documents = [manager = std::move(manager)] { return dynamic_cast<CTalverinDocManager*>(manager()); };
    // Both factories capture context by reference, so the AppContext must outlive every document
    // and view they make.
    context.document_factories[2].document = [&context, documents]() -> std::unique_ptr<platform::ui::Document> {
        return std::make_unique<CWizardDoc>(context, documents());
    };
    context.document_factories[2].view = [&context, documents]() -> std::unique_ptr<platform::ui::View> {
        return std::make_unique<CWizardView>(context, documents());
    };
}

}
