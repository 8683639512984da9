#pragma once

#include <string>
#include <string_view>

namespace broadcast {

// The job number in the FTP server's final reply: the first line holding "JOB", blanks,
// "=", blanks and a digit goes, from that "JOB" on, through the job-number sed script (with
// any "!" and control byte made a blank first, since the script marks the number with "!"),
// giving its digits. Empty when no line holds one: nothing else is a job number.
std::string job_number_from_reply(std::string_view reply);

}
