#include "html/onscreen/onscreen_document.h"

#include "html/headless/state.h"
#include "html/onscreen/web_mirror.h"
#include "platform/ui/gtk/keys.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <optional>
#include <stdexcept>

namespace html {

namespace {

bool is_navigation_key(int key_code) { return key_code >= 33 && key_code <= 40; }
bool is_modifier_key(int key_code) { return key_code >= 16 && key_code <= 18; }

constexpr int OLECMDID_PRINT = 6;

// The document's commands, with Print (group "", command 6), which only the screen can do.
// Each runs once the document knows where the user's last keys and clicks put the page's
// selection (`catch_up`), so a toolbar button pressed right after Shift+arrows acts on what
// they selected.
class print_target final : public command_target {
public:
    print_target(command_target& inner, std::function<hresult()> print, std::function<void()> catch_up)
        : inner_(inner), print_(std::move(print)), catch_up_(std::move(catch_up)) { }
    hresult exec(std::string_view group, int id, int option, const value* in, value* out) override
    {
        catch_up_();
        if (group.empty() && id == OLECMDID_PRINT)
            return print_();
        return inner_.exec(group, id, option, in, out);
    }
    hresult query_status(std::string_view group, int id, std::uint32_t& flags) override
    {
        if (group.empty() && id == OLECMDID_PRINT) {
            flags = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
            return S_OK;
        }
        return inner_.query_status(group, id, flags);
    }

private:
    command_target& inner_;
    std::function<hresult()> print_;
    std::function<void()> catch_up_;
};

// The host as the headless document sees it: every call goes on to the real host, and
// whether a handler cancelled the last mouse-down is noted.
class noting_host final : public document_host {
public:
    explicit noting_host(document_host& host) : host_(host) { }
    bool mouse_down_cancelled = false;

    void on_activated(command_target& target) override { host_.on_activated(target); }
    void on_ready_state(int state) override { host_.on_ready_state(state); }
    void on_load_failed(hresult why) override { host_.on_load_failed(why); }
    void on_event(event& e) override
    {
        host_.on_event(e);
        if (e.dispid == event_mouse_down)
            mouse_down_cancelled = e.cancelled();
    }
    bool translate_accelerator(int key_code, bool ctrl, bool shift, bool alt) override
    {
        return host_.translate_accelerator(key_code, ctrl, shift, alt);
    }
    bool show_context_menu(point at) override { return host_.show_context_menu(at); }
    bool user_mode() const override { return host_.user_mode(); }
    std::int32_t download_control() const override { return host_.download_control(); }
    void set_status_text(const std::optional<std::string>& text) override { host_.set_status_text(text); }
    command_target* host_command_target() override { return host_.host_command_target(); }

private:
    document_host& host_;
};

// The element under a point and its origin: the page's layout's answer for the point the
// mouse was last at, else what the host's own port answers.
class screen_hit_test final : public hit_test_port {
public:
    hit_test_port* host_port = nullptr;

