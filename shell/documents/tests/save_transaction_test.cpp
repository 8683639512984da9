/*
 * Checks that SaveTransaction replaces a message's page, companion folder, body-parts and manifest
 * files as one unit, and that recover_document and install_message keep that unit whole. A
 * transaction stages the new files next to the old ones. commit returns "" on success or an error
 * text, and a transaction left uncommitted keeps the old bytes. An optional hook is asked before
 * each save_step: returning false fails that step, and throwing ends the commit as a crash would.
 * Expected states are document_snapshot values compared whole.
 */
#include "shell/documents/save_transaction.h"

#include "shell/documents/document_layout.h"

#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"
#include "shell/documents/testing/document_snapshot.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace shell {
namespace {

using testing::document_snapshot;
using testing::snapshot_document;
using testing::stage_document_version;
using testing::write_document_version;

// Each test works in a fresh temporary folder, and the page name contains a space.
struct transaction_fixture : ::testing::Test {
    platform::testing::temporary_folder root;
    document_files files {root.file("doc/my news.htm"), root.file("doc/my news_files"),
        root.file("dictionaries/flat.dndtf"), root.file("dictionaries/flat.objects")};

    // Only doc exists at the start; dictionaries is left for the code under test to make.
    transaction_fixture() { std::filesystem::create_directories(root.file("doc")); }

    // Writes the named version into a separate folder with the same layout and snapshots it; the
    // comparisons with files under root only hold because snapshots don't depend on the root
    // folder.
    document_snapshot version(const std::string& name)
    {
        platform::testing::temporary_folder other;
        document_files copy {other.file("doc/my news.htm"), other.file("doc/my news_files"),
            other.file("dictionaries/flat.dndtf"), other.file("dictionaries/flat.objects")};
        write_document_version(copy, name);
        return snapshot_document(copy);
    }
};

TEST_F(transaction_fixture, commit_replaces_every_file_and_leaves_no_staging)
{
    write_document_version(files, "1");
    // This file exists only in the old companion folder and must be gone after the commit, since
    // version 2's snapshot has no such file.
    platform::testing::write_file(files.companion + "/Pull_Files/stale.gif", "old only");
    {
        SaveTransaction transaction(files);
        stage_document_version(transaction, "2");
        EXPECT_EQ(transaction.commit(), "");
    }
    EXPECT_EQ(snapshot_document(files), version("2"));
}

TEST_F(transaction_fixture, a_page_name_as_long_as_its_staging_allows_saves_and_a_longer_one_is_told_by_its_name)
{
    // The page's staging name adds 23 bytes ("." before, ".new-XXXXXX.tmp-XXXXXX" after).
    for (const std::size_t stem : {228u, 229u}) {
        // A 228-byte stem plus ".htm" is 232 bytes, and adding the 23 staging bytes gives 255, the
        // usual file-name limit; a 229-byte stem would give 256 and is refused.
        const auto base = root.file("doc/" + std::string(stem, 'n'));
        const document_files named {base + ".htm", base + "_files", root.file("dictionaries/long.dndtf"),
            root.file("dictionaries/long.objects")};
        if (stem == 228u) {
            SaveTransaction transaction(named);
            stage_document_version(transaction, "1");
            EXPECT_EQ(transaction.commit(), "");
            EXPECT_TRUE(std::filesystem::is_regular_file(named.anchor));
            continue;
        }
        try {
            SaveTransaction transaction(named);
            ADD_FAILURE() << "a name of " << stem << " bytes was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "the name \"" + std::string(stem, 'n')
                    + ".htm\" is too long: a message's page name may have at most 232 bytes");
        }
        EXPECT_FALSE(std::filesystem::exists(named.companion));
    }
}

TEST_F(transaction_fixture, first_save_of_a_new_document_installs_everything)
{
    {
        SaveTransaction transaction(files);
        stage_document_version(transaction, "1");
        EXPECT_EQ(transaction.commit(), "");
    }
    EXPECT_EQ(snapshot_document(files), version("1"));
}

