// Another program at the clipboard, for the tests of ours: it reads what is there, or puts
// its own data there and keeps serving it until its standard input closes.
//
//   clipboard_peer read <type> <helpers folder>
//       writes the data of the type (text/html, text/plain) to standard output
//   clipboard_peer serve <html file> <text> <helpers folder>
//       puts the file's bytes as text/html and the text as text/plain; prints "ready" once
//       they are there
// The helper's process id is a file in the helpers folder while it runs.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

std::string html_data;
std::string text_data;

void give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer)
{
    if (info == 1)
        gtk_selection_data_set(selection, gdk_atom_intern("text/html", FALSE), 8,
            reinterpret_cast<const guchar*>(html_data.data()), static_cast<gint>(html_data.size()));
    else
        gtk_selection_data_set_text(selection, text_data.c_str(), static_cast<gint>(text_data.size()));
}

void forget(GtkClipboard*, gpointer) { }

struct registration {
    std::string path;
    explicit registration(const std::string& folder) : path(folder + "/" + std::to_string(::getpid()))
    {
        g_mkdir_with_parents(folder.c_str(), 0700);
        std::ofstream(path) << "clipboard_peer\n";
    }
    ~registration() { ::unlink(path.c_str()); }
};

}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "clipboard_peer: no display\n");
        return 1;
    }
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (command == "read" && argc == 4) {
        registration registered(argv[3]);
        // Text is asked for as UTF-8 text, as programs paste it.
        if (std::string(argv[2]) == "text/plain") {
            gchar* text = gtk_clipboard_wait_for_text(clipboard);
            if (!text)
                return 1;
            std::fwrite(text, 1, std::strlen(text), stdout);
            g_free(text);
            return 0;
        }
        GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(argv[2], FALSE));
        if (!data)
            return 1;
        const gint length = gtk_selection_data_get_length(data);
        std::fwrite(gtk_selection_data_get_data(data), 1, static_cast<std::size_t>(length > 0 ? length : 0), stdout);
        gtk_selection_data_free(data);
        return 0;
    }
    if (command == "serve" && argc == 5) {
        registration registered(argv[4]);
        std::ifstream file(argv[2], std::ios::binary);
        html_data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        text_data = argv[3];
        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        gtk_target_list_add(list, gdk_atom_intern("text/html", FALSE), 0, 1);
        gtk_target_list_add_text_targets(list, 2);
        gint count = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
        gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), &give, &forget, nullptr);
        std::printf("ready\n");
        std::fflush(stdout);
        GIOChannel* input = g_io_channel_unix_new(0);
        g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), [](GIOChannel* channel, GIOCondition, gpointer) -> gboolean {
            gchar buffer[64];
            gsize read = 0;
            const GIOStatus status = g_io_channel_read_chars(channel, buffer, sizeof buffer, &read, nullptr);
            if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
                gtk_main_quit();
                return FALSE;
            }
            return TRUE;
        }, nullptr);
        gtk_main();
        return 0;
    }
    std::fprintf(stderr, "usage: clipboard_peer read <type> <folder> | serve <html file> <text> <folder>\n");
    return 2;
}
