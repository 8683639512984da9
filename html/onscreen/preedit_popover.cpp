#include "html/onscreen/preedit_popover.h"

#include <gtk/gtk.h>

namespace html::onscreen {

preedit_popover::~preedit_popover() { attach(nullptr); }

void preedit_popover::attach(GtkWidget* view)
{
    // The popover goes with its view when that ends first (the weak pointer clears).
    if (popover_) {
        g_object_remove_weak_pointer(G_OBJECT(popover_), reinterpret_cast<gpointer*>(&popover_));
        gtk_widget_destroy(popover_);
        popover_ = nullptr;
    }
    label_ = nullptr;
    if (!view)
        return;
    popover_ = gtk_popover_new(view);
    g_object_add_weak_pointer(G_OBJECT(popover_), reinterpret_cast<gpointer*>(&popover_));
    // Not modal: the keyboard stays with the page, whose keys go on to the input method.
    gtk_popover_set_modal(GTK_POPOVER(popover_), FALSE);
    gtk_popover_set_position(GTK_POPOVER(popover_), GTK_POS_BOTTOM);
    gtk_widget_set_can_focus(popover_, FALSE);
    gtk_widget_set_name(popover_, "preedit");
    label_ = gtk_label_new(nullptr);
    gtk_widget_set_margin_start(label_, 4);
    gtk_widget_set_margin_end(label_, 4);
    gtk_container_add(GTK_CONTAINER(popover_), label_);
    gtk_widget_show(label_);
}

void preedit_popover::show(const char* text, PangoAttrList* attributes, caret_box at)
{
    if (!popover_)
        return;
    gtk_label_set_text(GTK_LABEL(label_), text);
    gtk_label_set_attributes(GTK_LABEL(label_), attributes);
    const GdkRectangle caret {at.x, at.y, at.width, at.height};
    gtk_popover_set_pointing_to(GTK_POPOVER(popover_), &caret);
    gtk_popover_popup(GTK_POPOVER(popover_));
}

void preedit_popover::hide()
{
    if (popover_)
        gtk_popover_popdown(GTK_POPOVER(popover_));
}

}
