#include "html/onscreen/web_mirror.h"

#include "html/onscreen/mirror_script.h"
#include "html/onscreen/page_painted.h"
#include "html/onscreen/web_pictures.h"
#include "html/onscreen/web_process_sandbox.h"
#include "html/onscreen/whole_repaint.h"
#include "html/url_loader.h"
#include "platform/ui/gtk/view_slot.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <utility>

namespace html::onscreen {

namespace {

constexpr const char* world = "talverin";
constexpr gint64 restart_interval_us = 10'000'000;

// The doctype the page is read with, from the document's declarations (none: quirks).
std::string doctype_of(const headless::node& root)
{
    for (const auto& child : root.children) {
        if (child->kind() != headless::node_kind::declaration)
            continue;
        const std::string& markup = child->data();
        if (markup.size() > 9 && headless::equal_ignoring_case(std::string_view(markup).substr(0, 9), "<!DOCTYPE")
            && markup.find('>') == markup.size() - 1)
            return markup;
    }
    return {};
}

// The folder of the document's file, else the working folder; absolute, as a file name
// given on the command line may be relative.
std::string folder_of(const std::string& file)
{
    std::string folder;
    if (auto slash = file.rfind('/'); !file.empty() && slash != std::string::npos)
        folder = file.substr(0, slash);
    if (folder.empty() && !file.empty() && file[0] == '/')
        return "/";
    std::error_code failed;
    const auto absolute = std::filesystem::absolute(folder.empty() ? "." : folder, failed).lexically_normal();
    std::string out = failed ? std::string("/") : absolute.string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string folder_uri_of(const std::string& folder)
{
    char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    std::string out = uri ? std::string(uri) + (folder == "/" ? "" : "/") : std::string("file:///");
    g_free(uri);
    return out;
}

// A rule letting the page load what lies inside the folder (its file URI, ending in "/"):
// the URI as a pattern, its special characters escaped (each backslash doubled again for
// JSON); a URI holds no quotes.
std::string allowed_folder_rule(const std::string& folder_uri)
{
    std::string pattern = "^";
    for (char c : folder_uri) {
        if (std::strchr(".*+?()[]{}|^$\\", c))
            pattern += "\\\\";
        pattern += c;
    }
    return R"({"trigger":{"url-filter":")" + pattern + R"(","url-filter-is-case-sensitive":true},)"
           R"("action":{"type":"ignore-previous-rules"}},)";
}

// The page's load rules (the web engine's content blocker): everything is blocked, but for
// files inside the message's folder, the program's own files (the bookmark's flag is one), the
// working copies of the message's objects and the program's resource pages. No picture,
// frame, style sheet or font comes from the network or from elsewhere on the disk.
std::string load_rules(const std::string& folder_uri, std::initializer_list<std::string> program_folders)
{
    std::string rules = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}},)" + allowed_folder_rule(folder_uri);
    for (const auto& folder : program_folders)
        if (!folder.empty())
            rules += allowed_folder_rule(folder_uri_of(folder));
    return rules + R"({"trigger":{"url-filter":"^res:"},"action":{"type":"ignore-previous-rules"}},)"
        + R"({"trigger":{"url-filter":"^)" + std::string(web_picture_scheme) + R"(:"},"action":{"type":"ignore-previous-rules"}}])";
}

std::string string_of(JSCValue* value)
{
    char* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// A place as the script's call takes it: "kind node offset", empty for none.
std::string place_text(const std::optional<page_place>& at)
{
    return at ? std::to_string(at->kind) + " " + std::to_string(at->node) + " " + std::to_string(at->offset) : std::string();
}

}

// What the toolkit's C callbacks reach the mirror through: a cell the mirror clears when it
// ends, so an answer that comes later finds no one.
struct web_mirror::glue {
    struct call {
        std::shared_ptr<web_mirror*> self;
        long epoch;   // of the page process asked
        std::function<void(web_mirror&, JSCValue*)> done;
    };

