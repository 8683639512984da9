/*
 * Hosts one editing document made by the owner's factory, which gets the site itself as its host,
 * so the document's callbacks reach the site from the moment it exists. `Load` picks an empty
 * page, an address, a plain file or a file filtered into a text page. The first command target the
 * document activates with goes into `pair()`, which every editing operation uses. Events and ready
 * states go to the two sinks given to `Connect`. At completion the ready-state sink applies the
 * frame's font and either saves a companion page or adds the edit style, then tells the view.
 */
#include "editing/site/site.h"

#include "core/files/file_path.h"
#include "core/log/trace_log.h"
#include "core/markup/escape.h"
#include "core/markup/page_charset.h"
#include "editing/document/key_dispatch.h"
#include "editing/document/marked_objects.h"
#include "platform/ui/frame_resources.h"

#include <fstream>
#include <iterator>

namespace editing {

using namespace html;

namespace {

constexpr int OLEIVERB_SHOW = -1;
constexpr int OLEIVERB_DISCARDUNDOSTATE = -6;
constexpr int key_tab = 9;
constexpr int menu_redirection_link = 33055;

// A prefix longer than the text yields the shorter text, which compares unequal, so no bounds
// check is needed.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_url(std::string_view url)
{
    return starts_with(url, "file:") || starts_with(url, "http:") || starts_with(url, "https:") || starts_with(url, "res:");
}

// The event is cancelled by a return value of 16-bit integer 0.
void cancel(event& e) { e.return_value = value(std::int16_t {0}); }

// Exactly the file's bytes; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file only sets eof; bad() marks a read error partway through, which
    // discards the partial bytes.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

}

int context_menu_id(int document_kind, int edit_mode)
{
    // Document kind 0 maps edit mode 1 to 240, mode 2 to 242 and any other to 173; kind 1 always
    // maps to 243; any other kind gives 444 for mode 1, else 244.
    switch (document_kind) {
    case 0:
        return edit_mode == 1 ? 240 : edit_mode == 2 ? 242 : 173;
    case 1:
        return 243;
    default:
        return edit_mode == 1 ? 444 : 244;
    }
}

std::optional<platform::ui::MenuModel> build_context_menu(const platform::ui::MenuResources& menus,
    int document_kind, int edit_mode, bool remove_redirect_link)
{
    const int id = context_menu_id(document_kind, edit_mode);
    if (!menus.contains(id))
        return std::nullopt;
    auto bar = menus.make(id);
    if (!bar || bar->count() == 0 || !bar->at(0).submenu)
        return std::nullopt;
    platform::ui::MenuModel menu = *platform::ui::copy_menu(*bar->at(0).submenu);
    if (remove_redirect_link) {
        // By command, wherever it stands.
        std::vector<platform::ui::MenuModel*> pending {&menu};
        // Depth-first walk over a stack. The item is deleted at each level before its children are
        // queued, so a removed item's submenu is never walked.
        while (!pending.empty()) {
            auto* current = pending.back();
            pending.pop_back();
            current->delete_by_id(menu_redirection_link);
            for (std::size_t i = 0; i < current->count(); ++i)
                if (current->at(i).submenu)
                    pending.push_back(current->at(i).submenu.get());
        }
    }
    return menu;
}

int editor_mouse_flags(int button, bool shift, bool ctrl)
{
    // Any other button value gives 0 before the modifiers. For example, right with Ctrl and Shift
    // gives 2 + 8 + 4 = 14.
    int flags = button == 1 ? 1 : button == 2 ? 2 : button == 4 ? 16 : 0;
    if (ctrl)
        flags += 8;
    if (shift)
        flags += 4;
    return flags;
}

std::string text_file_page(std::string_view bytes)
{
    // A file from another program may be UTF-16 or in the Western Windows code page: the
    // page holds its words in UTF-8.
    std::string decoded;
    // On success `bytes` views `decoded`, which lives until the function returns; otherwise the
    // raw bytes are used as they are.
    if (core::decode_plain_text(bytes, nullptr, decoded))
        bytes = decoded;
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR that a LF follows is dropped; a lone CR stays in the text.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return "<html><body><pre>" + core::escape_text(text, core::escape_mode::exact) + "</pre></body></html>";
}

std::string companion_page_path(std::string_view document_path)
{
    core::file_path companion {std::string(document_path)};
    // For example, "C:\mail\note.txt" becomes "C:\mail\note.htm".
    companion.set_extension("htm");
    return companion.path();
}

std::string blank_page_address(std::string_view executable)
{
    return "res://" + std::string(executable) + "/185";
}

CSite::CSite(site_owner& owner, document_factory factory) : owner_(owner), factory_(std::move(factory)) { }

// Closing without saving: unsaved edits are dropped.
CSite::~CSite() { Close(false); }

bool CSite::Create(std::string_view url)
{
    if (!factory_)
        return false;
    document_ = factory_(*this);
    if (!document_)
        return false;
    // A failed load leaves no half-loaded document behind.
    if (failed(Load(url))) {
        Close(false);
        return false;
    }
    return true;
}

hresult CSite::Load(std::string_view url)
{
    if (!document_)
        return E_UNEXPECTED;
    // Cleared on each load; `on_load_failed` may set it while or after the load runs.
    load_failure_ = S_OK;
    if (url.empty())
        return document_->init_new();
    if (is_url(url))
        return document_->load_url(url);
    if (!owner_.load_through_filter())
        return document_->load_file(url);
    auto bytes = read_whole_file(std::string(url));
    if (!bytes)
        return E_FAIL;
    return document_->load_bytes(text_file_page(*bytes), true);
}

void CSite::DoVerb(int verb)
{
    if (verb == OLEIVERB_DISCARDUNDOSTATE && document_)
        document_->discard_undo();
    // OLEIVERB_SHOW: the document activates itself when it first completes.
    (void)OLEIVERB_SHOW;
}

hresult CSite::Save(std::string_view path, bool remember)
{
    if (!document_)
        return E_UNEXPECTED;
    // An empty path falls back to the document's current file; if that is empty too, nothing is
    // written.
    std::string target = path.empty() ? document_->current_file() : std::string(path);
    if (target.empty())
        return E_INVALIDARG;
    return document_->save(target, remember);
}

bool CSite::IsDirty() const { return document_ && document_->is_dirty(); }

void CSite::Close(bool save)
{
    // The document is moved out first, so a callback during its close sees no document and no
    // command target.
    target_ = nullptr;
    if (document_) {
        auto closing = std::move(document_);
        (void)closing->close(save);
    }
}

document_pair CSite::pair()
{
    if (!document_)
        return {};
    return {target_, document_.get()};
}

void CSite::Connect(std::unique_ptr<CImpIDispatch> events, std::unique_ptr<CImpIPropertyNotifySink> ready_state)
{
    events_ = std::move(events);
    ready_state_ = std::move(ready_state);
}

void CSite::on_activated(html::command_target& target)
{
    // The first command target is the one every editing command uses until Close.
    if (target_)
        return;
    target_ = &target;
    owner_.ApplyEditOptions();
}

void CSite::on_ready_state(int state)
{
    if (ready_state_)
        ready_state_->OnChanged(*this, state);
}

// A success code passed in is recorded as E_FAIL, so a reported failure never reads as success.
void CSite::on_load_failed(hresult why) { load_failure_ = failed(why) ? why : E_FAIL; }

void CSite::on_event(event& e)
{
    if (events_)
        events_->Invoke(*this, e);
}

bool CSite::translate_accelerator(int key_code, bool, bool, bool)
{
    // Only Tab is taken; any other key returns false and goes on to the document.
    if (key_code != key_tab || !document_)
        return false;
    auto selection = document_->selection();
    if (!selection)
        return false;
    auto range = selection->create_range();
    if (!range)
        return false; // a control selection: the component's Tab
    // The four spaces replace the selected text. The key counts as handled only when the paste
    // succeeded.
    return succeeded(range->paste_html("&nbsp;&nbsp;&nbsp;&nbsp;"));
}

bool CSite::show_context_menu(point at)
{
    // Kept before anything else, since the owner's anchor lookup reads the last context-menu
    // point. Every path returns true, whether a menu was shown or not.
    context_point_ = at;
    if (owner_.GetAnchorNameAtPoint() != 0)
        return true; // a bookmark: no menu
    const auto* menus = owner_.menus();
    if (!menus)
        return true;
    auto menu = build_context_menu(*menus, owner_.document_kind(), owner_.edit_mode(), owner_.remove_redirect_link());
    if (menu)
        owner_.TrackContextMenu(*menu, owner_.client_to_screen(at));
    return true;
}

void CImpIDispatch::Invoke(CSite& site, event& e)
{
    // Other events leave before the try, untouched and not cancelled.
    switch (e.dispid) {
    case event_mouse_move:
    case event_mouse_down:
    case event_mouse_up:
    case event_key_down:
    case event_key_press:
    case event_control_select:
        break;
    default:
        return;
    }
    try {
        switch (e.dispid) {
        case event_mouse_move: {
            const auto screen = owner_.client_to_screen(e.client);
            owner_.OnEditorMouseMove(editor_mouse_flags(e.button, e.shift, e.ctrl), screen.x, screen.y);
            break;
        }
        case event_mouse_down:
        case event_mouse_up:
            owner_.OnEditorMouseButton();
            break;
        case event_key_down: {
            // Document kind 0 and 1 keep their numbers; any other kind is treated as the text
            // message (2).
            auto kind = static_cast<message_kind>(owner_.document_kind() == 0 ? 0 : owner_.document_kind() == 1 ? 1 : 2);
            // The default key handling is cancelled only when the editing document handled the
            // key.
            if (dispatch_key_down(site.pair(), kind, e.key_code, e.ctrl, e.shift, [this] { owner_.HandlePaste(); }))
                cancel(e);
            break;
        }
        case event_key_press:
            // Text typed over part of an object leaves the object whole; text typed at the
            // edge of a marked object goes beside it, not into its link.
            delete_across_object_edges(site.pair());
            step_out_at_object_edge(site.pair());
            break;
        case event_control_select: {
            auto* document = site.document();
            auto found = document ? document->element_from_point(e.client) : nullptr;
            // Clicking a picture or marquee does not select it as a control.
            if (found && (found->tag_name() == "IMG" || found->tag_name() == "MARQUEE"))
                cancel(e);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // An exception never leaves the handler; it is reported, and the event is cancelled so the
        // document does not act on it.
        owner_.ReportException(std::current_exception());
        cancel(e);
    }
}

void CImpIPropertyNotifySink::OnChanged(CSite& site, int state)
{
    static constexpr const char* lines[] = {"Doc ready state - uninitialized\n", "Doc ready state - loading...\n",
        "Doc ready state - loaded\n", nullptr, "Doc ready state - complete\n"};
    // State 3 has no line; states outside 0-4 are not traced.
    if (state >= 0 && state <= 4 && lines[state])
        TRACE_LOG("%s", lines[state]);
    // Everything below runs only at completion.
    if (state != 4)
        return;
    owner_.BeginWaitCursor();
    try {
        if (site.document()) {
            owner_.ApplyFrameFont();
            if (owner_.document_kind() != 0) {
                // A document without a path keeps no page beside it.
                auto path = owner_.document_path();
                // Needs a path and the owner's consent; the save's result is ignored.
                if (!path.empty() && site.document() && owner_.keeps_loaded_page())
                    (void)site.Save(companion_page_path(path), true);
            } else if (auto pair = site.pair(); pair.document && !has_edit_style(pair)) {
                add_edit_style(pair);
                // The editor's own style is no edit of the user's to undo.
                site.DoVerb(OLEIVERB_DISCARDUNDOSTATE);
            }
            owner_.OnPageComplete();
        }
    } catch (...) {
        // The wait cursor ends before the report, so the report is not shown under it.
        owner_.EndWaitCursor();
        owner_.ReportException(std::current_exception());
        return;
    }
    owner_.EndWaitCursor();
}

}
