#pragma once

#include "broadcast/job/broadcast_dispatcher.h"
#include "broadcast/outcome/outcome_report.h"
#include "shell/view/form_registration.h"

#include <functional>

namespace shell {

struct AppContext;
class CTalverinDoc;
class CTalverinDocManager;

inline constexpr int ID_FILE_BROADCAST = 33002;

// What the Broadcast command reaches besides the document.
struct BroadcastCommandServices {
    AppContext& context;
    CTalverinDocManager& manager;
    broadcast::BroadcastDispatcher& dispatcher;
    // Where a web form is registered before it is broadcast.
    FormSite& form_site;
    // The main frame's test: true while a broadcast runs (its dialog brought forward when
    // `activate` is set).
    std::function<bool(bool activate)> is_broadcast_running;
    // The program's record of outcomes, which hears of a broadcast that failed before it was
    // handed on; none in tests that need none.
    broadcast::outcome_board* board = nullptr;
};

// The Broadcast command: saves the message (a refused or cancelled save ends it, a failed one
// as a failed broadcast); for a web
// form offers to (re-)register it, registers it and records its name; refuses while a
// broadcast runs, asks for a save when the message parts are missing, then hands a
// job of the saved message to the dispatcher. A job that cannot be made is reported, and
// posted as a failed broadcast.
void on_broadcast(CTalverinDoc& document, const BroadcastCommandServices& services);

}