    static void call_script(web_mirror& m, const char* body, GVariant* arguments,
        std::function<void(web_mirror&, JSCValue*)> done)
    {
        ++m.calls_out_;
        auto* c = new call {m.alive_, m.view_epoch_, std::move(done)};
        webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(m.view_), body, -1, arguments, world, nullptr,
            nullptr, &glue::answered, c);
    }
    static void answered(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<call> c(static_cast<call*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        web_mirror* m = *c->self;
        if (m && c->epoch == m->view_epoch_) {
            --m->calls_out_;
            if (error)
                g_message("the page's script failed: %s", error->message);
            if (c->done)
                c->done(*m, value);
        } else if (m && c->done) {
            // The page process asked has ended since: no answer, and no call of the new one's.
            c->done(*m, nullptr);
        }
        if (error)
            g_error_free(error);
        if (value)
            g_object_unref(value);
    }
    struct rules_call {
        std::shared_ptr<web_mirror*> self;
        std::string folder;
    };
    static void rules_made(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<rules_call> c(static_cast<rules_call*>(data));
        GError* error = nullptr;
        WebKitUserContentFilter* rules
            = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
        web_mirror* m = *c->self;
        if (m && c->folder == m->rules_for_) {
            if (rules) {
                webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(m->view_)), rules);
                m->rules_in_force_ = true;
                m->load_skeleton();
            } else {
                // Without its rules the page is not shown; the document is edited all the same.
                g_message("the page's load rules could not be made (%s); the page is not shown", error ? error->message : "");
            }
        }
        if (rules)
            webkit_user_content_filter_unref(rules);
        if (error)
            g_error_free(error);
    }
    // "res:" addresses on the page: the program's resource pages, as the document loads them.
    static void resource(WebKitURISchemeRequest* request, gpointer data)
    {
        const std::string file = resource_page_file(*static_cast<const std::string*>(data), webkit_uri_scheme_request_get_uri(request));
        gchar* bytes = nullptr;
        gsize size = 0;
        GError* error = nullptr;
        if (file.empty() || !g_file_get_contents(file.c_str(), &bytes, &size, &error)) {
            if (!error)
                error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such resource page");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
        webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), "text/html");
        g_object_unref(stream);
    }
    // "talverin-web:" addresses on the page: pictures on the web, which the document fetches.
    static void web_picture(WebKitURISchemeRequest* request, gpointer data)
    {
        static_cast<web_pictures*>(data)->requested(request);
    }
    // The page's frame comes from the web process apart from its "painted" message: a draw
    // before the frame arrived shows nothing. While the view is pending, each of its draws is
    // followed by a look at what it shows now.
    static gboolean drawn(GtkWidget* view, cairo_t*, gpointer data)
    {
        auto* m = static_cast<web_mirror*>(data);
        if (m->looking_)
            return FALSE;
        m->looking_ = true;
        const bool shown = shows_page(view);
        m->looking_ = false;
        if (shown) {
            m->stop_watching_draws();
            g_object_set_data(G_OBJECT(view), platform::ui::gtk::view_pending_key, nullptr);
        }
        return FALSE;
    }
    static void message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto* m = static_cast<web_mirror*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value))
            return;
        char* text = jsc_value_to_string(value);
        m->on_message(text);
        g_free(text);
    }
    static gboolean idle(gpointer data)
    {
        auto* m = static_cast<web_mirror*>(data);
        m->idle_source_ = 0;
        m->sync(false);
        return G_SOURCE_REMOVE;
    }
    static gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
    {
        auto* m = static_cast<web_mirror*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            return FALSE;
        // Only the skeleton's own load; links, refreshes, forms and new windows go nowhere.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && m->expecting_load_) {
            m->expecting_load_ = false;
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
    {
        if (event == WEBKIT_LOAD_COMMITTED)
            static_cast<web_mirror*>(data)->expecting_load_ = false;
    }
    static gboolean focus_in(GtkWidget*, GdkEvent*, gpointer data)
    {
        // The document's selection, where the page let it go behind a dialog.
        auto* m = static_cast<web_mirror*>(data);
        if (std::exchange(m->selection_let_go_, false)) {
            m->page_selection_.clear();
            m->changed();
        }
        return FALSE;
    }
    static void terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        // The document holds every edit; the page is only shown again.
        auto* m = static_cast<web_mirror*>(data);
        m->ready_ = false;
        m->calls_out_ = 0;
        const gint64 now = g_get_monotonic_time();
        ++m->view_epoch_;
        if (m->last_restart_ != 0 && now - m->last_restart_ < restart_interval_us) {
            g_message("the page's web process ended again within 10 s: the page is shown at the next change");
            m->owner_.tell("The message's page stopped again; it is shown at your next change.");
            m->skeleton_.clear();
            return;
        }
        m->last_restart_ = now;
        m->load_skeleton();
    }
    static gboolean query_now(gpointer data)
    {
        auto* m = static_cast<web_mirror*>(data);
        m->query_idle_ = 0;
        if (!m->ready_) {
            m->query_answered();
            return G_SOURCE_REMOVE;
        }
        // An answer that comes after its question timed out answers no later question.
        const long asked = ++m->queries_asked_;
        if (m->query_point_) {
            GVariantBuilder arguments;
            g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_int32(m->query_point_->first));
            g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_int32(m->query_point_->second));
            g_variant_builder_add(&arguments, "{sv}", "given", g_variant_new_double(static_cast<double>(m->inputs_given_)));
            call_script(*m, "return Promise.resolve(talverin.selection(given)).then((s) => talverin.at(x, y) + ';' + s);",
                g_variant_builder_end(&arguments),
                [asked](web_mirror& m, JSCValue* value) {
                    if (asked != m.queries_asked_ || !m.query_timeout_)
                        return;
                    const std::string text = value && jsc_value_is_string(value) ? string_of(value) : std::string();
                    const auto split = text.find(';');
                    m.clicked_ = m.element_answered(text.substr(0, split));
                    m.click_selection_ = split == std::string::npos ? std::string() : text.substr(split + 1);
                    m.query_answered();
                });
            return G_SOURCE_REMOVE;
        }
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&arguments, "{sv}", "given", g_variant_new_double(static_cast<double>(m->inputs_given_)));
        call_script(*m, "return talverin.selection(given);", g_variant_builder_end(&arguments), [asked](web_mirror& m, JSCValue* value) {
            if (asked != m.queries_asked_ || !m.query_timeout_)
                return;
            if (value && jsc_value_is_string(value))
                m.take_selection(string_of(value));
            m.query_answered();
        });
        return G_SOURCE_REMOVE;
    }
    // A press the web engine gets is counted as a key is. The first press of a double click
    // is counted and its double press not: the engine makes one page event of the two, or
    // two, and the page waits only for as many as were counted. The middle button's never
    // reaches the engine (the document refuses pasting).
    static gboolean button_press(GtkWidget*, GdkEventButton* event, gpointer data)
    {
        if (event->type == GDK_BUTTON_PRESS && event->button != 2)
            ++static_cast<web_mirror*>(data)->inputs_given_;
        return FALSE;
    }
    static key_given given_mark(const GdkEventKey* key)
    {
        return {key->time, key->keyval, key->hardware_keycode, static_cast<unsigned>(key->state)};
    }
    // The engine gives a press back once its page has had it, and it sends the page one key
    // at a time: the presses kept cover many keys still on their way.
    static constexpr std::size_t keys_given_kept = 64;
    static gboolean query_timed_out(gpointer data)
    {
        // The page did not answer in time: it is built again from the document.
        auto* m = static_cast<web_mirror*>(data);
        m->query_timeout_ = 0;
        m->query_point_.reset();
        g_message("the page did not tell its selection in time; it is built again");
        // An input the engine never passed on would hold up every later question: they
        // count on from what the page got, and the inputs given since.
        const long given = m->inputs_given_;
        call_script(*m, "return talverin.inputs();", nullptr, [given](web_mirror& m, JSCValue* value) {
            if (value && jsc_value_is_number(value))
                m.inputs_given_ -= std::max(0L, given - static_cast<long>(jsc_value_to_double(value)));
        });
        m->built_edits_ = -1;
        m->changed();
        if (auto done = std::move(m->query_done_)) {
            m->query_done_ = nullptr;
            done();
        }
        return G_SOURCE_REMOVE;
    }
    static bool is_modifier(guint keyval)
    {
        return keyval == GDK_KEY_Shift_L || keyval == GDK_KEY_Shift_R || keyval == GDK_KEY_Control_L || keyval == GDK_KEY_Control_R;
    }
    static gboolean key_event(GtkWidget*, GdkEventKey* key, gpointer data)
    {
        // The web engine gets the keys that move the caret or the selection, nothing that edits.
        // Nor the releases of other keys: it sends each key only once the page has had the last
        // one, so a release waiting behind a batch would hold back the next arrow key until
        // after the question of where that key put the caret. Each press it gets is counted
        // for the page's answers about its selection.
        auto* m = static_cast<web_mirror*>(data);
        switch (key->keyval) {
        case GDK_KEY_Left: case GDK_KEY_Right: case GDK_KEY_Up: case GDK_KEY_Down:
        case GDK_KEY_Home: case GDK_KEY_End: case GDK_KEY_Page_Up: case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Left: case GDK_KEY_KP_Right: case GDK_KEY_KP_Up: case GDK_KEY_KP_Down:
        case GDK_KEY_KP_Home: case GDK_KEY_KP_End: case GDK_KEY_KP_Page_Up: case GDK_KEY_KP_Page_Down:
        case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: case GDK_KEY_Control_L: case GDK_KEY_Control_R:
            if (key->type == GDK_KEY_PRESS) {
                // A press given back reached the page already: the engine passes it on.
                if (m->given_back(key)) {
                    std::erase(m->keys_given_, given_mark(key));
                    return FALSE;
                }
                // Modifiers are not counted, here nor on the page: the engine drops one it
                // has not passed on yet when a dialog takes the focus (Ctrl+S), and every
                // later question would wait for it.
                if (!is_modifier(key->keyval))
                    ++m->inputs_given_;
                m->keys_given_.push_back(given_mark(key));
                if (m->keys_given_.size() > keys_given_kept)
                    m->keys_given_.pop_front();
            }
            return FALSE;
        default:
            return TRUE;
        }
    }
};

