#include "platform/ui/gtk/toolbar_controls.h"

#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/messages.h"

#include <algorithm>

namespace platform::ui::gtk {

namespace {

// The theme pads a combo box's button more than a bar's narrow place holds (a size list
// 50 pixels wide asked for 57): a bar's boxes are padded less.
void install_toolbar_control_style()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    add_screen_style(R"(
        .toolbar-control button { padding-left: 2px; padding-right: 2px; min-width: 0; }
    )");
}

}

GtkWidget* toolbar_controls::make(const ToolControl& control, handler_set& handlers)
{
    install_toolbar_control_style();
    GtkWidget* combo = control.drop_list ? gtk_combo_box_text_new() : gtk_combo_box_text_new_with_entry();
    name_widget(combo, control.id);
    gtk_style_context_add_class(gtk_widget_get_style_context(combo), "toolbar-control");
    // The box sits a pixel inside its place on either side (see drawn_toolbar).
    gtk_widget_set_size_request(combo, std::max(control.width - 2, 1), -1);
    // An entry asks for 150 pixels by default; a character's width lets the box keep to its
    // place, so it does not cover the controls beside it.
    if (!control.drop_list)
        gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo))), 1);
    const int id = control.id;
    ToolBar* bar = &bar_;
    handlers.add(combo, on<void(GtkComboBox*)>(combo, "changed", [this, bar, id, combo](GtkComboBox*) {
        screen_.post_action([this, bar, id, combo] {
            auto* target = bar->control(id);
            const int index = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
            if (!target || index < 0 || index == target->selection)
                return;
            target->selection = index;
            frame_.send(WM_COMMAND, static_cast<std::uintptr_t>(id) | (static_cast<std::uintptr_t>(CBN_SELCHANGE) << 16));
        });
    }));
    return combo;
}

void toolbar_controls::reconcile(GtkWidget* combo, const ToolControl& control)
{
    if (!GTK_IS_COMBO_BOX_TEXT(combo))
        return;
    auto& shown = shown_items_[control.id];
    if (shown != control.items) {
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(combo));
        for (const auto& text : control.items)
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), text.c_str());
        shown = control.items;
    }
    // The box the user types in keeps its text; the bar knows it, so that updates leave it too.
    GtkWidget* entry = gtk_combo_box_get_has_entry(GTK_COMBO_BOX(combo)) ? gtk_bin_get_child(GTK_BIN(combo)) : nullptr;
    const bool typing = entry && gtk_widget_has_focus(entry);
    if (typing)
        bar_.set_focus_control(control.id);
    else if (bar_.focus_control() == control.id)
        bar_.set_focus_control(0);
    if (!typing && gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) != control.selection)
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), control.selection);
    // With nothing chosen, the box one types in shows nothing either.
    if (!typing && entry && control.selection < 0 && *gtk_entry_get_text(GTK_ENTRY(entry)))
        gtk_entry_set_text(GTK_ENTRY(entry), "");
    gtk_widget_set_sensitive(combo, control.enabled);
}

}
