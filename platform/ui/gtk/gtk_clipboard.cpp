/*
 * Serves the program's clipboard through the toolkit's CLIPBOARD selection. `set` hands the held
 * format map to the toolkit with a private GObject as owner, and `give` serves each request by the
 * entry's position in that map. `get` and `has` answer from `held_` directly while that object
 * owns the clipboard; otherwise they send the toolkit an asynchronous request and run the screen's
 * queue until its callback marks the shared request answered. An "owner-change" handler counts
 * changes and wakes the screen, and `has` keeps the offered types tied to that count.
 */
#include "platform/ui/gtk/gtk_clipboard.h"

#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/gtk/gtk_util.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui::gtk {

namespace {

// A request to another program, alive until its answer comes, however long after the wait.
struct request {
    // Set by the toolkit's callback; `get` runs the queue until it is true.
    bool answered = false;
    // Left empty when the other program sent no text or a negative length.
    std::optional<std::string> data;
    // Wakes the screen so that `run_until` checks `answered` again.
    std::function<void()> wake;
};

// The toolkit calls this for each request from another program. `info` is the index `set` gave the
// target, so walking the map in the same order finds the entry: info 1 serves the second entry.
// After the destructor detaches "held" the pointer is null and nothing is served.
void give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer owner)
{
    auto* self = static_cast<clipboard::format_map*>(g_object_get_data(G_OBJECT(owner), "held"));
    if (!self)
        return;
    std::size_t index = 0;
    for (const auto& [type, data] : *self) {
        if (index++ != info)
            continue;
        // Text goes through `gtk_selection_data_set_text`, which converts it for whichever text
        // target was asked. Any other type is sent as 8-bit bytes under the atom of its own name.
        if (type == clipboard::text_type)
            gtk_selection_data_set_text(selection, data.c_str(), static_cast<gint>(data.size()));
        else
            gtk_selection_data_set(selection, gdk_atom_intern(type.c_str(), FALSE), 8,
                reinterpret_cast<const guchar*>(data.data()), static_cast<gint>(data.size()));
        return;
    }
}

// Nothing needs releasing when ownership is lost: `held_` stays with the object, and `owns()`
// turning false keeps `get` and `has` from reading it.
void forget(GtkClipboard*, gpointer) { }

}

// `owner_` is a bare GObject made only to stand as the clipboard's owner, so `owns` can compare
// the toolkit's owner against it.
gtk_clipboard::gtk_clipboard(gtk_screen& screen)
    : screen_(screen), clipboard_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)), owner_(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)))
{
    g_object_set_data(owner_, "held", &held_);
    // Every change, including the ones `set` makes, raises `changes_` and wakes the screen, so a
    // pending wait sees it.
    owner_change_ = on<void(GtkClipboard*, GdkEvent*)>(clipboard_, "owner-change", [this](GtkClipboard*, GdkEvent*) {
        ++changes_;
        screen_.wake();
    });
    // Without notification support `changes_` never moves, and `has` then asks on every call.
    changes_told_ = gdk_display_supports_selection_notification(gdk_display_get_default());
}

gtk_clipboard::~gtk_clipboard()
{
    // Disconnected first, so a late "owner-change" no longer reaches this object.
    g_signal_handler_disconnect(clipboard_, owner_change_);
    if (owns())
        gtk_clipboard_clear(clipboard_);
    // Detached before the release, so `give` sees null and returns early.
    g_object_set_data(owner_, "held", nullptr);
    g_object_unref(owner_);
}

bool gtk_clipboard::owns() const { return gtk_clipboard_get_owner(clipboard_) == owner_; }

void gtk_clipboard::set(clipboard::format_map formats)
{
    // Replaced before the targets are listed, so each target's index matches an entry's position
    // in `held_`.
    held_ = std::move(formats);
    // The display takes no owner that offers nothing: emptied, ours lets what it held go.
    if (held_.empty()) {
        if (owns())
            gtk_clipboard_clear(clipboard_);
        return;
    }
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    guint index = 0;
    // Each entry's position becomes its targets' `info`. A text entry adds all the toolkit's text
    // targets under one index, so any of them reaches that entry.
    for (const auto& [type, data] : held_) {
        if (type == clipboard::text_type)
            gtk_target_list_add_text_targets(list, index);
        else
            gtk_target_list_add(list, gdk_atom_intern(type.c_str(), FALSE), 0, index);
        ++index;
    }
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    // Registering with `owner_` is what makes `owns()` true afterwards.
    gtk_clipboard_set_with_owner(clipboard_, targets, static_cast<guint>(count), &give, &forget, owner_);
    // No target list means every offered target may be stored when `store` hands the content to a
    // clipboard manager.
    gtk_clipboard_set_can_store(clipboard_, nullptr, 0);
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
}

