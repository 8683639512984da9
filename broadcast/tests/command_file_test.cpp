/*
 * Tests write_command_file_text, which turns a quorbis_broadcast job and command_file_inputs into
 * command-file text plus a plan of package members, and package_names, which gives each packaged
 * file a name unique within one package. Golden rows compare the whole text byte for byte. Other
 * tests cover package_error refusals, line breaks removed from file names, the delivery-date
 * format and name collisions. The time zone is passed in, so tests use UTC or a zone that always
 * fails instead of the machine's zone.
 */
#include "broadcast/package/command_file.h"
#include "broadcast/package/package_error.h"
#include "broadcast/package/package_names.h"
#include "program_folders.h"

#include <functional>
#include <set>

using broadcast::command_file_inputs;
using broadcast::package_error;
using broadcast::quorbis_broadcast;
using broadcast::write_command_file_text;

namespace {

// Times as UTC calendar time.
class utc_zone final : public broadcast::time_zone {
public:
    // gmtime_r gives UTC fields; its failure maps to nullopt, the same empty result failing_zone
    // always returns.
    std::optional<std::tm> local_time(std::int64_t when) const override
    {
        std::time_t moment = static_cast<std::time_t>(when);
        std::tm result {};
        if (!gmtime_r(&moment, &result))
            return std::nullopt;
        return result;
    }
};

// A time no calendar can show.
class failing_zone final : public broadcast::time_zone {
public:
    // Always empty, so the writer's path for a time that cannot be shown is exercised.
    std::optional<std::tm> local_time(std::int64_t) const override { return std::nullopt; }
};

// timegm reads the fields as UTC, so the result does not depend on TZ. tm_year counts from 1900
// and tm_mon from 0: utc(2004, 3, 5, 14, 30) sets tm_year 104 and tm_mon 2.
std::int64_t utc(int year, int month, int day, int hour, int minute)
{
    std::tm when {};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    return timegm(&when);
}

command_file_inputs http_inputs()
{
    command_file_inputs inputs;
    // The version ends the REM Originator line, and login_line produces the "user" line; rows
    // reset or empty it to change that line.
    inputs.version = "1.4.0.0";
    inputs.login_line = broadcast::service_account {"ann", "s3cret"};
    return inputs;
}

// Plan order, as the tests below show: bodies, then attachments, then pull files, then local
// lists.
std::vector<std::string> member_names(const broadcast::command_file& file)
{
    std::vector<std::string> names;
    for (const auto& member : file.plan)
        names.push_back(member.name);
    return names;
}

}

class CommandFile : public BroadcastFolders { };