    void answered(point p, headless::doc_state& state, const onscreen::element_at_point& found)
    {
        at_ = p;
        element_ = state.wrap(found.element);
        picture_ = nullptr;
        origins_.clear();
        for (const auto& [element, origin] : found.origins) {
            origins_.emplace_back(element->shared_from_this(), point {origin.first, origin.second});
            // Over an image map's area, the page tells the picture showing the map too.
            if (element != found.element && element_ && element_->tag_name() == "AREA")
                picture_ = state.wrap(element);
        }
    }
    // The button goes up where the element it went down on is taken to be.
    void released_at(point p) { at_ = p; }
    element_ptr element_at(point p) override
    {
        if (element_ && p.x == at_.x && p.y == at_.y)
            return element_;
        return host_port ? host_port->element_at(p) : nullptr;
    }
    element_ptr object_at(point p) override
    {
        if (picture_ && p.x == at_.x && p.y == at_.y)
            return picture_;
        return element_at(p);
    }
    hresult element_origin(const element_ptr& target, point& out) override
    {
        const headless::node_ptr asked = target ? headless::node_of(target) : nullptr;
        for (const auto& [element, origin] : origins_)
            if (asked && asked == element) {
                out = origin;
                return S_OK;
            }
        return host_port ? host_port->element_origin(target, out) : E_NOTIMPL;
    }

private:
    point at_ {};
    element_ptr element_;
    element_ptr picture_;
    std::vector<std::pair<headless::node_ptr, point>> origins_;
};

class onscreen_document final : public document, public onscreen::mirror_owner {
public:
    onscreen_document(document_host& host, onscreen_ports ports)
        : host_(host), route_keys_(std::move(ports.route_keys)), queue_(ports.headless.queue)
    {
        ports.headless.screen_moves_caret = true;
        inner_ = make_headless_document(host_, std::move(ports.headless));
        inner_->set_hit_test(&hit_);
        state_ = headless::state_of(*inner_);
        im_ = gtk_im_multicontext_new();
        g_signal_connect(im_, "commit", G_CALLBACK(&onscreen_document::committed), this);
        g_signal_connect(im_, "preedit-changed", G_CALLBACK(&onscreen_document::preedit_changed), this);
        g_signal_connect(im_, "preedit-end", G_CALLBACK(&onscreen_document::preedit_changed), this);
        mirror_ = std::make_unique<onscreen::web_mirror>(ports.slot, *state_, *this);
        state_->m.changed = [this] { mirror_->changed(); };
        // The host is handed the commands with Print when the document is ready.
        target_ = std::make_unique<print_target>(inner_->command_target(), [this] { return print(); },
            [this] { catch_up(); });
        state_->target = target_.get();
        if (route_keys_)
            route_keys_([this](GdkEventKey* key) { return on_key(key); });
    }
    ~onscreen_document() override
    {
        if (route_keys_)
            route_keys_(nullptr);
        if (mirror_->has_view())
            g_signal_handlers_disconnect_by_data(mirror_->view(), this);
        g_signal_handlers_disconnect_by_data(im_, this);
        gtk_im_context_set_client_window(im_, nullptr);
        g_object_unref(im_);
        preedit_.attach(nullptr);
        for (GdkEvent* event : waiting_)
            gdk_event_free(event);
        state_->m.changed = nullptr;
        mirror_.reset();
    }

    // Each load shows its view at once, made for the folder the document now knows.
    hresult init_new() override { return with_view(inner_->init_new()); }
    hresult load_file(std::string_view path) override { return with_view(inner_->load_file(path)); }
    hresult load_url(std::string_view url) override { return with_view(inner_->load_url(url)); }
    hresult load_bytes(std::string_view bytes, bool source_filter) override
    {
        return with_view(inner_->load_bytes(bytes, source_filter));
    }
    hresult load_bytes_read_once(std::string_view bytes, const std::function<void(std::size_t)>& read_up_to) override
    {
        return with_view(inner_->load_bytes_read_once(bytes, read_up_to));
    }
    hresult save(std::string_view path, bool remember) override
    {
        const hresult saved = inner_->save(path, remember);
        // A message saved into another folder is shown from there.
        if (remember)
            mirror_->changed();
        return saved;
    }
    std::string current_file() const override { return inner_->current_file(); }
    bool is_dirty() const override { return inner_->is_dirty(); }
    hresult close(bool save) override { return inner_->close(save); }
    void discard_undo() override { inner_->discard_undo(); }
    int ready_state() const override { return inner_->ready_state(); }
    element_ptr body() const override { return inner_->body(); }
    collection_ptr all() const override { return inner_->all(); }
    collection_ptr forms() const override { return inner_->forms(); }
    collection_ptr scripts() const override { return inner_->scripts(); }
    collection_ptr anchors() const override { return inner_->anchors(); }
    // Read where the user's last keys and clicks put it (a dialog's command reads it).
    std::shared_ptr<html::selection> selection() override
    {
        catch_up();
        return inner_->selection();
    }
    element_ptr active_element() const override { return inner_->active_element(); }
    // The view takes the keyboard on the screen; the editing document keeps the flag.
    void take_focus() override
    {
        gtk_widget_grab_focus(mirror_->view());
        inner_->take_focus();
    }
    bool has_focus() const override { return inner_->has_focus(); }
    element_ptr element_from_point(point at) const override { return inner_->element_from_point(at); }
    hresult element_origin(const element_ptr& target, point& out) const override
    {
        return inner_->element_origin(target, out);
    }
    std::string charset() const override { return inner_->charset(); }
    hresult put_charset(std::string_view name) override { return inner_->put_charset(name); }
    markup_services& markup() override { return inner_->markup(); }
    html::command_target& command_target() override { return *target_; }
    html::input& input() override { return inner_->input(); }
    void set_hit_test(hit_test_port* port) override { hit_.host_port = port; }
    std::string html() const override { return inner_->html(); }

