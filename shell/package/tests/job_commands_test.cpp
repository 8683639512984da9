/*
 * Drives the export and import commands through a scripted host. The host expects each message
 * box, file dialog and folder browse in order, with the answer it gives. command_fixture stands in
 * for the document's save: it records the write-every-part flag seen during the save, then writes
 * all three message parts, the page and both dictionaries files. The tests check that the flag is
 * set only for the save, that unchosen parts are removed, how overwrite questions and refusals go,
 * and that an import answered No leaves everything byte for byte.
 */
#include "shell/package/job_commands.h"

#include "core/files/file_text.h"
#include "platform/testing/file_contents.h"
#include "shell/documents/document_layout.h"
#include "shell/documents/tests/doc_manager_fixture.h"
#include "shell/package/tests/package_fixture.h"

#include <gtest/gtest.h>

using platform::prompts::IDNO;
using platform::prompts::IDOK;
using platform::prompts::IDYES;
using platform::prompts::MB_ICONEXCLAMATION;
using platform::prompts::MB_ICONINFORMATION;
using platform::prompts::MB_ICONSTOP;
using platform::prompts::MB_OK;
using platform::prompts::MB_YESNO;
using platform::testing::read_file;
using platform::testing::write_file;

namespace {

// base is the document's path without an extension. Its page, message folder and dictionaries
// files are all named from it.
struct command_fixture : shell::testing::doc_manager_fixture {
    std::string base = folder() + "/docs/news";
    std::vector<int> flags_while_saving;

    // The notice the export shows first, taken from the string table so the expectation follows
    // the table's text.
    std::string notice() { return test.services.strings.text(shell::IDS_EXPORT_NOTICE); }

    // The document's save: writes every part while the flag asks for it.
    bool save_message()
    {
        // Records the flag as the save sees it, which proves the export sets it for the save.
        flags_while_saving.push_back(manager().write_every_part());
        // Writes all three parts whatever the save mask is, so a test can see the export remove
        // the unchosen ones.
        for (int kind = 0; kind < 3; ++kind)
            write_file(shell::message_files_folder(base) + "/" + std::string(shell::message_part_name(kind)), "part");
        write_file(base + ".htm", "page");
        // The body-parts and manifest paths kept in the dictionaries folder for this document.
        auto files = shell::document_files_for(base, ".htm", manager().dictionaries_folder());
        write_file(files->body_parts, "parts");
        write_file(files->manifest, "1.0.0.0\n");
        return true;
    }

    void run_export(bool saves)
    {
        // When saves is false, the save callback fails without writing anything, as a save that
        // did not happen would.
        shell::export_job_command(host, manager(), [&] { return saves ? save_message() : false; },
            [&] { return base; }, ".htm");
    }
};

}

TEST(JobCommands, ExportSavesEveryPartOnceThenKeepsOnlyTheChosenOnes)
{
    command_fixture f;
    // A mask of 1 chooses a single part to keep after the export.
    f.manager().set_save_mask(1);
    const auto package = f.folder() + "/out/news letter.gz";
    std::filesystem::create_directories(f.folder() + "/out");
    // Expected in this order: the notice, the save dialog answered with the package path, then the
    // message announcing the export with its rename warning.
    f.host.expect_message(f.notice(), MB_OK | MB_ICONINFORMATION, IDOK);
    f.host.expect_file_dialog({{}, {package}});
    f.host.expect_message("Job was exported to the file: " + package
            + ".\nWarning, once you've provided a name for the exported file, it must not be changed.\nRenaming the "
              "file prior to Import will render the file useless.",
        MB_OK | MB_ICONINFORMATION, IDOK);
    f.run_export(true);
    // The save ran exactly once, with the flag set. The flag is cleared afterwards.
    EXPECT_EQ(f.flags_while_saving, std::vector<int> {1});
    EXPECT_EQ(f.manager().write_every_part(), 0);
    ASSERT_EQ(f.host.file_requests.size(), 1u);
    // The dialog proposes the document's name with .gz and asks before overwriting.
    EXPECT_EQ(f.host.file_requests[0].default_name, "news.gz");
    EXPECT_TRUE(f.host.file_requests[0].overwrite_prompt);
    EXPECT_GT(core::get_file_size(package), 0u);
    const auto parts = shell::message_files_folder(f.base);
    // Of the three parts saved, only the one in the mask remains in the message folder.
    EXPECT_TRUE(std::filesystem::exists(parts + "/Message_Body.htm"));
    EXPECT_FALSE(std::filesystem::exists(parts + "/Message_Body-AOL.htm"));
    EXPECT_FALSE(std::filesystem::exists(parts + "/Message_Body.txt"));
}

