#pragma once

// The view of the HTML-lite message and the base of the HTML message's view: the editing
// view with the lite body producer and preview, and the formatting, font-colour,
// background-colour, formatting-marks and line-break commands of the lite editor.

#include "core/files/file_path.h"
#include "platform/ui/timer_window.h"
#include "shell/view/wizard_view.h"
#include "widgets/wizard_tooltip.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace shell {

class CHTMLLiteWizardView : public CWizardView {
public:
    // The hover tip's timer and its period.
    static constexpr std::uintptr_t tip_timer = 1;
    static constexpr std::chrono::milliseconds tip_period {300};

    CHTMLLiteWizardView(AppContext& context, CTalverinDocManager* manager);

    // The base's initial update, then the hover tip's window and timer (none without a
    // user-interface queue or a text engine to measure the tip with).
    bool OnInitialUpdate() override;
    // The tip and its timer go with the view's window.
    void OnDestroy() override;
    // The mouse in the page (screen coordinates) moves the tip's anchor, which hides it;
    // a button hides it.
    void OnEditorMouseMove(int key_flags, int x, int y) override;
    void OnEditorMouseButton() override;
    // The context menu stands over the page while it is open: the tip hides, and no tick
    // shows it there.
    void TrackContextMenu(const platform::ui::MenuModel& menu, html::point screen) override;
    // WM_TIMER of the view. The tip's timer: while the anchor lies in the view and its
    // frame is the active window, a tick after the mouse moved only notes that it rests;
    // the next names the link under it ("Hyperlink", "Clickto"). Elsewhere the tip hides.
    void OnTimer(std::uintptr_t timer);
    // The tip; none before the initial update or without a queue or text engine.
    const widgets::CWizardToolTip* tip() const { return tip_.get(); }

    // The HTML-lite body of the page: the page as the component saves it, through the
    // document manager's scan with the flags, then the HTML-lite conversion (with entities
    // when flag bit 0x20 is set). None without an editing document or when the conversion
    // failed; throws com_error when the page cannot be saved.
    virtual std::optional<std::string> AdjustDictContent(unsigned flags);
    // The page as an HTML-lite preview in the default font, titled "HTML-Lite Document
    // Preview"; without an editing document an empty page.
    virtual void ShowLitePreview();

    // What the preview shows without an editing document: a well-formed empty page.
    static constexpr const char* empty_page = "<html><body bgcolor=\"ffffff\"></body></html>";

    // The page's background colour (a COLORREF), written "#RRGGBB" as its bgColor.
    void set_background_colour(std::uint32_t colour);

protected:
    // The page shown as the HTML-lite preview.
    void show_lite_preview(const std::string& page);
    // The page the view's page choice picks: the stored lite body's ".htm" twin, or the lite
    // body derived from the document's ".htm" page; else the document's own file.
    void LoadInitialPage() override;

private:
    void register_commands();
    void OnFormatCommand(int id);
    void OnUpdateFormatCommand(platform::ui::CmdUI& ui);
    void OnFontColour(int id);
    void OnUpdateFontColour(platform::ui::CmdUI& ui);
    void OnBackgroundColour(int id);
    void OnFormattingMarks();
    // The colour dialog over the program's custom colours, which it may change; none when
    // cancelled.
    std::optional<std::uint32_t> choose_colour(std::uint32_t start);

    // A derived page the view shows, kept while it does.
    core::file_path shown_page_;
    std::unique_ptr<widgets::CWizardToolTip> tip_;
    std::unique_ptr<platform::ui::TimerWindow> timers_;
    bool menu_open_ = false;
};

// The factories of the second template: the HTML-lite document and its view, over the
// document manager `manager` gives once the application has made it.
void install_lite_document(AppContext& context, std::function<platform::ui::DocManager*()> manager);

}
