#pragma once

#include "broadcast/outcome/broadcast_outcome.h"
#include "broadcast/smtp/mail_thread.h"

#include <string>

namespace broadcast::smtp {

// What an SMTP send that did not end by a quit means for the user: a message the server took
// after the end marker was sent; a refusal names the step the server refused with its reply
// ("the mail server refused the recipient" and "550 No such user"); a time-out is told only
// when a wait ran out; a connection that broke after the end marker went out may have
// delivered the job. `server` is the SMTP server setting.
outcome smtp_outcome(int sent, const smtp_dialogue_end& end, const std::string& server);

}
