/*
 * Hosts the editing site for a message page and routes commands, keys, downloads and object
 * insertions to it. CWizardView owns site_: CreateSite makes it from OnInitialUpdate and OnDestroy
 * closes it. Methods reach the page through the pair that GetHTMLDocument returns and do nothing,
 * or return an empty value, when the site or document is absent. Commands registered at
 * construction run through a runner that wraps each one in an undo unit; insert commands go to
 * context_.view_objects and downloads to context_.download_starter, tagged with document_serial.
 * Page HTML is saved by the site to a private temporary file, mapped, and passed through the
 * manager's dictionary scan when there is a manager.
 */
#include "shell/view/wizard_view.h"

#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/markup/copying_callback.h"
#include "core/markup/escape.h"
#include "core/url/file_url.h"
#include "core/url/url_text.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/pull_placeholders.h"
#include "conversion/objects/object_files.h"
#include "editing/dialogs/picture_dialogs.h"
#include "editing/document/anchor_keys.h"
#include "editing/document/block_keys.h"
#include "editing/document/marked_objects.h"
#include "editing/document/page_font.h"
#include "platform/com/com_error.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_resources.h"
#include "shell/app_context.h"
#include "shell/config/wizard_config_set.h"
#include "shell/documents/talverin_doc.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/wizard_doc.h"
#include "shell/view/clipboard_paste.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace shell {

using platform::com::com_error;
using platform::com::failed;

namespace {

// These numbers are passed unchanged to the editing site, the dialogs and the string table; IDOK_
// and bookmark_delete are the bookmark dialog's results as ViewObjectServices describes them.
constexpr int OLECMDID_PRINT = 6;
constexpr int IDOK_ = 1;
constexpr int bookmark_delete = 1176;
constexpr unsigned IDS_TEXT_PREVIEW_TITLE = 20024;
constexpr unsigned IDS_BOOKMARK_INSERTED = 1166;
constexpr unsigned IDS_BOOKMARK_DELETED = 1167;
constexpr unsigned IDS_C2T_FORM_EXISTS = 33105;
constexpr unsigned IDS_C2T_BUTTON_EXISTS = 33106;
constexpr unsigned IDS_NO_SOURCE_VIEWER = 20990;
// Key code passed to the UI queue's key_state for the Ctrl test in PreTranslateMessage.
constexpr int key_ctrl = 17;

// Turns a failing hresult into a com_error exception, so callers can chain steps without testing
// each result; any code that failed() does not flag passes silently.
void throw_if_failed(html::hresult hr)
{
    if (failed(hr))
        throw com_error(hr);
}

// An empty path counts as absent, and a filesystem error while looking also gives false instead of
// throwing, because the error_code overload is used.
bool file_exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// The picture of an object: the IMG carrying its id, else the first IMG inside the element
// carrying it.
html::element_ptr object_picture(const editing::document_pair& pair, const std::string& object_id)
{
    // Every element is scanned in order and the first one with a matching object id that yields a
    // picture wins; a matching element that is neither an IMG nor holds one is skipped, so a later
    // match can still supply the picture.
    html::collection_ptr all;
    if (!editing::get_all_elements(pair, all) || !all)
        return nullptr;
    for (long i = 0; i < all->length(); ++i) {
        auto e = all->item(i);
        if (!e || editing::get_element_object_id(e) != object_id)
            continue;
        if (e->tag_name() == "IMG")
            return e;
        auto inner = e->all();
        auto images = inner ? inner->tags("IMG") : nullptr;
        if (images && images->length() > 0)
            return images->item(0);
    }
    return nullptr;
}

// An element the dialog could not write (nothing was recorded) goes again with its
// markers; what it was put around stays.
void take_out_unwritten(const editing::document_pair& pair, const html::element_ptr& element)
{
    // On each side the pointer is placed just outside the element and steps one unit away; the
    // element it passes is removed only when it is classified as marker 1 on the begin side or
    // marker 2 on the end side, so unrelated neighbours stay.
    auto& markup = pair.document->markup();
    auto pointer = markup.create_pointer();
    html::context what = html::context::none;
    for (const auto& [side, marker] : {std::pair {html::adjacency::before_begin, 1}, {html::adjacency::after_end, 2}}) {
        html::element_ptr passed;
        if (html::failed(pointer->move_adjacent_to_element(element, side)))
            continue;
        const auto step = side == html::adjacency::before_begin ? pointer->left(false, what, &passed)
                                                                : pointer->right(false, what, &passed);
        if (!html::failed(step) && passed && editing::classify_object_comment(passed) == marker)
            (void)markup.remove_element(passed);
    }
    (void)markup.remove_element(element);
}

// A new empty file of ours in the program's private temporary folder.
core::file_path private_temp_file(std::string_view extension, bool remove_on_release)
{
    // The file is made in standard_folder_path(0); an empty path means it could not be made, and
    // that is raised as E_FAIL so no caller goes on to write to an unnamed file.
    auto temp = core::create_private_temp_file(core::standard_folder_path(0), extension, remove_on_release);
    if (temp.path().empty())
        throw com_error(html::E_FAIL);
    return temp;
}

}

// Edit mode 1 starts from 9 and any other mode from 1; extra adds 16. For example, mode 1 with
// extra gives 25, and mode 0 without it gives 1.
unsigned get_save_page_flags(int edit_mode, bool extra)
{
    unsigned flags = edit_mode == 1 ? 9u : 1u;
    return extra ? flags + 16u : flags;
}