TEST_F(CommandFile, GoldenFiles)
{
    struct row {
        const char* name;
        std::function<void(quorbis_broadcast&, command_file_inputs&)> set_up;
        const char* expected;
    } rows[] = {
        {"every option on",
            [](quorbis_broadcast& job, command_file_inputs& in) {
                job.subject = "Spring news";
                job.charset = "utf-8";
                job.customer_reference = "C-17";
                job.billing_code = "B9";
                job.future_delivery = true;
                // 14:30 UTC under utc_zone comes out as "March 05 2004 02 30 PM".
                job.future_delivery_time = utc(2004, 3, 5, 14, 30);
                job.pull_expiration_days = "30";
                // Bodies are given as indexes 2, 0, 1, but the lines come out in index order:
                // body.htm, bodylite.htm, body.txt.
                job.bodies = {{2, "/j/body.txt"}, {0, "/j/body.htm"}, {1, "/j/bodylite.htm"}};
                job.posting_report = "post@example.com";
                job.completion_report = "done@example.com";
                job.send_friend_report = "friend@example.com";
                in.send_friend = true;
                // The first value is autopull_images: 1 gives "autopull yes" on the pull line, and
                // the second row's 0 gives "autopull no". The others fill the ACCEPTANCE_REPORT,
                // DSN, MDN and PROGRESS_REPORT lines.
                in.settings = {1, "accept@example.com", "full", "yes", "progress@example.com"};
                job.add_push_file("/m/Report 2004.pdf");
                job.pull_security_secure = true;
                job.add_pull_file({"/m/Pull_Files/logo.gif", 1, 1});
                // In the local list's name, spaces and parentheses each become "_", giving
                // "my_list__2004_.csv", while the attachment keeps its space.
                job.add_local_list("/l/my list (2004).csv");
                job.remote_lists = {"customers"};
                job.additional_addresses = {"bob@example.com", "eve@example.com"};
            },
            "REM Originator: Veltrane Wizard 1.4.0.0\n"
            "user ann s3cret\n"
            "subject Spring news\n"
            "charset utf-8\n"
            "cref C-17\n"
            "bc B9\n"
            "future_delivery March 05 2004 02 30 PM\n"
            "expiration_days 30\n"
            "body body.htm\n"
            "body bodylite.htm\n"
            "body body.txt\n"
            "SEND_FRIEND yes\n"
            "posting_report post@example.com\n"
            "completion_report done@example.com\n"
            "FRIEND_REPORT friend@example.com\n"
            "ACCEPTANCE_REPORT accept@example.com\n"
            "DSN full\n"
            "MDN yes\n"
            "PROGRESS_REPORT progress@example.com\n"
            "attachment Report 2004.pdf\n"
            "pull logo.gif autopull yes  PULL_SECURITY secure  PASSWORD_NEEDED yes \n"
            "LOCAL_LIST my_list__2004_.csv\n"
            "list customers\n"
            "inet bob@example.com\n"
            "inet eve@example.com\n"},
        {"the master password suppresses each file's flag; AutopullImages 0",
            [](quorbis_broadcast& job, command_file_inputs& in) {
                job.bodies = {{0, "/j/body.htm"}};
                // With a master password, a "password" line follows the user line, and the pull
                // line drops PASSWORD_NEEDED even though the file's own flag is 1. The three
                // report lines appear even when empty.
                job.pull_password_needed = true;
                job.master_password = "open sesame";
                job.add_pull_file({"/m/a.zip", 1, 1});
                in.settings.autopull_images = 0;
            },
            "REM Originator: Veltrane Wizard 1.4.0.0\n"
            "user ann s3cret\n"
            "password open sesame\n"
            "body body.htm\n"
            "posting_report \n"
            "completion_report \n"
            "FRIEND_REPORT \n"
            "pull a.zip autopull no \n"},
        {"FTP has no user line; text body only",
            [](quorbis_broadcast& job, command_file_inputs& in) {
                // Without login_line there is no user line at all.
                in.login_line.reset();
                job.bodies = {{2, "/j/body.txt"}};
            },
            "REM Originator: Veltrane Wizard 1.4.0.0\n"
            "body body.txt\n"
            "posting_report \n"
            "completion_report \n"
            "FRIEND_REPORT \n"},
        {"an empty account still gives the user line",
            [](quorbis_broadcast& job, command_file_inputs& in) {
                // An empty account still writes "user" followed by two spaces and no values.
                in.login_line = broadcast::service_account {};
                job.bodies = {{0, "/j/body.htm"}};
            },
            "REM Originator: Veltrane Wizard 1.4.0.0\n"
            "user  \n"
            "body body.htm\n"
            "posting_report \n"
            "completion_report \n"
            "FRIEND_REPORT \n"},
    };
    utc_zone zone;
    for (const auto& r : rows) {
        quorbis_broadcast job;
        auto inputs = http_inputs();
        r.set_up(job, inputs);
        auto file = write_command_file_text(job, inputs, zone);
        // Every row has a body, so each one is written.
        EXPECT_TRUE(file.written) << r.name;
        EXPECT_EQ(file.bytes, r.expected) << r.name;
    }
}

TEST_F(CommandFile, AJobWithoutBodiesHasNoCommandFile)
{
    quorbis_broadcast job;
    job.subject = "x";
    job.add_push_file("/m/a.pdf");
    auto file = write_command_file_text(job, http_inputs(), utc_zone());
    // A subject and an attachment are not enough: without a body, nothing is written and the plan
    // is empty.
    EXPECT_FALSE(file.written);
    EXPECT_EQ(file.bytes, "");
    EXPECT_TRUE(file.plan.empty());
}

TEST_F(CommandFile, AnUnconvertibleDeliveryTimeGivesAnEmptyValue)
{
    quorbis_broadcast job;
    job.bodies = {{0, "/j/body.htm"}};
    job.future_delivery = true;
    auto file = write_command_file_text(job, http_inputs(), failing_zone());
    // A zone that cannot convert the moment yields an empty future_delivery value instead of an
    // error.
    EXPECT_NE(file.bytes.find("\nfuture_delivery \n"), std::string::npos) << file.bytes;
}

