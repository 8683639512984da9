#pragma once

// Where the display asks a web view to draw part of itself, the web engine paints only what
// its page changed there. Without a compositing window manager, a window closed over the
// view (a menu, a dialog, a box) left its picture on the page until the page changed there.

typedef struct _GtkWidget GtkWidget;

namespace html::onscreen {

// A draw of part of the view asks for a draw of the whole view next.
void repaint_whole_when_uncovered(GtkWidget* view);

}