// With no page text the result is the counter plus one; otherwise the counter is ignored and the
// result is one more than the largest (I<digits>) number in the text. Example: a text holding (I3)
// and (I12) gives 13, even with the counter at 40.
std::int32_t next_list_insert_number(std::int32_t counter, std::string_view page_text)
{
    std::int64_t n = static_cast<std::int64_t>(counter) + 1;
    if (!page_text.empty()) {
        std::int64_t largest = 0;
        std::size_t at = 0;
        // Each "(I" opens a candidate and only the digits before the first non-digit or ')' count,
        // so "(I7a)" reads as 7 and "(Ix)" as 0; a "(I" with no ')' after it ends the scan.
        while ((at = page_text.find("(I", at)) != std::string_view::npos) {
            at += 2;
            auto close = page_text.find(')', at);
            if (close == std::string_view::npos)
                break;
            std::int64_t value = 0;
            bool fits = true;
            for (std::size_t i = at; i < close && page_text[i] >= '0' && page_text[i] <= '9'; ++i) {
                value = value * 10 + (page_text[i] - '0');
                if (value >= INT32_MAX) {
                    fits = false; // its successor would not fit
                    break;
                }
            }
            // A value that overflowed is never the largest, so largest stays below INT32_MAX and
            // largest plus one always fits.
            if (fits && value > largest)
                largest = value;
        }
        n = largest + 1;
    }
    // Reachable only when the counter is INT32_MAX and the page text is empty; numbering then
    // restarts at 1.
    if (n > INT32_MAX)
        n = 1;
    return static_cast<std::int32_t>(n);
}

