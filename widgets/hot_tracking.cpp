/*
 * Takes or gives up the capture only when the mouse's position and the capture disagree, so
 * repeated moves cost no repaint.
 */
#include "widgets/hot_tracking.h"

#include "platform/ui/dialog.h"

namespace widgets {

void track_hot(platform::ui::Dialog& dialog, int id)
{
    const bool inside = dialog.hot_item() == id;
    const bool holding = dialog.GetCapture() == id;
    if (inside == holding)
        return;
    if (inside)
        dialog.SetCapture(id);
    else
        dialog.ReleaseCapture();
    dialog.InvalidateItem(id);
}

}
