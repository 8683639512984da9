// The entries the program finds when it loads the on-screen document module.

#include "html/onscreen/onscreen_document.h"
#include "html/onscreen/onscreen_module.h"
#include "html/onscreen/preview_view.h"
#include "platform/ui/gtk/page_view.h"
#include "platform/ui/gtk/view_slot.h"

#include <memory>

extern "C" __attribute__((visibility("default"))) html::document* talverin_make_onscreen_document(
    html::document_host& host, html::headless_ports&& ports, std::uintptr_t frame)
{
    GtkWidget* slot = platform::ui::gtk::view_slot(frame);
    if (!slot)
        return html::make_headless_document(host, std::move(ports)).release();
    html::onscreen_ports shown;
    shown.headless = std::move(ports);
    shown.slot = slot;
    shown.route_keys = [frame, owner = std::make_shared<char>()](std::function<bool(GdkEventKey*)> handler) {
        platform::ui::gtk::set_view_key_handler(frame, owner.get(), std::move(handler));
    };
    return html::make_onscreen_document(host, std::move(shown)).release();
}

extern "C" __attribute__((visibility("default"))) void talverin_start_onscreen_module()
{
    platform::ui::gtk::set_page_view_maker(&html::onscreen::make_preview_view);
}