TEST_F(CommandFile, DeliveryTimesInTheCLocale)
{
    struct row {
        int month, day, hour, minute;
        const char* text;
    } rows[] = {
        {3, 5, 14, 30, "March 05 2004 02 30 PM"},
        {1, 1, 0, 0, "January 01 2004 12 00 AM"},
        {12, 31, 12, 5, "December 31 2004 12 05 PM"},
        {7, 9, 11, 59, "July 09 2004 11 59 AM"},
    };
    // The rows pin the format: English month names, two-digit day, hour and minute, and a 12-hour
    // clock where midnight is "12 AM" and noon "12 PM".
    for (const auto& r : rows) {
        auto when = utc_zone().local_time(utc(2004, r.month, r.day, r.hour, r.minute));
        ASSERT_TRUE(when);
        EXPECT_EQ(broadcast::future_delivery_text(*when), r.text);
    }
}

TEST_F(CommandFile, ALineBreakOrNulInAnyValueFailsNamingIt)
{
    struct row {
        const char* field;
        std::function<void(quorbis_broadcast&, command_file_inputs&, const std::string&)> set;
    } rows[] = {
        {"subject", [](auto& job, auto&, const std::string& v) { job.subject = v; }},
        {"charset", [](auto& job, auto&, const std::string& v) { job.charset = v; }},
        {"customer reference", [](auto& job, auto&, const std::string& v) { job.customer_reference = v; }},
        {"billing code", [](auto& job, auto&, const std::string& v) { job.billing_code = v; }},
        {"master password",
            [](auto& job, auto&, const std::string& v) {
                job.pull_password_needed = true;
                job.master_password = v;
            }},
        {"pull expiration days", [](auto& job, auto&, const std::string& v) { job.pull_expiration_days = v; }},
        {"posting report", [](auto& job, auto&, const std::string& v) { job.posting_report = v; }},
        {"completion report", [](auto& job, auto&, const std::string& v) { job.completion_report = v; }},
        {"send-a-friend report", [](auto& job, auto&, const std::string& v) { job.send_friend_report = v; }},
        {"ACCEPTANCE_REPORT", [](auto&, auto& in, const std::string& v) { in.settings.acceptance_report = v; }},
        {"DSN", [](auto&, auto& in, const std::string& v) { in.settings.dsn = v; }},
        {"MDN", [](auto&, auto& in, const std::string& v) { in.settings.mdn = v; }},
        {"PROGRESS_REPORT", [](auto&, auto& in, const std::string& v) { in.settings.progress_report = v; }},
        {"login", [](auto&, auto& in, const std::string& v) { in.login_line->login = v; }},
        {"password", [](auto&, auto& in, const std::string& v) { in.login_line->password = v; }},
        {"program version", [](auto&, auto& in, const std::string& v) { in.version = v; }},
        {"recipient list name", [](auto& job, auto&, const std::string& v) { job.remote_lists = {"a", v}; }},
        {"recipient address", [](auto& job, auto&, const std::string& v) { job.additional_addresses = {v}; }},
        {"attachment path", [](auto& job, auto&, const std::string& v) { job.add_push_file("/m/" + v); }},
    };
    // The third value is built with an explicit length, so the NUL stays inside the string.
    const std::string breaks[] = {"a\nb", "a\rb", std::string("a\0b", 3)};
    for (const auto& r : rows) {
        for (const auto& value : breaks) {
            // Attachment paths with \n or \r are skipped because file names have their line breaks
            // removed (tested below); a NUL in them must still be refused.
            if (std::string(r.field) == "attachment path" && value.find('\0') == std::string::npos)
                continue; // file names lose their line breaks instead
            quorbis_broadcast job;
            // A body is set so that writing reaches value checking instead of stopping at "no
            // bodies".
            job.bodies = {{0, "/j/body.htm"}};
            auto inputs = http_inputs();
            r.set(job, inputs, value);
            try {
                (void)write_command_file_text(job, inputs, utc_zone());
                ADD_FAILURE() << r.field << " accepted a line break";
            } catch (const package_error& error) {
                // The error text must name the field that held the break.
                EXPECT_NE(std::string(error.what()).find(r.field), std::string::npos) << error.what();
            }
        }
    }
}

