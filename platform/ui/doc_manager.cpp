/*
 * Keeps documents with their views and frames, one set per document template, and decides when a
 * current document may be replaced. open_document_file and on_file_new first ask current_may_go,
 * which may close other frames and ask to save, before open_file or make_new_document build a
 * document from a template's factories. keep then gives the document a frame and a view and makes
 * its template the active one. Frames report back through handlers set in make_frame: closing the
 * main frame first closes the others, and a closed frame's set moves to closed_ unless it was the
 * last open one. Document saves through DoSave, OnSaveDocument and SaveModified with the help of
 * its UiHost.
 */
#include "platform/ui/doc_manager.h"

#include "platform/files/full_path.h"
#include "platform/strings/string_table.h"
#include "platform/ui/command_router.h"
#include "platform/ui/ui_host.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace platform::ui {

// Splits newline-separated fields into seven slots; missing fields stay empty, and text after the
// seventh is ignored. "App\n\nDoc" gives "App", "", "Doc" and four empty fields.
std::array<std::string, 7> split_doc_strings(const std::string& text)
{
    std::array<std::string, 7> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size() && start <= text.size(); ++i) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        fields[i] = text.substr(start, end - start);
        start = end + 1;
    }
    return fields;
}

namespace {

constexpr unsigned AFX_IDP_ASK_TO_SAVE = 61732; // "Save changes to %1?"

// Counts up from 1 in an atomic shared by all threads, so each Document gets a different serial.
std::uint64_t next_document_serial()
{
    static std::atomic<std::uint64_t> last {0};
    return ++last;
}

}

Document::Document(UiHost* host) : host_(host), serial_(next_document_serial()) { }

// An empty path asks the host for a file name through a save dialog with an overwrite prompt.
// There is no host or the user cancels: returns false. Only a replacing save gives the document
// the chosen path and title; otherwise it writes a copy and keeps its own name.
bool Document::DoSave(const std::string& path, bool replace)
{
    std::string chosen = path;
    if (chosen.empty()) {
        if (!host_)
            return false;
        OpenFileRequest request;
        request.title = host_->strings().text(replace ? 61446 : 61447);
        request.save = true;
        request.default_name = title_;
        request.overwrite_prompt = true;
        auto answer = host_->open_file(request);
        if (!answer || answer->path.empty())
            return false;
        chosen = answer->path;
    }
    if (!OnSaveDocument(chosen))
        return false;
    if (replace)
        SetPathName(chosen);
    return true;
}

void Document::route_file_commands(CommandRouter& commands)
{
    // The handlers capture this, so the document must outlive the router's use of them.
    commands.on_command(ID_FILE_SAVE, [this](int) { DoFileSave(); });
    commands.on_command(ID_FILE_SAVE_AS, [this](int) { DoSave({}, true); });
}

// The modified flag is cleared only after Serialize succeeds.
bool Document::OnSaveDocument(const std::string& path)
{
    if (!Serialize(path))
        return false;
    SetModifiedFlag(false);
    return true;
}

// The base writes nothing and reports failure, so saving fails unless a derived document overrides
// Serialize.
bool Document::Serialize(const std::string&) { return false; }

