#pragma once

#include "imagemap/kestrom_context.h"
#include "platform/ui/application.h"

#include <string>
#include <vector>

namespace imagemap {

class CKestromFrame;
class CKestromView;

// The image-map editor's application: one document template (document, frame, view) for
// one picture and one map, started from the command line.
class CKestromApp final : public platform::ui::Application {
public:
    CKestromApp(KestromContext& context, std::vector<std::string> arguments);

    // Reads the command line (its warnings go to the terminal), registers the template and
    // opens the document on the picture; false when the frame could not be made.
    bool InitInstance() override;
    // A command as the user chooses it from a menu: through the frame's route, and only
    // while it is enabled.
    bool execute_command(int id) override;
    // The end of a run without a screen, for the queue's idle time: the frame is closed; a
    // map with unsaved changes refuses (Cancel) and ends the run with status 1. True when
    // it did something.
    bool CloseWhenIdle();

    CKestromFrame* frame();
    CKestromView* view();

private:
    KestromContext& context_;
    std::vector<std::string> arguments_;
};

}