web_mirror::web_mirror(GtkWidget* slot, headless::doc_state& state, mirror_owner& owner)
    : slot_(slot), state_(state), owner_(owner), pictures_(std::make_unique<web_pictures>(state.ports.loader)),
      alive_(std::make_shared<web_mirror*>(this))
{
    if (gchar* folder = g_dir_make_tmp("talverin-page-rules-XXXXXX", nullptr)) {
        rules_folder_ = folder;
        rules_store_ = webkit_user_content_filter_store_new(folder);
        g_free(folder);
    }
    changed();
}

GtkWidget* web_mirror::view()
{
    if (!view_)
        make_view(folder_of(state_.file));
    return view_;
}

web_mirror::~web_mirror()
{
    *alive_ = nullptr;
    state_.m.observer = nullptr;
    for (unsigned source : {idle_source_, query_idle_, query_timeout_})
        if (source)
            g_source_remove(source);
    end_view();
    if (rules_store_)
        g_object_unref(rules_store_);
    if (!rules_folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(rules_folder_, ignored);
    }
}

void web_mirror::make_view(const std::string& folder)
{
    WebKitWebContext* context = new_sandboxed_context({folder, state_.ports.resource_folder, state_.ports.working_folder});
    view_folder_ = folder;
    sandbox_checked_ = false;
    webkit_web_context_register_uri_scheme(context, "res", &glue::resource, new std::string(state_.ports.resource_folder),
        [](gpointer resources) { delete static_cast<std::string*>(resources); });
    webkit_web_context_register_uri_scheme(context, std::string(web_picture_scheme).c_str(), &glue::web_picture,
        pictures_.get(), nullptr);
    // Page scripts never run; only our world's script does.
    WebKitSettings* settings = new_page_settings();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_in_world(content, world, world);
    g_signal_connect(content, "script-message-received::talverin", G_CALLBACK(&glue::message), this);
    WebKitUserScript* script = webkit_user_script_new_for_world(mirror_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // An embedded object shows as the box its size gives, outlined, as the editor shows it
    // (the page's own edit style writes the border without a unit, which this engine drops):
    // without a player the engine would show only its fallback content, or nothing.
    WebKitUserStyleSheet* objects = webkit_user_style_sheet_new("object { display: inline-block; border: 1px solid; }",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, objects);
    webkit_user_style_sheet_unref(objects);
    // On paper a long line of preformatted text (a text body is one PRE) wraps: the page has
    // no side to scroll to, and the rest of the line would be lost.
    WebKitUserStyleSheet* paper = webkit_user_style_sheet_new(
        "@media print { pre, listing { white-space: pre-wrap; overflow-wrap: anywhere; } }",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, paper);
    webkit_user_style_sheet_unref(paper);
    view_ = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
        "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    g_object_unref(context);
    g_object_ref_sink(view_);
    repaint_whole_when_uncovered(view_);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&glue::decide), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&glue::load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&glue::terminated), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(&glue::key_event), this);
    g_signal_connect(view_, "key-release-event", G_CALLBACK(&glue::key_event), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&glue::button_press), this);
    g_signal_connect(view_, "focus-in-event", G_CALLBACK(&glue::focus_in), this);
    state_.m.observer = &journal_;
    gtk_widget_set_can_focus(view_, TRUE);
    // The frame is not pictured before the first page is painted.
    g_object_set_data(G_OBJECT(view_), platform::ui::gtk::view_pending_key, GINT_TO_POINTER(1));
    if (slot_) {
        gtk_box_pack_start(GTK_BOX(slot_), view_, TRUE, TRUE, 0);
        gtk_widget_show(view_);
    }
    // The new view's content manager has no load rules yet.
    rules_for_.clear();
    rules_in_force_ = false;
    ready_ = false;
    calls_out_ = 0;
    ++view_epoch_;
    owner_.view_made(view_);
}