// The text is escaped exactly and then each CR LF pair becomes one <br>; a lone CR or LF is kept
// as it is. For example, "a\r\nb" gives "a<br>b".
std::string text_preview_html(std::string_view page_text)
{
    auto escaped = core::escape_text(page_text, core::escape_mode::exact);
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\r' && i + 1 < escaped.size() && escaped[i + 1] == '\n') {
            out += "<br>";
            ++i;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

// An address counts as an internet address when GetUrlPath can take a path from it; the path
// itself is thrown away.
bool is_internet_address(std::string_view address)
{
    std::string path;
    return core::GetUrlPath(address, path);
}

// Commands are registered at construction, so commands_ can update and run them before the site
// exists; each handler therefore checks for a missing site or document itself.
CWizardView::CWizardView(AppContext& context, CTalverinDocManager* manager) : context_(context), manager_(manager)
{
    register_commands();
}

CWizardView::~CWizardView() { OnDestroy(); }

// site_ is moved out before Close, so any call that comes back here during closing, the
// destructor's included, finds it empty and does not close the site twice.
void CWizardView::OnDestroy()
{
    if (site_) {
        auto closing = std::move(site_);
        closing->Close(false);
    }
}

// A CTalverinDoc gives 0, a CWizardDoc its own DocumentKind, and anything else, no document
// included, gives 2; the key, delete and insert handlers branch on these values.
int CWizardView::GetDocumentKind() const
{
    if (dynamic_cast<CTalverinDoc*>(GetDocument()))
        return 0;
    if (auto* wizard = dynamic_cast<CWizardDoc*>(GetDocument()))
        return wizard->DocumentKind();
    return 2;
}

std::string CWizardView::document_path() const { return GetDocument() ? GetDocument()->GetPathName() : std::string(); }

// A text or HTML-lite file the user opened on its own keeps no page beside it until it is
// saved: its folder may hold a page of the same name. The message's own body parts, in the
// working folder, and the files a child copy edits for its parent keep theirs.
bool CWizardView::keeps_loaded_page() const
{
    // Kind 0 always keeps the page; other kinds keep it unless is_users_file calls the path the
    // user's own under the current edit mode and manager.
    return GetDocumentKind() == 0 || !is_users_file(document_path(), context_.edit_mode, manager_);
}
int CWizardView::edit_mode() const { return context_.edit_mode; }
bool CWizardView::remove_redirect_link() const { return context_.remove_redirect_link != 0; }
const platform::ui::MenuResources* CWizardView::menus() const { return context_.services.menus; }

// A string the table cannot supply comes back empty instead of throwing, so message boxes and
// titles still appear, though without that text.
std::string CWizardView::load_string(unsigned id) const
{
    try {
        return context_.services.ui.strings().text(id);
    } catch (const std::exception&) {
        return {};
    }
}

void CWizardView::show_message(unsigned id, unsigned type) { context_.services.ui.message_box(load_string(id), type); }

// When the site cannot be made, the user is told, the frame is closed and false is returned;
// otherwise the page is loaded and only then is the first display option cleared for later
// ApplyEditOptions calls.
bool CWizardView::OnInitialUpdate()
{
    if (!CreateSite("")) {
        context_.services.ui.message_box(IDS_NO_DOCUMENT_CREATED, platform::prompts::MB_OK | platform::prompts::MB_ICONEXCLAMATION);
        if (frame_)
            frame_->CloseFrame();
        return false;
    }
    LoadInitialPage();
    first_display_option_ = false;
    return true;
}

void CWizardView::LoadInitialPage()
{
    auto path = document_path();
    // A document with no path, or whose file no longer exists, starts from the blank page.
    if (!path.empty() && file_exists(path))
        LoadPageFile(path);
    else
        LoadBlankPage();
}

void CWizardView::LoadPageFile(const std::string& file)
{
    throw_if_failed(site_->Load(file));
    // The body is made from the page's source: a UTF-16 source is no text the scan can read,
    // and a file saved from it keeps the words in UTF-8. The change of charset is no edit of
    // the user's to undo.
    auto* document = site_->document();
    // Only a page whose charset is not already UTF-8, compared without case, is changed, and the
    // undo state is discarded only when put_charset succeeded.
    if (document && !core::equal_ignoring_case(document->charset(), "utf-8")
        && !failed(document->put_charset("utf-8")))
        site_->DoVerb(-6);
}

// The new site goes into site_ only after Create succeeded and both sinks are connected, so other
// methods never see a site that is not fully set up.
bool CWizardView::CreateSite(std::string_view arg)
{
    auto site = std::make_unique<editing::CSite>(*this, context_.services.document_factory);
    if (!site->Create(arg)) {
        // Nothing half-made stays behind.
        site->Close(false);
        site_.reset();
        return false;
    }
    site->DoVerb(-1);
    site->Connect(std::make_unique<editing::CImpIDispatch>(*this), std::make_unique<editing::CImpIPropertyNotifySink>(*this));
    site_ = std::move(site);
    return true;
}

// With no site an empty pair is returned; every caller tests its document or target before using
// it.
editing::document_pair CWizardView::GetHTMLDocument() { return site_ ? site_->pair() : editing::document_pair {}; }

// Without a site or command target, nothing runs and 0 is returned; otherwise the command goes to
// the editing command group, prompting the user only when asked.
html::hresult CWizardView::ExecCommand(int id, const html::value* in, html::value* out, bool prompt)
{
    if (!site_ || !site_->command_target())
        return 0;
    return site_->command_target()->exec(html::edit_command_group, id,
        prompt ? html::OLECMDEXECOPT_PROMPTUSER : html::OLECMDEXECOPT_DONTPROMPTUSER, in, out);
}

bool CWizardView::IsDocumentDirty() const { return site_ && site_->IsDirty(); }

// The site saves the page to a private temporary file that is removed on release, and that file is
// mapped. An empty file comes back as an unopened mapping, while a size error or a failed mapping
// throws E_FAIL.
core::files::mapped_file CWizardView::MapPageSource()
{
    if (!site_)
        return {};
    auto temp = private_temp_file("htm", true);
    throw_if_failed(site_->Save(temp.path(), false));
    std::error_code error;
    const auto size = std::filesystem::file_size(temp.path(), error);
    core::files::mapped_file page;
    if (error || (size > 0 && !page.open(temp.path())))
        throw com_error(html::E_FAIL);
    return page;
}

// The mapped bytes are copied into a string before the mapping, and with it the temporary file, is
// released.
std::string CWizardView::GetPageSource()
{
    const auto page = MapPageSource();
    return std::string(page.bytes().data(), page.bytes().size());
}

// output.expect, when set, learns the raw page size before anything is written.
void CWizardView::WritePageHTML(unsigned flags, const page_output& output)
{
    if (!site_)
        return;
    auto source = MapPageSource();
    const std::string_view page(source.bytes().data(), source.bytes().size());
    if (output.expect)
        output.expect(page.size());
    // Without a manager the raw page is written as it is; otherwise AdjustDictContent rewrites it
    // according to document kind and flags, reporting through the second callback how far it has
    // read.
    if (!manager_) {
        output.write(page);
        return;
    }
    // The pages the scan has read go back to the system as it goes: at no time is the whole
    // page held beside the whole result.
    manager_->AdjustDictContent(GetDocumentKind(), page, flags,
        {output.write, [&source](std::size_t read) { source.release_before(read); }});
}

// collect_page gathers everything WritePageHTML writes into one string.
std::string CWizardView::GetPageHTML(unsigned flags)
{
    return collect_page([&](const page_output& output) { WritePageHTML(flags, output); });
}

// The result is the body's inner text, or empty when there is no document or body or the read
// fails; with adjust and a manager, the text also goes to the dictionary's
// CollectReferencedObjects for this document kind.
std::string CWizardView::GetPageText(bool adjust)
{
    auto pair = GetHTMLDocument();
    if (!pair.document)
        return {};
    auto body = pair.document->body();
    std::string text;
    if (!body || failed(body->inner_text(text)))
        return {};
    if (adjust && manager_)
        manager_->dictionary().CollectReferencedObjects(GetDocumentKind(), text);
    return text;
}

// The blank page's address is built from the program's own path, and nothing loads when that path
// is unknown. The list counter is reset only after a successful load, because a failed load throws
// first.
void CWizardView::LoadBlankPage()
{
    if (!site_)
        return;
    auto executable = core::program_path(true);
    if (executable.empty())
        return;
    throw_if_failed(site_->Load(editing::blank_page_address(executable)));
    context_.list_insert_counter = 0;
}

// Both display options are sent without prompting, first then second; a failure of either throws,
// and the second is not sent if the first fails.
void CWizardView::ApplyEditOptions()
{
    const html::value first(first_display_option_);
    const html::value second(second_display_option_);
    throw_if_failed(ExecCommand(static_cast<int>(html::command::display_option_56), &first, nullptr, false));
    throw_if_failed(ExecCommand(static_cast<int>(html::command::display_option_23), &second, nullptr, false));
}

// The outputs are cleared first, so callers see null and an empty tag when there is no site or
// nothing lies under the site's context-menu point.
void CWizardView::GetElementAtPoint(html::element_ptr& element, std::string& tag_name)
{
    element = nullptr;
    tag_name.clear();
    if (site_)
        editing::element_from_point(GetHTMLDocument(), site_->context_menu_point(), element, tag_name);
}

void CWizardView::GetSelectionElement(html::element_ptr& element, std::string& tag_name)
{
    element = nullptr;
    tag_name.clear();
    auto pair = GetHTMLDocument();
    if (pair.document)
        editing::get_selected_control(pair, element, tag_name);
}

// Returns the length of the name text of the anchor under the context-menu point, not the name
// itself; 0 covers no element, no anchor, an unreadable name and an empty name alike.
int CWizardView::GetAnchorNameAtPoint()
{
    html::element_ptr element;
    std::string tag_name;
    GetElementAtPoint(element, tag_name);
    if (!element || !element->has(html::facet::anchor))
        return 0;
    html::value name;
    if (failed(element->get(html::facet::anchor, "name", name)))
        return 0;
    return static_cast<int>(name.to_text().size());
}

bool CWizardView::IsSelectionInDiv()
{
    auto pair = GetHTMLDocument();
    return pair.document && editing::is_selection_in_div(pair);
}

namespace {

// Key operations run while no control is selected and no element but the BODY is active.
bool keys_may_run(const editing::document_pair& pair)
{
    return pair.document && !editing::is_control_selection(pair) && !editing::is_non_body_element_active(pair);
}

}

void CWizardView::InsertLineBreak()
{
    auto pair = GetHTMLDocument();
    if (keys_may_run(pair))
        editing::insert_line_break(pair);
}

void CWizardView::HandleEnterInBlock()
{
    auto pair = GetHTMLDocument();
    if (keys_may_run(pair))
        editing::on_enter_in_block(pair);
}

// Kind 2 documents, a selected control or an active non-BODY element make this return false
// without acting; otherwise the editing layer's result is returned.
bool CWizardView::HandleDeleteKey(bool backspace)
{
    auto pair = GetHTMLDocument();
    if (GetDocumentKind() == 2 || !keys_may_run(pair))
        return false;
    return editing::on_delete_key(pair, backspace);
}

// Only kind 0 documents handle key-down here; all others return false.
bool CWizardView::HandleKeyDown(int key_code, bool shift)
{
    auto pair = GetHTMLDocument();
    if (GetDocumentKind() != 0 || !keys_may_run(pair))
        return false;
    return editing::on_key_down(pair, key_code, shift);
}

// Without a clipboard service a local html::clipboard is passed to the paste routine instead;
// nothing happens without a command target.
void CWizardView::HandlePaste()
{
    auto pair = GetHTMLDocument();
    if (!pair.target)
        return;
    html::clipboard scratch;
    auto* clip = context_.services.clipboard ? context_.services.clipboard.get() : &scratch;
    shell::HandlePaste(pair, *clip, context_.fragment_importer);
}

void CWizardView::OnEditorMouseMove(int, int, int) { }

void CWizardView::ApplyFrameFont()
{
    if (frame_ && site_)
        frame_->ApplyFontCommand(*this);
}

// The menu is copied so that update_menu can enable and disable items on the copy without touching
// the caller's model. A chosen id goes through the frame's routing when there is a frame, else
// straight to commands_, and 0 (nothing chosen) does nothing.
void CWizardView::TrackContextMenu(const platform::ui::MenuModel& menu, html::point screen)
{
    platform::ui::MenuModel shown = *platform::ui::copy_menu(menu);
    commands_.update_menu(shown);
    int chosen = context_.services.ui.track_popup_menu(shown, screen.x, screen.y);
    if (chosen == 0)
        return;
    if (frame_)
        frame_->OnCmdMsg(chosen);
    else
        commands_.execute(chosen);
}

void CWizardView::ReportException(std::exception_ptr error) { platform::ui::report_exception(context_.services.ui, error); }
void CWizardView::BeginWaitCursor() { context_.services.ui.begin_wait_cursor(); }
void CWizardView::EndWaitCursor() { context_.services.ui.end_wait_cursor(); }

// Ctrl+O and Ctrl+S bypass the editor's accelerators and go straight to the frame; other key-downs
// are offered to the site first and reach the frame only when the site did not take them. Without
// a UI queue every key state reads as not pressed.
bool CWizardView::PreTranslateMessage(const platform::ui::message& msg)
{
    bool key = msg.id == platform::ui::WM_KEYDOWN || msg.id == platform::ui::WM_SYSKEYDOWN;
    auto* queue = context_.services.ui.ui_queue();
    bool ctrl = queue && queue->key_state(key_ctrl);
    if (key && ctrl && (msg.wparam == 'O' || msg.wparam == 'S'))
        return frame_ && frame_->PreTranslateMessage(msg);
    if (key && site_ && site_->document()) {
        bool shift = queue && queue->key_state(16);
        bool alt = queue && queue->key_state(18);
        if (site_->translate_accelerator(static_cast<int>(msg.wparam), ctrl, shift, alt))
            return true;
    }
    return frame_ && frame_->PreTranslateMessage(msg);
}

// Nothing starts without a download starter or for an address GetUrlPath rejects, and an existing
// local file is fetched again only when refresh is asked. Completion is posted to the frame
// window, or to 0 with no frame, tagged with this document's serial.
void CWizardView::StartObjectDownload(const std::string& local_path, const std::string& address, std::int32_t id,
    int kind, bool refresh)
{
    if (!context_.download_starter || !is_internet_address(address))
        return;
    if (!refresh && file_exists(local_path))
        return;
    context_.download_starter->start_object(local_path, address, id, kind, refresh, frame_ ? frame_->frame_window() : 0,
        document_serial());
}

// Each half is judged as StartObjectDownload judges one object; a half not needed goes as an empty
// path and address, while both refresh flags go as given. Example: a pull file already on disk
// without refresh and a missing picture send only the picture's path and address.
void CWizardView::StartPullFileDownload(const std::string& pull_path, const std::string& picture_path,
    const std::string& pull_address, const std::string& picture_address, std::int32_t id, bool refresh_pull,
    bool refresh_picture)
{
    if (!context_.download_starter)
        return;
    auto needed = [](const std::string& address, const std::string& local, bool refresh) {
        return is_internet_address(address) && (refresh || !file_exists(local));
    };
    bool pull = needed(pull_address, pull_path, refresh_pull);
    bool picture = needed(picture_address, picture_path, refresh_picture);
    if (!pull && !picture)
        return;
    context_.download_starter->start_pull_file(pull ? pull_path : std::string(), picture ? picture_path : std::string(),
        pull ? pull_address : std::string(), picture ? picture_address : std::string(), id, refresh_pull,
        refresh_picture, frame_ ? frame_->frame_window() : 0, document_serial());
}

// Returns 0 with no document or a kind outside object_kind_words. The object id is the kind's word
// followed by the decimal id; bit 1 of the result is set when the object's picture now shows the
// file.
int CWizardView::PutDownloadedFile(int kind, std::int32_t id, const std::string& picture_path,
    const std::string& pull_path)
{
    auto pair = GetHTMLDocument();
    if (!pair.document || kind < 0 || kind >= static_cast<int>(core::object_kind_words.size()))
        return 0;
    int result = 0;
    const std::string object_id = std::string(core::object_kind_words[static_cast<std::size_t>(kind)]) + std::to_string(id);
    const std::string folder = manager_ ? manager_->GetTempFolder() : std::string();
    if (!picture_path.empty()) {
        if (auto picture = object_picture(pair, object_id)) {
            std::string name = std::filesystem::path(picture_path).filename().string();
            // A file inside the manager's temporary folder is referred to by its bare name, and
            // any other by a file URL.
            std::string source = lies_in_folder(picture_path, folder) ? name : core::make_file_url(picture_path);
            // A picture that already shows the file is left as it is, and so is the page.
            html::value shown;
            (void)picture->get_attribute("src", shown);
            const auto now = shown.to_text();
            if (now == source || now == picture_path || !failed(picture->set_attribute("src", html::value(source))))
                result |= 1;
        }
    }
    if (!manager_)
        return result;
    // The object's record follows the file the download made, whose name is its own choice
    // (the record's name may have been taken meanwhile).
    auto& known = manager_->dictionary().known(kind == 0 ? 0 : GetDocumentKind());
    // An empty downloaded path leaves the record as it was. Pictures (kind 0) are looked up in
    // kind 0's table whatever the document, while other kinds use the current document's table.
    const auto follow = [](object_record& record, const std::string& path) {
        if (!path.empty())
            conversion::set_object_file(record, path);
    };
    // Kind 2 updates both the pull file and its picture and kind 3 only its picture; other kinds
    // change no record, though the result may still have bit 1.
    if (kind == 0) {
        if (auto found = known.pictures.find(id); found != known.pictures.end())
            follow(found->second, picture_path);
    } else if (kind == 2) {
        if (auto found = known.pullfiles.find(id); found != known.pullfiles.end()) {
            follow(found->second.file, pull_path);
            follow(found->second.picture, picture_path);
        }
    } else if (kind == 3) {
        if (auto found = known.clicktos.find(id); found != known.clicktos.end())
            follow(found->second.picture, picture_path);
    }
    return result;
}

// Returns nullopt with no target or when either call fails, and enabled false, without running the
// command, when it is disabled. An enabled command is executed with no input to read its value:
// text fills name, an int32 fills size, and any other type leaves both unset.
std::optional<font_command_state> CWizardView::font_state(int command)
{
    auto pair = GetHTMLDocument();
    if (!pair.target)
        return std::nullopt;
    std::uint32_t flags = 0;
    if (failed(pair.target->query_status(html::edit_command_group, command, flags)))
        return std::nullopt;
    font_command_state state;
    state.enabled = (flags & html::OLECMDF_ENABLED) != 0;
    if (!state.enabled)
        return state;
    html::value out;
    if (failed(pair.target->exec(html::edit_command_group, command, html::OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &out)))
        return std::nullopt;
    if (out.is_text())
        state.name = out.text();
    else if (out.type() == html::value::kind::int32)
        state.size = out.int32();
    return state;
}

void CWizardView::apply_browser_font(const std::string& face, int html_size)
{
    auto pair = GetHTMLDocument();
    if (!pair.target)
        return;
    editing::browser_font_command(face, html_size, 0).execute(pair);
}

void CWizardView::apply_page_font(int points, const std::string& face)
{
    editing::set_page_font(GetHTMLDocument(), points, face);
}

void CWizardView::discard_undo_state()
{
    if (site_)
        site_->DoVerb(-6);
}

void CWizardView::set_body_text_color(const std::string& colour)
{
    auto pair = GetHTMLDocument();
    if (pair.document)
        editing::set_body_color(pair, colour);
}

// The value is passed as an int32 with the given option, and the command's result is ignored.
void CWizardView::exec_editing_command(int command, std::int32_t value, int option)
{
    auto pair = GetHTMLDocument();
    if (pair.target)
        (void)editing::exec_edit_command_with_arg(pair, command, option, html::value(value));
}

// An empty charset is ignored; a charset the document refuses is only traced, and the page keeps
// its own.
void CWizardView::set_page_charset(const std::string& charset)
{
    auto pair = GetHTMLDocument();
    if (!pair.document || charset.empty())
        return;
    if (failed(pair.document->put_charset(charset)))
        TRACE_LOG("CWizardView::set_page_charset() -- the page keeps its charset, %s is refused\n", charset.c_str());
}

// 0 when there is no document, so downloads started then carry serial 0.
std::uint64_t CWizardView::document_serial() const { return GetDocument() ? GetDocument()->serial() : 0; }

void CWizardView::focus_document()
{
    if (site_ && site_->document())
        site_->document()->take_focus();
}

void CWizardView::ShowSystemError(std::int32_t code)
{
    context_.services.ui.message_box(platform::com::system_error_text(code), platform::prompts::MB_OK);
}

// nullopt clears the status bar just as an empty string does; with no frame nothing is shown.
void CWizardView::SetStatusText(const std::optional<std::string>& text)
{
    if (frame_)
        frame_->SetMessageText(text.value_or(std::string()));
}

// Only the empty (default) group is answered. Open, new and save are reported supported and
// enabled; progress text and title are supported but not enabled; any other id gets flags 0, still
// with S_OK.
html::hresult CWizardView::query_status(std::string_view group, int id, std::uint32_t& flags)
{
    if (!group.empty())
        return html::OLECMDERR_E_UNKNOWNGROUP;
    switch (id) {
    case OLECMDID_OPEN:
    case OLECMDID_NEW:
    case OLECMDID_SAVE:
        flags = html::OLECMDF_SUPPORTED | html::OLECMDF_ENABLED;
        break;
    case OLECMDID_SETPROGRESSTEXT:
    case OLECMDID_SETTITLE:
        flags = html::OLECMDF_SUPPORTED;
        break;
    default:
        flags = 0;
    }
    return html::S_OK;
}

// Only progress text and title carrying a text argument are accepted; progress text goes to the
// status bar, and every other id, or a non-text argument, is reported unsupported.
html::hresult CWizardView::exec(std::string_view group, int id, int, const html::value* in, html::value*)
{
    if (!group.empty())
        return html::OLECMDERR_E_UNKNOWNGROUP;
    const bool text = in && in->is_text();
    if (id == OLECMDID_SETPROGRESSTEXT && text) {
        SetStatusText(in->text());
        return html::S_OK;
    }
    // The document keeps the title it gives itself.
    if (id == OLECMDID_SETTITLE && text)
        return html::S_OK;
    return html::OLECMDERR_E_NOTSUPPORTED;
}

void CWizardView::register_commands()
{
    // A command is one step of Undo, however many changes it makes to the page; Undo and
    // Redo step through those.
    commands_.set_runner([this](int id, const std::function<void()>& handler) {
        // Undo and Redo, and any command while there is no document, run without an undo unit.
        html::document* document = id == ID_EDIT_UNDO || id == ID_EDIT_REDO ? nullptr : GetHTMLDocument().document;
        if (!document) {
            handler();
            return;
        }
        // The unit is created just before the handler and lives until the lambda ends, so every
        // change the handler makes falls within it.
        editing::undo_unit unit(document->markup());
        handler();
    });
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_UNDO, ID_EDIT_REDO})
        commands_.on_command(id, [this](int command) { OnEditCommand(command); });
    commands_.on_command(ID_EDIT_PASTE, [this](int) { HandlePaste(); });
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_EDIT_REDO})
        commands_.on_update(id, [this](platform::ui::CmdUI& ui) { OnUpdateEditCommand(ui); });
    commands_.on_command(ID_FILE_PRINT, [this](int) { OnFilePrint(); });
    commands_.on_update(ID_FILE_PRINT, [this](platform::ui::CmdUI& ui) {
        // Print is enabled only when the target reports it enabled in the default group; no target
        // or a failed query disables it.
        std::uint32_t flags = 0;
        auto pair = GetHTMLDocument();
        ui.Enable(pair.target && !failed(pair.target->query_status("", OLECMDID_PRINT, flags))
            && (flags & html::OLECMDF_ENABLED) != 0);
    });
    commands_.on_command(ID_CHECK_SPELLING, [this](int) { OnCheckSpelling(); });
    for (int id : {ID_INSERT_PICTURE, ID_INSERT_HYPERLINK, ID_INSERT_CLICKTO, ID_INSERT_SENDFRIEND, ID_INSERT_MAILTO,
             ID_INSERT_PULLFILE})
        commands_.on_command(id, [this](int command) { OnInsertObject(command); });
    commands_.on_command(ID_INSERT_BOOKMARK, [this](int) { OnInsertBookmark(); });
    commands_.on_command(ID_INSERT_LIST_ELEMENT, [this](int) { OnInsertListElement(); });
    commands_.on_command(ID_INSERT_C2T_FORM, [this](int command) { OnInsertClickToTalk(command); });
    commands_.on_command(ID_INSERT_C2T_BUTTON, [this](int command) { OnInsertClickToTalk(command); });
    commands_.on_command(ID_PREVIEW_AS_TEXT, [this](int) { OnPreviewAsText(); });
    commands_.on_command(ID_VIEW_SOURCE, [this](int) { OnViewSource(); });
    // The commands whose dialogs or services belong to other parts: enabled once bound.
    for (int id : {ID_CHECK_SPELLING, ID_INSERT_PICTURE, ID_INSERT_HYPERLINK, ID_INSERT_CLICKTO, ID_INSERT_SENDFRIEND,
             ID_INSERT_MAILTO, ID_INSERT_PULLFILE, ID_INSERT_BOOKMARK, ID_INSERT_C2T_FORM, ID_INSERT_C2T_BUTTON,
             ID_PREVIEW_AS_TEXT})
        commands_.on_update(id, [this](platform::ui::CmdUI& ui) { ui.Enable(has_object_service(ui.id)); });
}

