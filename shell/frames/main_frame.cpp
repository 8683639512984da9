/*
 * The main (HTML) frame builds on the HTML-lite frame. It adds a form-elements bar, a line-style
 * palette and a status pane for the configuration name. It also runs program-wide work through its
 * window: timed deletion of temporary files, dial-up failure handling and broadcast dispatch.
 * OnCreate starts the deletion timer, and each of its ticks services the deletion queue. Files
 * that cannot be deleted are moved to the context's paths left for exit. The font command extends
 * the base's by writing the default font, colour and charset into the active page and then
 * dropping undo steps.
 */
#include "shell/frames/main_frame.h"

#include "broadcast/launch/form_creation_mode.h"
#include "core/log/trace_log.h"
#include "dialup/dialup_library.h"
#include "platform/strings/string_table.h"
#include "shell/customize/customize_sheet.h"
#include "shell/lite/lite_formatting.h"
#include "shell/splash.h"

#include <cstdio>

namespace shell {

using namespace platform::ui;

namespace {

constexpr unsigned IDS_SEND_FORM = 21083;     // "Send Form"
constexpr unsigned IDS_BROADCAST = 20051;     // "Broadcast"
constexpr unsigned IDS_LINE_STYLE = 33153;    // "Line Style"
constexpr unsigned IDS_DIAL_FAILED = 33120;
constexpr unsigned IDS_FORM_MODE_ON = 34012;
constexpr unsigned IDS_FORM_MODE_OFF = 34013;
constexpr std::size_t shown_name_characters = 30;
constexpr int set_fore_color_command = 38;
constexpr int dont_prompt = 2;

}

// Shortens a UTF-8 name to 30 characters and appends "...". For a 35-character name, cut is the
// byte offset of the 31st character. For 30 or fewer characters, cut stays 0 and the name is
// returned whole.
std::string shown_configuration_name(const std::string& name)
{
    std::size_t characters = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            continue; // a continuation byte belongs to the character before it
        if (characters == shown_name_characters) {
            cut = i;
            break;
        }
        ++characters;
    }
    if (cut == 0)
        return name;
    return name.substr(0, cut) + "...";
}

CMainFrame::CMainFrame(FrameServices& services) : CHTMLLiteWizardFrame(services)
{
    auto& router = commands();
    router.on_command(ID_CUSTOMIZE, [this](int) { OnCustomize(); });
    router.on_command(ID_VIEW_LINES, [this](int) { ToggleLinePalette(); });
    router.on_command(ID_VIEW_FORM_ELEMENTS, [this](int) { ToggleFormElements(); });
}

CMainFrame::~CMainFrame()
{
    DestroyWindow(); // while this class still answers its window's last messages
}

int CMainFrame::OnCreate()
{
    if (CHTMLLiteWizardFrame::OnCreate() == -1)
        return -1;
    // The timer is keyed to the window, so it starts only after the base has created it.
    queue().set_timer(window(), ID_DEFERRED_DELETION_TIMER, deferred_deletion_period);
    // The splash window is shown only in edit mode 0.
    if (context().edit_mode == 0)
        CSplashWnd::Show(context(), queue(), window());
    return 0;
}

bool CMainFrame::CreateFrameToolbars(int edit_mode)
{
    const auto& strings = this->strings();
    auto& format = format_bar();
    unsigned gripper = newer_look() ? CBRS_GRIPPER : 0;
    // Edit mode 2 loads the click-to formatting resource; every other mode loads the regular one.
    if (!CreateToolBar(format, AFX_IDW_FORMAT_BAR, edit_mode == 2 ? IDR_FORMATTING_CLICKTO : IDR_FORMATTING,
            TBSTYLE_FLAT | TBSTYLE_LIST, CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC | gripper, true)) {
        TRACE_LOG("Failed to create toolbar\n");
        return false;
    }
    format.SetWindowText("Format");
    // Each non-separator button autosizes, so the list-style bar can fit text labels such as the
    // one set next.
    for (int i = 0; i < format.button_count(); ++i) {
        if (!(format.button(i).style & TBSTYLE_SEP))
            format.SetButtonStyle(i, format.button(i).style | TBSTYLE_AUTOSIZE);
    }
    // In mode 0, button 0 is labelled "Send Form". In mode 1 it is labelled "Broadcast" and runs
    // save-and-send. Mode 2 keeps the resource's button.
    if (edit_mode == 0 || edit_mode == 1) {
        format.SetButtonText(0, strings.text(edit_mode == 0 ? IDS_SEND_FORM : IDS_BROADCAST));
        if (edit_mode == 1)
            format.SetButtonCommand(0, ID_SAVE_AND_SEND);
    }

    if (edit_mode == 0) {
        // The form-elements bar exists only in mode 0. A bar that fails to be made, or is made but
        // cannot join the rebar, is destroyed.
        if (CreateToolBar(form_elements_, AFX_IDW_FORM_ELEMENTS, IDR_FORMELEMENTS, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
                CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, true)
            && rebar().AddBar(form_elements_, !newer_look())) {
            form_elements_.SetButtonStyle(0, TBSTYLE_CHECK);
        } else {
            TRACE_LOG("Failed to create IDR_FORMELEMENTS toolbar\n");
            DestroyBar(form_elements_);
        }
    }

    // This override builds the format bar itself instead of calling the base's, so it adds the
    // boxes and the colour palette here.
    add_font_boxes();
    CreateFormatBar();

    if (CreateToolBar(line_palette_, AFX_IDW_LINE_PALETTE, IDR_LINE_STYLES, TBSTYLE_FLAT,
            CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC, false)) {
        line_palette_.SetWindowText(strings.text(IDS_LINE_STYLE));
        // The rules drop down below their button one under the other, as a list of them.
        for (int i = 0; i + 1 < line_palette_.button_count(); ++i)
            line_palette_.SetButtonState(i, line_palette_.button(i).state | TBSTATE_WRAP);
        line_palette_.float_at(0, 0);
        ShowControlBar(line_palette_, false);
    } else {
        // The frame goes on without the palette.
        TRACE_LOG("Failed to create toolbar\n");
    }
    TRACE_LOG("CMainFrame::CreateFrameToolbars() -- formatting toolbar %d, form elements %d, line styles %d, font "
              "colours %d\n",
        format.resource_id(), form_elements_.created() ? form_elements_.resource_id() : 0,
        line_palette_.created() ? line_palette_.resource_id() : 0,
        color_palette().created() ? color_palette().resource_id() : 0);
    return true;
}

