/*
 * Carries out the UI host's requests on the toolkit: message boxes, modal dialogs and property
 * sheets, file, folder and colour choosers, help pages, page previews, popup menus and screen
 * grabs. Each window is built, shown under a `modal_scope`, and run by spinning the screen's queue
 * with `run_until` until a flag set by a signal handler holds. Public calls that build windows go
 * through `on_ui_thread`: it runs them at once on the UI thread, has them made there otherwise,
 * and gives a fallback value when it cannot. In scripted mode answers come from a script read from
 * the environment, windows are pictured with `save_picture`, and outcomes are printed with `say`
 * instead of waiting for someone at the screen.
 */
#include "platform/ui/gtk/gtk_host.h"

#include "platform/gfx/color_text.h"
#include "platform/strings/string_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame_resources.h"
#include "platform/ui/gtk/dialog_view.h"
#include "platform/ui/gtk/drawn_menus.h"
#include "platform/ui/gtk/file_filters.h"
#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/keys.h"
#include "platform/ui/gtk/labels.h"
#include "platform/ui/gtk/menus.h"
#include "platform/ui/gtk/page_view.h"
#include "platform/ui/messages.h"
#include "platform/ui/stock_icons.h"

#include <gdk/gdkkeysyms.h>
#include <gio/gdesktopappinfo.h>

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>

namespace platform::ui::gtk {

namespace {

// Compared with `virtual_key_of`'s result to spot F1, which asks for help in dialogs and sheets.
constexpr int VK_F1 = 0x70;

// A modal window of ours, over the window in front.
GtkWidget* modal_window(gtk_screen& screen, const std::string& title, bool resizable)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), resizable);
    // With a window in front, the new one stays above it and centres on it; without one it centres
    // on the screen.
    if (GtkWindow* parent = screen.parent_window()) {
        gtk_window_set_transient_for(GTK_WINDOW(window), parent);
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    }
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    return window;
}

// The window kept whole on the work area of the monitor it shows on: made smaller where it
// is larger (as far as its contents allow) and moved back where it reaches past an edge.
// A window manager does so; without one a tall window (the save chooser with its panel)
// would leave its buttons below the screen. Checked once it shows and whenever it changes.
void fit_to_screen(GtkWidget* window, GdkRectangle place)
{
    // Before the window is realized there is no GdkWindow and no monitor, so nothing is changed.
    GdkWindow* shown = gtk_widget_get_window(window);
    GdkMonitor* monitor = shown ? gdk_display_get_monitor_at_window(gtk_widget_get_display(window), shown) : nullptr;
    if (!monitor)
        return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // Size is limited first, so the clamps below always have a low bound no greater than the high
    // one. For example, on a work area at x 0 with width 1920, a window 800 wide at x 1500 moves
    // to x 1120.
    const int width = std::min(place.width, area.width);
    const int height = std::min(place.height, area.height);
    if (width != place.width || height != place.height)
        gtk_window_resize(GTK_WINDOW(window), width, height);
    const int x = std::clamp(place.x, area.x, area.x + area.width - width);
    const int y = std::clamp(place.y, area.y, area.y + area.height - height);
    if (x != place.x || y != place.y)
        gtk_window_move(GTK_WINDOW(window), x, y);
}

void keep_on_screen(GtkWidget* window)
{
    // "map-event" gives the first check, with the window's own position and size.
    // "configure-event" covers every later move or resize; FALSE lets other handlers run too.
    on<gboolean(GtkWidget*, GdkEvent*)>(window, "map-event", [](GtkWidget* widget, GdkEvent*) {
        GdkRectangle place;
        gtk_window_get_position(GTK_WINDOW(widget), &place.x, &place.y);
        gtk_window_get_size(GTK_WINDOW(widget), &place.width, &place.height);
        fit_to_screen(widget, place);
        return FALSE;
    });
    on<gboolean(GtkWidget*, GdkEventConfigure*)>(window, "configure-event", [](GtkWidget* widget, GdkEventConfigure* event) {
        fit_to_screen(widget, {event->x, event->y, event->width, event->height});
        return FALSE;
    });
}

// A dialog given a place before it shows opens there (sized too, where it may be resized),
// and the place it has while it runs, moved by the user, stays with it once it ended.
void place_where_asked(GtkWidget* window, Dialog& dialog)
{
    // `window_rect` is optional; a dialog without one keeps the centring `modal_window` set.
    if (const auto& place = dialog.window_rect()) {
        // Positioning is turned off so the toolkit's centring does not override the move.
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_NONE);
        gtk_window_move(GTK_WINDOW(window), place->left, place->top);
        // Only a resizable window takes the size, and only when both sides are positive.
        if (gtk_window_get_resizable(GTK_WINDOW(window)) && place->width() > 0 && place->height() > 0)
            gtk_window_resize(GTK_WINDOW(window), place->width(), place->height());
    }
    // Each configure records the current place back into the dialog, in screen coordinates from
    // the window's position and the event's size.
    on<gboolean(GtkWidget*, GdkEventConfigure*)>(window, "configure-event",
        [&dialog](GtkWidget* widget, GdkEventConfigure* event) {
            int x = 0;
            int y = 0;
            gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
            dialog.set_window_rect({x, y, x + event->width, y + event->height});
            return FALSE;
        });
}