void web_mirror::stop_watching_draws()
{
    if (!drawn_handler_)
        return;
    g_signal_handler_disconnect(view_, drawn_handler_);
    drawn_handler_ = 0;
}

void web_mirror::end_view()
{
    if (!view_)
        return;
    stop_watching_draws();
    WebKitWebView* web = WEBKIT_WEB_VIEW(view_);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(web), this);
    webkit_web_view_terminate_web_process(web);
    if (GtkWidget* parent = gtk_widget_get_parent(view_))
        gtk_container_remove(GTK_CONTAINER(parent), view_);
    g_object_unref(view_);
    view_ = nullptr;
}

// The page processes run in the sandbox, or the user is told that they do not.
void web_mirror::check_sandbox()
{
    if (sandbox_checked_)
        return;
    const sandbox_state found = web_process_sandbox();
    if (found == sandbox_state::unknown)
        return;
    sandbox_checked_ = true;
    if (found == sandbox_state::unconfined) {
        g_warning("the page's web process runs without its sandbox: it can read every file this program can");
        owner_.tell("Warning: the message's page is shown without the sandbox; it can read all your files.");
    }
}

void web_mirror::changed()
{
    if (!idle_source_)
        idle_source_ = g_idle_add(&glue::idle, this);
}

void web_mirror::flush() { sync(true); }