    onscreen::web_mirror& mirror() { return *mirror_; }
    GtkWidget* preedit_widget() const { return preedit_.widget(); }

    // Prints the page as it stands after every change so far, with the print dialog over
    // the frame (the toolkit's own loop runs it; our queue keeps going in it).
    hresult print()
    {
        mirror_->flush();
        WebKitPrintOperation* operation = webkit_print_operation_new(WEBKIT_WEB_VIEW(mirror_->view()));
        // The operation lives until the printing it started has finished.
        g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }), nullptr);
        GtkWidget* top = gtk_widget_get_toplevel(mirror_->view());
        if (webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr)
            == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
            g_object_unref(operation);
        return S_OK;
    }

private:
    hresult with_view(hresult loaded)
    {
        mirror_->view();
        return loaded;
    }
    void view_made(GtkWidget* view) override
    {
        g_signal_connect(view, "focus-in-event", G_CALLBACK(&onscreen_document::focus_in), this);
        g_signal_connect(view, "focus-out-event", G_CALLBACK(&onscreen_document::focus_out), this);
        g_signal_connect(view, "context-menu", G_CALLBACK(&onscreen_document::context_menu), this);
        g_signal_connect(view, "button-press-event", G_CALLBACK(&onscreen_document::button), this);
        g_signal_connect(view, "button-release-event", G_CALLBACK(&onscreen_document::button), this);
        g_signal_connect(view, "motion-notify-event", G_CALLBACK(&onscreen_document::motion), this);
        // Drops would put content into the page past the importer and our document.
        gtk_drag_dest_unset(view);
        gtk_im_context_reset(im_);
        gtk_im_context_set_client_window(im_, nullptr);
        preedit_.attach(view);
    }
    void tell(const std::string& line) override { host_.set_status_text(line); }

    // A key pressed while the page has the focus, before the frame's accelerators and
    // before the web engine: the document's handlers and default action first, then the
    // input method for characters. An untaken Ctrl or Alt key goes on to the accelerators;
    // the web engine itself only moves the caret.
    bool on_key(GdkEventKey* key)
    {
        if (mirror_->given_back(key))
            return false;
        // While the page is asked where the caret went, later keys wait their turn, so none
        // is applied at the old caret.
        if (busy()) {
            waiting_.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(key)));
            return true;
        }
        const bool taken = take_key(key);
        if (!taken && is_navigation_key(platform::ui::gtk::virtual_key_of(key->keyval)))
            mirror_->query_selection([this] { replay_waiting(); });
        return taken;
    }
    bool take_key(GdkEventKey* key)
    {
        const bool ctrl = (key->state & GDK_CONTROL_MASK) != 0;
        const bool shift = (key->state & GDK_SHIFT_MASK) != 0;
        const bool alt = (key->state & GDK_MOD1_MASK) != 0;
        const int key_code = platform::ui::gtk::virtual_key_of(key->keyval);
        if (is_modifier_key(key_code))
            return false;
        if (!preediting_ && opens_context_menu(key)) {
            menu_at_caret();
            return true;
        }
        mirror_->follow();
        // While the input method composes, its keys (Backspace, Enter, Escape too) are its own.
        bool taken = preediting_ && gtk_im_context_filter_keypress(im_, key);
        if (!taken)
            taken = key_code != 0 && inner_->input().key_down(key_code, ctrl, shift, alt);
        if (!taken && !ctrl && !alt && !is_navigation_key(key_code)) {
            if (GdkWindow* window = gtk_widget_get_window(mirror_->view()))
                gtk_im_context_set_client_window(im_, window);
            taken = gtk_im_context_filter_keypress(im_, key);
        }
        // A key the web engine gets next finds the page as the document stands.
        if (taken)
            mirror_->follow();
        else
            mirror_->flush();
        return taken;
    }
    // The composed text is shown at the caret, and the input method told where that is (its
    // own windows go beside it); the document gets only what is committed.
    static void preedit_changed(GtkIMContext* im, gpointer self)
    {
        auto* doc = static_cast<onscreen_document*>(self);
        gchar* text = nullptr;
        PangoAttrList* attributes = nullptr;
        gtk_im_context_get_preedit_string(im, &text, &attributes, nullptr);
        doc->preediting_ = text && *text;
        if (!doc->preediting_) {
            doc->preedit_.hide();
        } else {
            std::shared_ptr<PangoAttrList> kept(attributes ? pango_attr_list_ref(attributes) : pango_attr_list_new(),
                &pango_attr_list_unref);
            doc->mirror_->query_caret([doc, shown = std::string(text), kept](std::optional<onscreen::caret_box> at) {
                if (at) {
                    const GdkRectangle caret {at->x, at->y, at->width, at->height};
                    gtk_im_context_set_cursor_location(doc->im_, &caret);
                }
                // Still composing that text: a later change has its own answer coming.
                if (doc->preediting_ && doc->preedit_text() == shown)
                    doc->preedit_.show(shown.c_str(), kept.get(), at.value_or(onscreen::caret_box {}));
            });
        }
        g_free(text);
        if (attributes)
            pango_attr_list_unref(attributes);
    }
    std::string preedit_text() const
    {
        gchar* text = nullptr;
        gtk_im_context_get_preedit_string(im_, &text, nullptr, nullptr);
        std::string out = text ? text : "";
        g_free(text);
        return out;
    }
    // The keys and releases that waited for the page's answer, in order; each key not taken
    // goes on as it would have: to the frame's accelerators, then to the web view. A menu
    // asked for meanwhile comes last.
    void replay_waiting()
    {
        // The program's queue runs dry once more after the page's answer (the selection it
        // told) and what the waiting input changed, so the frame's buttons follow: neither
        // came through the queue.
        if (queue_)
            queue_->post([] {});
        while (!waiting_.empty() && !busy()) {
            GdkEvent* event = waiting_.front();
            waiting_.pop_front();
            if (event->type == GDK_MOTION_NOTIFY) {
                moved(&event->motion);
                gdk_event_free(event);
                continue;
            }
            if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
                clicked(event->button);
                gdk_event_free(event);
                continue;
            }
            GdkEventKey* key = &event->key;
            if (!on_key(key)) {
                GtkWidget* top = gtk_widget_get_toplevel(mirror_->view());
                if (GTK_IS_WINDOW(top) && !gtk_window_activate_key(GTK_WINDOW(top), key))
                    gtk_window_propagate_key_event(GTK_WINDOW(top), key);
            }
            gdk_event_free(event);
        }
        if (menu_at_ && !busy())
            show_menu();
    }
    static void committed(GtkIMContext*, gchar* text, gpointer self)
    {
        auto* doc = static_cast<onscreen_document*>(self);
        doc->inner_->input().type_text(text);
    }
    static gboolean focus_in(GtkWidget*, GdkEvent*, gpointer self)
    {
        gtk_im_context_focus_in(static_cast<onscreen_document*>(self)->im_);
        return FALSE;
    }
    static gboolean focus_out(GtkWidget*, GdkEvent*, gpointer self)
    {
        gtk_im_context_focus_out(static_cast<onscreen_document*>(self)->im_);
        return FALSE;
    }
    // The web engine places the caret or selection for a click of the left or right button;
    // keys that follow wait until the page has told where. A middle click (paste of the
    // primary selection) is refused.
    static gboolean button(GtkWidget*, GdkEventButton* event, gpointer self)
    {
        auto* doc = static_cast<onscreen_document*>(self);
        if (event->button == 2)
            return TRUE;
        if (event->button != 1 && event->button != 3)
            return FALSE;
        // A double click's second press comes twice, as a press and as a double press: the
        // site hears the press.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
            return FALSE;
        if (doc->busy())
            doc->waiting_.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event))); // in its turn
        else
            doc->clicked(*event);
        return FALSE;
    }
    void clicked(const GdkEventButton& event)
    {
        const point at {static_cast<int>(event.x), static_cast<int>(event.y)};
        const int button = event.button == 3 ? 2 : 1; // as the site numbers them
        if (event.type == GDK_BUTTON_RELEASE) {
            released(at, button);
            return;
        }
        mirror_->query_click(at.x, at.y, [this, at, button] {
            pressed(at, button);
            replay_waiting();
        });
    }
    // The site hears of a click once the page has told what lies under it. The caret stays
    // where the web engine put it, unless a handler cancelled the click or the click selected
    // an object: then the document's selection is shown on the page.
    void pressed(point at, int button)
    {
        hit_.answered(at, *state_, mirror_->clicked());
        host_.mouse_down_cancelled = false;
        inner_->input().mouse(mouse_action::down, at, button);
        if (host_.mouse_down_cancelled || state_->selected_control())
            mirror_->changed();
        else
            mirror_->take_click_selection();
    }
    void released(point at, int button)
    {
        hit_.released_at(at);
        inner_->input().mouse(mouse_action::up, at, button);
    }
    // A move of the mouse reaches the site once the page has told what lies under it. Moves
    // come faster than the page answers: one question is out at a time, and of the moves
    // made meanwhile only the last is asked about next, in its turn with the other input.
    static gboolean motion(GtkWidget*, GdkEventMotion* event, gpointer self)
    {
        auto* doc = static_cast<onscreen_document*>(self);
        if (!doc->busy()) {
            doc->moved(event);
            return FALSE;
        }
        GdkEvent* copy = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
        if (!doc->waiting_.empty() && doc->waiting_.back()->type == GDK_MOTION_NOTIFY) {
            gdk_event_free(doc->waiting_.back());
            doc->waiting_.back() = copy;
        } else {
            doc->waiting_.push_back(copy);
        }
        return FALSE;
    }
    void moved(const GdkEventMotion* event)
    {
        const point at {static_cast<int>(event->x), static_cast<int>(event->y)};
        // The buttons held, as the site numbers them: left 1, right 2, middle 4.
        const int button = (event->state & GDK_BUTTON1_MASK) ? 1 : (event->state & GDK_BUTTON3_MASK) ? 2
            : (event->state & GDK_BUTTON2_MASK)              ? 4 : 0;
        const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
        const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
        move_out_ = true;
        mirror_->query_element(at.x, at.y, [this, at, button, ctrl, shift](onscreen::element_at_point found) {
            move_out_ = false;
            hit_.answered(at, *state_, found);
            inner_->input().mouse(mouse_action::move, at, button, ctrl, shift);
            replay_waiting();
        });
    }
    bool busy() const { return move_out_ || mirror_->query_out(); }
    // Waits for the page's answer about its selection when a question is out (it ends at the
    // answer or at the question's time limit); the input waiting behind it is replayed first.
    void catch_up()
    {
        while (mirror_->query_out())
            g_main_context_iteration(nullptr, TRUE);
    }

    // The web engine's menu never shows: the site's menu does, once the page has told what
    // lies under the point (an image map's areas are found from the picture's place).
    static gboolean context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult*, gpointer self)
    {
        auto* doc = static_cast<onscreen_document*>(self);
        gdouble x = 0;
        gdouble y = 0;
        if (event)
            gdk_event_get_coords(event, &x, &y);
        doc->menu_at_ = point {static_cast<int>(x), static_cast<int>(y)};
        // The press that opened the menu reaches the site first (a picture it selects is
        // what the menu's commands act on).
        if (!doc->busy())
            doc->show_menu();
        return TRUE;
    }
    // The menu key and Shift+F10 ask for the menu a right click at the caret would show.
    static bool opens_context_menu(const GdkEventKey* key)
    {
        const auto held = key->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
        return (key->keyval == GDK_KEY_Menu && held == 0) || (key->keyval == GDK_KEY_F10 && held == GDK_SHIFT_MASK);
    }
    void menu_at_caret()
    {
        mirror_->query_caret([this](std::optional<onscreen::caret_box> at) {
            // The point is just inside what stands before the caret (the picture a selected
            // one ends with), on the caret's line.
            const auto box = at.value_or(onscreen::caret_box {});
            menu_at_ = point {std::max(box.x - 1, 0), box.y + box.height / 2};
            if (!busy())
                show_menu();
        });
    }
    void show_menu()
    {
        const point at = *menu_at_;
        menu_at_.reset();
        mirror_->query_element(at.x, at.y, [this, at](onscreen::element_at_point found) {
            hit_.answered(at, *state_, found);
            inner_->input().context_menu(at);
        });
    }

    noting_host host_;
    screen_hit_test hit_;
    std::function<void(std::function<bool(GdkEventKey*)>)> route_keys_;
    std::unique_ptr<document> inner_;
    headless::doc_state* state_ = nullptr;
    std::unique_ptr<onscreen::web_mirror> mirror_;
    std::unique_ptr<print_target> target_;
    GtkIMContext* im_ = nullptr;
    onscreen::preedit_popover preedit_;
    bool preediting_ = false;
    std::deque<GdkEvent*> waiting_;
    ui_queue* queue_ = nullptr;
    bool move_out_ = false;   // a move's question to the page is out
    std::optional<point> menu_at_;   // a menu the web engine asked for while input waited
};

