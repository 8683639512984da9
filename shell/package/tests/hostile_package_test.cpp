/*
 * Feeds the importer packages built to escape the message folder or to overload it, and checks
 * that each one is refused with one message and no change anywhere under the fixture's root. Each
 * package is put together by ustar_archive from a list of members. A row's shell script may then
 * turn it into a zip inside the packages folder. A second test pins the wording of the size-cap
 * refusal. A third test runs 500 rounds of random member lists, and whenever the import accepts
 * one it requires every new path to be a file or folder inside the message's place or the
 * dictionaries folder.
 */
#include "shell/package/tests/package_fixture.h"
#include "shell/package/tests/ustar_writer.h"

#include "platform/process/process.h"

#include <gtest/gtest.h>
#include <random>

using platform::testing::write_file;
using shell::testing::package_fixture;
using shell::testing::pax_record;
using shell::testing::snapshot;
using shell::testing::ustar_archive;
using shell::testing::ustar_member;

namespace {

// Runs the script with /bin/sh -c, using folder as the working directory. On a nonzero exit,
// ASSERT_EQ returns only from this helper, after reporting the script and its output.
void run_script(const std::string& script, const std::string& folder)
{
    platform::process::system_runner runner;
    auto result = runner.run("/bin/sh", {"-c", script}, folder);
    ASSERT_EQ(result.exit_code, 0) << script << "\n" << result.output;
}

// A regular-file member (tar type flag '0') with mode 0644 and no link target. Its content
// defaults to one byte so the member carries data.
ustar_member file(const std::string& name, const std::string& content = "x")
{
    return {name, '0', content, "", 0644};
}

// The smallest sound message for the package name news: its folder entry and the two files the
// import requires. Rows that test one hostile member add it to these, so the refusal can come only
// from that member.
const std::vector<ustar_member> message_files {
    {"news_files/", '5', "", "", 0755}, file("news_files/news.dndtf", "parts"), file("news_files/news.objects", "1.0")};

// Copies the sound members and appends the extra ones after them, so the hostile members come last
// in the archive.
std::vector<ustar_member> with(std::vector<ustar_member> extra)
{
    auto members = message_files;
    members.insert(members.end(), extra.begin(), extra.end());
    return members;
}

// One hostile package: the members written to news.tar, an optional script that turns the tar into
// news.gz, and the limits the importer is built with (the defaults unless the row sets its own).
struct hostile_row {
    const char* what;
    std::vector<ustar_member> members;
    // Run in the packages folder after news.tar is written there; empty: news.tar is the package.
    std::string zip_script;
    shell::job_import_limits limits {};
};

}

