/*
 * Tests the three checks that read tool output before anything is unpacked.
 * check_job_archive_listing reads lines shaped like a verbose tar listing with C-quoted names.
 * check_job_zip_totals reads the zip's size summary. check_job_zip_listing reads the names inside
 * a zip. Each check returns an empty string when its input is sound and otherwise a reason. The
 * tests build listing lines by hand to reach each refusal: bad paths, links and devices, malformed
 * lines and escapes, missing files, entry and byte limits, and 64-bit overflow.
 */
#include "shell/package/job_archive_listing.h"

#include <gtest/gtest.h>

using shell::check_job_archive_listing;
using shell::check_job_zip_listing;
using shell::check_job_zip_totals;

namespace {

// One listing line: type letter and permissions, a numeric owner/group, the size, a date and time,
// then the name in double quotes. The size defaults to 5 bytes.
std::string line(char type, const std::string& quoted_name, std::uint64_t size = 5)
{
    return std::string(1, type) + "rw-r--r-- 1000/1000 " + std::to_string(size) + " 2026-12-11 05:46 \"" + quoted_name
        + "\"\n";
}

// A sound listing for news: the folder, both required files, a subfolder, and a file whose name
// uses escaped quotes, an escaped newline and octal escapes, all of which must decode. It has 5
// entries and 15 bytes (three 5-byte files). The limit checks below sit exactly on these figures.
const std::string sound = line('d', "news_files/", 0) + line('-', "news_files/news.dndtf")
    + line('-', "news_files/news.objects") + line('d', "news_files/Pull_Files/", 0)
    + line('-', "news_files/Pull_Files/a \\\"b\\\"\\n\\303\\251.gif");

}

TEST(JobArchiveListing, AcceptsOnlyFilesAndFoldersInsideTheMessageFolder)
{
    EXPECT_EQ(check_job_archive_listing(sound, "news"), "");
    // A name that starts with a dash and holds a space is accepted. It is judged by its quoted
    // text, so a package and message named -x y pass.
    EXPECT_EQ(check_job_archive_listing(line('-', "-x y_files/-x y.dndtf") + line('-', "-x y_files/-x y.objects"), "-x y"),
        "");
    // Each row on its own must make a sound listing fail. The rows cover escaping paths, dot and
    // empty components, files outside or in place of the folder, links, special files, stray tool
    // text, quoting and escape errors, a carriage return, non-numeric fields and sizes beyond 64
    // bits.
    struct row {
        const char* what;
        std::string extra;
    } rows[] = {
        {"parent", line('-', "../x")},
        {"absolute", line('-', "/abs")},
        {"climbs out", line('-', "news_files/../../x")},
        {"dot", line('-', "news_files/./x")},
        {"empty component", line('-', "news_files//x")},
        {"outside the folder", line('-', "other/x")},
        {"the folder as a file", line('-', "news_files")},
        {"a file named with a slash", line('-', "news_files/x/")},
        {"symlink", "lrwxrwxrwx 0/0 0 2026-12-11 05:46 \"news_files/l\" -> \"/etc\"\n"},
        {"hard link", "hrw-r--r-- 0/0 0 2026-12-11 05:46 \"news_files/h\" link to \"news_files/news.dndtf\"\n"},
        {"fifo", line('p', "news_files/f", 0)},
        {"device", "crw-r--r-- 0/0 1,3 2026-12-11 05:46 \"news_files/null\"\n"},
        {"tar's warning", "tar: Removing leading `/' from member names\n"},
        {"unquoted name", "-rw-r--r-- 0/0 5 2026-12-11 05:46 news_files/x\n"},
        {"text after the name", "-rw-r--r-- 0/0 5 2026-12-11 05:46 \"news_files/x\" extra\n"},
        {"unterminated quote", "-rw-r--r-- 0/0 5 2026-12-11 05:46 \"news_files/x\n"},
        {"nul escape", line('-', "news_files/a\\000b")},
        {"bad escape", line('-', "news_files/a\\qb")},
        {"carriage return", "-rw-r--r-- 0/0 5 2026-12-11 05:46 \"news_files/x\"\r\n"},
        {"size not a number", "-rw-r--r-- 0/0 5x 2026-12-11 05:46 \"news_files/x\"\n"},
        {"owner not numeric", "-rw-r--r-- root/root 5 2026-12-11 05:46 \"news_files/x\"\n"},
        {"size past 64 bits", "-rw-r--r-- 0/0 99999999999999999999 2026-12-11 05:46 \"news_files/x\"\n"},
        {"sizes adding past 64 bits", line('-', "news_files/x", 18446744073709551615ull)},
    };
    // Each row is appended to the sound listing, so any refusal comes from that one line.
    for (const auto& r : rows)
        EXPECT_NE(check_job_archive_listing(sound + r.extra, "news"), "") << r.what;
}