onscreen_document& shown(document& doc)
{
    auto* found = dynamic_cast<onscreen_document*>(&doc);
    if (!found)
        throw std::invalid_argument("not an on-screen document");
    return *found;
}

}

std::unique_ptr<document> make_onscreen_document(document_host& host, onscreen_ports ports)
{
    return std::make_unique<onscreen_document>(host, std::move(ports));
}

GtkWidget* onscreen_view(document& doc) { return shown(doc).mirror().view(); }
GtkWidget* onscreen_preedit(document& doc) { return shown(doc).preedit_widget(); }
bool onscreen_settled(document& doc) { return shown(doc).mirror().settled(); }
void read_onscreen_page(document& doc, std::function<void(std::string)> done)
{
    shown(doc).mirror().read_page(std::move(done));
}
std::string onscreen_document_tree(document& doc) { return shown(doc).mirror().document_description(); }
onscreen_mirror_counts onscreen_counts(document& doc)
{
    const auto& mirror = shown(doc).mirror();
    return {mirror.builds(), mirror.batches(), mirror.failed_batches(), mirror.placements()};
}

void print_onscreen_to_pdf(document& doc, const std::string& path, std::function<void(bool)> done)
{
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    struct waiting {
        std::function<void(bool)> done;
        bool failed = false;
    };
    auto* wait = new waiting {std::move(done)};
    shown(doc).mirror().flush();
    WebKitPrintOperation* operation = webkit_print_operation_new(WEBKIT_WEB_VIEW(shown(doc).mirror().view()));
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
        g_message("printing failed: %s", error ? error->message : "");
        static_cast<waiting*>(data)->failed = true;
    }), wait);
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer data) {
        std::unique_ptr<waiting> w(static_cast<waiting*>(data));
        w->done(!w->failed);
        g_object_unref(op);
    }), wait);
    webkit_print_operation_print(operation);
}

}