void web_mirror::follow() { sync(false); }

bool web_mirror::settled() const
{
    return ready_ && idle_source_ == 0 && query_timeout_ == 0 && calls_out_ == 0 && built_edits_ == state_.m.edits;
}

void web_mirror::load_skeleton()
{
    const std::string doctype = doctype_of(*state_.m.root);
    const std::string folder = folder_of(state_.file);
    const std::string base = folder_uri_of(folder);
    if (!view_) {
        make_view(folder);
    } else if (folder != view_folder_) {
        // Another folder (the message was saved elsewhere): a new view, as the sandbox's
        // folders cannot change once its page process runs.
        GtkWidget* top = gtk_widget_get_toplevel(view_);
        const bool focused = GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == view_;
        end_view();
        make_view(folder);
        if (focused)
            gtk_widget_grab_focus(view_);
    }
    skeleton_ = doctype + "\n" + base;
    ready_ = false;
    built_edits_ = -1;
    g_object_set_data(G_OBJECT(view_), platform::ui::gtk::view_pending_key, GINT_TO_POINTER(1));
    stop_watching_draws();
    if (base != rules_for_) {
        restrict_loads(base);
        return;
    }
    if (!rules_in_force_)
        return; // loaded once they are
    expecting_load_ = true;
    const std::string page = doctype + "<html><head></head><body></body></html>";
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view_), page.c_str(), base.c_str());
}