TEST_F(CommandFile, FileNamesLoseTheirLineBreaks)
{
    quorbis_broadcast job;
    job.bodies = {{0, "/j/body.htm"}};
    job.add_pull_file({"/m/a\r\nb.zip", 0, 0});
    job.add_push_file("/m/inet x@example.com\nc.pdf");
    auto file = write_command_file_text(job, http_inputs(), utc_zone());
    // "\r\n" is removed from the pull file's name.
    EXPECT_NE(file.bytes.find("\npull ab.zip autopull no \n"), std::string::npos) << file.bytes;
    EXPECT_NE(file.bytes.find("\nattachment inet x@example.comc.pdf\n"), std::string::npos) << file.bytes;
    EXPECT_EQ(file.bytes.find("\ninet "), std::string::npos);
    ASSERT_EQ(file.plan.size(), 3u);
    // Only the member's name is cleaned; its source keeps the original path, line breaks included.
    EXPECT_EQ(file.plan[2].source, "/m/a\r\nb.zip");
}

TEST_F(CommandFile, PackageNamesAreDistinctWhateverTheirCase)
{
    const std::string long_stem(100, 'n');
    quorbis_broadcast job;
    job.bodies = {{0, "/j/body.htm"}};
    job.add_push_file("/a/body.htm");
    job.add_push_file("/a/command.txt");
    job.add_push_file("/a/report.pdf");
    job.add_push_file("/b/Report.PDF");
    job.add_push_file("/a/" + long_stem + ".pdf");
    job.add_push_file("/b/" + long_stem + ".pdf");
    job.add_push_file("/a/" + long_stem);
    // The body's own path reuses the body's member instead of getting a new one, so twelve names
    // come out for thirteen inputs.
    job.add_push_file("/j/body.htm"); // the body itself, sent as an attachment too
    job.add_local_list("/l/list.csv");
    job.add_local_list("/m/list.csv");
    job.add_local_list("/n/list1.csv");
    job.add_local_list("/n/M\xC3\xBCller.csv");
    auto file = write_command_file_text(job, http_inputs(), utc_zone());
    std::string cut(long_stem.substr(0, 90));
    // Renames draw on one counter for the whole package (0001 to 0006). "command.txt" is reserved,
    // and "Report.PDF" collides with "report.pdf" without case. Long stems are cut to 90 bytes,
    // and the stem with no extension gets ".ext". Local lists take "1" instead of a padded number,
    // so "list1.csv" becomes "list11.csv", and the multi-byte character becomes one "_".
    std::vector<std::string> expected {"body.htm", "body0001.htm", "command0002.txt", "report.pdf", "Report0003.PDF",
        cut + "0004.pdf", cut + "0005.pdf", cut + "0006.ext", "list.csv", "list1.csv", "list11.csv", "M_ller.csv"};
    EXPECT_EQ(member_names(file), expected);
    EXPECT_NE(file.bytes.find("\nattachment body.htm\n"), std::string::npos) << file.bytes;
}

TEST_F(CommandFile, APullFileKeepsItsNameAnAttachmentOfThatNameTakesAnotherAndATakenOneFails)
{
    // The bodies link a pull file by its name: an attachment of the same name is renamed.
    quorbis_broadcast attached;
    attached.bodies = {{0, "/j/body.htm"}};
    attached.add_push_file("/a/logo.gif");
    attached.add_pull_file({"/b/LOGO.gif", 1, 0});
    auto both = write_command_file_text(attached, http_inputs(), utc_zone());
    // The attachment comes first in the plan, yet the pull file keeps its name and the attachment
    // becomes logo0001.gif.
    EXPECT_EQ(member_names(both), (std::vector<std::string> {"body.htm", "logo0001.gif", "LOGO.gif"}));
    EXPECT_NE(both.bytes.find("\nattachment logo0001.gif\n"), std::string::npos) << both.bytes;
    EXPECT_NE(both.bytes.find("\npull LOGO.gif autopull"), std::string::npos) << both.bytes;

    // Two pull files of one name cannot both keep it.
    quorbis_broadcast job;
    job.bodies = {{0, "/j/body.htm"}};
    job.add_pull_file({"/a/logo.gif", 1, 0});
    job.add_pull_file({"/b/LOGO.gif", 1, 0});
    // Two pull file names differing only in case cannot both be kept, so writing fails.
    EXPECT_THROW((void)write_command_file_text(job, http_inputs(), utc_zone()), package_error);

    quorbis_broadcast same;
    same.bodies = {{0, "/j/body.htm"}};
    same.add_push_file("/a/logo.gif");
    same.add_pull_file({"/a/logo.gif", 1, 0});
    // The same source used as both attachment and pull file becomes one member.
    auto file = write_command_file_text(same, http_inputs(), utc_zone());
    EXPECT_EQ(member_names(file), (std::vector<std::string> {"body.htm", "logo.gif"}));

    // Nor can a pull file take a body's name or the command file's: a link to it would
    // reach that file.
    for (const char* name : {"/a/command.txt", "/a/COMMAND.TXT", "/a/body.htm"}) {
        quorbis_broadcast named;
        named.bodies = {{0, "/j/body.htm"}};
        named.add_pull_file({name, 0, 0});
        EXPECT_THROW((void)write_command_file_text(named, http_inputs(), utc_zone()), package_error) << name;
    }
}

