/*
 * The HTML-lite editor view. A timer drives a hover tip over hyperlinks and click-tos, which is
 * made in OnInitialUpdate and destroyed in OnDestroy before the base view. Formatting, font-colour
 * and background-colour commands are routed to the editing document, and failures become com_error
 * exceptions. The view also makes the lite body from the page for saving, shows a lite preview,
 * and chooses the first page to load. install_lite_document registers this view and
 * CHTMLLiteWizardDoc as the factories of document kind 1. menu_open_ suppresses the tip while a
 * context menu is tracked.
 */
#include "shell/lite/html_lite_wizard_view.h"

#include "core/log/trace_log.h"
#include "editing/document/editing_commands.h"
#include "platform/com/com_error.h"
#include "platform/ui/sys_colors.h"
#include "shell/app_context.h"
#include "shell/documents/body_twin.h"
#include "shell/documents/page_bodies.h"
#include "shell/documents/talverin_doc_manager.h"
#include "shell/documents/wizard_doc.h"
#include "shell/frames/html_lite_wizard_frame.h"
#include "shell/lite/html_lite_wizard_doc.h"
#include "shell/lite/lite_formatting.h"
#include "shell/lite/object_commands.h"
#include "shell/lite/object_identity.h"
#include "shell/lite/pointed_object.h"
#include "shell/lite/view_page_choice.h"
#include "shell/view/preview/shown_preview.h"
#include "widgets/color_menu.h"
#include "widgets/custom_color_picker.h"

