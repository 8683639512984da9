/*
 * Table-driven check of parse_http_reply, which reads the gateway's XML answer into the fields
 * recognised, status, job_number, job_unreadable and description. The rows set out three things.
 * First, when text counts as a gateway reply at all. Second, when a job number is taken. Third,
 * when a reply that was cut off, or whose job number element holds anything but digits, must
 * report an unreadable number instead of an empty one.
 */
#include "broadcast/http/http_reply.h"

#include <gtest/gtest.h>

TEST(HttpReply, ReadsTheGatewaysElements)
{
    struct row {
        const char* what;
        std::string reply;
        // False for text with no HTTP_REPLY element, for an HTTP_REPLY with neither a status with
        // digits nor a non-empty job number, and for a status with no digits even when a job
        // number follows.
        bool recognised;
        // Kept when negative (-2). A value too big for an int, such as 99999999999999, becomes
        // 2147483647, so it stays a non-zero failure.
        int status;
        // Leading and trailing blanks are trimmed, so " 12 \n" gives "12". The field is empty
        // whenever job_unreadable is set.
        const char* job_number;
        // Set when the reply ends inside or just before a job number, or when the element holds
        // words, an entity, a nested element, a stray "<" or a second JOB_NUMBER. An empty element
        // with status 0 is not unreadable.
        bool job_unreadable;
        const char* description;
    };
    // Element names match in any case. JOB_NUMBER elements outside HTTP_REPLY are ignored, so the
    // first row of that kind gives 7 rather than 99 or 98. A reply cut after a closed JOB_NUMBER
    // still gives its number. A reply that stops before any job number is unreadable rather than
    // numberless.
    const row rows[] = {
        {"the usual reply",
            "<?xml version=\"1.0\"?>\r\n<HTTP_REPLY>\r\n <STATUS_NUMBER>0</STATUS_NUMBER>\r\n"
            " <STATUS_DESCRIPTION>OK</STATUS_DESCRIPTION>\r\n <JOB_NUMBER>4711</JOB_NUMBER>\r\n</HTTP_REPLY>\r\n",
            true, 0, "4711", false, "OK"},
        {"lower-case names", "<http_reply><job_number>12</job_number></http_reply>", true, 0, "12", false, ""},
        {"blanks around the digits", "<HTTP_REPLY><JOB_NUMBER> 12 \n</JOB_NUMBER></HTTP_REPLY>", true, 0, "12", false,
            ""},
        {"text outside the reply ignored",
            "<JOB_NUMBER>99</JOB_NUMBER><HTTP_REPLY><JOB_NUMBER>7</JOB_NUMBER></HTTP_REPLY><JOB_NUMBER>98</JOB_NUMBER>",
            true, 0, "7", false, ""},
        {"a failure status gives its description",
            "<HTTP_REPLY><STATUS_NUMBER> 3</STATUS_NUMBER><STATUS_DESCRIPTION>Bad login</STATUS_DESCRIPTION>"
            "<JOB_NUMBER>5</JOB_NUMBER></HTTP_REPLY>",
            true, 3, "5", false, "Bad login"},
        {"a negative status", "<HTTP_REPLY><STATUS_NUMBER>-2</STATUS_NUMBER></HTTP_REPLY>", true, -2, "", false, ""},
        {"a huge status stays a failure", "<HTTP_REPLY><STATUS_NUMBER>99999999999999</STATUS_NUMBER></HTTP_REPLY>",
            true, 2147483647, "", false, ""},
        {"status 0 with an empty job number: no number",
            "<HTTP_REPLY><STATUS_NUMBER>0</STATUS_NUMBER><JOB_NUMBER></JOB_NUMBER></HTTP_REPLY>", true, 0, "", false, ""},
        {"status 0 and no job number element", "<HTTP_REPLY><STATUS_NUMBER>0</STATUS_NUMBER></HTTP_REPLY>", true, 0, "",
            false, ""},
        {"job number alone", "<HTTP_REPLY><JOB_NUMBER>4711</JOB_NUMBER></HTTP_REPLY>", true, 0, "4711", false, ""},
        // No job number can be trusted in these: the outcome is unknown, never a number.
        {"cut inside the number", "<HTTP_REPLY><STATUS_NUMBER>0</STATUS_NUMBER><JOB_NUMBER>10", true, 0, "", true, ""},
        {"cut inside the end tag", "<HTTP_REPLY><JOB_NUMBER>4711</JOB_NUMB", true, 0, "", true, ""},
        // A reply that never closes may have lost its job number: not a reply without one.
        {"cut before the job number", "<HTTP_REPLY><STATUS_NUMBER>0</STATUS_NUMBER>", true, 0, "", true, ""},
        {"cut after the status", "<HTTP_REPLY><STATUS_NUMBER>0", true, 0, "", true, ""},
        {"cut after a whole job number", "<HTTP_REPLY><JOB_NUMBER>4711</JOB_NUMBER>", true, 0, "4711", false, ""},
        {"words in place of a number",
            "<HTTP_REPLY><STATUS_NUMBER>0</STATUS_NUMBER><JOB_NUMBER>Queued for review, no number</JOB_NUMBER>"
            "</HTTP_REPLY>",
            true, 0, "", true, ""},
        {"an entity", "<HTTP_REPLY><JOB_NUMBER>1&amp;2</JOB_NUMBER></HTTP_REPLY>", true, 0, "", true, ""},
        {"an element inside", "<HTTP_REPLY><JOB_NUMBER>10<b>01</b></JOB_NUMBER></HTTP_REPLY>", true, 0, "", true, ""},
        {"a stray \"<\" inside", "<HTTP_REPLY><JOB_NUMBER>10<01</JOB_NUMBER></HTTP_REPLY>", true, 0, "", true, ""},
        {"a second number opened inside the first",
            "<HTTP_REPLY><JOB_NUMBER>1<JOB_NUMBER>2</JOB_NUMBER></HTTP_REPLY>", true, 0, "", true, ""},
        {"the reply closed around an open number", "<HTTP_REPLY><JOB_NUMBER>12</HTTP_REPLY>", true, 0, "", true, ""},
        {"no HTTP_REPLY: a portal's page", "<html><body><JOB_NUMBER>1</JOB_NUMBER>Welcome</body></html>", false, 0, "",
            false, ""},
        {"a status without digits",
            "<HTTP_REPLY><STATUS_NUMBER>abc</STATUS_NUMBER><JOB_NUMBER>1</JOB_NUMBER></HTTP_REPLY>", false, 0, "",
            false, ""},
        {"an empty status element",
            "<HTTP_REPLY><STATUS_NUMBER></STATUS_NUMBER><JOB_NUMBER>1</JOB_NUMBER></HTTP_REPLY>", false, 0, "", false,
            ""},
        {"HTTP_REPLY alone", "<HTTP_REPLY></HTTP_REPLY>", false, 0, "", false, ""},
        {"an empty job number without status", "<HTTP_REPLY><JOB_NUMBER></JOB_NUMBER></HTTP_REPLY>", false, 0, "",
            false, ""},
        {"empty text", "", false, 0, "", false, ""},
        {"cut inside the first tag", "<HTTP_REP", false, 0, "", false, ""},
    };
    // Each field is checked on its own and labelled with r.what, so one failing row shows which
    // case broke and in which field.
    for (const auto& r : rows) {
        const auto reply = broadcast::parse_http_reply(r.reply);
        EXPECT_EQ(reply.recognised, r.recognised) << r.what;
        EXPECT_EQ(reply.status, r.status) << r.what;
        EXPECT_EQ(reply.job_number, r.job_number) << r.what;
        EXPECT_EQ(reply.job_unreadable, r.job_unreadable) << r.what;
        EXPECT_EQ(reply.description, r.description) << r.what;
    }
}