// The folder is staged private; saved, it has the mode of a folder the user makes, or
// keeps the one the user gave the folder it replaces.
TEST_F(transaction_fixture, the_saved_folder_follows_the_umask_or_keeps_the_replaced_folders_mode)
{
    // With umask 027, a folder the user makes gets 0777 & ~027 = 0750 and a file gets 0666 & ~027
    // = 0640.
    const mode_t before = ::umask(027);
    const auto save = [&](const std::string& name) {
        SaveTransaction transaction(files);
        stage_document_version(transaction, name);
        // Staged copies of the private working files are private too.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(transaction.staged().companion))
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0700 : 0600);
        EXPECT_EQ(transaction.commit(), "");
    };
    const auto mode = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    };
    const auto expect_inside = [&] {
        int files_seen = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(files.companion)) {
            SCOPED_TRACE(entry.path().string());
            files_seen += entry.is_regular_file();
            EXPECT_EQ(mode(entry.path().string()), entry.is_directory() ? 0750u : 0640u);
        }
        EXPECT_GT(files_seen, 0);
    };
    save("1");
    EXPECT_EQ(mode(files.companion), 0750u);
    expect_inside();
    ::chmod(files.companion.c_str(), 0711);
    save("2");
    EXPECT_EQ(mode(files.companion), 0711u);
    expect_inside();
    ::umask(before);
}

TEST_F(transaction_fixture, abandoned_transaction_keeps_the_old_bytes)
{
    write_document_version(files, "1");
    auto before = snapshot_document(files);
    {
        // The transaction is destroyed here without a commit.
        SaveTransaction transaction(files);
        stage_document_version(transaction, "2");
    }
    EXPECT_EQ(snapshot_document(files), before);
}

// A fault at a step before the record keeps the old version; from the record on the new
// version is the document, whether the commit itself or a later recovery finishes it.
TEST_F(transaction_fixture, fault_at_each_step_gives_all_old_or_all_new)
{
    const auto old_version = version("1");
    const auto new_version = version("2");
    // failing runs over every step up to remove_record, and the hook returns false at that step
    // only.
    for (int failing = 0; failing <= static_cast<int>(save_step::remove_record); ++failing) {
        SCOPED_TRACE(failing);
        std::filesystem::remove_all(root.file("doc"));
        std::filesystem::remove_all(root.file("dictionaries"));
        write_document_version(files, "1");
        std::string result;
        {
            SaveTransaction transaction(files, [&](save_step step) { return static_cast<int>(step) != failing; });
            stage_document_version(transaction, "2");
            result = transaction.commit();
        }
        // A failure up to write_record gives an error and the old version. A later failing step
        // still returns "", because the record already makes the new version the document.
        bool before_record = failing <= static_cast<int>(save_step::write_record);
        EXPECT_EQ(result.empty(), !before_record) << result;
        EXPECT_EQ(snapshot_document(files), before_record ? old_version : new_version);
    }
}

// A save that died after its record (the hook stands for the crash: the process ends with
// nothing more done) is finished by the next recovery.
TEST_F(transaction_fixture, recovery_finishes_a_recorded_commit_from_any_step)
{
    const auto new_version = version("2");
    // Covers the steps from rename_files on, all of them after the record is written.
    for (int crash = static_cast<int>(save_step::rename_files); crash <= static_cast<int>(save_step::remove_record);
         ++crash) {
        SCOPED_TRACE(crash);
        std::filesystem::remove_all(root.file("doc"));
        std::filesystem::remove_all(root.file("dictionaries"));
        write_document_version(files, "1");
        struct process_gone { };
        try {
            // A hook that throws ends the commit where it stands, as a killed process would.
            SaveTransaction transaction(files, [&](save_step step) {
                if (static_cast<int>(step) == crash)
                    throw process_gone {};
                return true;
            });
            stage_document_version(transaction, "2");
            (void)transaction.commit();
            ADD_FAILURE() << "the commit went past its crash";
        } catch (const process_gone&) {
        }
        // Recovery with the same document_files finishes the recorded commit.
        EXPECT_EQ(recover_document(files), "");
        EXPECT_EQ(snapshot_document(files), new_version);
    }
}

TEST_F(transaction_fixture, recovery_removes_staging_of_a_dead_save_and_nothing_else)
{
    write_document_version(files, "1");
    // The name starts like a staging name, but its suffix isn't of the six-character form the
    // staging names below use, so recovery must leave it.
    const auto kept = root.file("doc/.my news_files.new-keep-this-file");
    platform::testing::write_file(kept, "a user's file");
    auto before = snapshot_document(files);
    platform::testing::write_file(root.file("doc/.my news_files.new-AB12cd/Message_Files/Message_Body.htm"), "x");
    platform::testing::write_file(root.file("doc/.my news.htm.new-Zz9999"), "x");
    // The body-parts path with .new added also counts as staging.
    platform::testing::write_file(files.body_parts + ".new", "x");
    EXPECT_EQ(recover_document(files), "");
    EXPECT_EQ(snapshot_document(files), before);
}

