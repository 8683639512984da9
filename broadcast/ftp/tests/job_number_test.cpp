/*
 * Checks job_number_from_reply. It returns the digits after "JOB = " (spaces allowed around the
 * equals sign) on the first line where digits follow. An occurrence with no digits is passed over.
 * When no line has a number, the result is empty.
 */
#include "../../tests/program_folders.h"
#include "broadcast/ftp/job_number.h"

#include <gtest/gtest.h>

namespace broadcast {
namespace {

class JobNumber : public BroadcastFolders { };

TEST_F(JobNumber, TheFirstLineWithAJobNumberGivesItsDigits)
{
    struct row {
        const char* reply;
        const char* number;
    };
    // "JOB=4711" without spaces gives nothing; across lines, the earlier "JOB = 1" wins over "JOB
    // = 2".
    const row rows[] = {
        {"226 Transfer complete. JOB = 4711", "4711"},
        {"226 Transfer complete. JOB   =   4711 more", "4711"},
        {"226-Thanks.\r\n JOB = 4711\r\n226 Done.", "4711"},
        {"226 ok! JOB = 12", "12"},
        {"226 ok JOB = 12 !!", "12"},
        {"226 ok '\x01Jok 'JOB = 1\x01\x0f = ", "1"},
        {"226-JOB = 1\r\n226 JOB = 2", "1"},
        {"226 JOB = x\r\n226 JOB = 5", "5"},
        {"226 JOB = JOB = 7", "7"},
        // No job number: nothing stands in its place.
        {"226 Transfer complete. JOB=4711", ""},
        {"226 JOB = x", ""},
        {"552-Problems:\r\n no command.txt\r\n552 end", ""},
        {"226 ok!", ""},
        {"", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(job_number_from_reply(r.reply), r.number) << r.reply;
}

}
}