bool CMainFrame::form_mode() const
{
    // The answer is false when the frame has no editing view.
    auto* view = services().active_view ? services().active_view(*this) : nullptr;
    return view && view->form_creation_mode();
}

std::string CMainFrame::GetMessageString(int id) const
{
    if (id == ID_FORM_CREATION_MODE) {
        const auto& text = strings().text(form_mode() ? IDS_FORM_MODE_ON : IDS_FORM_MODE_OFF);
        // Only the text before the first newline is shown. When there is no newline, find returns
        // npos and the whole string is kept.
        return text.substr(0, text.find('\n'));
    }
    return CHTMLLiteWizardFrame::GetMessageString(id);
}

std::string CMainFrame::GetToolTipText(int id) const
{
    if (id == ID_FORM_CREATION_MODE)
        return broadcast::CheckFormCreationMode(form_mode(), strings()).tooltip;
    return CHTMLLiteWizardFrame::GetToolTipText(id);
}

void CMainFrame::CheckFormCreationMode(bool on)
{
    // The button and the menu item both take their state from the same helper result. A missing
    // bar or menu item is skipped.
    const auto shown = broadcast::CheckFormCreationMode(on, strings());
    if (form_elements_.created())
        form_elements_.CheckButton(ID_FORM_CREATION_MODE, shown.pressed);
    if (auto* menu = GetMenu()) {
        if (auto* item = menu->find(ID_FORM_CREATION_MODE))
            item->checked = shown.checked;
    }
}

void CMainFrame::ActivateFrame()
{
    CHTMLLiteWizardFrame::ActivateFrame();
    CheckToolbarMenuItem(ID_VIEW_FORM_ELEMENTS, form_elements_.created() && form_elements_.visible());
}

void CMainFrame::ToggleFormElements()
{
    if (!form_elements_.created())
        return;
    bool show = !form_elements_.visible();
    ShowControlBar(form_elements_, show);
    CheckToolbarMenuItem(ID_VIEW_FORM_ELEMENTS, show);
}

void CMainFrame::ToggleLinePalette()
{
    if (!line_palette_.created())
        return;
    if (!line_palette_.visible()) {
        auto& format = format_bar();
        int button = format.CommandToIndex(ID_VIEW_LINES);
        if (button >= 0) {
            auto item = format.item_rect(button);
            auto bar = format.place();
            // The button's rectangle is shifted by the bar's position in the frame, converted to
            // screen coordinates, and the palette floats from its bottom-left corner.
            auto place = client_to_screen({bar.left + item.left, bar.top + item.top, bar.left + item.right,
                bar.top + item.bottom});
            line_palette_.float_at(place.left, place.bottom);
        }
    }
    ShowControlBar(line_palette_, !line_palette_.visible());
}

void CMainFrame::HideLinePalette()
{
    if (line_palette_.created())
        ShowControlBar(line_palette_, false);
}

void CMainFrame::OnCustomize()
{
    // Without configuration services the sheet cannot be built, so the command is only traced.
    if (!context().configuration) {
        TRACE_LOG("CMainFrame::OnCustomize() -- no configuration services\n");
        return;
    }
    CCustomizeSheet sheet(context().services.dialogs, context().services.ui, *context().configuration,
        context().current_config);
    // The status pane is refreshed only when the sheet closes with OK.
    if (sheet.DoModal() == IDOK)
        ShowConfigurationName();
}