bool CWizardView::has_object_service(int command) const
{
    return context_.view_objects && context_.view_objects->has(command);
}

// The menu id becomes the editor's command number: Cut 31, Copy 30, Undo 58, and any other id,
// here Redo, 52. Before a cut, objects at the selection's ends are taken whole.
void CWizardView::OnEditCommand(int id)
{
    int command = id == ID_EDIT_CUT ? 31 : id == ID_EDIT_COPY ? 30 : id == ID_EDIT_UNDO ? 58 : 52;
    auto pair = GetHTMLDocument();
    if (!pair.target)
        return;
    if (id == ID_EDIT_CUT)
        editing::take_whole_objects_at_selection_ends(pair);
    throw_if_failed(editing::exec_edit_command(pair, command, html::OLECMDEXECOPT_DONTPROMPTUSER));
}

// Paste, Cut and Copy stay enabled when the editor disables them but the element under the
// context-menu point has an object tag; Undo and Redo follow the editor alone.
void CWizardView::OnUpdateEditCommand(platform::ui::CmdUI& ui)
{
    int command = ui.id == ID_EDIT_PASTE ? 50
        : ui.id == ID_EDIT_CUT           ? 31
        : ui.id == ID_EDIT_COPY          ? 30
        : ui.id == ID_EDIT_UNDO          ? 58
                                         : 52;
    auto pair = GetHTMLDocument();
    std::uint32_t flags = 0;
    bool enabled = pair.target && !failed(pair.target->query_status(html::edit_command_group, command, flags))
        && (flags & html::OLECMDF_ENABLED) != 0;
    if (!enabled && (ui.id == ID_EDIT_PASTE || ui.id == ID_EDIT_CUT || ui.id == ID_EDIT_COPY)) {
        html::element_ptr element;
        std::string tag_name;
        GetElementAtPoint(element, tag_name);
        enabled = editing::is_object_tag(tag_name);
    }
    ui.Enable(enabled);
}