TEST(HostilePackage, IsRefusedLeavingDestinationPackageFolderAndHomeUnchanged)
{
    // With -j, zip stores news.tar without a folder path, so the zip holds exactly the one entry a
    // package named news may have. The tar is then removed so that only news.gz remains.
    const std::string zipped = "zip -q -j news.gz news.tar && rm news.tar";
    // Starts inside news_files, but its three .. steps climb past the folder's parent: the first
    // returns to news_files, the second to the archive's top, and the third leaves it. The 120 d's
    // make the name 142 bytes, longer than the 100-byte ustar name field, which is why this row
    // carries it in a ././@LongLink record.
    const std::string long_climb = "news_files/" + std::string(120, 'd') + "/../../../x";
    shell::job_import_limits small;
    // A 1000-byte budget for the archive, which the 2000-byte member of the 'a member over the
    // limit' row exceeds.
    small.archive.bytes = 1000;
    shell::job_import_limits capped;
    // A 64 KiB cap on any file written, against the 1 MiB of zeros in the 'bomb past the cap' row.
    capped.file_size_cap = 64 * 1024;
    // Each row adds one breach to a sound message, or replaces it. The breaches are: paths that
    // leave news_files (directly, through a symlink, a pax path record or a long name), link and
    // FIFO members, a missing body-parts file, sizes over a limit, zips whose only entry is not
    // news.tar at the top level, and packages that are neither a zip nor a tar.
    const hostile_row rows[] = {
        {"parent", with({file("../x")}), zipped},
        {"absolute", with({file("/abs")}), zipped},
        {"climbs out", with({file("news_files/../../x")}), ""},
        {"outside the folder", with({file("other/x")}), ""},
        {"symlink then through it", with({{"news_files/l", '2', "", "../..", 0777}, file("news_files/l/x")}), ""},
        {"hard link", with({{"news_files/h", '1', "", "../../docs/keep.txt", 0644}}), ""},
        {"fifo", with({{"news_files/f", '6', "", "", 0644}}), ""},
        {"pax path", with({{"pax", 'x', pax_record("path", "../x"), "", 0644}, file("news_files/ok")}), ""},
        {"long name with ..", with({{"././@LongLink", 'L', long_climb + std::string(1, '\0'), "", 0644},
                                 file("news_files/short")}),
            ""},
        {"no body-parts file", {file("news_files/news.objects")}, zipped},
        {"a member over the limit", with({file("news_files/big", std::string(2000, 'b'))}), zipped, small},
        {"bomb past the cap", with({file("news_files/zeros", std::string(1 << 20, '\0'))}), zipped, capped},
        {"zip with two entries", message_files, "cp news.tar other.tar && zip -q -j news.gz news.tar other.tar && rm news.tar other.tar"},
        {"zip entry under another name", message_files, "mv news.tar x.tar && zip -q -j news.gz x.tar && rm x.tar"},
        {"zip entry in a folder", message_files, "mkdir d && mv news.tar d/ && zip -q news.gz d/news.tar && rm -r d"},
        {"zip entry a symlink", message_files,
            "mv news.tar ../real.tar && ln -s ../real.tar news.tar && zip -q -y news.gz news.tar && rm news.tar"},
        {"not a zip", message_files, "mv news.tar news.gz"},
        {"not a tar", {}, "printf 'garbage' > news.tar"},
    };
    for (const auto& row : rows) {
        // A fresh fixture for each row, so no files or recorded prompts carry over from an earlier
        // row.
        package_fixture f;
        const auto packages = f.home + "/packages";
        // A file outside both the package and the destination, which a hard link or a climbing
        // path could reach. The snapshot comparison shows it is left as it was.
        write_file(f.home + "/docs/keep.txt", "kept");
        // Every row starts as news.tar. The row's script may then replace it with news.gz.
        write_file(packages + "/news.tar", ustar_archive(row.members));
        if (!row.zip_script.empty())
            run_script(row.zip_script, packages);
        // The package is news.gz when the script made one, and otherwise the bare news.tar. The
        // 'not a zip' row renames the tar to news.gz, so the tar is offered as a zip.
        const auto package = packages + (std::filesystem::exists(packages + "/news.gz") ? "/news.gz" : "/news.tar");
        // Taken after the package is in place, so the comparison covers only what the import does.
        auto before = snapshot(f.root.path());

        shell::job_package_importer importer(f.prompt, f.strings, f.dictionaries, ".htm", row.limits);
        // The user-facing import returns an empty string on failure and shows the reason instead
        // of throwing.
        EXPECT_EQ(importer.import_job_package(package, f.dest), "") << row.what;
        // Exactly one message is shown: the refusal, with no replace question before it.
        ASSERT_EQ(f.prompt.shown.size(), 1u) << row.what;
        // rfind starting at position 0 tests for a prefix, so the text shown must begin with the
        // generic import-failure heading.
        EXPECT_EQ(f.prompt.shown[0].rfind("Unexpected error occured during importing", 0), 0u) << row.what;
        // Nothing under the root changes: no partial message, no work folder left behind, and no
        // file written through a link. The prompt text is printed on failure to show which refusal
        // was hit.
        EXPECT_EQ(snapshot(f.root.path()), before) << row.what << ": " << f.prompt.shown[0];
    }
}

TEST(HostilePackage, APackageThatWouldUnpackPastTheLimitIsRefusedBeforeUnpacking)
{
    package_fixture f;
    const auto packages = f.home + "/packages";
    // The 1 MiB of zeros compresses to a small zip. Only the uncompressed size the zip declares
    // shows that it is too large.
    write_file(packages + "/news.tar",
        ustar_archive(with({file("news_files/zeros", std::string(1 << 20, '\0'))})));
    run_script("zip -q -j news.gz news.tar && rm news.tar", packages);
    shell::job_import_limits capped;
    capped.file_size_cap = 64 * 1024;
    shell::job_package_importer importer(f.prompt, f.strings, f.dictionaries, ".htm", capped);
    // Refused from the size the zip declares, so nothing is unpacked before the refusal.
    EXPECT_EQ(importer.import_job_package(packages + "/news.gz", f.dest), "");
    ASSERT_EQ(f.prompt.shown.size(), 1u);
    const auto& said = f.prompt.shown[0];
    // The total itself is not pinned, since the unzipped tar adds its headers and padding on top
    // of the member's megabyte.
    EXPECT_NE(said.find("the package would unpack to "), std::string::npos) << said;
    // 65536 is the 64 * 1024 cap set above, reported in bytes.
    EXPECT_NE(said.find(" bytes, more than the 65536 bytes a job package may hold"), std::string::npos) << said;
}

