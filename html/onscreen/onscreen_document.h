#pragma once

// The editable document on the screen: a headless document, which stays the one authority
// (it alone saves, runs commands, converts and undoes), shown in a web view in the frame's
// view slot, with the screen's keys and clicks as its input.

#include "html/headless/headless_document.h"

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;

namespace html {

struct onscreen_ports {
    headless_ports headless;
    // The box of the frame's view where the page goes.
    GtkWidget* slot = nullptr;
    // Hands the frame the handler of the keys pressed while the focus is in the slot, which
    // it runs before its accelerators; an empty handler takes it back.
    std::function<void(std::function<bool(GdkEventKey*)>)> route_keys;
};

std::unique_ptr<document> make_onscreen_document(document_host& host, onscreen_ports ports);

// For tests: the page's widget, whether nothing is on its way to the page, the page's tree
// and the document's in one form (the page's arrives later, through the loop).
GtkWidget* onscreen_view(document& doc);
// The popover that shows what an input method is composing.
GtkWidget* onscreen_preedit(document& doc);
bool onscreen_settled(document& doc);
void read_onscreen_page(document& doc, std::function<void(std::string)> done);
std::string onscreen_document_tree(document& doc);
// How the page followed the document: built whole, batches of changes repeated, batches it
// could not make (it was built again after them), selections placed without a change.
struct onscreen_mirror_counts {
    int builds = 0;
    int batches = 0;
    int failed_batches = 0;
    int placements = 0;
};
onscreen_mirror_counts onscreen_counts(document& doc);
// Prints the page to a PDF file without a dialog; `done` hears whether it was written.
void print_onscreen_to_pdf(document& doc, const std::string& path, std::function<void(bool)> done);

}