TEST_F(transaction_fixture, recovery_reports_a_damaged_record_and_changes_nothing)
{
    write_document_version(files, "1");
    // The suffix in this record points outside the folder ("../x"), so recovery must report the
    // record as damaged rather than follow it.
    platform::testing::write_file(commit_record_path(files), "talverin-commit 1\nsuffix ../x\n");
    auto before = snapshot_document(files);
    auto problem = recover_document(files);
    EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
    EXPECT_EQ(snapshot_document(files), before);
    // While the damaged record stays, a new transaction is refused in its constructor.
    EXPECT_THROW(SaveTransaction {files}, std::runtime_error);
}

TEST_F(transaction_fixture, install_moves_an_unpacked_message_over_an_existing_one)
{
    write_document_version(files, "1");
    platform::testing::temporary_folder unpacked;
    document_files source {unpacked.file("page.htm"), unpacked.file("S_files"), unpacked.file("S.dndtf"),
        unpacked.file("S.objects")};
    write_document_version(source, "2");
    // Takes the unpacked page, folder, body-parts and manifest paths and moves them over the
    // existing message.
    EXPECT_EQ(install_message(files, {source.anchor, source.companion, source.body_parts, source.manifest}), "");
    EXPECT_EQ(snapshot_document(files), version("2"));
}

TEST_F(transaction_fixture, failed_install_keeps_the_existing_document)
{
    write_document_version(files, "1");
    auto before = snapshot_document(files);
    platform::testing::temporary_folder unpacked;
    platform::testing::write_file(unpacked.file("S_files/Message_Files/Message_Body.htm"), "x");
    // No page is given and the body parts are missing: the error names the missing file, and
    // nothing of the old version changes.
    auto problem = install_message(files, {std::nullopt, unpacked.file("S_files"), unpacked.file("missing.dndtf"),
        unpacked.file("missing.objects")});
    EXPECT_NE(problem.find("missing.dndtf"), std::string::npos) << problem;
    EXPECT_EQ(snapshot_document(files), before);
}

TEST_F(transaction_fixture, install_without_a_page_writes_the_placeholder)
{
    platform::testing::temporary_folder unpacked;
    document_files source {unpacked.file("unused.htm"), unpacked.file("S_files"), unpacked.file("S.dndtf"), unpacked.file("S.objects")};
    write_document_version(source, "1");
    // With no page given, the anchor gets the placeholder text.
    EXPECT_EQ(install_message(files, {std::nullopt, source.companion, source.body_parts, source.manifest}), "");
    EXPECT_EQ(platform::testing::read_file(files.anchor), "to be deleted");
}

// A message saved or imported inside the folder of another message would go with that
// message's next save, which replaces its folder whole: it is refused before anything is
// made. A folder of the same form that no message owns is the user's own and takes it.
TEST_F(transaction_fixture, a_page_inside_another_messages_folder_is_refused_and_a_look_alike_folder_takes_it)
{
    const auto dictionaries = root.file("dictionaries");
    // document_files_for derives the four paths from a path without extension, the extension and
    // the dictionaries folder.
    const auto owner = *document_files_for(root.file("doc/owner"), ".htm", dictionaries);
    write_document_version(owner, "1");
    std::filesystem::create_directories(owner.companion + "/Push_Files/deep/er");
    const auto before = snapshot_document(owner);
    // Both a direct child and a deeper path inside the owner's Push_Files are refused.
    for (const auto& inside : {owner.companion + "/Push_Files/inner", owner.companion + "/Push_Files/deep/er/inner"}) {
        const auto target = *document_files_for(inside, ".htm", dictionaries);
        try {
            SaveTransaction transaction(target);
            ADD_FAILURE() << inside << " was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("lies in the folder \"" + owner.companion + "\" of another message"),
                std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(target.companion)) << inside;
        EXPECT_FALSE(std::filesystem::exists(target.body_parts)) << inside;
    }
    EXPECT_EQ(snapshot_document(owner), before);

    // photos_files looks like a companion folder, but there is no photos.htm, so no message owns
    // it.
    const auto own = *document_files_for(root.file("doc/photos_files/album"), ".htm", dictionaries);
    std::filesystem::create_directories(root.file("doc/photos_files"));
    SaveTransaction transaction(own);
    stage_document_version(transaction, "1");
    EXPECT_EQ(transaction.commit(), "");
}

}
}