TEST(HostilePackage, GeneratedArchivesYieldOnlyFilesAndFoldersInsideTheMessageFolder)
{
    // A pool of names that mixes sound paths inside news_files with climbing, absolute, outside,
    // doubled-slash, dot, trailing-slash, dash and odd-character names. Random picks therefore hit
    // both accepted and refused paths.
    const std::vector<std::string> names {"news_files/a", "news_files/d/", "news_files/d/b", "news_files/../x", "../x",
        "/abs", "news_files", "x", "news_files/./c", "news_files//e", "news_files/d/..", "news_files/\xC3\xA9 \"q\"\n",
        "news_files/news.dndtf", "news_files/news.objects", "news_files/-f"};
    // Tar type flags weighted by repetition: of 12 picks, 5 are regular files ('0'), 3 are folders
    // ('5'), and one each is a hard link ('1'), a symlink ('2'), a FIFO ('6') and a pax header
    // ('x').
    const std::string types = "00000555126x";
    // A fixed seed makes every run draw the same 500 rounds, so a round number printed on failure
    // can be reproduced.
    std::mt19937 random(20261211);
    int accepted = 0;
    for (int round = 0; round < 500; ++round) {
        package_fixture f;
        const auto packages = f.home + "/packages";
        std::vector<ustar_member> members;
        // Half the rounds start from the sound message, so some archives can be accepted. The
        // other rounds lack the required files unless the random names supply them.
        if (random() % 2)
            members = message_files;
        // Up to five random members. Each is inserted at a random position among those already
        // present.
        auto count = random() % 6;
        for (unsigned i = 0; i < count; ++i) {
            ustar_member member;
            member.name = names[random() % names.size()];
            member.type = types[random() % types.size()];
            member.mode = random() % 2 ? 0755 : 0;
            if (member.type == '0')
                member.content = std::string(random() % 700, 'c');
            if (member.type == '1' || member.type == '2')
                member.link = names[random() % names.size()];
            if (member.type == 'x')
                member.content = pax_record("path", names[random() % names.size()]);
            // Using members.size() + 1 as the range allows the new member to go before, between or
            // after the existing ones.
            members.insert(members.begin() + random() % (members.size() + 1), member);
        }
        write_file(packages + "/news.tar", ustar_archive(members));
        auto before = snapshot(f.root.path());

        auto anchor = f.importer.import_job_package(packages + "/news.tar", f.dest);
        auto after = snapshot(f.root.path());
        // A refused archive must leave the root exactly as it was.
        if (anchor.empty()) {
            EXPECT_EQ(after, before) << "round " << round;
            continue;
        }
        ++accepted;
        EXPECT_EQ(anchor, f.dest + "/news.htm");
        // Every path that is new after an accepted import must be the page, the message folder or
        // something inside it, or a file under the dictionaries folder. Snapshot keys here are
        // paths relative to the fixture root.
        for (const auto& [path, what] : after) {
            if (before.count(path))
                continue;
            bool placed = path == "home/dest/news.htm" || path == "home/dest/news_files"
                || path.rfind("home/dest/news_files/", 0) == 0 || path.rfind("data/dictionaries/", 0) == 0;
            EXPECT_TRUE(placed) << "round " << round << ": " << path;
            // Only the 'folder' label and labels starting with 'file ' pass, so any other kind of
            // entry the import created fails this check.
            EXPECT_TRUE(what == "folder" || what.rfind("file ", 0) == 0) << "round " << round << ": " << path;
        }
    }
    // Requires more than 10 accepted rounds, so the placement checks above actually run on a
    // meaningful number of imports.
    EXPECT_GT(accepted, 10);
}
