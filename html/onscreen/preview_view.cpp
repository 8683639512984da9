#include "html/onscreen/preview_view.h"

#include "html/onscreen/page_painted.h"
#include "html/onscreen/web_process_sandbox.h"
#include "html/onscreen/whole_repaint.h"
#include "platform/ui/gtk/gtk_util.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

namespace html::onscreen {

GtkWidget* make_preview_view(const std::string& url, const std::string& folder, std::function<void()> loaded)
{
    using platform::ui::gtk::on;
    WebKitWebContext* context = new_sandboxed_context({folder});
    WebKitSettings* settings = new_page_settings();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(context);
    repaint_whole_when_uncovered(view);

    struct load_state {
        std::function<void()> loaded;
        bool started = false;
        bool looking = false;
        void end()
        {
            if (auto done = std::exchange(loaded, nullptr))
                done();
        }
    };
    auto state = std::make_shared<load_state>(load_state {std::move(loaded)});
    // Only the page's own load: a link, a refresh, a form or a new window goes nowhere.
    on<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(view, "decide-policy",
        [state](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
                return FALSE;
            if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !std::exchange(state->started, true)) {
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            webkit_policy_decision_ignore(decision);
            return TRUE;
        });
    // A failed load ends with "finished" too. The page is then painted by the next frames of
    // the page process, which a script of a world of our own waits for (the page's scripts do
    // not run), and shown once the view has that frame.
    on<void(WebKitWebView*, WebKitLoadEvent)>(view, "load-changed", [state](WebKitWebView* web, WebKitLoadEvent event) {
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        webkit_web_view_call_async_javascript_function(web,
            "return new Promise((painted) => requestAnimationFrame(() => requestAnimationFrame(painted)));", -1, nullptr,
            "talverin-preview", nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<load_state>> waiting(static_cast<std::shared_ptr<load_state>*>(data));
                if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr))
                    g_object_unref(value);
                GtkWidget* painted = GTK_WIDGET(source);
                if (!gtk_widget_get_mapped(painted) || shows_page(painted)) {
                    (*waiting)->end();
                    return;
                }
                on<gboolean(GtkWidget*, cairo_t*)>(painted, "draw", [state = *waiting](GtkWidget* drawn, cairo_t*) -> gboolean {
                    if (state->loaded && !state->looking) {
                        state->looking = true;
                        if (shows_page(drawn))
                            state->end();
                        state->looking = false;
                    }
                    return FALSE;
                }, true);
                gtk_widget_queue_draw(painted);
            },
            new std::shared_ptr<load_state>(state));
    });
    on<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(view, "web-process-terminated",
        [state](WebKitWebView*, WebKitWebProcessTerminationReason) { state->end(); });
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    return view;
}

}