void web_mirror::restrict_loads(const std::string& folder)
{
    rules_for_ = folder;
    rules_in_force_ = false;
    webkit_user_content_manager_remove_all_filters(webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view_)));
    if (!rules_store_) {
        g_message("the page's load rules have no place to be made; the page is not shown");
        return;
    }
    const std::string rules = load_rules(folder, {state_.ports.resource_folder, state_.ports.working_folder});
    GBytes* bytes = g_bytes_new(rules.data(), rules.size());
    // A name of its own each time, so rules still being made for another folder are not overwritten.
    const std::string name = "loads-" + std::to_string(++rules_made_);
    webkit_user_content_filter_store_save(rules_store_, name.c_str(), bytes, nullptr, &glue::rules_made,
        new glue::rules_call {alive_, folder});
    g_bytes_unref(bytes);
}

void web_mirror::sync(bool behind_batch)
{
    // What the idle call would send goes now.
    if (idle_source_) {
        g_source_remove(idle_source_);
        idle_source_ = 0;
    }
    if (skeleton_ != doctype_of(*state_.m.root) + "\n" + folder_uri_of(folder_of(state_.file))) {
        load_skeleton();
        return;
    }
    if (!ready_)
        return; // the script's "ready" brings the page up to date
    if (built_edits_ == state_.m.edits) {
        place_selection();
        return;
    }
    if (batch_out_ && !behind_batch) {
        held_ = true;
        return;
    }
    held_ = false;
    const bool whole = built_edits_ < 0 || journal_.whole();
    std::string changes;
    if (whole) {
        page_ = describe_tree(*state_.m.root);
        journal_.restart(page_);
        changes = page_.json;
    } else {
        changes = batch_json(journal_.take());
    }
    built_edits_ = state_.m.edits;
    ++generation_;
    ++(whole ? builds_ : batches_);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "changes", g_variant_new_string(changes.c_str()));
    page_selection_ = add_selection(&arguments);
    // The page is built again, or repeats the batch, and shows the document's selection.
    const char* body = whole
        ? "return talverin.rebuild(changes, generation, anchor || null, focus || null, control < 0 ? undefined : control);"
        : "return talverin.apply(changes, generation, anchor || null, focus || null, control < 0 ? undefined : control);";
    batch_out_ = generation_;
    glue::call_script(*this, body, g_variant_builder_end(&arguments), [generation = generation_](web_mirror& m, JSCValue* value) {
        if (m.batch_out_ == generation)
            m.batch_out_ = 0;
        const std::string text = value && jsc_value_is_string(value) ? string_of(value) : std::string();
        const std::size_t line = text.find('\n');
        if (!text.empty())
            m.refused_ = text.substr(0, line);
        if (!text.empty() && m.refused_ != "[]")
            g_message("the page refused what the document holds: %s", m.refused_.c_str());
        if (line != std::string::npos && text.compare(line + 1, std::string::npos, "[]") != 0) {
            // A change the page could not make leaves it unlike the document: it is built again.
            g_message("the page could not make the document's changes %s; it is built again", text.c_str() + line + 1);
            ++m.failed_batches_;
            m.built_edits_ = -1;
            m.changed();
        }
        // The changes made while the page was busy with this batch go now, as one.
        if (m.held_ && !m.batch_out_)
            m.follow();
    });
}