void CMainFrame::ShowConfigurationName()
{
    auto shown = shown_configuration_name(context().current_config.GetName());
    TRACE_LOG("CMainFrame::ShowConfigurationName() - %s\n", shown.c_str());
    auto& bar = status();
    int pane = bar.CommandToIndex(ID_CONFIG_NAME_PANE);
    // A status bar without the configuration pane leaves nothing to update.
    if (pane < 0)
        return;
    bar.SetPaneText(pane, shown);
    // The pane is as wide as the shown text measured in the box font, Arial at height 13.
    bar.SetPaneInfo(pane, ID_CONFIG_NAME_PANE, services().fonts.text_width(box_font_face, -box_font_height, shown));
}

void CMainFrame::ApplyFontCommand()
{
    CHTMLLiteWizardFrame::ApplyFontCommand();
    auto* view = services().active_view ? services().active_view(*this) : nullptr;
    if (!view)
        return;
    const auto& settings = context().settings;
    // Without a chosen size the page keeps its own (0 points leaves sizes alone).
    const auto size = chosen_html_font_size(settings);
    // A default font never chosen (no face, no size) is no choice of the user's: the page
    // keeps its own font and text colour, as an imported page brought them.
    if (!settings.current_font.empty() || size) {
        // The face and point size go in as page style. The colour is then applied twice: as the
        // body's "#RRGGBB" text colour and as a foreground-colour command that does not prompt.
        view->apply_page_font(chosen_font_points(settings), settings.current_font);
        auto colour = static_cast<std::uint32_t>(settings.color);
        view->set_body_text_color(html_colour(colour));
        view->exec_editing_command(set_fore_color_command, static_cast<std::int32_t>(colour), dont_prompt);
    }
    // An empty charset setting leaves the page's own charset.
    if (!settings.doc_charset.empty())
        view->set_page_charset(settings.doc_charset);
    // The page's font and colours, like the base's, are no edit for Undo to take back.
    view->discard_undo_state();
}

void CMainFrame::add_deferred_deletion(std::chrono::milliseconds delay, std::string path)
{
    // Each path is queued with a due time taken from the context clock plus the delay, and is
    // looked at on the deletion timer's ticks.
    deletions_.add(context().services.clock.now() + delay, std::move(path));
}

void CMainFrame::OnTimer(std::uintptr_t timer)
{
    // The base sees every timer first; only the deletion timer goes further here.
    CHTMLLiteWizardFrame::OnTimer(timer);
    if (timer != ID_DEFERRED_DELETION_TIMER)
        return;
    auto outcome = deletions_.service(context().services.clock.now());
    // Paths that could not be deleted are not retried by the queue. They are added to the
    // context's temporary paths instead.
    for (auto& [path, reason] : outcome.undeletable) {
        TRACE_LOG("CMainFrame::OnTimer() -- cannot delete %s: %s; left for the exit\n", path.c_str(), reason.c_str());
        context().temporary_paths.add(path);
    }
}

bool CMainFrame::IsBroadcastRunning(bool activate)
{
    // A dialog that still exists but has finished counts as not running.
    if (!broadcast_dialog_ || broadcast_dialog_->finished())
        return false;
    if (activate)
        broadcast_dialog_->bring_to_front();
    return true;
}

void CMainFrame::DispatchBroadcast(broadcast::broadcast_ref job)
{
    // Without a dispatcher, the user is told and the job is dropped.
    if (!services().dispatcher) {
        TRACE_LOG("CMainFrame::DispatchBroadcast() -- no broadcast launch\n");
        context().services.ui.message_box("Broadcasting is not available in this build.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    services().dispatcher->DispatchBroadcast(std::move(job));
}

std::intptr_t CMainFrame::WindowProc(const platform::threads::message& received)
{
    // A dial-progress message counts as a failure only when lparam is non-zero; with zero, it
    // passes on to the base.
    if (received.id == WM_DIAL_PROGRESS && received.lparam != 0) {
        OnDialFailure();
        return 0;
    }
    if (received.id == WM_BROADCAST_END) {
        // The message is consumed even when there is no dial-up library.
        if (services().dialup)
            services().dialup->GoIdle(0);
        return 0;
    }
    return CHTMLLiteWizardFrame::WindowProc(received);
}

void CMainFrame::OnDialFailure()
{
    // The message box comes first, so it appears even without a dial-up library.
    context().services.ui.message_box(IDS_DIAL_FAILED, MB_OK | MB_ICONEXCLAMATION);
    auto* dialup = services().dialup;
    if (!dialup)
        return;
    dialup->GoIdle(1);
    // A non-zero answer from the dialing dialog starts a new dial from this window.
    if (dialup->ShowDialingDlg(window()) != 0)
        dialup->Dial(window());
}

void CMainFrame::PostNcDestroy()
{
    // The broadcast dialog is closed before the base's clean-up, and the pointer is cleared so
    // IsBroadcastRunning then answers false.
    if (broadcast_dialog_) {
        broadcast_dialog_->destroy_window();
        broadcast_dialog_ = nullptr;
    }
    CHTMLLiteWizardFrame::PostNcDestroy();
}

}
