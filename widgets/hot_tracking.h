#pragma once

namespace platform::ui {
class Dialog;
}

namespace widgets {

// Hot tracking of a dialog's control through the mouse capture, for its WM_MOUSEMOVE: the
// control the mouse rests on takes the capture, and gives it up once the mouse has left;
// each change repaints the control. The control is hot while it holds the capture.
void track_hot(platform::ui::Dialog& dialog, int id);

}
