#pragma once

#include "broadcast/job/quorbis_broadcast.h"
#include "broadcast/settings/submission_values.h"
#include "platform/testing/file_contents.h"

#include <string>
#include <vector>

// What a user types and chooses: each charset of the settings dialog with "é", "€" and "日本"
// in an HTML and a text body, and with all three in an HTML body alone (which holds any text
// by references). Whatever the transport, the bodies received must read back as the typed
// text under the label the command file gives them.
struct charset_case {
    std::string charset;
    std::string typed;
    bool text_body;
};

inline std::vector<charset_case> charset_cases()
{
    std::vector<charset_case> cases;
    for (const auto& choice : broadcast::charset_values) {
        for (const char* typed : {"\xC3\xA9", "\xE2\x82\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"})
            cases.push_back({choice.value, typed, true});
        cases.push_back({choice.value, "\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", false});
    }
    return cases;
}

// The job's bodies for the case, written as the program writes them (UTF-8), and its charset.
inline void use_charset_case(broadcast::quorbis_broadcast& job, const charset_case& c)
{
    job.charset = c.charset;
    job.bodies.clear();
    platform::testing::write_file(job.body_file_name(0, true),
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body><p>"
            + c.typed + "</p></body></html>");
    job.bodies[0] = job.body_file_name(0, true);
    if (c.text_body) {
        platform::testing::write_file(job.body_file_name(2, true), c.typed + "\r\n");
        job.bodies[2] = job.body_file_name(2, true);
    }
}

// The command file's charset line holds the chosen charset: a job with an HTML body alone
// always goes in it.
inline bool keeps_the_chosen_charset(const charset_case& c, const std::string& command_file)
{
    return c.text_body || command_file.find("charset " + c.charset + "\n") != std::string::npos;
}