// The toolkit greys a chooser's accept button while the typed name is empty, and makes it
// pressable again only a moment after the first letters: an Enter typed right after the
// name would do nothing. Such an Enter in the chooser's own text box is held and presses
// the button once it is pressable; another key before then drops it. `panel` is the
// request's own panel, whose keys are left alone.
void hold_enter_until_accept_is_pressable(GtkWidget* chooser, GtkWidget* panel)
{
    // Shared by the key handler and the sensitivity handler; `waiting` is the connected
    // "notify::sensitive" handler, or 0.
    struct held_enter {
        GtkWidget* accept = nullptr;
        gulong waiting = 0;
        void drop()
        {
            if (waiting)
                g_signal_handler_disconnect(accept, std::exchange(waiting, 0));
        }
    };
    // Held in a shared_ptr so that both lambdas keep it alive for as long as they are connected.
    auto held = std::make_shared<held_enter>();
    held->accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    if (!held->accept)
        return;
    on<gboolean(GtkWidget*, GdkEventKey*)>(chooser, "key-press-event", [held, panel](GtkWidget* window, GdkEventKey* key) -> gboolean {
        const bool enter = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter || key->keyval == GDK_KEY_ISO_Enter;
        // Any other key, or Enter with Ctrl or Alt, drops a held Enter and passes the key on.
        if (!enter || (key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
            held->drop();
            return FALSE;
        }
        // When the button is already pressable the Enter goes its normal way.
        if (gtk_widget_is_sensitive(held->accept))
            return FALSE;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        // An Enter is held only when the focus is a non-empty text entry outside the panel.
        if (!focus || !GTK_IS_ENTRY(focus) || !*gtk_entry_get_text(GTK_ENTRY(focus))
            || (panel && gtk_widget_is_ancestor(focus, panel)))
            return FALSE;
        // Connected once: Enters repeated while waiting are swallowed but share the one pending
        // press.
        if (!held->waiting) {
            held->waiting = on<void(GtkWidget*, GParamSpec*)>(held->accept, "notify::sensitive", [held](GtkWidget* accept, GParamSpec*) {
                if (!gtk_widget_is_sensitive(accept))
                    return;
                // Disconnecting before activating makes the held Enter press the button once.
                held->drop();
                gtk_widget_activate(accept);
            });
        }
        return TRUE;
    });
}

// A modal window on the stack of the screen's modals while it lives: the toolkit keeps the
// keys and clicks of the program's other windows from them (a chooser is not modal by
// itself); the window it stood over gets the focus back, so keys typed next reach it.
class modal_scope {
public:
    // `parent_` is read before this window is pushed, so it is the window that stood in front of
    // it.
    modal_scope(gtk_screen& screen, GtkWidget* window, std::function<void()> reconcile)
        : screen_(screen), window_(window), parent_(screen.parent_window())
    {
        keep_on_screen(window_);
        gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
        screen_.push_modal(window_, std::move(reconcile));
    }
    ~modal_scope()
    {
        // Popped before destruction, so the screen's stack never holds a destroyed window.
        screen_.pop_modal(window_);
        gtk_widget_destroy(window_);
        // Focus returns only to a parent that is still shown.
        if (parent_ && gtk_widget_get_visible(GTK_WIDGET(parent_)))
            gtk_window_present(parent_);
    }
    modal_scope(const modal_scope&) = delete;
    modal_scope& operator=(const modal_scope&) = delete;

private:
    gtk_screen& screen_;
    GtkWidget* window_;
    GtkWindow* parent_;
};

// Shows a chooser as the modal window until it is answered: what `read` takes from it when the
// answer is `accept`, else nothing. The chooser goes when this returns.
template <class Read>
auto chooser_answer(gtk_screen& screen, GtkWidget* chooser, int accept, Read read) -> decltype(read())
{
    std::optional<int> response;
    // The chooser's answer is recorded and the screen woken, ending the wait below.
    on<void(GtkDialog*, int)>(chooser, "response", [&screen, &response](GtkDialog*, int id) {
        response = id;
        screen.wake();
    });
    // Esc or the window's close answers (the dialog's own handler runs first); the chooser
    // stays for the scope to take away, as with its buttons.
    g_signal_connect(chooser, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    modal_scope scope(screen, chooser, {});
    gtk_widget_show(chooser);
    // If the loop stops unanswered, `response` stays empty, compares unequal to `accept`, and
    // nothing is returned.
    screen.queue()->run_until([&] { return response.has_value(); });
    if (response != accept)
        return std::nullopt;
    return read();
}

std::string title_of(const Dialog& dialog) { return plain_label(dialog.GetWindowText()); }

struct button_spec {
    const char* label;
    int answer;
};

// Labels carry mnemonics and answers are the box's result codes; the order matters because
// `message_box` picks the default button by index. An unknown type gets OK alone.
std::vector<button_spec> buttons_of(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{"_OK", IDOK}, {"_Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{"_Abort", IDABORT}, {"_Retry", IDRETRY}, {"_Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{"_Yes", IDYES}, {"_No", IDNO}, {"_Cancel", IDCANCEL}};
    case MB_YESNO:
        return {{"_Yes", IDYES}, {"_No", IDNO}};
    case MB_RETRYCANCEL:
        return {{"_Retry", IDRETRY}, {"_Cancel", IDCANCEL}};
    default:
        return {{"_OK", IDOK}};
    }
}

// The box's icon, drawn as the system's (the toolkit shows none for a message type): left
// of the text, as in a dialog of ours with a stock icon.
void add_box_icon(GtkWidget* box, unsigned type, const std::string& resources)
{
    // The icon bits pick a stock icon number; 0 means the box has none.
    const int icon = (type & 0xF0) == MB_ICONHAND   ? stock_icon_stop
        : (type & 0xF0) == MB_ICONQUESTION          ? stock_icon_question
        : (type & 0xF0) == MB_ICONEXCLAMATION       ? stock_icon_exclamation
        : (type & 0xF0) == MB_ICONASTERISK          ? stock_icon_information
                                                    : 0;
    const std::string path = resources + "/bitmaps/" + std::to_string(icon) + ".png";
    GtkWidget* text = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    GtkWidget* row = text ? gtk_widget_get_parent(text) : nullptr;
    // Gives up quietly when there is no icon, the message area's parent is not a box, or the
    // bitmap file is missing.
    if (icon == 0 || !GTK_IS_BOX(row) || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        return;
    GtkWidget* image = gtk_image_new_from_file(path.c_str());
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    // Moved to position 0 so the image sits left of the text.
    gtk_box_reorder_child(GTK_BOX(row), image, 0);
}

// Sets only the dialog's message type; the icon comes from `add_box_icon`.
GtkMessageType message_type_of(unsigned type)
{
    switch (type & 0xF0) {
    case MB_ICONHAND:
        return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:
        return GTK_MESSAGE_QUESTION;
    case MB_ICONEXCLAMATION:
        return GTK_MESSAGE_WARNING;
    case MB_ICONASTERISK:
        return GTK_MESSAGE_INFO;
    default:
        return GTK_MESSAGE_OTHER;
    }
}

std::string file_uri(const std::string& path)
{
    // On failure, such as a relative path, the result is an empty string.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string result = uri ? uri : "";
    g_free(uri);
    return result;
}

// A program that shows what it opens in a window of its own: not one that needs a terminal
// (a console editor registered for text and web pages), which cannot start from a window.
bool shows_in_window(GAppInfo* program)
{
    // Only desktop-file entries can carry the "Terminal" key; other kinds of GAppInfo count as
    // windowed.
    return program
        && !(G_IS_DESKTOP_APP_INFO(program) && g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(program), "Terminal"));
}

// The program for files of the content type: the desktop's default, else the first other
// program for them that shows them in a window; null for none. The caller releases it.
GAppInfo* window_program_for(const char* content_type)
{
    GAppInfo* chosen = g_app_info_get_default_for_type(content_type, FALSE);
    if (shows_in_window(chosen))
        return chosen;
    // A default that needs a terminal is released before the search.
    g_clear_object(&chosen);
    GList* all = g_app_info_get_all_for_type(content_type);
    // The loop stops at the first windowed program. It is referenced because the list and its
    // entries are released below.
    for (GList* at = all; at && !chosen; at = at->next) {
        if (shows_in_window(G_APP_INFO(at->data)))
            chosen = G_APP_INFO(g_object_ref(at->data));
    }
    g_list_free_full(all, g_object_unref);
    return chosen;
}

// Opens the file in the program; false, with the reason, when it did not start.
bool launch_with(GAppInfo* program, const std::string& path, std::string& reason)
{
    // A one-entry list of the file's URI; the launch runs with no context.
    GList* uris = g_list_append(nullptr, g_strdup(file_uri(path).c_str()));
    GError* error = nullptr;
    const bool started = g_app_info_launch_uris(program, uris, nullptr, &error);
    if (!started)
        reason = error ? error->message : "the program did not start";
    g_clear_error(&error);
    g_list_free_full(uris, g_free);
    return started;
}

// The chooser opens in the folder; without one, in the folder of the last choice, else in
// the working folder, as the platform's does, rather than on a list of recent files.
void open_in(GtkFileChooser* chooser, const std::string& folder, const std::string& last_folder)
{
    gchar* working = g_get_current_dir();
    // Order of preference: the given folder, then the last one chosen, then the working folder.
    // For example, an empty `folder` with a `last_folder` of "/home/u/docs" opens there.
    const std::string& chosen = folder.empty() ? last_folder : folder;
    gtk_file_chooser_set_current_folder(chooser, chosen.empty() ? working : chosen.c_str());
    g_free(working);
}

// A filter of the program's patterns ("*.htm"), matched without regard to case.
GtkFileFilter* filter_of(const file_filter& filter)
{
    // A custom filter on the display name, so that `fnmatch` with FNM_CASEFOLD matches "*.htm"
    // against "PAGE.HTM".
    GtkFileFilter* made = gtk_file_filter_new();
    gtk_file_filter_set_name(made, filter.name.c_str());
    // The patterns are copied to the heap and freed by the destroy notify when the filter goes.
    auto* patterns = new std::vector<std::string>(filter.patterns);
    gtk_file_filter_add_custom(made, GTK_FILE_FILTER_DISPLAY_NAME,
        [](const GtkFileFilterInfo* info, gpointer data) -> gboolean {
            if (!info->display_name)
                return FALSE;
            for (const auto& pattern : *static_cast<std::vector<std::string>*>(data)) {
                // "*.*" and "*" match every name, including names with no dot, which "*.*" alone
                // would miss under `fnmatch`.
                if (pattern == "*.*" || pattern == "*" || fnmatch(pattern.c_str(), info->display_name, FNM_CASEFOLD) == 0)
                    return TRUE;
            }
            return FALSE;
        },
        patterns, [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
    return made;
}

}

gtk_host::gtk_host(gtk_screen& screen, bool scripted)
    : UiHost(screen.strings()), screen_(screen), scripted_(scripted)
{
    // The script is read only in scripted mode; otherwise `script_` stays as constructed.
    if (scripted_)
        script_ = answers_from_environment();
}

bool gtk_host::off_ui_thread() const
{
    auto* queue = screen_.queue();
    // Without a queue nothing counts as off the UI thread.
    return queue && current_thread_id() != queue->thread();
}

template <class T>
T gtk_host::on_ui_thread(const char* what, const std::function<T()>& call, T abandoned)
{
    // Without a queue no window can run, so the fallback value is returned.
    auto* queue = screen_.queue();
    if (!queue)
        return abandoned;
    if (!off_ui_thread())
        return call();
    ui_trace(std::string("gtk_host::") + what + "() - called off the user-interface thread; made there for its caller\n");
    T answer = abandoned;
    // A default-constructed stop token can never be stopped. Any outcome other than `done` gives
    // the fallback value.
    const auto outcome = queue->ui_calls()->call_on_ui_thread([&] { answer = call(); }, std::stop_token());
    return outcome == ui_call_result::done ? answer : abandoned;
}

void gtk_host::say(const std::string& line) const { print_line(std::string(application_title) + ": " + line + "\n"); }

int gtk_host::message_box(const message_box_request& request)
{
    return on_ui_thread<int>("message_box", [&]() -> int {
        auto* queue = screen_.queue();
        // GTK_BUTTONS_NONE lets the buttons come from `buttons_of`, in order. "%s" keeps the text
        // from being read as a format string.
        GtkWidget* box = gtk_message_dialog_new(screen_.parent_window(), GTK_DIALOG_MODAL,
            message_type_of(request.type), GTK_BUTTONS_NONE, "%s", request.text.c_str());
        gtk_window_set_title(GTK_WINDOW(box), request.caption.c_str());
        gtk_widget_set_name(box, "message-box");
        add_box_icon(box, request.type, screen_.resources());
        const auto buttons = buttons_of(request.type);
        bool can_cancel = false;
        for (const auto& button : buttons) {
            gtk_dialog_add_button(GTK_DIALOG(box), button.label, button.answer);
            can_cancel = can_cancel || button.answer == IDCANCEL;
        }
        // The default-button bits, shifted down by 8, give an index clamped to the last button.
        // With MB_YESNO and a third default asked, index 2 becomes 1, so No is the default.
        const std::size_t default_index = std::min<std::size_t>((request.type & MB_DEFMASK) >> 8, buttons.size() - 1);
        gtk_dialog_set_default_response(GTK_DIALOG(box), buttons[default_index].answer);
        const bool only_ok = buttons.size() == 1;
        std::optional<int> answer;
        // Positive responses are the buttons' own codes. A negative one (close or Escape) becomes
        // Cancel where there is one, or OK on a box of OK alone. Otherwise nothing is recorded and
        // the wait goes on, so a Yes/No box ignores the close button.
        on<void(GtkDialog*, int)>(box, "response", [this, &answer, can_cancel, only_ok](GtkDialog*, int response) {
            if (answer)
                return; // the first answer stands
            if (response > 0)
                answer = response;
            else if (can_cancel)
                answer = IDCANCEL;
            else if (only_ok)
                answer = IDOK;
            screen_.wake();
        });
        // Escape and the close button answer Cancel where there is one, OK on a box of OK alone.
        on<gboolean(GtkWidget*, GdkEventKey*)>(box, "key-press-event", [box](GtkWidget*, GdkEventKey* key) -> gboolean {
            // Escape is turned into the same response as the close button.
            if (key->keyval != GDK_KEY_Escape)
                return FALSE;
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
            return TRUE;
        });
        modal_scope scope(screen_, box, {});
        gtk_widget_show_all(box);
        // A scripted box is printed, pictured and answered by the script, with no wait.
        if (scripted_) {
            print_line(request.caption + ": " + request.text + "\n");
            screen_.save_picture(box, "message-box");
            return scripted_box_answer(script_, request);
        }
        // If the loop stops unanswered, the result is Cancel where there is one, else the last
        // button: IDNO for MB_YESNO.
        if (!queue->run_until([&] { return answer.has_value(); }))
            return can_cancel ? IDCANCEL : buttons.back().answer;
        return *answer;
    }, IDCANCEL);
}

int gtk_host::run_modal(Dialog& dialog)
{
    return on_ui_thread<int>("run_modal", [&]() -> int {
        auto* queue = screen_.queue();
        // Read before `create`, which may run the dialog's own start-up.
        const bool answered = script_.answers_dialog(dialog.id());
        const bool by_itself = dialog.ends_by_itself();
        // A dialog that fails to create returns its end code without a window.
        if (!dialog.create())
            return dialog.end_code();
        dialog_view view(screen_, dialog);
        // Only a template with a minimum width makes a resizable window.
        GtkWidget* window = modal_window(screen_, title_of(dialog), dialog.dialog_template().min_width > 0);
        gtk_widget_set_name(window, ("dialog-" + std::to_string(dialog.id())).c_str());
        gtk_container_add(GTK_CONTAINER(window), view.widget());
        if (GtkWidget* button = view.default_button()) {
            gtk_widget_set_can_default(button, TRUE);
            gtk_window_set_default(GTK_WINDOW(window), button);
        }
        // Escape and the close button send Cancel as the system's dialogs do: a Cancel button
        // that is there must be enabled and shown; a dialog without one gets its OnCancel.
        auto cancel = [&view, &dialog] {
            view.later([&view, &dialog] {
                if (dialog.ended())
                    return;
                // With no Cancel item the dialog's `OnCancel` runs. With one, the click happens
                // only when the view reports that Cancel can be pressed.
                if (!dialog.has_item(IDCANCEL))
                    dialog.OnCancel();
                else if (view.can_cancel())
                    dialog.user_click(IDCANCEL);
            });
        };
        on<gboolean(GtkWidget*, GdkEventKey*)>(window, "key-press-event", [&, cancel](GtkWidget*, GdkEventKey* key) -> gboolean {
            if (key->keyval == GDK_KEY_Escape) {
                cancel();
                return TRUE;
            }
            if (virtual_key_of(key->keyval) == VK_F1) {
                // Help is asked for the item that has the focus.
                view.later([&dialog] { dialog.OnHelp(dialog.focus()); });
                return TRUE;
            }
            // Enter on a closed drop-down list presses the default button, as in any dialog;
            // the list opens with Alt+Down or a click.
            if (key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter) {
                GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
                GtkWidget* combo = focus ? gtk_widget_get_ancestor(focus, GTK_TYPE_COMBO_BOX) : nullptr;
                GtkWidget* button = gtk_window_get_default_widget(GTK_WINDOW(window));
                // (The list's own button would take the window's default action.)
                if (combo && !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(combo)) && button)
                    return gtk_widget_activate(button);
            }
            return FALSE;
        });
        // TRUE keeps the window; the scope destroys it when the dialog ends.
        on<gboolean(GtkWidget*, GdkEvent*)>(window, "delete-event", [cancel](GtkWidget*, GdkEvent*) {
            cancel();
            return TRUE;
        });
        // Given to the screen's modal stack for this window: it brings the view and the title up
        // to date with the dialog while the dialog runs.
        modal_scope scope(screen_, window, [&view, &dialog, window] {
            if (dialog.ended())
                return;
            view.reconcile();
            const auto title = title_of(dialog);
            if (title != gtk_window_get_title(GTK_WINDOW(window)))
                gtk_window_set_title(GTK_WINDOW(window), title.c_str());
        });
        // Placed after the scope has connected `keep_on_screen`, and before the window shows.
        place_where_asked(window, dialog);
        gtk_widget_show(window);
        // The starting focus is set only once the window is shown.
        view.focus_start();
        const auto name = "dialog-" + std::to_string(dialog.id());
        if (!scripted_) {
            // If the loop stops before the dialog ended, the dialog ends with Cancel.
            if (!queue->run_until([&] { return dialog.ended(); }) && !dialog.ended())
                dialog.EndDialog(IDCANCEL); // the program ends: every dialog closes
            return dialog.end_code();
        }
        // A dialog that works by itself runs until it ends or finishes its work, its status
        // changes printed each turn and once more at the end.
        if (by_itself) {
            status_printer printer;
            queue->run_until([&] {
                printer.print_changes(dialog);
                return dialog.ended() || dialog.work_done();
            });
            printer.print_changes(dialog);
        }
        if (!dialog.ended() && answered) {
            const auto& answers = script_.answers();
            if (auto steps = answers.steps.find(dialog.id()); steps != answers.steps.end()) {
                for (const auto& step : steps->second) {
                    std::string problem;
                    // Steps stop at the first that fails. The queue is pumped after each, so the
                    // dialog's response is on screen before the next.
                    if (!dialog.ended() && !perform_headless_step(dialog, step, problem, &view)) {
                        say("dialog " + std::to_string(dialog.id()) + ": " + problem);
                        break;
                    }
                    queue->pump();
                }
            }
            // Pictured after the steps and before the scripted button press.
            screen_.save_picture(window, name);
            auto button = answers.buttons.find(dialog.id());
            if (!dialog.ended() && button != answers.buttons.end()) {
                const int id = button->second;
                // The button is pressed only when it exists, is enabled and is shown.
                if (dialog.has_item(id) && dialog.item(id).enabled && dialog.item(id).visible) {
                    say("dialog " + std::to_string(dialog.id()) + ": pressed " + std::to_string(id));
                    view.click(id);
                    queue->pump();
                } else {
                    say("dialog " + std::to_string(dialog.id()) + ": button " + std::to_string(id) + " cannot be pressed");
                }
            }
        } else if (!dialog.ended()) {
            screen_.save_picture(window, name);
            if (!by_itself)
                say("dialog " + std::to_string(dialog.id()) + " cancelled (no answer)");
        }
        // As without a screen: what was played or ran by itself closes with Cancel, any other
        // dialog is ended unanswered.
        if (!dialog.ended() && (answered || by_itself))
            dialog.OnCancel();
        if (!dialog.ended())
            dialog.EndDialog(IDCANCEL);
        return dialog.end_code();
    }, IDCANCEL);
}

int gtk_host::run_modal(PropertySheet& sheet)
{
    return on_ui_thread<int>("run_modal", [&]() -> int {
        auto* queue = screen_.queue();
        // A sheet that will not begin returns Cancel with no window.
        if (!sheet.begin())
            return IDCANCEL;
        GtkWidget* window = modal_window(screen_, plain_label(sheet.caption()), false);
        gtk_widget_set_name(window, ("sheet-" + std::to_string(sheet.id())).c_str());
        GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
        gtk_container_set_border_width(GTK_CONTAINER(outer), 12);
        gtk_container_add(GTK_CONTAINER(window), outer);
        GtkWidget* notebook = gtk_notebook_new();
        gtk_widget_set_name(notebook, "sheet-tabs");
        gtk_box_pack_start(GTK_BOX(outer), notebook, TRUE, TRUE, 0);
        std::vector<GtkWidget*> slots;
        // There is one notebook page per sheet page, but each view is made only once the sheet has
        // created that page.
        std::vector<std::unique_ptr<dialog_view>> views(sheet.page_count());
        for (std::size_t i = 0; i < sheet.page_count(); ++i) {
            GtkWidget* slot = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            GtkWidget* tab = gtk_label_new_with_mnemonic(mnemonic_label(sheet.page(i).GetWindowText()).c_str());
            gtk_notebook_append_page(GTK_NOTEBOOK(notebook), slot, tab);
            slots.push_back(slot);
        }
        GtkWidget* actions = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
        gtk_button_box_set_layout(GTK_BUTTON_BOX(actions), GTK_BUTTONBOX_END);
        gtk_box_set_spacing(GTK_BOX(actions), 6);
        gtk_box_pack_end(GTK_BOX(outer), actions, FALSE, FALSE, 0);
        GtkWidget* ok = gtk_button_new_with_mnemonic("_OK");
        GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
        GtkWidget* help_button = gtk_button_new_with_mnemonic("_Help");
        name_widget(ok, IDOK);
        name_widget(cancel, IDCANCEL);
        name_widget(help_button, 9);
        for (GtkWidget* button : {ok, cancel, help_button})
            gtk_container_add(GTK_CONTAINER(actions), button);
        // Help sits apart from OK and Cancel, at the other end of the row.
        gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(actions), help_button, TRUE);
        gtk_widget_set_can_default(ok, TRUE);
        gtk_window_set_default(GTK_WINDOW(window), ok);
        // The `ending` object sets the flag false when this lambda returns. Actions posted during
        // the run but carried out later then do nothing, as they also do once the sheet has ended.
        auto alive = std::make_shared<bool>(true);
        struct ending {
            std::shared_ptr<bool> alive;
            ~ending() { *alive = false; }
        } ends {alive};
        // Button and key handlers post their actions, so that the sheet runs outside the toolkit's
        // signal emission.
        auto act = [this, &sheet, weak = std::weak_ptr<bool>(alive)](std::function<void()> action) {
            screen_.post_action([&sheet, weak, action = std::move(action)] {
                auto held = weak.lock();
                if (held && *held && !sheet.ended())
                    action();
            });
        };
        on<void(GtkButton*)>(ok, "clicked", [act, &sheet](GtkButton*) { act([&sheet] { sheet.press_ok(); }); });
        on<void(GtkButton*)>(cancel, "clicked", [act, &sheet](GtkButton*) { act([&sheet] { sheet.press_cancel(); }); });
        on<void(GtkButton*)>(help_button, "clicked", [act, &sheet](GtkButton*) { act([&sheet] { sheet.press_help(); }); });
        on<gboolean(GtkWidget*, GdkEvent*)>(window, "delete-event", [act, &sheet](GtkWidget*, GdkEvent*) {
            act([&sheet] { sheet.press_cancel(); });
            return TRUE;
        });
        on<gboolean(GtkWidget*, GdkEventKey*)>(window, "key-press-event", [act, &sheet](GtkWidget*, GdkEventKey* key) -> gboolean {
            if (key->keyval == GDK_KEY_Escape) {
                act([&sheet] { sheet.press_cancel(); });
                return TRUE;
            }
            if (virtual_key_of(key->keyval) == VK_F1) {
                act([&sheet] { sheet.press_help(); });
                return TRUE;
            }
            return FALSE;
        });
        // The tab changes only when the page being left lets it go.
        bool reconciling = false;
        std::optional<int> asked; // the tab a click asked for, until the sheet answered
        // The switches `reconcile` makes itself pass. A user's switch is stopped, remembered in
        // `asked`, and put to the sheet through `SetActivePage`.
        on<void(GtkNotebook*, GtkWidget*, guint)>(notebook, "switch-page", [&, act](GtkNotebook* book, GtkWidget*, guint page) {
            if (reconciling || static_cast<int>(page) == sheet.active_index())
                return;
            g_signal_stop_emission_by_name(book, "switch-page");
            asked = static_cast<int>(page);
            act([&sheet, page] { sheet.SetActivePage(static_cast<int>(page)); });
        });
        // Makes views for pages the sheet has newly created, brings every view up to date, and
        // moves the notebook to the sheet's active page.
        auto reconcile = [&] {
            if (sheet.ended())
                return;
            reconciling = true;
            for (std::size_t i = 0; i < sheet.page_count(); ++i) {
                auto& page = sheet.page(i);
                if (page.created() && !views[i]) {
                    views[i] = std::make_unique<dialog_view>(screen_, page);
                    gtk_box_pack_start(GTK_BOX(slots[i]), views[i]->widget(), TRUE, TRUE, 0);
                    gtk_widget_show(slots[i]);
                }
                if (views[i])
                    views[i]->reconcile();
            }
            // A refused tab keeps the notebook's keyboard focus, and a click on the tab that has
            // it asks nothing: the focus goes back to the page shown, by way of the refused one.
            if (asked && *asked != sheet.active_index())
                gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), *asked);
            asked.reset();
            if (gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook)) != sheet.active_index())
                gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), sheet.active_index());
            reconciling = false;
        };
        // The first call packs the views that already exist. The toolkit will not switch to a page
        // whose child is hidden, so the call after `show_all` sets the active tab.
        reconcile();
        modal_scope scope(screen_, window, reconcile);
        gtk_widget_show_all(window);
        reconcile();
        // The active page may have no view yet, in which case no focus is set.
        if (views[static_cast<std::size_t>(sheet.active_index())])
            views[static_cast<std::size_t>(sheet.active_index())]->focus_start();
        // A scripted sheet is pictured and cancelled at once.
        if (scripted_) {
            screen_.save_picture(window, "sheet-" + std::to_string(sheet.id()));
            say("dialog " + std::to_string(sheet.id()) + " cancelled (no answer)");
            sheet.press_cancel();
            return IDCANCEL;
        }
        if (!queue->run_until([&] { return sheet.ended(); }) && !sheet.ended())
            sheet.press_cancel();
        return sheet.end_code();
    }, IDCANCEL);
}

