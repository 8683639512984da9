/*
 * Builds the toolkit's menus from a MenuModel and connects them to the menu_callbacks.
 * fill_menu_shell makes a widget for each item with item_widget and connects "select" and
 * "activate" to the callbacks by command id. A submenu is built straight away and rebuilt from its
 * model each time it is shown, after the opening callback has updated that model.
 * connect_accelerators walks the same model separately and registers each item's shortcut in an
 * accel group. Each signal handler captures the callbacks by shared_ptr.
 */
#include "platform/ui/gtk/menus.h"

#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/labels.h"

namespace platform::ui::gtk {

namespace {

// An item with id 0 and no submenu is a separator.
GtkWidget* item_widget(const MenuItem& item)
{
    if (item.id == 0 && !item.submenu)
        return gtk_separator_menu_item_new();
    // An empty text is shown as a single space. "&Open\tCtrl+O" becomes the label "_Open", and its
    // shortcut is handled below.
    const std::string label = mnemonic_label(item.text.empty() ? std::string(" ") : item.text);
    // Only a checked item becomes a check item; an unchecked one is a plain menu item.
    GtkWidget* widget = item.checked ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                                     : gtk_menu_item_new_with_mnemonic(label.c_str());
    if (item.checked)
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    // This only displays the shortcut beside the label; pressing the keys does nothing unless
    // connect_accelerators registered them. The key stays 0 when the shortcut is empty or does not
    // parse, and then nothing is shown.
    if (GTK_IS_ACCEL_LABEL(child)) {
        const auto shortcut = accelerator_name(shortcut_of(item.text));
        guint key = 0;
        GdkModifierType modifiers {};
        if (!shortcut.empty())
            gtk_accelerator_parse(shortcut.c_str(), &key, &modifiers);
        if (key != 0)
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, modifiers);
    }
    // The default item is drawn bold; the label takes its own reference to the attribute list, so
    // it is released here.
    if (item.default_item && GTK_IS_LABEL(child)) {
        PangoAttrList* bold = pango_attr_list_new();
        pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        gtk_label_set_attributes(GTK_LABEL(child), bold);
        pango_attr_list_unref(bold);
    }
    // A disabled item still gets a widget, greyed out.
    gtk_widget_set_sensitive(widget, item.enabled);
    return widget;
}

// Destroys every current child and fills the shell again from the model, so items the opening
// callback inserted, removed or changed appear.
void rebuild(GtkMenuShell* shell, const std::shared_ptr<MenuModel>& model, const std::shared_ptr<menu_callbacks>& callbacks)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child; child = child->next)
        gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    fill_menu_shell(shell, model, callbacks);
}

}

void fill_menu_shell(GtkMenuShell* shell, const std::shared_ptr<MenuModel>& model,
    const std::shared_ptr<menu_callbacks>& callbacks)
{
    for (const auto& item : model->items()) {
        GtkWidget* widget = item_widget(item);
        // Every item gets this handler, separators and submenu parents included; those report
        // command 0.
        on<void(GtkMenuItem*)>(widget, "select", [command = item.id, callbacks](GtkMenuItem*) {
            if (callbacks->selected)
                callbacks->selected(command);
        });
        if (item.submenu) {
            GtkWidget* submenu = gtk_menu_new();
            auto inner = item.submenu;
            // Filled once now so the submenu has content before it is first shown; the show
            // handler replaces it.
            fill_menu_shell(GTK_MENU_SHELL(submenu), inner, callbacks);
            // The model's owner updates the submenu as it opens; it is shown as updated.
            on<void(GtkWidget*)>(submenu, "show", [inner, callbacks](GtkWidget* menu) {
                // The callback updates the same shared model, inner, that the rebuild below then
                // reads.
                if (callbacks->opening)
                    guarded("menu opening", [&] { callbacks->opening(*inner); });
                rebuild(GTK_MENU_SHELL(menu), inner, callbacks);
                // Widgets made by the rebuild start hidden, so they must be shown.
                gtk_widget_show_all(menu);
            });
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        } else if (item.id != 0) {
            const int command = item.id;
            on<void(GtkMenuItem*)>(widget, "activate", [command, callbacks](GtkMenuItem*) {
                if (callbacks->chosen)
                    callbacks->chosen(command);
            });
        }
        gtk_menu_shell_append(shell, widget);
    }
}

// Recurses into submenus; an item that has a submenu gets no accelerator of its own.
void connect_accelerators(GtkAccelGroup* group, const MenuModel& menu, const std::function<void(int)>& chosen)
{
    for (const auto& item : menu.items()) {
        if (item.submenu) {
            connect_accelerators(group, *item.submenu, chosen);
            continue;
        }
        const auto shortcut = accelerator_name(shortcut_of(item.text));
        guint key = 0;
        GdkModifierType modifiers {};
        // Skips separators and items whose shortcut names no key.
        if (item.id == 0 || shortcut.empty())
            continue;
        gtk_accelerator_parse(shortcut.c_str(), &key, &modifiers);
        if (key == 0)
            continue;
        const int command = item.id;
        // The std::function lives on the heap and belongs to the closure, whose destroy notify
        // deletes it when the closure is finalized. Returning TRUE marks the key press as handled.
        auto* held = new std::function<void()>([chosen, command] { chosen(command); });
        GClosure* closure = g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return TRUE;
        }),
            held, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); });
        // GTK_ACCEL_VISIBLE lets the accelerator show in menu labels.
        gtk_accel_group_connect(group, key, modifiers, GTK_ACCEL_VISIBLE, closure);
    }
}

}