namespace shell {

namespace {

using platform::com::com_error;
using platform::com::failed;

constexpr unsigned IDS_LITE_PREVIEW_TITLE = 20026; // "HTML-Lite Document Preview"
constexpr unsigned IDS_TIP_HYPERLINK = 1169;       // "Hyperlink"
constexpr unsigned IDS_TIP_CLICKTO = 1170;         // "Clickto"

// Turns a failing result into a com_error, so a command stops at its first failed editing call.
void throw_if_failed(html::hresult hr)
{
    if (failed(hr))
        throw com_error(hr);
}

// The window text colour is the automatic entry of the font-colour table, both when applying a
// colour and when checking which menu item matches.
std::uint32_t window_text_colour()
{
    return platform::gfx::colorref_of(platform::ui::system_colors().GetSysColor(platform::ui::COLOR_WINDOWTEXT));
}

}

CHTMLLiteWizardView::CHTMLLiteWizardView(AppContext& context, CTalverinDocManager* manager) : CWizardView(context, manager)
{
    register_commands();
}

bool CHTMLLiteWizardView::OnInitialUpdate()
{
    if (!CWizardView::OnInitialUpdate())
        return false;
    auto& ui = context().services.ui;
    auto* queue = ui.ui_queue();
    const auto* text = context().services.text;
    // Without a queue or text service the view simply has no tip, and a second call does not make
    // another tip.
    if (!queue || !text || tip_)
        return true;
    auto tip = std::make_unique<widgets::CWizardToolTip>(*queue, ui.strings(), *text);
    auto timers = std::make_unique<platform::ui::TimerWindow>(*queue, [this](std::uintptr_t timer) { OnTimer(timer); });
    // If either the tip window or its timer cannot be made, both are discarded and the view keeps
    // working without tips.
    if (!tip->Create() || !timers->SetTimer(tip_timer, tip_period)) {
        TRACE_LOG("CHTMLLiteWizardView::OnInitialUpdate() -- no hover tip: its window could not be made\n");
        return true;
    }
    tip_ = std::move(tip);
    timers_ = std::move(timers);
    return true;
}

void CHTMLLiteWizardView::OnDestroy()
{
    // The timers go first, then the tip they drive, then the base view.
    timers_.reset();
    tip_.reset();
    CWizardView::OnDestroy();
}

void CHTMLLiteWizardView::OnEditorMouseMove(int key_flags, int x, int y)
{
    CWizardView::OnEditorMouseMove(key_flags, x, y);
    // Only the position is recorded; the timer decides later whether a tip shows there.
    if (tip_)
        tip_->SetPosition({x, y});
}

void CHTMLLiteWizardView::OnEditorMouseButton()
{
    if (tip_)
        tip_->ShowTip(0);
}

void CHTMLLiteWizardView::TrackContextMenu(const platform::ui::MenuModel& menu, html::point screen)
{
    if (tip_)
        tip_->ShowTip(0);
    // The closing guard clears menu_open_ when the base call returns or throws, so tips resume
    // after the menu.
    menu_open_ = true;
    struct closing {
        bool& open;
        ~closing() { open = false; }
    } closed_after {menu_open_};
    CWizardView::TrackContextMenu(menu, screen);
}

void CHTMLLiteWizardView::OnTimer(std::uintptr_t timer)
{
    if (timer != tip_timer || !tip_ || menu_open_)
        return;
    const auto area = view_area();
    auto* queue = context().services.ui.ui_queue();
    const auto* frame = GetParentFrame();
    // The anchor is moved into view coordinates. For example, anchor (150, 90) with the area at
    // left 100, top 50 gives (50, 40), which is inside when the area is wider than 50 and taller
    // than 40.
    const html::point at {tip_->anchor().x - (area ? area->left : 0), tip_->anchor().y - (area ? area->top : 0)};
    const bool inside = area && at.x >= 0 && at.y >= 0 && at.x < area->width() && at.y < area->height();
    // The tip is also hidden when the frame is not the foreground window.
    if (!inside || !queue || !frame || queue->foreground_window() != frame->frame_window()) {
        // Only a shown tip is hidden: a screen is not told of the hidden one at every tick.
        if (queue && queue->is_visible(tip_->window()))
            tip_->ShowTip(0);
        return;
    }
    // The tip shows only once the mouse has rested a whole period.
    if (tip_->reshow()) {
        tip_->clear_reshow();
        return;
    }
    // Only hyperlinks and click-tos show a tip; other objects leave the tip as it is.
    const auto kind = object_at(GetHTMLDocument(), at).id.kind;
    if (kind == core::hyperlink)
        tip_->ShowTip(1, IDS_TIP_HYPERLINK);
    else if (kind == core::clickto)
        tip_->ShowTip(1, IDS_TIP_CLICKTO);
}

void CHTMLLiteWizardView::register_commands()
{
    auto& router = commands();
    // Each command is registered over a range of ids, and the handler receives the id that was
    // chosen.
    router.on_command(ID_FORMAT_BOLD, ID_FORMAT_DECREASE_INDENT, [this](int id) { OnFormatCommand(id); });
    router.on_update(ID_FORMAT_BOLD, ID_FORMAT_NUMBERED_LIST, [this](platform::ui::CmdUI& ui) { OnUpdateFormatCommand(ui); });
    router.on_command(ID_COLOR_AUTOMATIC, ID_COLOR_MORE, [this](int id) { OnFontColour(id); });
    router.on_update(ID_COLOR_AUTOMATIC, ID_COLOR_MORE, [this](platform::ui::CmdUI& ui) { OnUpdateFontColour(ui); });
    router.on_command(ID_BACK_COLOR_FIRST, ID_BACK_COLOR_MORE, [this](int id) { OnBackgroundColour(id); });
    router.on_update(ID_BACK_COLOR_FIRST, [](platform::ui::CmdUI& ui) { ui.Enable(); });
    router.on_command(ID_FORMATTING_MARKS, [this](int) { OnFormattingMarks(); });
    router.on_update(ID_FORMATTING_MARKS, [this](platform::ui::CmdUI& ui) { ui.SetCheck(first_display_option()); });
    router.on_command(ID_LINE_BREAK, [this](int) { InsertLineBreak(); });
    router.on_command(ID_LITE_PREVIEW, [this](int) { ShowLitePreview(); });
    // Object and identity commands are added to the same router as this view's own commands.
    register_object_commands(*this, context(), manager());
    register_identity_commands(*this, context(), manager());
}

void CHTMLLiteWizardView::OnFormatCommand(int id)
{
    // An id without a matching component command does nothing.
    if (auto command = formatting_component_command(id))
        throw_if_failed(ExecCommand(*command, nullptr, nullptr, false));
}

void CHTMLLiteWizardView::OnUpdateFormatCommand(platform::ui::CmdUI& ui)
{
    auto pair = GetHTMLDocument();
    auto command = formatting_component_command(ui.id);
    // Without a document, a command target or a component command, the item's state is left
    // unchanged.
    if (!pair.document || !pair.target || !command)
        return;
    // Bold is checked against every tag from the selection up to the root, and heading_blocks_bold
    // decides from that list whether bold is unavailable.
    if (ui.id == ID_FORMAT_BOLD) {
        std::vector<std::string> tags;
        std::shared_ptr<html::text_range> range;
        html::element_ptr parent;
        if (editing::get_selection_range(pair, range, parent)) {
            // A text selection gives its range; the walk starts at the range's parent element.
            if (!parent && range)
                parent = range->parent_element();
            for (auto element = parent; element; element = element->parent())
                tags.push_back(element->tag_name());
        }
        if (heading_blocks_bold(tags)) {
            ui.SetCheck(false);
            ui.Enable(false);
            return;
        }
    }
    std::uint32_t flags = 0;
    // A latched command shows as checked and an enabled command as enabled; a failed query leaves
    // both unchanged.
    if (failed(pair.target->query_status(html::edit_command_group, *command, flags)))
        return;
    ui.SetCheck((flags & html::OLECMDF_LATCHED) != 0);
    ui.Enable((flags & html::OLECMDF_ENABLED) != 0);
}

void CHTMLLiteWizardView::OnFontColour(int id)
{
    std::uint32_t colour = 0;
    // More opens the picker starting at black (0).
    if (id == ID_COLOR_MORE) {
        auto chosen = choose_colour(0);
        if (!chosen)
            return;
        colour = *chosen;
    } else {
        // An id missing from the table is ignored.
        const auto table = font_colour_table(window_text_colour());
        auto found = table.find(id);
        if (found == table.end())
            return;
        colour = found->second;
    }
    const html::value in(static_cast<std::int32_t>(colour));
    throw_if_failed(ExecCommand(static_cast<int>(html::command::fore_color), &in, nullptr, false));
}

void CHTMLLiteWizardView::OnUpdateFontColour(platform::ui::CmdUI& ui)
{
    if (!site() || !site()->document())
        return;
    // Asking with -1 returns the current colour; a non-integer answer or -1 leaves the check
    // unchanged.
    const html::value in(std::int32_t {-1});
    html::value out;
    if (failed(ExecCommand(static_cast<int>(html::command::fore_color), &in, &out, false))
        || out.type() != html::value::kind::int32 || out.int32() == -1)
        return;
    // Only the low 24 bits are compared; for example, 0x01FF0000 becomes 0xFF0000.
    const auto colour = static_cast<std::uint32_t>(out.int32()) & 0xFFFFFF;
    ui.SetCheck(matching_colour_command(font_colour_table(window_text_colour()), colour) == ui.id);
}

void CHTMLLiteWizardView::OnBackgroundColour(int id)
{
    std::uint32_t colour = 0;
    if (id == ID_BACK_COLOR_MORE) {
        // More opens the picker starting at white.
        auto chosen = choose_colour(0xFFFFFF);
        if (!chosen)
            return;
        colour = *chosen;
    } else {
        const widgets::CColorMenu menu(ID_BACK_COLOR_FIRST, context().services.ui.strings());
        auto item = menu.GetItemColor(id, platform::ui::system_colors());
        if (!item)
            return;
        colour = platform::gfx::colorref_of(*item);
    }
    set_background_colour(colour);
    // The id is remembered only after the colour was applied, since set_background_colour throws
    // on failure.
    context().background_colour_command = id;
}

void CHTMLLiteWizardView::set_background_colour(std::uint32_t colour)
{
    auto pair = GetHTMLDocument();
    auto body = pair.document ? pair.document->body() : nullptr;
    // A page without a body fails with E_FAIL, like any other failed editing call.
    if (!body)
        throw com_error(html::E_FAIL);
    throw_if_failed(body->set_attribute("bgcolor", html::value(html_colour(colour))));
}

std::optional<std::uint32_t> CHTMLLiteWizardView::choose_colour(std::uint32_t start)
{
    // The user's custom colours are loaded into the picker, and written back only when the user
    // accepts a colour.
    auto& custom = context().settings.custom_colors;
    widgets::CCustomColorPicker picker;
    for (std::size_t i = 0; i < custom.size(); ++i)
        picker.SetCustomColor(static_cast<int>(i), platform::gfx::color_from_colorref(custom[i]));
    auto chosen = platform::gfx::color_from_colorref(start);
    if (!picker.ChooseColor(context().services.ui, chosen))
        return std::nullopt;
    for (std::size_t i = 0; i < custom.size(); ++i)
        custom[i] = platform::gfx::colorref_of(picker.GetCustomColor(static_cast<int>(i)));
    return platform::gfx::colorref_of(chosen);
}

void CHTMLLiteWizardView::OnFormattingMarks()
{
    // Toggles the option and reapplies the edit options so the marks show or hide at once.
    set_first_display_option(!first_display_option());
    ApplyEditOptions();
}

std::optional<std::string> CHTMLLiteWizardView::AdjustDictContent(unsigned flags)
{
    // Without an editing document or a message conversion the result is empty, which Serialize
    // reports as a failed save.
    if (!site() || !site()->document())
        return std::nullopt;
    auto source = GetPageSource();
    TRACE_LOG("Function CTalverinDocManager::AdjustDictContent() was called for HTML Lite part\n");
    if (!context().conversion) {
        TRACE_LOG("CHTMLLiteWizardView::AdjustDictContent() -- no message conversion\n");
        return std::nullopt;
    }
    return lite_body_of_page(manager(), *context().conversion, GetDocumentKind(), source, flags);
}

void CHTMLLiteWizardView::ShowLitePreview()
{
    // Without an editing document the preview shows empty_page.
    show_lite_preview(site() && site()->document() ? GetPageHTML(1) : std::string(empty_page));
}

void CHTMLLiteWizardView::show_lite_preview(const std::string& page)
{
    // The wait cursor stays for the whole preview call.
    platform::ui::WaitCursor wait(context().services.ui);
    const auto& settings = context().settings;
    special_litehtml_preview preview(page, manager() ? manager()->GetTempFolder() : std::string(),
        load_string(IDS_LITE_PREVIEW_TITLE), {settings.current_font, chosen_font_points(settings)},
        CHTMLLiteWizardFrame::font_sizes());
    preview.show(make_preview_window(context().services.ui, context().temporary_paths, view_area()));
}

void CHTMLLiteWizardView::LoadInitialPage()
{
    // Without a message conversion the base view chooses the page.
    if (!context().conversion) {
        CWizardView::LoadInitialPage();
        return;
    }
    program_view_page_source source(context().edit_mode, manager(), document_path(), GetDocumentKind(),
        context().conversion->page_passes());
    // A file of the user's shows the page beside it, unless that page is a twin a save wrote
    // for a body another program has rewritten since.
    const auto own = document_path();
    const bool own_file = !keeps_loaded_page() && !own.empty()
        && twin_file_is_stale(path_with_extension(own, "htm"), own);
    // When no page file is chosen, a blank page is loaded.
    const auto file = own_file ? own : initial_page_file(source, shown_page_);
    if (file.empty())
        LoadBlankPage();
    else
        LoadPageFile(file);
}

void install_lite_document(AppContext& context, std::function<platform::ui::DocManager*()> manager)
{
    // The manager is fetched each time a document or view is made and cast to CTalverinDocManager;
    // any other type gives null. context is captured by reference, so it must outlive these
    // factories.
    auto documents = [manager = std::move(manager)] { return dynamic_cast<CTalverinDocManager*>(manager()); };
    context.document_factories[1].document = [&context, documents]() -> std::unique_ptr<platform::ui::Document> {
        return std::make_unique<CHTMLLiteWizardDoc>(context, documents());
    };
    context.document_factories[1].view = [&context, documents]() -> std::unique_ptr<platform::ui::View> {
        return std::make_unique<CHTMLLiteWizardView>(context, documents());
    };
}

}
