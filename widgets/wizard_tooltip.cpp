/*
 * Implements the tip as a popup window of the message queue. Create must run first: it makes the
 * hidden top-most window, whose handler calls Paint on each WM_PAINT. ShowTip sizes and places
 * that window against the stored anchor. SetPosition hides a live tip and sets reshow_. While no
 * live window exists, ShowTip returns at once and SetPosition only stores the anchor.
 */
#include "widgets/wizard_tooltip.h"

#include "platform/strings/string_table.h"

namespace widgets {

using namespace platform::ui;

CWizardToolTip::CWizardToolTip(MessageQueue& queue, const platform::strings::string_table& strings,
    const platform::gfx::text_engine& text)
    : queue_(queue), strings_(strings), measuring_(text)
{
}

CWizardToolTip::~CWizardToolTip()
{
    // Only a window the queue still knows is destroyed, so one already gone is not destroyed
    // twice.
    if (window_ != 0 && queue_.is_window(window_))
        queue_.destroy_window(window_);
}

bool CWizardToolTip::Create()
{
    window_options options;
    options.popup = true;
    options.topmost = true;
    options.visible = false;
    // The handler captures this, so the tip must outlive its window; the destructor keeps that
    // order.
    options.handler = [this](const message& received) -> std::intptr_t {
        if (received.id == WM_PAINT) {
            const paint_resources resources {measuring_, colors_};
            Canvas canvas(queue_.canvas(received.window), resources);
            Paint(canvas);
        }
        return 0;
    };
    window_ = queue_.create_window(std::move(options));
    return window_ != 0;
}

void CWizardToolTip::ShowTip(int show, unsigned string_id)
{
    if (window_ == 0 || !queue_.is_window(window_))
        return;
    if (show <= 0) {
        const rect was = queue_.bounds(window_);
        // The window shrinks to zero size at its old top-left corner before it is hidden.
        queue_.move_window(window_, {was.left, was.top, was.left, was.top});
        queue_.show_window(window_, false);
        return;
    }
    // With id 0 the last text stays, so a re-show after SetPosition needs no id.
    if (string_id != 0)
        text_ = strings_.text(string_id);
    const auto font = platform::gfx::default_gui_font();
    const int width = measuring_.width(font, text_ + " ");
    const int height = measuring_.metrics(font).height + 8;
    // Example: anchor (100, 50), width 90, height 20 give the rect {70, 70, 160, 90}.
    const int x = anchor_.x - width / 3;
    const int y = anchor_.y + height;
    queue_.move_window(window_, {x, y, x + width, y + height});
    queue_.show_window(window_, true);
    queue_.invalidate(window_);
}

void CWizardToolTip::SetPosition(point anchor)
{
    if (anchor == anchor_)
        return;
    if (window_ != 0 && queue_.is_window(window_)) {
        ShowTip(0);
        reshow_ = true;
    }
    anchor_ = anchor;
}

void CWizardToolTip::Paint(Canvas& canvas) const
{
    const rect all {0, 0, canvas.picture().width(), canvas.picture().height()};
    canvas.fill(all, tip_color);
    // A window border: the pale tip stands out on a white page.
    canvas.frame(all, border_color);
    scoped_stock_object font(canvas, stock_object::default_gui_font);
    // The previous background colour is kept and restored after the text is drawn.
    const auto paper = canvas.SetBkColor(tip_color);
    canvas.text_out(2, 3, text_);
    canvas.SetBkColor(paper);
}

}