TEST(PackageNames, LongNamesCountOnWithinOnePackage)
{
    const std::string long_name = std::string(95, 'a') + ".pdf";
    broadcast::package_names names;
    // Each source is named once: placing "/a/..." again returns its 0001 name, and a different
    // folder with the same name gets 0002.
    EXPECT_EQ(names.place_file("/a/" + long_name, "attachment", false), std::string(90, 'a') + "0001.pdf");
    EXPECT_EQ(names.place_file("/b/" + long_name, "attachment", false), std::string(90, 'a') + "0002.pdf");
    EXPECT_EQ(names.place_file("/a/" + long_name, "attachment", false), std::string(90, 'a') + "0001.pdf");
    // A name of 95 bytes and its extension of 3 make 98: kept.
    EXPECT_EQ(names.place_file("/c/" + std::string(91, 'b') + ".pdf", "attachment", false), std::string(91, 'b') + ".pdf");
}

TEST(PackageNames, CutsNeverSplitACharacter)
{
    // 89 ASCII bytes, then "é" (2 bytes) straddling the 90-byte cut.
    std::string name = std::string(89, 'x') + "\xC3\xA9" + std::string(20, 'y') + ".txt";
    broadcast::package_names names;
    auto placed = names.place_file("/a/" + name, "attachment", false);
    // A 90-byte cut would split the two-byte character, so the cut backs off to 89 bytes.
    EXPECT_EQ(placed, std::string(89, 'x') + "0001.txt");
    // utf8_prefix returns at most n bytes without splitting a character: 3 bytes would cut the
    // three-byte character that starts at offset 2, leaving "ab", while 5 keeps it whole.
    EXPECT_EQ(broadcast::utf8_prefix("ab\xE2\x82\xAC", 3), "ab");
    EXPECT_EQ(broadcast::utf8_prefix("ab\xE2\x82\xAC", 5), "ab\xE2\x82\xAC");
}

TEST(PackageNames, ListNamesKeepTheirLast43Characters)
{
    broadcast::package_names names;
    std::string long_list = std::string(50, 'q') + "-tail_name.csv";
    auto placed = names.place_local_list("/l/" + long_list);
    // A 64-character name is cut to its last 43 characters, extension included.
    EXPECT_EQ(placed, long_list.substr(long_list.size() - 43));
    // A character of several bytes is one character: one "_", and one of the 43.
    EXPECT_EQ(names.place_local_list("/l/liste-\xC3\xA9.csv"), "liste-_.csv");
    // 50 + 1 + 38 + 4 makes 93 characters; the last 43 are the multi-byte character (turned into
    // "_"), the 38 s's and ".csv".
    EXPECT_EQ(names.place_local_list("/l/" + std::string(50, 'r') + "\xE2\x82\xAC" + std::string(38, 's') + ".csv"),
        "_" + std::string(38, 's') + ".csv");
    // An extension too long for the number to survive the cut ends in a refusal, not a loop.
    std::string long_extension = "a." + std::string(60, 'e');
    // The last 43 characters are all "e", so the first placement succeeds. The second collides,
    // and any number added would be cut off again, so it is refused.
    EXPECT_EQ(names.place_local_list("/l/" + long_extension), std::string(43, 'e'));
    EXPECT_THROW(names.place_local_list("/m/" + long_extension), package_error);
}

TEST(PackageNames, PathsWithoutAFileNameAreRefused)
{
    broadcast::package_names names;
    // A trailing separator, an empty path, ".." and a backslash-ended path all lack a file name
    // and are refused by both calls.
    for (const char* path : {"/a/", "", "/a/..", "C:\\docs\\"}) {
        EXPECT_THROW(names.place_file(path, "attachment", false), package_error) << path;
        EXPECT_THROW(names.place_local_list(path), package_error) << path;
    }
    // A backslash counts as a separator, and the space in the name is kept.
    EXPECT_EQ(names.place_file("C:\\docs\\a b.doc", "attachment", false), "a b.doc");
}