// Printing goes to the default group with option 0 and no arguments, and its result is ignored.
void CWizardView::OnFilePrint()
{
    auto pair = GetHTMLDocument();
    if (pair.target)
        (void)pair.target->exec("", OLECMDID_PRINT, 0, nullptr, nullptr);
}

// A missing or not-ready speller only beeps. The user dictionary path is user.dic in the data
// folder, and the engine and language come from the settings.
void CWizardView::OnCheckSpelling()
{
    auto pair = GetHTMLDocument();
    if (!pair.document || !context_.view_objects)
        return;
    // The speller makes the user's list when it is missing.
    auto dictionary = core::path_combine(context_.services.locations.data, "user.dic");
    auto speller = context_.view_objects->make_speller(context_.settings.spell_checker, dictionary, context_.settings.lcid);
    if (!speller || !speller->IsReady()) {
        context_.services.ui.beep();
        return;
    }
    speller->Check(pair);
}

// After OK, kind 2 documents get the dialog's reference text, escaped and pasted with markers, for
// every command but Insert Picture. Otherwise a new IMG (picture) or A (all others) is put at the
// selection for the dialog's writer to fill, and a missing writer or failed write removes the
// element and its markers.
void CWizardView::OnInsertObject(int command)
{
    auto pair = GetHTMLDocument();
    if (!pair.document || !context_.view_objects)
        return;
    const int kind = GetDocumentKind();
    auto choice = context_.view_objects->run_insert_dialog(command, kind, pair);
    if (!choice)
        return;
    if (kind == 2 && command != ID_INSERT_PICTURE) {
        editing::paste_marked_html(pair, core::escape_text(choice->reference_text), true);
        return;
    }
    auto element = editing::insert_element_at_selection(pair,
        command == ID_INSERT_PICTURE ? html::tag_id::img : html::tag_id::a, true);
    if (!element)
        return;
    if (!choice->write || !choice->write(pair, element, *choice)) {
        take_out_unwritten(pair, element);
        return;
    }
    if (command == ID_INSERT_PICTURE && !choice->text_after.empty())
        (void)element->insert_adjacent_html(html::adjacency::after_end, core::escape_text(choice->text_after));
    if (command == ID_INSERT_PULLFILE && !choice->size_placeholder.empty())
        (void)element->insert_adjacent_html(html::adjacency::after_end,
            editing::make_pull_size_markup(choice->size_placeholder, choice->size_text));
    // Typing goes on behind the new object, not into its link or in front of it.
    (void)editing::select_after_object(pair, element);
    // Downloads start only once the object is in the page: a picture's own file, a pull file's
    // file and picture, and for the remaining commands only in kind 0 documents whose choice has a
    // picture. Hyperlink maps to object kind 4, click-to 3, send-to-friend 6, and the rest 5.
    switch (command) {
    case ID_INSERT_PICTURE:
        if (choice->object_download)
            StartObjectDownload(choice->object_download->local_path, choice->object_download->address,
                choice->object_id, 0, choice->object_download->refresh);
        break;
    case ID_INSERT_PULLFILE: {
        InsertChoice::Download none;
        const auto& pull = choice->object_download ? *choice->object_download : none;
        const auto& picture = choice->picture_download ? *choice->picture_download : none;
        StartPullFileDownload(pull.local_path, picture.local_path, pull.address, picture.address, choice->object_id,
            pull.refresh, picture.refresh);
        break;
    }
    default: {
        int object_kind = command == ID_INSERT_HYPERLINK ? 4
            : command == ID_INSERT_CLICKTO               ? 3
            : command == ID_INSERT_SENDFRIEND            ? 6
                                                         : 5;
        if (kind == 0 && choice->has_picture && choice->object_download)
            StartObjectDownload(choice->object_download->local_path, choice->object_download->address,
                choice->object_id, object_kind, choice->object_download->refresh);
        break;
    }
    }
}