TEST(JobCommands, ExportAsksAboutThePackageItWritesAndRefusesTheMessagesOwnFolder)
{
    command_fixture f;
    const auto out = f.folder() + "/out";
    std::filesystem::create_directories(out);
    // The user's own file, which the export must leave unless told Yes.
    write_file(out + "/keep.gz", "my own zip");
    const auto done = [](const std::string& package) {
        return "Job was exported to the file: " + package
            + ".\nWarning, once you've provided a name for the exported file, it must not be changed.\nRenaming the "
              "file prior to Import will render the file useless.";
    };
    // Typed without ".gz" or as ".zip", the name writes keep.gz: asked about, No keeps it and the
    // dialog stays for another name.
    f.host.expect_message(f.notice(), MB_OK | MB_ICONINFORMATION, IDOK);
    // Three answers in turn. 'keep' and 'keep.zip' both become keep.gz, each is asked about and
    // answered No, and the dialog goes on to 'other', which writes other.gz.
    f.host.expect_file_dialog({{}, {out + "/keep", out + "/keep.zip", out + "/other"}});
    for (int i = 0; i < 2; ++i)
        f.host.expect_message(out + "/keep.gz already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION,
            IDNO);
    f.host.expect_message(done(out + "/other.gz"), MB_OK | MB_ICONINFORMATION, IDOK);
    f.run_export(true);
    // Both No answers left the user's file untouched.
    EXPECT_EQ(read_file(out + "/keep.gz"), "my own zip");
    EXPECT_GT(core::get_file_size(out + "/other.gz"), 0u);

    // Inside the message's own folder the package would pack itself: refused at once.
    const auto inside = shell::message_files_folder(f.base) + "/self.gz";
    f.host.expect_message(f.notice(), MB_OK | MB_ICONINFORMATION, IDOK);
    f.host.expect_file_dialog({{}, {inside}});
    f.host.expect_message("Unexpected error occured during exporting\n\nThe job package cannot be written inside the "
                          "message's own folder " + f.base + "_files",
        MB_OK | MB_ICONSTOP, IDOK);
    f.run_export(true);
    EXPECT_FALSE(std::filesystem::exists(inside));
}

TEST(JobCommands, ExportClearsTheWriteEveryPartFlagWhenTheSaveFailsAndStopsWithoutItsFiles)
{
    command_fixture f;
    f.host.expect_message(f.notice(), MB_OK | MB_ICONINFORMATION, IDOK);
    // A failed save stops the export before the file dialog and still clears the flag.
    f.run_export(false);
    EXPECT_EQ(f.manager().write_every_part(), 0);
    EXPECT_TRUE(f.host.file_requests.empty());

    // A save that leaves no manifest behind cannot be exported.
    f.host.expect_message(f.notice(), MB_OK | MB_ICONINFORMATION, IDOK);
    // With the manifest gone after a save, the export stops with this message before any file
    // dialog.
    f.host.expect_message("Some of the objects files don't exist", MB_OK | MB_ICONSTOP, IDOK);
    shell::export_job_command(f.host, f.manager(),
        [&] {
            f.save_message();
            // Deletes the manifest the save just wrote, after the save has returned true.
            std::filesystem::remove(shell::document_files_for(f.base, ".htm", f.manager().dictionaries_folder())->manifest);
            return true;
        },
        [&] { return f.base; }, ".htm");
    EXPECT_EQ(f.manager().write_every_part(), 0);
    EXPECT_TRUE(f.host.file_requests.empty());
}

TEST(JobCommands, ImportAsksBeforeReplacingADocumentAndNoKeepsItByteForByte)
{
    shell::testing::package_fixture p;
    // A real package exported from the package fixture. The command fixture only supplies the host
    // and the strings.
    auto package = shell::export_job_package(p.message("news", p.docs + "/news.gz"));
    command_fixture f;
    // The importer prompts through the command's host, so its messages are among the host's
    // expected messages.
    shell::job_package_importer importer(f.host, f.test.services.strings, p.dictionaries, ".htm");
    // A file the package does not hold, so replacing the folder shows as this file's removal.
    write_file(p.dest + "/news_files/Pull_Files/old.gif", "old");
    auto before = shell::testing::snapshot(p.root.path());
    // The question names the message folder already there in the destination.
    const auto question = p.dest + "/news_files already exists.\nDo you want to replace it?";

    f.host.expect_file_dialog({{}, {package}});
    f.host.expect_browse_folder(p.dest);
    f.host.expect_message(question, MB_YESNO | MB_ICONEXCLAMATION, IDNO);
    EXPECT_EQ(shell::import_job_command(f.host, importer), "");
    // No keeps every byte under the package fixture's root, the old file included.
    EXPECT_EQ(shell::testing::snapshot(p.root.path()), before);

    f.host.expect_file_dialog({{}, {package}});
    f.host.expect_browse_folder(p.dest);
    // Yes replaces the folder whole: the old file is gone and the package's files are in place.
    f.host.expect_message(question, MB_YESNO | MB_ICONEXCLAMATION, IDYES);
    EXPECT_EQ(shell::import_job_command(f.host, importer), p.dest + "/news.htm");
    EXPECT_FALSE(std::filesystem::exists(p.dest + "/news_files/Pull_Files/old.gif"));
    // The expected bytes include a NUL, so the string is built with an explicit length of 9.
    EXPECT_EQ(read_file(p.dest + "/news_files/Pull_Files/logo.gif"), std::string("GIF89a\0\1\2", 9));

    // Cancelling either question imports nothing.
    f.host.expect_file_dialog({{}, {}});
    EXPECT_EQ(shell::import_job_command(f.host, importer), "");
    f.host.expect_file_dialog({{}, {package}});
    // Cancelling the folder browse (nullopt) also imports nothing.
    f.host.expect_browse_folder(std::nullopt);
    EXPECT_EQ(shell::import_job_command(f.host, importer), "");
}