std::string web_mirror::add_selection(GVariantBuilder* arguments)
{
    state_.ensure_selection();
    auto control = state_.selected_control();
    const bool shown = control && page_.nodes.contains(control->serial());
    // The document keeps its selection's ends in order; one the user made backwards on the
    // page goes back as it was, so Shift and an arrow go on moving the same end.
    const bool backward = backward_ && headless::compare(backward_->first, state_.sel_start.at) == 0
        && headless::compare(backward_->second, state_.sel_end.at) == 0;
    const std::string anchor = place_text(page_place_of(page_, backward ? state_.sel_end.at : state_.sel_start.at));
    const std::string focus = place_text(page_place_of(page_, backward ? state_.sel_start.at : state_.sel_end.at));
    const double selected = shown ? static_cast<double>(control->serial()) : -1;
    if (arguments) {
        g_variant_builder_add(arguments, "{sv}", "generation", g_variant_new_int32(static_cast<gint32>(generation_)));
        g_variant_builder_add(arguments, "{sv}", "anchor", g_variant_new_string(anchor.c_str()));
        g_variant_builder_add(arguments, "{sv}", "focus", g_variant_new_string(focus.c_str()));
        g_variant_builder_add(arguments, "{sv}", "control", g_variant_new_double(selected));
    }
    return std::to_string(generation_) + "/" + anchor + "/" + focus + "/" + std::to_string(selected);
}

void web_mirror::place_selection()
{
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    const std::string selection = add_selection(&arguments);
    // The page holds that selection already (each key the user types would ask again).
    if (selection == page_selection_) {
        g_variant_builder_clear(&arguments);
        return;
    }
    page_selection_ = selection;
    ++placements_;
    glue::call_script(*this,
        "talverin.select(generation, anchor || null, focus || null, control < 0 ? undefined : control);",
        g_variant_builder_end(&arguments), nullptr);
}

void web_mirror::on_message(const std::string& message)
{
    std::istringstream words(message);
    std::string kind;
    words >> kind;
    if (kind == "ready") {
        ready_ = true;
        inputs_given_ = 0; // the page's script counts from its start, and numbers its reports
        told_ = 0;
        newest_report_.clear();
        check_sandbox();
        built_edits_ = -1;
        sync(true);
        return;
    }
    if (kind == "selection") {
        std::string report;
        std::getline(words >> std::ws, report);
        take_selection(report);
        return;
    }
    long generation = 0;
    if (!(words >> generation) || generation != generation_ || built_edits_ != state_.m.edits)
        return; // about a page the document has moved on from: it is being rebuilt
    if (kind == "painted") {
        check_sandbox();
        // The web process has painted the built tree; once the view has drawn what it sent,
        // the window may be pictured (view_slot.h).
        // A draw is asked for, as the view may have drawn its last picture already.
        if (!drawn_handler_)
            drawn_handler_ = g_signal_connect_after(view_, "draw", G_CALLBACK(&glue::drawn), this);
        gtk_widget_queue_draw(view_);
        return;
    }
    if (kind == "stray") {
        // Something changed the page that we did not: the document's tree is shown again.
        g_message("the page changed by itself; it is built again from the document");
        ++stray_rebuilds_;
        built_edits_ = -1;
        changed();
        return;
    }
}

void web_mirror::take_selection(const std::string& report)
{
    // Not the user's while a modal window stands over the page: the web engine lets its
    // selection go when a dialog's field takes the primary selection. The document's stays,
    // and the page shows it again once it has the focus back; placed now, it would take the
    // primary selection back from the field, which would let its own selection go.
    if (platform::ui::gtk::behind_modal_window(view_)) {
        selection_let_go_ = true;
        return;
    }
    std::istringstream words(report);
    long generation = 0;
    long number = 0;
    const bool numbered = static_cast<bool>(words >> generation >> number);
    // The page's messages and its answers to our calls may cross on their way: a report
    // older than one taken already is not the page's selection any more.
    if (numbered && number < told_)
        return;
    if (numbered) {
        told_ = number;
        newest_report_ = report;
    }
    // The user moved the page's selection: unknown, unless the report is taken below.
    page_selection_.clear();
    page_place anchor;
    page_place focus;
    if (!numbered || !(words >> anchor.kind >> anchor.node >> anchor.offset >> focus.kind >> focus.node >> focus.offset))
        return;
    if (generation != generation_ || built_edits_ != state_.m.edits)
        return; // about a page the document has moved on from: it is being rebuilt
    auto a = position_of(page_, anchor);
    auto f = position_of(page_, focus);
    if (!a || !f)
        return;
    // The user's selection becomes the document's; the page has it already.
    auto told = std::move(state_.m.changed);
    state_.select(*a, *f);
    state_.m.changed = std::move(told);
    backward_.reset();
    if (headless::compare(*f, *a) < 0)
        backward_.emplace(state_.sel_start.at, state_.sel_end.at);
    page_selection_ = add_selection(nullptr);
}