// OK with markup replaces the bookmark at the caret or pastes a new one; delete needs an existing
// bookmark and replaces it with nothing. Any other result, or OK with empty markup, changes
// nothing and shows no message.
void CWizardView::OnInsertBookmark()
{
    auto pair = GetHTMLDocument();
    if (!pair.document || !context_.view_objects)
        return;
    std::string anchor;
    html::element_ptr existing;
    int result = context_.view_objects->run_bookmark_dialog(pair, anchor, existing);
    if (result == IDOK_ && !anchor.empty()) {
        if (existing) {
            throw_if_failed(existing->put_outer_html(anchor));
        } else {
            // The bookmark goes where the selection begins; the text selected stays.
            if (auto range = editing::get_selection_text_range(pair)) {
                (void)range->collapse(true);
                (void)range->select();
            }
            editing::paste_marked_html(pair, anchor, true);
        }
        show_message(IDS_BOOKMARK_INSERTED, platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION);
    } else if (result == bookmark_delete && existing) {
        throw_if_failed(existing->put_outer_html(""));
        show_message(IDS_BOOKMARK_DELETED, platform::prompts::MB_OK | platform::prompts::MB_ICONINFORMATION);
    }
}

// The number comes from the page text, and from the counter only when the page is empty; the
// counter then holds the number used. Example: a page holding (I4) pastes (I5) and leaves the
// counter at 5.
void CWizardView::OnInsertListElement()
{
    auto pair = GetHTMLDocument();
    if (!pair.document)
        return;
    auto n = next_list_insert_number(context_.list_insert_counter, GetPageText(false));
    context_.list_insert_counter = n;
    editing::paste_marked_html(pair, "(I" + std::to_string(n) + ")", true);
}

