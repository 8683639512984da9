#pragma once

// Whether a web view shows its page yet: the page's frame comes from the web process apart
// from the page's own news, and a draw before it arrived shows nothing.

typedef struct _GtkWidget GtkWidget;

namespace html::onscreen {

// The page is opaque: once the view has the page's frame, the view drawn alone is opaque
// at its middle. Draws the view (a handler of its "draw" that calls this must not look again
// from within).
bool shows_page(GtkWidget* view);

}
