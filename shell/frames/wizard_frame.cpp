/*
 * Frame window for wizard documents: the constructor wires help and bar-toggle commands, OnCreate
 * builds the status bar, toolbars and rebar, and ActivateFrame hands the active document a close
 * handler that closes the frame with it. A user close runs OnClose, which lets the document veto
 * through PreCloseFrame before CloseDocumentFrame destroys the views, closes the document and
 * destroys the window; the destructor empties the handler again. WindowProc turns download status
 * messages into a running count shown in a status pane. It takes completed results from the shared
 * download_results map and hands them to the active view only when the view's document serial
 * matches. PreTranslateMessage maps Ctrl+letter and Ctrl+digit keys to menu commands by reading
 * the shortcut text in menu labels.
 */
#include "shell/frames/wizard_frame.h"

#include "core/log/trace_log.h"
#include "editing/document/editing_commands.h"
#include "platform/gfx/bitmap.h"
#include "platform/strings/string_table.h"
#include "platform/ui/image_list.h"
#include "shell/documents/wizard_doc.h"
#include "shell/view/wizard_view.h"

#include <algorithm>
#include <filesystem>

namespace shell {

using namespace platform::ui;

namespace {

// The object kind a completion message finishes.
int kind_of(std::uint32_t message)
{
    // OnObjectDownloaded treats 2 as a pulled file and 3 as a click-to picture, and looks up every
    // other kind in the ordinary picture map; messages not listed here give -1.
    switch (message) {
    case WM_PICTURE_DOWNLOADED:
        return 0;
    case WM_PULLFILE_DOWNLOADED:
        return 2;
    case WM_CLICKTO_PICTURE_DOWNLOADED:
        return 3;
    case WM_HYPERLINK_PICTURE_DOWNLOADED:
        return 4;
    case WM_MAILTO_PICTURE_DOWNLOADED:
        return 5;
    case WM_SENDFRIEND_PICTURE_DOWNLOADED:
        return 6;
    default:
        return -1;
    }
}

// Key code passed to the queue's key_state to test whether Control is held.
constexpr int key_ctrl = 17;

// The command of a menu item (here or in a submenu) whose label shows that Ctrl key.
int accelerator_command(const MenuModel& menu, const std::string& shortcut)
{
    // Searches depth-first and returns the first match; for example, an item labelled
    // "Copy\tCtrl+C" matches the shortcut "Ctrl+C", since the whole text after the first tab must
    // be equal. Items with a submenu are only searched into, and 0 means not found, so items with
    // id 0 are skipped.
    for (const auto& item : menu.items()) {
        if (item.submenu) {
            if (int found = accelerator_command(*item.submenu, shortcut))
                return found;
            continue;
        }
        auto tab = item.text.find('\t');
        if (item.id != 0 && tab != std::string::npos && item.text.compare(tab + 1, std::string::npos, shortcut) == 0)
            return item.id;
    }
    return 0;
}

// Help command ids that the constructor routes to the help service.
constexpr int ID_HELP_FINDER = 57667;
constexpr int ID_CONTEXT_HELP = 57669;
constexpr int ID_HELP_COMMAND = 57670;
constexpr int ID_DEFAULT_HELP = 57671;

}

CWizardFrame::CWizardFrame(FrameServices& services)
    : FrameWnd(services.queue, services.context.services.ui.strings(), services.menus), services_(services),
      rebar_(services.context.services.ui.strings())
{
    // The route is set before any handler is registered, so the router below is the frame's own.
    set_route(services.route);
    set_status_bar(&status_bar_);
    auto& router = commands();
    router.on_command(ID_VIEW_MAIN_TOOLBAR, [this](int) { ToggleMainToolbar(); });
    router.on_command(ID_VIEW_STATUS_BAR, [this](int) { ToggleStatusBar(); });
    router.on_command(ID_HELP_FINDER, [this](int) { context().services.ui.help(0); });
    router.on_command(ID_DEFAULT_HELP, [this](int) { context().services.ui.help(0); });
    // Context help uses the frame's resource id as the topic and shows it as a popup, while the
    // help command uses the same id with the default style.
    router.on_command(ID_CONTEXT_HELP, [this](int) { context().services.ui.help(static_cast<int>(resource_id()), help_style::popup); });
    router.on_command(ID_HELP_COMMAND, [this](int) { context().services.ui.help(static_cast<int>(resource_id())); });
}

CWizardFrame::~CWizardFrame()
{
    // The document may outlive the frame: its close no longer reaches here.
    if (auto* document = dynamic_cast<CWizardDoc*>(GetActiveDocument()))
        document->set_close_handler({});
    // The handler is emptied before the window is destroyed, so a document that outlives the frame
    // never calls back into it.
    DestroyWindow();
}

bool CWizardFrame::LoadFrame(unsigned resource_id)
{
    if (!FrameWnd::LoadFrame(resource_id))
        return false;
    TRACE_LOG("CWizardFrame::LoadFrame() -- XP-style menu bar of frame %u\n", resource_id);
    // The menu bar gets the menu-look styling only when a menu look is configured; without one the
    // frame loads unchanged.
    if (auto* look = context().menu_look.get())
        look->menus().PrepareMenuBar(window(), GetMenu());
    return true;
}

bool CWizardFrame::CreateToolBar(ToolBar& bar, int id, int resource, unsigned style, unsigned bar_style, bool visible)
{
    // The Windows version is given to the toolbar before creation, so it can take effect on the
    // new toolbar.
    if (auto* xp = dynamic_cast<widgets::CToolBarXP*>(&bar))
        xp->set_windows_version(services_.windows_version);
    if (!CreateBar(bar, id, style, bar_style, visible) || !bar.LoadToolBar(services_.toolbars.find(resource)))
        return false;
    // The buttons' images: a strip of one picture per button with an image, 16 pixels high
    // and as wide as the strip gives each (16, or the line-style palette's rules).
    const auto path = context().services.locations.resources + "/talverin/bitmaps/toolbar-" + std::to_string(resource) + ".png";
    // The strip holds as many pictures as the highest image index plus one; for example, buttons
    // with images 0, 1 and 4 give 5 pictures, and an 80-pixel strip gives each picture 16 pixels.
    int pictures = 0;
    for (const auto& button : bar.buttons())
        pictures = std::max(pictures, button.image + 1);
    // A missing PNG or a toolbar whose buttons have no images only logs; the toolbar is still
    // created and true is returned.
    if (auto strip = platform::gfx::bitmap::load_png(path); strip && pictures > 0)
        bar.SetImageList(std::make_shared<const platform::ui::ImageList>(*strip, strip->width() / pictures));
    else
        TRACE_LOG("CWizardFrame::CreateToolBar() -- no images for toolbar %d\n", resource);
    return true;
}

int CWizardFrame::OnCreate()
{
    if (FrameWnd::OnCreate() == -1)
        return -1;
    xp_menus_ = true;
    if (auto* look = context().menu_look.get())
        look->menus().EnableMenuStyle(window(), true);

    const auto& strings = this->strings();
    // The status bar is created first; any bar that fails makes OnCreate return -1, which fails
    // the frame's creation.
    if (!CreateBar(status_bar_, AFX_IDW_STATUS_BAR, 0, CBRS_ALIGN_BOTTOM, true)) {
        TRACE_LOG("Failed to create status bar\n");
        return -1;
    }
    const std::vector<int> panes {ID_SEPARATOR, ID_DOWNLOAD_STATUS_PANE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
        ID_INDICATOR_SCRL, ID_CONFIG_NAME_PANE};
    std::vector<std::string> texts;
    for (int pane : panes)
        texts.push_back(pane == ID_SEPARATOR ? strings.text(AFX_IDS_IDLEMESSAGE) : strings.text(static_cast<unsigned>(pane)));
    status_bar_.SetIndicators(panes, texts);
    // The download pane starts blank and only OnDownloadStatus fills it.
    status_bar_.SetPaneText(status_bar_.CommandToIndex(ID_DOWNLOAD_STATUS_PANE), "");

    if (context().remove_redirect_link) {
        if (auto* menu = GetMenu()) {
            if (auto* insert = find_submenu(*menu, strings.text(IDS_INSERT_MENU)))
                insert->delete_by_id(ID_INSERT_REDIRECTION_LINK);
        }
    }

    // A frame loaded with resource id 0 falls back to the main frame's toolbar.
    int toolbar = resource_id() == 0 ? IDR_MAINFRAME : static_cast<int>(resource_id());
    if (!CreateToolBar(main_toolbar_, AFX_IDW_TOOLBAR, toolbar, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
            CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, true)) {
        TRACE_LOG("Failed to create toolbar\n");
        return -1;
    }
    main_toolbar_.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    main_toolbar_.SetWindowText("Main Toolbar");

    if (!CreateToolBar(image_toolbar_, AFX_IDW_IMAGE_TOOLBAR, IDR_IMAGE_TOOLBAR, TBSTYLE_FLAT, CBRS_ALIGN_TOP, false)) {
        TRACE_LOG("Failed to create temp toolbar\n");
        return -1;
    }
    // The image toolbar is created hidden, and only the main toolbar goes into the rebar below.
    ShowControlBar(image_toolbar_, false);

    // The rebar is created with CBRS_HIDE_INPLACE, which is only removed once the frame's extra
    // toolbars exist.
    if (!CreateBar(rebar_, AFX_IDW_REBAR, RBS_BANDBORDERS, CBRS_ALIGN_TOP | CBRS_HIDE_INPLACE, true)
        || !rebar_.AddBar(main_toolbar_, !newer_look())) {
        TRACE_LOG("Failed to create rebar\n");
        return -1;
    }

    // This is the hook for the frame's extra toolbars; the edit mode is passed so the choice can
    // depend on it, and a false result fails the creation.
    if (!CreateFrameToolbars(context().edit_mode))
        return -1;
    rebar_.set_bar_style(rebar_.bar_style() & ~CBRS_HIDE_INPLACE);
    RecalcLayout();
    TRACE_LOG("CWizardFrame::OnCreate() -- status bar of %zu panes, main toolbar %d, image toolbar %d, rebar of %zu "
              "bands\n",
        status_bar_.panes().size(), main_toolbar_.resource_id(), image_toolbar_.resource_id(), rebar_.bands().size());
    return 0;
}

bool CWizardFrame::CreateFrameToolbars(int)
{
    // The base frame adds no extra toolbars and ignores the edit mode.
    return true;
}

MenuModel* CWizardFrame::view_menu() const
{
    auto* menu = GetMenu();
    // The View menu is found by its label from the string table, so it yields nullptr when there
    // is no menu or the label does not match.
    return menu ? find_submenu(*menu, strings().text(IDS_VIEW_MENU)) : nullptr;
}

MenuModel* CWizardFrame::toolbar_menu() const
{
    auto* view = view_menu();
    return view ? find_submenu(*view, strings().text(IDS_TOOLBAR_MENU)) : nullptr;
}

void CWizardFrame::CheckToolbarMenuItem(int id, bool checked)
{
    if (auto* toolbars = toolbar_menu()) {
        if (auto* item = toolbars->find(id))
            item->checked = checked;
    }
}

void CWizardFrame::ActivateFrame()
{
    // "Save and Exit" and "Cancel and Exit" close the document with its frame.
    if (auto* document = dynamic_cast<CWizardDoc*>(GetActiveDocument()))
        document->set_close_handler([this] { CloseDocumentFrame(); });
    FrameWnd::ActivateFrame();
    RecalcLayout();
    if (auto* view = view_menu()) {
        // The status bar item is checked unconditionally here, while the toolbar item follows
        // whether the main toolbar exists and is shown.
        if (auto* item = view->find(ID_VIEW_STATUS_BAR))
            item->checked = true;
    }
    CheckToolbarMenuItem(ID_VIEW_MAIN_TOOLBAR, main_toolbar_.created() && main_toolbar_.visible());
    // The frame's active view takes the keyboard when the frame comes forward, so what the
    // user types goes to the page, not to the first box of a toolbar.
    if (window())
        queue().post(window(), WM_FOCUS_DOCUMENT, 0, 0);
}

void CWizardFrame::ToggleMainToolbar()
{
    // Each toggle flips the bar's current visibility and keeps its menu check in step with it.
    bool show = !main_toolbar_.visible();
    ShowControlBar(main_toolbar_, show);
    CheckToolbarMenuItem(ID_VIEW_MAIN_TOOLBAR, show);
}

void CWizardFrame::ToggleStatusBar()
{
    bool show = !status_bar_.visible();
    ShowControlBar(status_bar_, show);
    if (auto* view = view_menu()) {
        if (auto* item = view->find(ID_VIEW_STATUS_BAR))
            item->checked = show;
    }
}

void CWizardFrame::ApplyFontCommand()
{
    // Nothing happens when no active-view provider is installed or it finds no view.
    auto* view = services_.active_view ? services_.active_view(*this) : nullptr;
    if (!view)
        return;
    const auto& settings = context().settings;
    // Without a chosen HTML font size, the size is passed as unset; after applying the font, the
    // view's undo state is discarded.
    view->apply_browser_font(settings.current_font, chosen_html_font_size(settings).value_or(editing::font_size_unset));
    view->discard_undo_state();
}

void CWizardFrame::CleanUpDocumentFile(const std::string& path)
{
    // Files are deleted only when a doc_file_exists check is installed and reports false for this
    // frame's kind; a missing check keeps everything.
    if (!services_.doc_file_exists || services_.doc_file_exists(frame_kind()))
        return;
    // The companion file is the same path with an .htm extension; for example, scratch.quorbis_txt
    // also takes scratch.htm with it.
    std::filesystem::path htm(path);
    htm.replace_extension(".htm");
    for (const std::string& doomed : {path, htm.string()}) {
        // Each path is deleted only when a working-folder check is installed and accepts it, so
        // the user's own files outside that folder stay.
        if (!services_.in_working_folder || !services_.in_working_folder(doomed)) {
            TRACE_LOG("CWizardFrame::CleanUpDocumentFile() -- not in the working folder, kept: %s\n", doomed.c_str());
            continue;
        }
        std::error_code error;
        // remove reports false with no error for a file that is already gone, so only real
        // failures are logged.
        if (!std::filesystem::remove(doomed, error) && error)
            TRACE_LOG("CWizardFrame::CleanUpDocumentFile() -- cannot delete %s: %s\n", doomed.c_str(),
                error.message().c_str());
    }
}

bool CWizardFrame::OnClose()
{
    // Either check can veto; PreCloseFrame is where a changed document asks to save, and Cancel
    // there keeps the frame open.
    if (!may_close())
        return false;
    if (auto* document = GetActiveDocument(); document && !document->PreCloseFrame())
        return false;
    CloseDocumentFrame();
    return true;
}

void CWizardFrame::CloseDocumentFrame()
{
    auto* document = GetActiveDocument();
    if (auto* wizard = dynamic_cast<CWizardDoc*>(document)) {
        // The handler is emptied first, so a close raised from the document cannot call back into
        // this method while the frame is tearing down.
        wizard->set_close_handler({});
        wizard->PreCloseFrame(frame_kind());
    }
    // Views are destroyed before the document closes, and the window is destroyed last.
    DestroyViews();
    if (document)
        document->OnCloseDocument();
    DestroyWindow();
}

void CWizardFrame::DestroyViews()
{
    // The list holds the document's views plus the active view when it is not already among them,
    // so each view is destroyed once per call, and views that are not CWizardView are skipped.
    std::vector<platform::ui::View*> views;
    if (auto* document = GetActiveDocument())
        views = document->views();
    if (auto* active = GetActiveView(); active && std::find(views.begin(), views.end(), active) == views.end())
        views.push_back(active);
    for (auto* view : views) {
        if (auto* wizard = dynamic_cast<CWizardView*>(view))
            wizard->OnDestroy();
    }
}

bool CWizardFrame::PreTranslateMessage(const platform::ui::message& msg)
{
    // Only key-down messages with Control held and a key in A-Z or 0-9 are considered; anything
    // else is left for normal handling.
    if (msg.id != platform::ui::WM_KEYDOWN && msg.id != platform::ui::WM_SYSKEYDOWN)
        return false;
    const auto key = msg.wparam;
    if (!queue().key_state(key_ctrl) || !((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
        return false;
    auto* menu = GetMenu();
    // The key code is used as its character, so the key C with Control held looks for a label
    // ending in "Ctrl+C".
    int command = menu ? accelerator_command(*menu, std::string("Ctrl+") + static_cast<char>(key)) : 0;
    // The key counts as handled only when a menu command was found and OnCommand accepted it.
    return command != 0 && OnCommand(command);
}

void CWizardFrame::SetMessageText(const std::string& text)
{
    // Pane 0 is the separator pane that holds the idle message, and nothing is written before the
    // status bar exists.
    if (status_bar_.created())
        status_bar_.SetPaneText(0, text);
}

void CWizardFrame::ApplyFontCommand(CWizardView& view)
{
    // The font goes on the page of the view that asks, active or not yet.
    auto* active = GetActiveView();
    // The asking view is made active for the call and the previous active view is restored both on
    // return and when an exception passes through.
    SetActiveView(&view);
    try {
        ApplyFontCommand();
    } catch (...) {
        SetActiveView(active);
        throw;
    }
    SetActiveView(active);
}

std::optional<platform::ui::rect> CWizardFrame::view_area() const
{
    // With no window there is no screen area, so callers get nullopt.
    if (window() == 0)
        return std::nullopt;
    return client_to_screen(view_place());
}

void CWizardFrame::CloseFrame()
{
    // A view that could not be made ready closes its frame. A frame that already shows a
    // document closes as the user's close does: that document is asked first, so its
    // changes never go unasked.
    if (GetActiveDocument())
        OnClose();
    else
        DestroyWindow();
}

std::intptr_t CWizardFrame::WindowProc(const platform::threads::message& received)
{
    switch (received.id) {
    case platform::ui::WM_DESTROY:
        // Views are destroyed before the base frame handles the destroy message.
        DestroyViews();
        return FrameWnd::WindowProc(received);
    case WM_COMMANDHELP:
        // Command help requests are swallowed with a result of 0.
        return 0;
    case WM_DOWNLOAD_STATUS:
        OnDownloadStatus(received.wparam);
        return 0;
    case WM_PICTURE_DOWNLOADED:
    case WM_PULLFILE_DOWNLOADED:
    case WM_CLICKTO_PICTURE_DOWNLOADED:
    case WM_HYPERLINK_PICTURE_DOWNLOADED:
    case WM_MAILTO_PICTURE_DOWNLOADED:
    case WM_SENDFRIEND_PICTURE_DOWNLOADED:
        // The message's wparam carries the object id, narrowed to 32 bits.
        OnObjectDownloaded(received.id, static_cast<std::int32_t>(received.wparam));
        return 0;
    case WM_FOCUS_DOCUMENT:
        if (auto* view = services_.active_view ? services_.active_view(*this) : nullptr)
            view->focus_document();
        return 0;
    default:
        // The menu look gets first chance at any other message, and its answer, when it gives one,
        // replaces the base handling.
        if (auto* look = context().menu_look.get()) {
            if (auto answer = look->menus().OnFrameMessage(*this, received, toolbars()))
                return *answer;
        }
        return FrameWnd::WindowProc(received);
    }
}

void CWizardFrame::OnSize(int width, int height)
{
    FrameWnd::OnSize(width, height);
    if (!rebar_.created())
        return;
    // Each band is maximized while the rebar is hidden, and the rebar is shown again only if it
    // was visible.
    for (std::size_t band = 0; band < rebar_.bands().size(); ++band) {
        queue().show_window(rebar_.window(), false);
        rebar_.MaximizeBand(band);
        queue().show_window(rebar_.window(), rebar_.visible());
    }
}

void CWizardFrame::OnDownloadStatus(std::uintptr_t string_id)
{
    // Several downloads run at once: the text stays until the last of them has ended.
    if (string_id != 0)
        ++running_downloads_;
    else if (running_downloads_ > 0)
        --running_downloads_;
    int pane = status_bar_.CommandToIndex(ID_DOWNLOAD_STATUS_PANE);
    // The count is updated even when the status bar has no download pane.
    if (pane < 0)
        return;
    if (string_id != 0)
        status_bar_.SetPaneText(pane, strings().text(static_cast<unsigned>(string_id)));
    else if (running_downloads_ == 0)
        status_bar_.SetPaneText(pane, "");
}

void CWizardFrame::OnObjectDownloaded(std::uint32_t message, std::int32_t id)
{
    auto* view = services_.active_view ? services_.active_view(*this) : nullptr;
    if (!view)
        return; // the result waits in its map for a view that can place it
    int kind = kind_of(message);
    auto& results = context().download_results;
    // Object ids start over with every document: a result started for another document
    // would land in this one's element of the same id.
    auto of_this_document = [&](const CDownloadedObject& result) {
        if (result.document_serial == view->document_serial())
            return true;
        TRACE_LOG("CWizardFrame::OnObjectDownloaded() -- download %d of another document dropped\n", id);
        return false;
    };
    // Pulled files have their own map and carry both a picture path and a file path for the view.
    if (kind == 2) {
        auto found = results.find_pullfile(id);
        if (!found)
            return;
        if (!of_this_document(*found)) {
            // A result of another document is erased rather than kept, so it cannot reach a later
            // element with the same id.
            results.erase_pullfile(id);
            return;
        }
        view->PutDownloadedFile(kind, id, found->local_picture_path, found->local_pullfile_path);
        results.erase_pullfile(id);
        return;
    }
    // Click-to pictures have their own map; every other kind, including unknown ones, is looked up
    // among ordinary pictures.
    auto which = kind == 3 ? DownloadResults::pictures::clickto : DownloadResults::pictures::ordinary;
    auto found = results.find_picture(which, id);
    if (!found)
        return;
    if (!of_this_document(*found)) {
        results.erase_picture(which, id);
        return;
    }
    // Pictures have no second file, so an empty path is passed.
    view->PutDownloadedFile(kind, id, found->local_path, {});
    results.erase_picture(which, id);
}

}
