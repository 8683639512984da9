#pragma once

#include "shell/frames/frame_services.h"

#include <functional>

namespace platform::ui {
class DocManager;
}

namespace shell {

// The frame classes of the document templates: the main frame for the HTML message, the
// HTML-lite frame for the HTML-lite message and the frame base for the text message. The
// services must outlive every frame; the document manager answers the clean-up's questions,
// and, unless the services say otherwise, each frame's own active editing view and document
// are its active view and the first two stops of its command route.
void install_frames(AppContext& context, FrameServices& services, std::function<platform::ui::DocManager*()> manager);

}