// An existing form or button of the kind asked only shows a message. The configuration the dialog
// edits is the current one of a set read from context_.configuration when there is one, else
// context_.current_config; it is saved back only when that store exists and the dialog wrote the
// object.
void CWizardView::OnInsertClickToTalk(int command)
{
    auto pair = GetHTMLDocument();
    if (!pair.document || !context_.view_objects)
        return;
    if (context_.view_objects->has_click_to_talk(command, pair)) {
        show_message(command == ID_INSERT_C2T_FORM ? IDS_C2T_FORM_EXISTS : IDS_C2T_BUTTON_EXISTS,
            platform::prompts::MB_OK);
        return;
    }
    // The set is declared outside the branch because config may point into it and must stay valid
    // through the dialog and the save.
    std::optional<CWizardConfigSet> set;
    CWizardConfig* config = &context_.current_config;
    if (context_.configuration) {
        set.emplace(*context_.configuration);
        if (auto* current = set->GetCurrentConfig())
            config = current;
    }
    if (!context_.view_objects->run_click_to_talk_dialog(command, pair, *config))
        return;
    if (context_.configuration)
        (void)config->SaveToRegistry(*context_.configuration);
}

void CWizardView::OnPreviewAsText()
{
    if (!context_.view_objects)
        return;
    // The wait cursor lasts while the text is read, converted and shown, and ends when this scope
    // ends.
    platform::ui::WaitCursor wait(context_.services.ui);
    context_.view_objects->show_text_preview(text_preview_html(GetPageText(false)), load_string(IDS_TEXT_PREVIEW_TITLE),
        view_area());
}

