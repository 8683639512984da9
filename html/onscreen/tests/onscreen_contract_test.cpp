// The documents' contract passed by the document on the screen; after each case the page
// shows the document's tree, node for node.

#include "html/contract/document_contract.h"
#include "html/onscreen/onscreen_document.h"

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>

namespace html::contract {
namespace {

// The one window whose slot each case's page goes into.
GtkWidget* page_slot()
{
    static GtkWidget* slot = [] {
        EXPECT_TRUE(gtk_init_check(nullptr, nullptr)) << "the test display cannot be opened";
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_widget_show_all(window);
        return box;
    }();
    return slot;
}

bool pump_until(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < end)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

// Every change has reached the page, which holds the document's tree.
void page_shows_document(document& doc)
{
    ASSERT_TRUE(pump_until([&] { return onscreen_settled(doc); })) << "changes still on their way to the page";
    std::string page;
    bool answered = false;
    read_onscreen_page(doc, [&](std::string tree) {
        page = std::move(tree);
        answered = true;
    });
    ASSERT_TRUE(pump_until([&] { return answered; })) << "the page did not answer";
    EXPECT_EQ(page, onscreen_document_tree(doc));
}

INSTANTIATE_TEST_SUITE_P(onscreen, DocumentContract,
    ::testing::Values(named_factory {"onscreen",
        [](document_host& host, ui_queue& queue, const std::shared_ptr<clipboard>& clip) {
            onscreen_ports ports;
            ports.headless.queue = &queue;
            ports.headless.clip = clip;
            ports.slot = page_slot();
            return make_onscreen_document(host, std::move(ports));
        },
        &page_shows_document}),
    [](const ::testing::TestParamInfo<named_factory>& info) { return info.param.name; });

}
}