std::optional<std::string> gtk_clipboard::get(std::string_view type)
{
    // Our own content is answered from `held_` with no round trip; a type it lacks gives nullopt.
    if (owns()) {
        auto found = held_.find(type);
        return found == held_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    auto* queue = screen_.queue();
    if (!queue)
        return std::nullopt;
    auto asked = std::make_shared<request>();
    asked->wake = [this] { screen_.wake(); };
    // The callback takes a heap copy of the shared pointer and deletes it when the answer comes.
    // The request therefore outlives this call if the wait ends first.
    auto* handed = new std::shared_ptr<request>(asked);
    if (type == clipboard::text_type) {
        gtk_clipboard_request_text(clipboard_, [](GtkClipboard*, const gchar* text, gpointer data) {
            std::unique_ptr<std::shared_ptr<request>> answer(static_cast<std::shared_ptr<request>*>(data));
            if (text)
                (*answer)->data = text;
            (*answer)->answered = true;
            (*answer)->wake();
        }, handed);
    } else {
        gtk_clipboard_request_contents(clipboard_, gdk_atom_intern(std::string(type).c_str(), FALSE),
            [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
                std::unique_ptr<std::shared_ptr<request>> answer(static_cast<std::shared_ptr<request>*>(data));
                const gint length = gtk_selection_data_get_length(selection);
                // A negative length means the transfer failed or was refused, so `data` stays
                // empty.
                if (length >= 0) {
                    const auto* bytes = reinterpret_cast<const char*>(gtk_selection_data_get_data(selection));
                    (*answer)->data = std::string(bytes ? bytes : "", bytes ? static_cast<std::size_t>(length) : 0);
                }
                (*answer)->answered = true;
                (*answer)->wake();
            },
            handed);
    }
    // If the loop stops before the answer, `asked->data` is still empty and nullopt is returned.
    queue->run_until([&asked] { return asked->answered; });
    return asked->data;
}

bool gtk_clipboard::has(std::string_view type)
{
    if (owns())
        return held_.find(type) != held_.end();
    // Without word of changes from the display an answer holds only for its own question.
    if (!changes_told_ || offered_at_ != changes_) {
        auto* queue = screen_.queue();
        if (!queue)
            return false;
        struct targets_request {
            bool answered = false;
            std::vector<std::string> types;
            bool text = false;
            std::function<void()> wake;
        };
        // The count is read before asking. A change during the wait leaves `offered_at_` behind
        // `changes_`, so the next call asks again.
        const unsigned long changes = changes_;
        auto asked = std::make_shared<targets_request>();
        asked->wake = [this] { screen_.wake(); };
        gtk_clipboard_request_targets(clipboard_, [](GtkClipboard*, GdkAtom* atoms, gint count, gpointer data) {
            std::unique_ptr<std::shared_ptr<targets_request>> answer(static_cast<std::shared_ptr<targets_request>*>(data));
            for (gint i = 0; i < count; ++i) {
                gchar* name = gdk_atom_name(atoms[i]);
                (*answer)->types.emplace_back(name ? name : "");
                g_free(name);
            }
            (*answer)->text = count > 0 && gtk_targets_include_text(atoms, count);
            (*answer)->answered = true;
            (*answer)->wake();
        }, new std::shared_ptr<targets_request>(asked));
        queue->run_until([&asked] { return asked->answered; });
        offered_ = std::move(asked->types);
        offers_text_ = asked->text;
        // A change during the wait makes the answer old already.
        offered_at_ = changes;
    }
    if (type == clipboard::text_type)
        return offers_text_;
    return std::find(offered_.begin(), offered_.end(), type) != offered_.end();
}

void gtk_clipboard::store()
{
    if (owns())
        gtk_clipboard_store(clipboard_);
}

}