std::optional<platform::ui::rect> CWizardView::view_area() const
{
    return frame_ ? frame_->view_area() : std::nullopt;
}

// The point is offset by the view area's top-left corner; with no frame or no area it comes back
// unchanged.
html::point CWizardView::client_to_screen(html::point at) const
{
    const auto area = view_area();
    return area ? html::point {at.x + area->left, at.y + area->top} : at;
}

void CWizardView::OnViewSource()
{
    // The page HTML uses the current edit mode's save flags without the extra flag, and is then
    // broken into lines joined by "\n".
    auto markup = GetPageHTML(get_save_page_flags(context_.edit_mode, false));
    auto laid_out = core::break_html_lines(markup, true, true, "", "\n");
    // A text file: the desktop opens ".htm" in a browser.
    auto temp = private_temp_file("txt", false);
    // A failed write removes the file before throwing, so no partial file is left behind.
    if (!core::write_file_bytes(temp.path(), laid_out)) {
        temp.remove();
        throw com_error(html::E_FAIL);
    }
    // The viewer reads it after we go on; the file goes at exit.
    context_.temporary_paths.add(temp.path());
    // A failure to open only shows a message; the file stays registered for removal at exit.
    if (!context_.services.ui.shell_open(temp.path()))
        show_message(IDS_NO_SOURCE_VIEWER, platform::prompts::MB_OK | platform::prompts::MB_ICONEXCLAMATION);
}

}