TEST(JobArchiveListing, NeedsBothMessageFilesAndKeepsToTheLimits)
{
    // The reason names the required file that is missing.
    EXPECT_NE(check_job_archive_listing(line('-', "news_files/news.dndtf"), "news").find("news_files/news.objects"),
        std::string::npos);
    EXPECT_NE(check_job_archive_listing(line('-', "news_files/news.objects"), "news").find("news_files/news.dndtf"),
        std::string::npos);
    // The folder holding the files is not enough, nor are files of that name inside subfolders.
    EXPECT_NE(check_job_archive_listing(line('d', "news_files/news.dndtf/", 0) + line('-', "news_files/news.objects"),
                  "news"),
        "");
    // An empty listing is refused, and so is an empty message name with a sound listing.
    EXPECT_NE(check_job_archive_listing("", "news"), "");
    EXPECT_NE(check_job_archive_listing(sound, ""), "");

    shell::job_archive_limits limits;
    limits.members = 5;
    // The sound listing has 5 entries: a limit of 5 passes and 4 refuses. Entries are counted
    // including folders.
    EXPECT_EQ(check_job_archive_listing(sound, "news", limits), "");
    limits.members = 4;
    EXPECT_NE(check_job_archive_listing(sound, "news", limits).find("more than 4 entries"), std::string::npos);
    limits = {};
    limits.bytes = 15;
    // The byte limit is compared with the 15-byte total: 15 passes, and 14 fails with the exact
    // reason text.
    EXPECT_EQ(check_job_archive_listing(sound, "news", limits), "");
    limits.bytes = 14;
    EXPECT_EQ(check_job_archive_listing(sound, "news", limits),
        "the package would unpack to 15 bytes, more than the 14 bytes a job package may hold");
}

TEST(JobArchiveListing, AZipThatWouldUnpackPastTheLimitIsRefusedFromItsTotals)
{
    const std::string totals = "1 file, 4613734400 bytes uncompressed, 4478412 bytes compressed:  99.9%\n";
    // 4613734400 bytes against a cap of 2^30 (1073741824) is refused, with both numbers in the
    // reason.
    EXPECT_EQ(check_job_zip_totals(totals, std::uint64_t(1) << 30),
        "the package would unpack to 4613734400 bytes, more than the 1073741824 bytes a job package may hold");
    // A cap equal to the total passes, so the cap is inclusive.
    EXPECT_EQ(check_job_zip_totals(totals, 4613734400u), "");
    // With no usable size (no summary line, a missing number, or a number beyond 64 bits) the
    // check refuses with 'gives no size' rather than passing.
    EXPECT_NE(check_job_zip_totals("Archive:  x\nnothing here\n", 100).find("gives no size"), std::string::npos);
    EXPECT_NE(check_job_zip_totals(" bytes uncompressed", 100).find("gives no size"), std::string::npos);
    EXPECT_NE(check_job_zip_totals("99999999999999999999999 bytes uncompressed", 100).find("gives no size"),
        std::string::npos);
}

TEST(JobArchiveListing, AZipMayHoldOnlyTheTarOfItsOwnName)
{
    EXPECT_EQ(check_job_zip_listing("news.tar\n", "news"), "");
    // The single name may end with or without a newline.
    EXPECT_EQ(check_job_zip_listing("news.tar", "news"), "");
    // Refused: no entry, another name, the same name twice, a second entry, a parent or folder
    // prefix, and a trailing empty line.
    for (const char* names : {"", "x.tar\n", "news.tar\nnews.tar\n", "news.tar\nother\n", "../news.tar\n",
             "dir/news.tar\n", "news.tar\n\n"})
        EXPECT_NE(check_job_zip_listing(names, "news"), "") << names;
}