// On Yes the document is saved through DoFileSave and that result is returned; No lets the changes
// go; Cancel or any other answer keeps the document.
bool Document::SaveModified()
{
    if (!IsModified())
        return true;
    if (!host_)
        return false; // nobody can say the changes may go
    switch (host_->message_box(AFX_IDP_ASK_TO_SAVE, MB_YESNOCANCEL | MB_ICONEXCLAMATION, {shown_title()})) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void Document::SetPathName(const std::string& path, bool)
{
    // The title is the part after the last '/' or '\\': "C:\\docs\\a.txt" gives "a.txt", and a
    // path with neither is its own title.
    path_name_ = path;
    auto slash = path.find_last_of("/\\");
    title_ = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds a view pointer only once, and OnViewAdded runs only for that first add. The document stores
// the view's address, not the view itself.
void Document::AddView(View& view)
{
    if (std::find(views_.begin(), views_.end(), &view) == views_.end()) {
        views_.push_back(&view);
        OnViewAdded(view);
    }
}

void Document::RemoveView(View& view) { std::erase(views_, &view); }

DocTemplate::DocTemplate(unsigned resource_id, const std::string& strings, Factories factories)
    : resource_id_(resource_id), strings_(split_doc_strings(strings)), factories_(std::move(factories))
{
}

void DocManager::AddDocTemplate(std::unique_ptr<DocTemplate> doc_template)
{
    templates_.push_back(std::move(doc_template));
}

namespace {

bool ends_with_no_case(const std::string& text, const std::string& suffix)
{
    if (suffix.empty() || text.size() < suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

}

// Picks the first template whose filter extension matches the end of the path, ignoring ASCII
// case, so "A.TXT" matches ".txt". An empty extension never matches. With no match the first
// template is used; null comes back only when there are no templates.
DocTemplate* DocManager::template_for(const std::string& path) const
{
    for (const auto& candidate : templates_) {
        if (ends_with_no_case(path, candidate->GetDocString(DocTemplate::filterExt)))
            return candidate.get();
    }
    return templates_.empty() ? nullptr : templates_.front().get();
}

DocManager::~DocManager()
{
    // The frames go first, each told nothing more.
    for (auto* sets : {&kept_, &closed_}) {
        // Clears the handlers that capture this manager, in kept_ and closed_ alike.
        for (auto& kept : *sets) {
            if (kept.frame) {
                kept.frame->set_closed_handler({});
                kept.frame->set_closing_handler({});
            }
        }
    }
}

DocManager::kept_set* DocManager::set_of(const DocTemplate& doc_template)
{
    for (auto& kept : kept_) {
        if (kept.shown_by == &doc_template)
            return &kept;
    }
    return nullptr;
}

// The const overload reuses the non-const search, which changes nothing.
const DocManager::kept_set* DocManager::set_of(const DocTemplate& doc_template) const
{
    return const_cast<DocManager*>(this)->set_of(doc_template);
}

Document* DocManager::current_document() const
{
    const auto* kept = active_ ? set_of(*active_) : nullptr;
    return kept ? kept->document.get() : nullptr;
}

Frame* DocManager::frame() const
{
    const auto* kept = active_ ? set_of(*active_) : nullptr;
    return kept ? kept->frame.get() : nullptr;
}

const std::vector<std::unique_ptr<View>>& DocManager::current_views() const
{
    // Lets callers always get a reference, an empty one when there is no active set.
    static const std::vector<std::unique_ptr<View>> none;
    const auto* kept = active_ ? set_of(*active_) : nullptr;
    return kept ? kept->views : none;
}

Frame* DocManager::main_frame() const
{
    // Takes the first template, in the order templates were added, that has a frame; a frame
    // marked closed but still kept counts too.
    for (const auto& doc_template : templates_) {
        if (const auto* kept = set_of(*doc_template); kept && kept->frame)
            return kept->frame.get();
    }
    return nullptr;
}

// Saves without asking and stops at the first save that fails.
bool DocManager::save_all_modified()
{
    for (auto& kept : kept_) {
        if (kept.document && kept.document->IsModified() && !kept.document->DoFileSave())
            return false;
    }
    return true;
}

Document* DocManager::document_of(const DocTemplate& doc_template) const
{
    const auto* kept = set_of(doc_template);
    return kept ? kept->document.get() : nullptr;
}

bool DocManager::current_may_go(const DocTemplate* doc_template)
{
    // A null template means the first one.
    if (!doc_template)
        doc_template = templates_.empty() ? nullptr : templates_.front().get();
    auto* document = doc_template ? document_of(*doc_template) : nullptr;
    if (!document)
        return true;
    // Only a document of the first template makes the other frames close first; if any of them
    // refuses, the document stays.
    if (doc_template == templates_.front().get()) {
        const auto* kept = set_of(*doc_template);
        if (!close_frames_beside(kept ? kept->frame.get() : nullptr))
            return false;
    }
    return document->SaveModified();
}

DocManager::Outcome DocManager::open_document_file(const std::string& named)
{
    // A document knows its file by its full path, whatever folder the program was started in.
    const std::string path = files::full_path(named);
    // A document open from the file already comes forward as it stands, its changes kept;
    // opening it again would ask to drop them for the copy on disk.
    if (auto* open = set_opened_from(path); open && open->frame && !open->frame_closed) {
        // The matching document is brought forward and its template made active without being
        // asked to save.
        active_ = open->shown_by;
        open->frame->ActivateFrame();
        return Outcome::opened;
    }
    return current_may_go(template_for(path)) ? open_file(path) : Outcome::kept;
}

// A set matches when its path equals the given one after lexical normalization, so "a/./b" equals
// "a/b", or when both name the same file on disk. An error from equivalent, such as a missing
// file, counts as no match.
DocManager::kept_set* DocManager::set_opened_from(const std::string& path)
{
    for (auto& kept : kept_) {
        const auto* document = kept.document.get();
        if (!document || document->GetPathName().empty())
            continue;
        const std::filesystem::path opened_from(document->GetPathName());
        std::error_code error;
        if (opened_from.lexically_normal() == std::filesystem::path(path).lexically_normal()
            || std::filesystem::equivalent(opened_from, path, error))
            return &kept;
    }
    return nullptr;
}

DocManager::Outcome DocManager::on_file_new()
{
    return current_may_go() ? make_new_document() : Outcome::kept;
}

DocManager::Outcome DocManager::open_file(const std::string& path)
{
    // No template gives failed, and a template that cannot create gives no_document_class. A
    // missing document, a failed OnOpenDocument or a failed keep gives failed.
    auto* chosen = template_for(path);
    if (!chosen || !chosen->can_create())
        return chosen ? Outcome::no_document_class : Outcome::failed;
    auto document = chosen->factories().document();
    if (!document || !document->OnOpenDocument(path))
        return Outcome::failed;
    return keep(*chosen, std::move(document)) ? Outcome::opened : Outcome::failed;
}

DocManager::Outcome DocManager::make_new_document()
{
    // New documents always come from the first template.
    if (templates_.empty())
        return Outcome::failed;
    auto& first = *templates_.front();
    if (!first.can_create())
        return Outcome::no_document_class;
    auto document = first.factories().document();
    if (!document || !document->OnNewDocument())
        return Outcome::failed;
    return keep(first, std::move(document)) ? Outcome::opened : Outcome::failed;
}

bool DocManager::keep(const DocTemplate& doc_template, std::unique_ptr<Document> document)
{
    // Whatever closed before is no longer on any call stack that opens a document.
    closed_.clear();
    auto* kept = set_of(doc_template);
    // Keeps one set per template, so a second document from the same template replaces the one
    // kept there.
    if (!kept) {
        kept_.emplace_back();
        kept = &kept_.back();
        kept->shown_by = &doc_template;
    }
    // The frame comes first, so the view's initial update finds it, as a view made inside
    // its frame does.
    const bool frame_is_new = !kept->frame;
    if (!make_frame(*kept))
        return false;
    // The view's initial update sees its own frame as the active one.
    const auto* was_active = active_;
    active_ = &doc_template;
    // Undoes keep after a failed initial update by restoring the previous active template. Only a
    // frame made in this call is dropped, and then a set that held no document is removed as well.
    auto drop_new_frame = [this, kept, frame_is_new, was_active] {
        active_ = was_active;
        if (!frame_is_new)
            return;
        kept->frame.reset(); // made for this document alone
        if (!kept->document)
            kept_.remove_if([kept](const kept_set& candidate) { return &candidate == kept; });
    };
    std::unique_ptr<View> view;
    if (doc_template.factories().view)
        view = doc_template.factories().view();
    if (view) {
        view->SetDocument(document.get());
        document->AddView(*view);
        view->AttachFrame(kept->frame.get());
        if (!view->OnInitialUpdate()) {
            // The view is detached and removed from the document before both are destroyed on
            // return.
            view->AttachFrame(nullptr);
            document->RemoveView(*view);
            drop_new_frame();
            return false;
        }
    }
    // The old views go before the document they show.
    kept->views.clear();
    kept->document = std::move(document);
    if (view)
        kept->views.push_back(std::move(view));
    // A template without a frame factory keeps no frame, and this step is skipped.
    if (auto* frame = kept->frame.get()) {
        frame->set_active_document(kept->document.get());
        frame->SetActiveView(kept->views.empty() ? nullptr : kept->views.front().get());
        frame->ActivateFrame();
    }
    return true;
}

bool DocManager::make_frame(kept_set& kept)
{
    // An existing frame is reused, and a template with no frame factory succeeds without one.
    if (!kept.frame && kept.shown_by->factories().frame) {
        auto made = kept.shown_by->factories().frame();
        if (!made || !made->LoadFrame(kept.shown_by->resource_id()))
            return false;
        made->set_closed_handler([this](Frame& closed) { frame_closed(closed); });
        made->set_closing_handler([this](Frame& closing) { return others_closed_before(closing); });
        kept.frame = std::move(made);
        kept.frame_closed = false;
    }
    return true;
}

void DocManager::frame_closed(Frame& frame)
{
    // A frame this manager does not know is ignored.
    auto closing = std::find_if(kept_.begin(), kept_.end(), [&frame](const kept_set& kept) { return kept.frame.get() == &frame; });
    if (closing == kept_.end())
        return;
    closing->frame_closed = true;
    auto open = std::find_if(kept_.begin(), kept_.end(), [](const kept_set& kept) { return kept.frame && !kept.frame_closed; });
    if (open == kept_.end())
        return; // the last frame: it and its document stay as they are
    // splice moves the list node itself, so the closed frame stays alive in closed_ until the next
    // keep clears it. Activation passes to the first set whose frame is still open.
    closed_.splice(closed_.end(), kept_, closing);
    active_ = open->shown_by;
    open->frame->ActivateFrame();
}

bool DocManager::others_closed_before(Frame& frame)
{
    // Only a closing main frame first closes the others; the result is false when one of them
    // refuses.
    return &frame != main_frame() || close_frames_beside(&frame);
}

bool DocManager::close_frames_beside(const Frame* kept_open)
{
    // The others are gathered first: each close moves its set out of the list.
    std::vector<Frame*> others;
    for (const auto& kept : kept_) {
        if (kept.frame && !kept.frame_closed && kept.frame.get() != kept_open)
            others.push_back(kept.frame.get());
    }
    // Stops at the first frame whose OnClose refuses; frames before it have already been asked to
    // close.
    for (auto* other : others) {
        if (!other->OnClose())
            return false;
    }
    return true;
}

DocManager::Outcome process_shell_command(DocManager& manager, const ShellCommand& command)
{
    // Any kind other than file_open makes a new document.
    return command.kind == ShellCommand::Kind::file_open ? manager.open_document_file(command.file_name)
                                                         : manager.on_file_new();
}

}