std::optional<FileChoice> gtk_host::open_file(const OpenFileRequest& request)
{
    using answer = std::optional<FileChoice>;
    return on_ui_thread<answer>("open_file", [&]() -> answer {
        auto* queue = screen_.queue();
        const bool save = request.save;
        GtkWidget* chooser = gtk_file_chooser_dialog_new(request.title.c_str(), screen_.parent_window(),
            save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
            save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        gtk_widget_set_name(chooser, save ? "save-file" : "open-file");
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        // The name is checked, and a replacement asked, once its extension is added.
        gtk_file_chooser_set_do_overwrite_confirmation(files, FALSE);
        // Local only, so every answer is a file system path.
        gtk_file_chooser_set_local_only(files, TRUE);
        gtk_file_chooser_set_select_multiple(files, request.multiple && !save);
        std::vector<GtkFileFilter*> filters;
        for (const auto& filter : parse_file_filters(request.filter)) {
            filters.push_back(filter_of(filter));
            gtk_file_chooser_add_filter(files, filters.back());
        }
        // The request's index is 1-based; below 1 counts as 1, and it is clamped to the filter
        // count. With 3 filters, 0 picks the first and 5 picks the third.
        const int first = std::max(request.filter_index, 1);
        if (!filters.empty())
            gtk_file_chooser_set_filter(files, filters[static_cast<std::size_t>(std::min<int>(first, static_cast<int>(filters.size())) - 1)]);
        open_in(files, request.initial_folder, last_folder_);
        if (save && !request.default_name.empty())
            gtk_file_chooser_set_current_name(files, request.default_name.c_str());
        std::unique_ptr<dialog_view> panel;
        if (request.panel) {
            // The request's panel is created first. If it fails, the chooser goes and nothing is
            // returned.
            if (!request.panel->create()) {
                gtk_widget_destroy(chooser);
                return std::nullopt;
            }
            panel = std::make_unique<dialog_view>(screen_, *request.panel);
            gtk_file_chooser_set_extra_widget(files, panel->widget());
        }
        std::optional<int> response;
        on<void(GtkDialog*, int)>(chooser, "response", [this, &response](GtkDialog*, int id) {
            response = id;
            screen_.wake();
        });
        // Closing counts as Cancel; TRUE keeps the chooser for the scope to destroy.
        on<gboolean(GtkWidget*, GdkEvent*)>(chooser, "delete-event", [this, &response](GtkWidget*, GdkEvent*) {
            response = GTK_RESPONSE_CANCEL;
            screen_.wake();
            return TRUE;
        });
        hold_enter_until_accept_is_pressable(chooser, panel ? panel->widget() : nullptr);
        modal_scope scope(screen_, chooser, [&panel] {
            if (panel && !panel->dialog().ended())
                panel->reconcile();
        });
        gtk_widget_show(chooser);
        // Gives the 1-based index of the filter shown, or `first` when it is none of ours.
        auto filter_index = [&] {
            GtkFileFilter* shown = gtk_file_chooser_get_filter(files);
            for (std::size_t i = 0; i < filters.size(); ++i) {
                if (filters[i] == shown)
                    return static_cast<int>(i) + 1;
            }
            return first;
        };
        std::optional<std::string> scripted_name;
        // Each turn takes one answer; a name that is refused or empty loops back for another.
        for (;;) {
            response.reset();
            if (scripted_) {
                // A scripted panel plays its steps and its button before a file is taken, and may
                // end the chooser by itself.
                if (request.panel && !request.panel->ended()) {
                    const auto& answers = script_.answers();
                    if (auto steps = answers.steps.find(request.panel->id()); steps != answers.steps.end()) {
                        for (const auto& step : steps->second) {
                            std::string problem;
                            if (!request.panel->ended() && !perform_headless_step(*request.panel, step, problem, panel.get()))
                                say("dialog " + std::to_string(request.panel->id()) + ": " + problem);
                            queue->pump();
                        }
                    }
                    if (auto button = answers.buttons.find(request.panel->id()); button != answers.buttons.end())
                        panel->click(button->second);
                    queue->pump();
                }
                if (!request.panel || !request.panel->ended()) {
                    // When the script has no file left, the chooser is cancelled.
                    auto next = script_.next_file();
                    if (!next) {
                        say(request.title + ": cancelled (no answer)");
                        return std::nullopt;
                    }
                    // Shown in the chooser for the picture; the name is the script's.
                    gchar* folder = g_path_get_dirname(next->c_str());
                    gchar* base = g_path_get_basename(next->c_str());
                    gtk_file_chooser_set_current_folder(files, folder);
                    if (save)
                        gtk_file_chooser_set_current_name(files, base);
                    else
                        gtk_file_chooser_select_filename(files, next->c_str());
                    g_free(folder);
                    g_free(base);
                    screen_.save_picture(chooser, save ? "save-file" : "open-file");
                    scripted_name = *next;
                    response = GTK_RESPONSE_ACCEPT;
                }
            } else {
                // The wait also ends when the panel ends, which can close the chooser without a
                // file.
                queue->run_until([&] { return response.has_value() || (request.panel && request.panel->ended()); });
            }
            // A panel that ended gives an empty name, the filter shown, and the flag set.
            if (request.panel && request.panel->ended())
                return FileChoice {{}, filter_index(), true};
            if (response != GTK_RESPONSE_ACCEPT)
                return std::nullopt;
            std::vector<std::string> chosen;
            if (scripted_name)
                chosen.push_back(*std::exchange(scripted_name, std::nullopt));
            // A scripted run reads no names from the chooser; only the script's name counts.
            GSList* names = scripted_ ? nullptr : gtk_file_chooser_get_filenames(files);
            for (GSList* name = names; name; name = name->next) {
                chosen.push_back(static_cast<char*>(name->data));
                g_free(name->data);
            }
            g_slist_free(names);
            if (save && chosen.empty() && !scripted_) {
                // A name typed before the chooser has read its folder: the folder it opened on.
                gchar* folder = gtk_file_chooser_get_current_folder(files);
                gchar* name = gtk_file_chooser_get_current_name(files);
                // Falls back to the request's starting folder when the chooser reports none.
                const std::string where = folder ? folder : request.initial_folder;
                if (name && *name && !where.empty())
                    chosen.push_back(where + "/" + name);
                g_free(folder);
                g_free(name);
            }
            // Nothing chosen: the chooser stays and the loop waits again.
            if (chosen.empty())
                continue;
            // A name typed without its extension gets it; a script's name is taken as written.
            if (save && !scripted_)
                chosen.front() = with_default_extension(chosen.front(), request.default_extension);
            bool accepted = true;
            // Every name must pass `confirm_file_name`; after the first refusal the rest are not
            // asked.
            for (const auto& name : chosen)
                accepted = accepted && confirm_file_name(request, name);
            if (!accepted) {
                // The chooser stays open for another name.
                if (save) {
                    // The refused name, with any added extension, goes back into the name box.
                    gchar* base = g_path_get_basename(chosen.front().c_str());
                    gtk_file_chooser_set_current_name(files, base);
                    g_free(base);
                }
                continue;
            }
            if (scripted_)
                say(request.title + ": " + chosen.front());
            // The first name's folder becomes where the next chooser opens.
            last_folder_ = std::filesystem::path(chosen.front()).parent_path().string();
            return FileChoice {chosen.front(), filter_index(), false, chosen};
        }
    }, std::nullopt);
}

std::optional<std::string> gtk_host::browse_folder(const std::string& title, const std::string& start)
{
    using answer = std::optional<std::string>;
    return on_ui_thread<answer>("browse_folder", [&]() -> answer {
        // A scripted run has no folder answers, so it cancels at once.
        if (scripted_) {
            say(title + ": cancelled (no answer)");
            return std::nullopt;
        }
        GtkWidget* chooser = gtk_file_chooser_dialog_new(title.c_str(), screen_.parent_window(),
            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
        gtk_widget_set_name(chooser, "browse-folder");
        open_in(GTK_FILE_CHOOSER(chooser), start, last_folder_);
        auto chosen = chooser_answer(screen_, chooser, GTK_RESPONSE_ACCEPT, [chooser]() -> answer {
            gchar* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
            answer chosen = folder ? answer(folder) : std::nullopt;
            g_free(folder);
            return chosen;
        });
        // The chosen folder is remembered for the next chooser.
        if (chosen)
            last_folder_ = *chosen;
        return chosen;
    }, std::nullopt);
}

void gtk_host::open_help_page(const std::string& page)
{
    const std::string folder = screen_.resources() + "/help/";
    std::string path = folder + page;
    // A missing page falls back to "index.htm": help context 42 asks for "42.htm", and shows the
    // index if that file is missing.
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        path = folder + "index.htm";
    if (scripted_) {
        say("help " + path + " (no one at the screen)");
        return;
    }
    // The browser is the HTML program that shows in a window; a terminal program is passed over.
    GAppInfo* browser = window_program_for("text/html");
    if (!browser) {
        message_box("No web browser is installed to show the help.\nThe help is in " + path, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::string reason;
    if (!launch_with(browser, path, reason))
        message_box("The help could not be shown: " + reason, MB_OK | MB_ICONEXCLAMATION);
    // The program reference from `window_program_for` is released here.
    g_object_unref(browser);
}

void gtk_host::help(int context, help_style)
{
    on_ui_thread<int>("help", [&] {
        open_help_page(std::to_string(context) + ".htm");
        return 0;
    }, 0);
}

void gtk_host::help_key(const std::string&)
{
    // The key is not used; the help index opens.
    on_ui_thread<int>("help_key", [&] {
        open_help_page("index.htm");
        return 0;
    }, 0);
}

bool gtk_host::shell_open(const std::string& path)
{
    // The type is guessed from the name alone, since no data is passed.
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    GAppInfo* program = window_program_for(type);
    g_free(type);
    // The default reason is used when no program was found; `launch_with` replaces it on a failed
    // start.
    std::string reason = "no program opens it in a window";
    const bool started = program && launch_with(program, path, reason);
    if (program)
        g_object_unref(program);
    // A failure is only traced, with no box shown.
    if (!started)
        ui_trace("gtk_host::shell_open() - " + path + ": " + reason + "\n");
    return started;
}

namespace {

// Null until `set_page_view_maker` is called; `show_page` then uses the base host's way.
page_view_maker page_views = nullptr;

}

void set_page_view_maker(page_view_maker maker) { page_views = maker; }

page_shown gtk_host::show_page(const PageWindow& page)
{
    if (!page_views)
        return UiHost::show_page(page);
    return on_ui_thread<page_shown>("show_page", [&]() -> page_shown {
        auto* queue = screen_.queue();
        // Set by the toolkit's handlers, which may outlive this call by a turn of the loop.
        struct flags {
            bool loaded = false;
            bool closed = false;
        };
        // Shared, so a load or close that comes after this call returns writes to memory that
        // still lives.
        auto state = std::make_shared<flags>();
        gtk_screen* screen = &screen_;
        // The maker gets the page's URL, the folder of its file, and a callback for when the page
        // has loaded.
        GtkWidget* view = page_views(page.url, std::filesystem::path(page.file).parent_path().string(), [state, screen] {
            state->loaded = true;
            screen->wake();
        });
        // Without a view the page goes to the base host.
        if (!view)
            return UiHost::show_page(page);
        GtkWidget* window = modal_window(screen_, page.title, page.resizable);
        gtk_widget_set_name(window, "page-window");
        gtk_container_add(GTK_CONTAINER(window), view);
        // Never smaller than 100 by 100.
        gtk_window_set_default_size(GTK_WINDOW(window), std::max(page.area.width(), 100), std::max(page.area.height(), 100));
        if (!page.centred) {
            gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_NONE);
            gtk_window_move(GTK_WINDOW(window), page.area.left, page.area.top);
        }
        const auto close = [state, screen] {
            state->closed = true;
            screen->wake();
        };
        on<gboolean(GtkWidget*, GdkEvent*)>(window, "delete-event", [close](GtkWidget*, GdkEvent*) -> gboolean {
            close();
            return TRUE; // the scope below takes the window down
        });
        // Escape closes it, as it closes the program's other modal windows.
        on<gboolean(GtkWidget*, GdkEventKey*)>(window, "key-press-event", [close](GtkWidget*, GdkEventKey* key) -> gboolean {
            if (key->keyval != GDK_KEY_Escape)
                return FALSE;
            close();
            return TRUE;
        });
        modal_scope scope(screen_, window, {});
        gtk_widget_show_all(window);
        gtk_widget_grab_focus(view);
        if (scripted_) {
            // No one reads it: the page is shown until it has loaded, pictured, and closed.
            say("Preview: " + page.title + ": " + page.file);
            queue->run_until([&state] { return state->loaded; });
            screen_.save_picture(window, "page-window");
            return page_shown::closed;
        }
        // Only closing ends the wait; loading does not.
        queue->run_until([&state] { return state->closed; });
        return page_shown::closed;
    }, page_shown::failed);
}

std::optional<scripted_input> gtk_host::next_input()
{
    if (!scripted_)
        return std::nullopt;
    // What the user would see before acting is on the screen, and pictured, first.
    screen_.idle();
    auto input = script_.next_input();
    // Scripted commands are echoed, so the log shows what was played.
    if (input && input->what == scripted_input::kind::command)
        say("command " + std::to_string(input->command));
    return input;
}

std::optional<std::string> gtk_host::take_child_answers()
{
    // Only a scripted run has answers to pass to a child.
    if (!scripted_)
        return std::nullopt;
    return script_.take_child_answers();
}

int gtk_host::track_popup_menu(const MenuModel& menu, int screen_x, int screen_y)
{
    return on_ui_thread<int>("track_popup_menu", [&]() -> int {
        // A scripted run picks nothing, which is 0.
        if (scripted_)
            return 0;
        // A frame that paints its menus paints its context menus too.
        if (auto* queue = screen_.queue()) {
            // The foreground window is tried first, then the main window; the first frame with an
            // active drawn menu tracks the popup.
            for (const window_id owner : {queue->foreground_window(), queue->main_window()}) {
                if (auto* frame = screen_.frame(owner); frame && frame->drawn_menu().active())
                    return frame->drawn_menu().track(copy_menu(menu), screen_x, screen_y);
            }
        }
        GtkWindow* parent = screen_.parent_window();
        GdkWindow* under = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
        // Without a realized parent there is nowhere to pop up, so 0 is returned.
        if (!under)
            return 0;
        int chosen = 0;
        bool done = false;
        // Shared with the menu items, whose activation sets `chosen`.
        auto callbacks = std::make_shared<menu_callbacks>();
        callbacks->chosen = [&chosen](int command) { chosen = command; };
        GtkWidget* popup = gtk_menu_new();
        fill_menu_shell(GTK_MENU_SHELL(popup), copy_menu(menu), callbacks);
        // An item's "activate" comes after the menu's "deactivate"; "selection-done" comes last.
        on<void(GtkMenuShell*)>(popup, "selection-done", [this, &done](GtkMenuShell*) {
            done = true;
            screen_.wake();
        });
        gtk_widget_show_all(popup);
        int origin_x = 0;
        int origin_y = 0;
        gdk_window_get_origin(under, &origin_x, &origin_y);
        // The screen point is made relative to the parent's origin, as a 1 by 1 rectangle.
        const GdkRectangle at {screen_x - origin_x, screen_y - origin_y, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), under, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
        // The wait runs only if the popup really showed; otherwise `done` would never be set.
        if (gtk_widget_get_visible(popup))
            screen_.queue()->run_until([&] { return done; });
        // Cleared before destruction, so a late activation cannot write to this call's local.
        callbacks->chosen = nullptr;
        gtk_widget_destroy(popup);
        return chosen;
    }, 0);
}

void gtk_host::beep() { gdk_display_beep(gdk_display_get_default()); }

std::optional<gfx::color> gtk_host::choose_color(gfx::color initial, std::array<gfx::color, 16>& custom)
{
    using answer = std::optional<gfx::color>;
    return on_ui_thread<answer>("choose_color", [&]() -> answer {
        if (scripted_) {
            // A scripted colour comes from the script; no colour means cancelled.
            const auto chosen = script_.next_color();
            say(chosen ? "colour " + gfx::color_text(*chosen) : std::string("colour dialog cancelled (no answer)"));
            return chosen;
        }
        GtkWidget* chooser = gtk_color_chooser_dialog_new(nullptr, screen_.parent_window());
        gtk_widget_set_name(chooser, "choose-colour");
        std::vector<GdkRGBA> palette;
        // Custom colours become an 8-per-row palette, with channels scaled from 0..255 to 0..1 and
        // fully opaque.
        for (const auto& colour : custom)
            palette.push_back({colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0});
        gtk_color_chooser_add_palette(GTK_COLOR_CHOOSER(chooser), GTK_ORIENTATION_HORIZONTAL, 8,
            static_cast<int>(palette.size()), palette.data());
        const GdkRGBA start {initial.red / 255.0, initial.green / 255.0, initial.blue / 255.0, 1.0};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(chooser), &start);
        return chooser_answer(screen_, chooser, GTK_RESPONSE_OK, [chooser]() -> answer {
            GdkRGBA picked;
            gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(chooser), &picked);
            // Clamped and rounded back to 0..255: 0.5 becomes 128.
            auto channel = [](double value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5); };
            return gfx::color {channel(picked.red), channel(picked.green), channel(picked.blue)};
        });
    }, std::nullopt);
}

std::optional<gfx::bitmap> gtk_host::grab_screen(const rect& area)
{
    GdkWindow* root = gdk_get_default_root_window();
    // An empty or inverted area gives nothing.
    if (!root || area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    // The area is read from the root window in screen coordinates.
    GdkPixbuf* grabbed = gdk_pixbuf_get_from_window(root, area.left, area.top, area.width(), area.height());
    if (!grabbed)
        return std::nullopt;
    auto picture = gfx::bitmap::blank(area.width(), area.height());
    cairo_t* cr = cairo_create(picture.surface());
    gdk_cairo_set_source_pixbuf(cr, grabbed, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushed so that the surface's pixel data is current for direct reading.
    cairo_surface_flush(picture.surface());
    g_object_unref(grabbed);
    return picture;
}

bool gtk_host::screen_draws_popup_shadows() const
{
    GdkScreen* screen = gdk_screen_get_default();
    // Shadows are drawn only on a composited screen.
    return screen && gdk_screen_is_composited(screen);
}

}