void web_mirror::query_click(int x, int y, std::function<void()> done)
{
    clicked_ = {};
    click_selection_.clear();
    if (!query_timeout_)
        query_point_ = std::make_pair(x, y);
    query_selection(std::move(done));
}

element_at_point web_mirror::element_answered(const std::string& answer) const
{
    element_at_point found;
    if (built_edits_ != state_.m.edits)
        return found;
    std::istringstream words(answer);
    long long serial = -1;
    std::pair<int, int> origin;
    for (bool first = true; words >> serial >> origin.first >> origin.second; first = false) {
        auto known = serial > 0 ? page_.nodes.find(static_cast<std::uint64_t>(serial)) : page_.nodes.end();
        if (known == page_.nodes.end())
            break;
        headless::node* element = known->second;
        if (first)
            found.element = element;
        found.origins.emplace_back(element, origin);
    }
    return found;
}

void web_mirror::query_element(int x, int y, std::function<void(element_at_point)> done)
{
    if (held_)
        flush();
    // A drag moves the page's selection, and the page reports it: the document's, taken from
    // an earlier report, is not placed over it meanwhile.
    if (!ready_) {
        done({});
        return;
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_int32(x));
    g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_int32(y));
    glue::call_script(*this, "return talverin.at(x, y);", g_variant_builder_end(&arguments),
        [done = std::move(done)](web_mirror& m, JSCValue* value) {
            done(m.element_answered(value && jsc_value_is_string(value) ? string_of(value) : std::string()));
        });
}

void web_mirror::query_caret(std::function<void(std::optional<caret_box>)> done)
{
    if (!ready_) {
        done(std::nullopt);
        return;
    }
    glue::call_script(*this, "return talverin.caret();",
        nullptr, [done = std::move(done)](web_mirror&, JSCValue* value) {
            std::istringstream words(value && jsc_value_is_string(value) ? string_of(value) : std::string());
            caret_box at;
            if (words >> at.x >> at.y >> at.width >> at.height)
                done(at);
            else
                done(std::nullopt);
        });
}

void web_mirror::take_click_selection()
{
    std::string report = std::move(click_selection_);
    click_selection_.clear();
    // The press moved the document's caret. A report the page made after its answer (a drag
    // that went on past the press, told before the answer came) is the page's selection.
    std::istringstream words(report);
    long generation = 0;
    long number = 0;
    if (words >> generation >> number && number < told_)
        report = newest_report_;
    take_selection(report);
}

bool web_mirror::given_back(const GdkEventKey* key) const
{
    return key->type == GDK_KEY_PRESS
        && std::find(keys_given_.begin(), keys_given_.end(), glue::given_mark(key)) != keys_given_.end();
}

void web_mirror::query_selection(std::function<void()> done)
{
    // The page's answer counts only about a page that has every change.
    if (held_)
        flush();
    // The web engine moves the page's selection for the input asked about.
    page_selection_.clear();
    query_done_ = std::move(done);
    if (query_timeout_)
        return; // the answer to the query out covers this input too
    query_timeout_ = g_timeout_add(selection_answer_wait_ms, &glue::query_timed_out, this);
    // The web engine gets the event after our handler returns; an idle call goes after it.
    query_idle_ = g_idle_add(&glue::query_now, this);
}

void web_mirror::query_answered()
{
    query_point_.reset();
    if (query_timeout_) {
        g_source_remove(query_timeout_);
        query_timeout_ = 0;
    }
    if (auto done = std::move(query_done_)) {
        query_done_ = nullptr;
        done();
    }
}

void web_mirror::read_page(std::function<void(std::string)> done)
{
    glue::call_script(*this, "return talverin.describe();", nullptr, [done = std::move(done)](web_mirror&, JSCValue* value) {
        std::string text;
        if (value && jsc_value_is_string(value)) {
            char* s = jsc_value_to_string(value);
            text = s;
            g_free(s);
        }
        done(text);
    });
}

std::string web_mirror::document_description() const { return describe_tree(*state_.m.root).json; }

}
