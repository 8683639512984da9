#pragma once

// What an on-screen view (the HTML view on the page component) takes from the screen: the
// slot of its frame's window where its widget goes, and the keys pressed while the focus
// is inside that slot, before the window's accelerators and mnemonics.

#include "platform/ui/message_queue.h"

#include <functional>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventKey GdkEventKey;

namespace platform::ui::gtk {

// A widget in the slot that is still bringing its content up marks itself with this key
// (any non-null data); the frame is not pictured before it clears it, or 5 s pass.
inline constexpr const char* view_pending_key = "talverin-view-pending";

// The box of the frame window's view; null when the window is no frame on the screen.
GtkWidget* view_slot(window_id frame);
// The handler answers true for a key it took. The newest owner's handler takes the keys; an
// empty one stops its owner taking them.
bool set_view_key_handler(window_id frame, const void* owner, std::function<bool(GdkEventKey*)> handler);
// Whether a modal window of the screen's stands over the widget's window, so the user cannot
// reach the widget.
bool behind_modal_window(GtkWidget* widget);

}
