/*
 * Tests the quorbis_zip package builder. write_command_file copies a job's bodies and attachments
 * into a package folder and writes command.txt; build_archive then runs tar in that folder and zip
 * beside the compressed file, giving a ".tar.gz" file that unzip reads as holding one tar. Some
 * tests run the real tar, zip and unzip found on PATH. Others install a scripted_runner through
 * core::set_console_tool_runner, so each tool call's arguments, folder and result can be checked
 * or faked. The fixture's TearDown clears that runner and restores PATH, and every test that
 * builds calls write_command_file first.
 */
#include "broadcast/job/broadcast_ref.h"
#include "broadcast/package/package_error.h"
#include "broadcast/package/quorbis_zip.h"
#include "core/files/file_path.h"
#include "core/tools/console_tool.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scripted_runner.h"
#include "program_folders.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>

using broadcast::broadcast_ref;
using broadcast::package_error;
using broadcast::quorbis_broadcast;
using broadcast::quorbis_zip;

namespace {

// Splits at newlines with getline, so a trailing newline adds no empty last entry: "a\nb\n" gives
// {"a", "b"}. Tool listings can then be compared entry by entry and in order.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs a real program to its end; its output.
std::string run(const std::string& name, const std::vector<std::string>& arguments, const std::string& folder = {})
{
    // A program not on PATH gives a marker text instead of output, so the comparison that uses it
    // fails and names the missing tool.
    auto program = platform::process::find_program(name);
    if (!program)
        return "(" + name + " missing)";
    // Uses the platform's system runner directly, not the replaceable console tool runner, so
    // these checks run the real tool even while a test has a scripted runner installed.
    platform::process::system_runner runner;
    auto result = runner.run(*program, arguments, folder);
    // A non-zero exit is recorded as a failure together with the tool's output and error, but the
    // output is still returned and the test goes on.
    EXPECT_EQ(result.exit_code, 0) << name << ": " << result.output << result.error;
    return result.output;
}


}

class QuorbisZip : public BroadcastFolders {
protected:
    // The console tool runner is cleared first because scripted runners are locals of the test
    // bodies. Resetting path_ then restores PATH before the base fixture's teardown.
    void TearDown() override
    {
        core::set_console_tool_runner(nullptr);
        path_.reset();
        BroadcastFolders::TearDown();
    }

    // A job whose files lie in the test folder, with the given attachment names.
    broadcast_ref make_job(const std::vector<std::string>& attachments)
    {
        // Writes body 0 as HTML and body 2 as text, then writes each attachment under root/files
        // with the content "content of <name>", so later checks can compare copies byte for byte.
        auto job = broadcast_ref::make(std::make_unique<quorbis_broadcast>());
        platform::testing::write_file(job->body_file_name(0, true), "<html><body>Hello</body></html>");
        platform::testing::write_file(job->body_file_name(2, true), "Hello");
        // Maps each body number to its file; the tests expect these two files in the archive as
        // body.htm and body.txt.
        job->bodies = {{0, job->body_file_name(0, true)}, {2, job->body_file_name(2, true)}};
        for (const auto& name : attachments) {
            auto path = root.file("files/" + name);
            platform::testing::write_file(path, "content of " + name);
            job->add_push_file(path);
        }
        return job;
    }

    // PATH then holds only the test folder's bin, which hides the system's tools from the build.
    void empty_path()
    {
        path_.emplace("PATH", root.file("bin"));
    }

    // The test folder's programs first, the system's after them.
    void own_programs_first()
    {
        // Assumes PATH is set in the environment; a script written to root/bin/tar then shadows
        // the system's tar.
        path_.emplace("PATH", root.file("bin") + ":" + std::getenv("PATH"));
    }

    // The inputs and time zone that every write_command_file call in these tests receives.
    broadcast::command_file_inputs inputs {{}, broadcast::service_account {"ann", "pw"}, "1.0.0.0", false};
    broadcast::system_time_zone zone;

private:
    // Optional, so PATH is changed only in tests that ask for it; resetting it in TearDown puts
    // the old value back.
    std::optional<platform::testing::scoped_environment> path_;
};

TEST_F(QuorbisZip, TheArchiveUnpacksToThePackageByteForByte)
{
    // The names hold a space, non-ASCII bytes, quotes, two that look like tar options and a glob
    // pattern, and all of them must reach tar as plain member names.
    std::vector<std::string> names {"a b.pdf", "M\xC3\xBCller \"quoted\".txt", "-C", "--remove-files", "*.doc"};
    auto job = make_job(names);
    quorbis_zip package(true, true);
    package.write_command_file(job, inputs, zone);
    // The returned path is the package's compressed file and ends in ".tar.gz", although unzip
    // reads it as a zip archive.
    auto compressed = package.build_archive();
    EXPECT_EQ(compressed, package.compressed_file());
    EXPECT_EQ(compressed.substr(compressed.size() - 7), ".tar.gz");

    // unzip -Z1 lists one member name per line; the archive must hold exactly one member, a tar
    // whose name starts with "tfc".
    auto entries = lines_of(run("unzip", {"-Z1", compressed}));
    ASSERT_EQ(entries.size(), 1u);
    // rfind with position 0 matches only at the start, so a result of 0 is a starts-with test.
    EXPECT_EQ(entries[0].rfind("tfc", 0), 0u);
    EXPECT_EQ(entries[0].substr(entries[0].size() - 4), ".tar");

    auto out = root.file("out");
    std::filesystem::create_directories(out);
    run("unzip", {"-q", compressed, "-d", out});
    auto tar = core::path_combine(out, entries[0]);
    // The expected order is command.txt, then the two bodies, then the attachments in the order
    // make_job added them; tar -tf lists members in the order they are stored.
    std::vector<std::string> expected {"command.txt", "body.htm", "body.txt"};
    expected.insert(expected.end(), names.begin(), names.end());
    EXPECT_EQ(lines_of(run("tar", {"-tf", tar})), expected);
    std::filesystem::create_directories(out + "/x");
    run("tar", {"-xf", tar, "-C", out + "/x"});
    for (const auto& name : expected) {
        auto packed = core::path_combine(package.package_folder(), name);
        // The package folder still holds every member after build_archive, so each extracted file
        // is compared with its packed copy.
        ASSERT_TRUE(present(packed)) << name;
        EXPECT_EQ(platform::testing::read_file(out + "/x/" + name), platform::testing::read_file(packed)) << name;
    }
    // Shows that "-C" was stored as a file and not taken by tar as an option.
    EXPECT_EQ(platform::testing::read_file(out + "/x/-C"), "content of -C");
    // A build also leaves a copy of the compressed file as last.tar.gz in standard folder 0, equal
    // byte for byte.
    EXPECT_EQ(platform::testing::read_file(core::standard_folder_file_path(0, "last.tar.gz")), platform::testing::read_file(compressed));
    auto command = platform::testing::read_file(out + "/x/command.txt");
    // The command file names the option-like attachment literally, on a line of its own.
    EXPECT_NE(command.find("\nattachment --remove-files\n"), std::string::npos) << command;
}

// The service reads the subject in the charset the command file names: "Café" under ISO8859-1
// went as UTF-8 bytes, which it shows as "CafÃ©". The files' names go in it too, as the bodies'
// placeholders name them. A subject the charset cannot hold sends everything as UTF-8.
TEST_F(QuorbisZip, TheSubjectAndTheNamesAreWrittenInTheCharsetTheCommandFileNames)
{
    // One case per row: the job's subject, customer reference and extra address, the lines
    // expected in command.txt, and the attachment name and address as written there.
    struct row {
        std::string subject;
        std::string reference;
        std::string lines;
        std::string attachment;
        std::string address;
        std::string address_written; // an address the charset cannot hold makes it all UTF-8
    };
    // Row one fits ISO8859-1, so the subject, cref, attachment name and address are converted. Row
    // two's subject is written as UTF-8 and the charset line says UTF-8. In row three only the
    // address falls outside the charset, and that alone makes the whole file UTF-8.
    const row rows[] = {
        {"Caf\xC3\xA9", "R\xC3\xA9" "f", "subject Caf\xE9\ncharset ISO8859-1\ncref R\xE9" "f\n", "caf\xE9.txt",
            "zo\xC3\xAB@example.org", "zo\xEB@example.org"},
        {"5 \xE2\x82\xAC", "", "subject 5 \xE2\x82\xAC\ncharset UTF-8\n", "caf\xC3\xA9.txt", "zo\xC3\xAB@example.org",
            "zo\xC3\xAB@example.org"},
        {"Caf\xC3\xA9", "", "subject Caf\xC3\xA9\ncharset UTF-8\n", "caf\xC3\xA9.txt", "taro@\xE4\xBE\x8B.jp",
            "taro@\xE4\xBE\x8B.jp"},
    };
    for (const auto& r : rows) {
        auto job = make_job({"caf\xC3\xA9.txt"});
        // Every row asks for ISO8859-1; the rows differ only in whether their text fits it.
        job->charset = "ISO8859-1";
        job->subject = r.subject;
        job->customer_reference = r.reference;
        job->additional_addresses = {r.address};
        quorbis_zip package(true, true);
        package.write_command_file(job, inputs, zone);
        const auto command = platform::testing::read_file(core::path_combine(package.package_folder(), "command.txt"));
        // Matching the lines as one block after a newline requires the subject, charset and any
        // cref lines to follow one another in that order.
        EXPECT_NE(command.find("\n" + r.lines), std::string::npos) << command;
        EXPECT_NE(command.find("\nattachment " + r.attachment + "\n"), std::string::npos) << command;
        EXPECT_NE(command.find("\ninet " + r.address_written + "\n"), std::string::npos) << command;
        // The attachment's copy in the package folder takes the name written in the command file,
        // while its content stays as it was.
        EXPECT_EQ(platform::testing::read_file(core::path_combine(package.package_folder(), r.attachment)),
            "content of caf\xC3\xA9.txt");
    }
}

TEST_F(QuorbisZip, EndingRemovesPackageFolderAndArchivesButNotTheLastCopy)
{
    std::string folder, compressed;
    {
        // The package lives only inside this block, so the checks after the block see what ending
        // the package leaves behind: no folder, no archive, but last.tar.gz.
        auto job = make_job({"a.pdf"});
        quorbis_zip package(false, true);
        package.write_command_file(job, inputs, zone);
        folder = package.package_folder();
        compressed = package.build_archive();
        EXPECT_TRUE(present(compressed));
    }
    EXPECT_FALSE(present(folder));
    EXPECT_FALSE(present(compressed));
    EXPECT_TRUE(present(core::standard_folder_file_path(0, "last.tar.gz")));
}

TEST_F(QuorbisZip, AnOldArchiveAtTheTargetIsReplacedNotUpdated)
{
    auto job = make_job({"a.pdf"});
    quorbis_zip package(true, true);
    package.write_command_file(job, inputs, zone);
    platform::testing::write_file(root.file("old.txt"), "old");
    // Running zip in root stores old.txt under a bare name in a zip placed at the compressed
    // file's path before the build.
    run("zip", {"-q", package.compressed_file(), "old.txt"}, root.path());
    package.build_archive();
    // One entry after the build shows the planted archive was replaced rather than added to.
    EXPECT_EQ(lines_of(run("unzip", {"-Z1", package.compressed_file()})).size(), 1u);

    // An empty file at the target (zip refuses those) goes too.
    quorbis_zip second(true, true);
    second.write_command_file(job, inputs, zone);
    // The empty file is written after write_command_file, at the path the build will write to.
    platform::testing::write_file(second.compressed_file(), "");
    second.build_archive();
    EXPECT_EQ(lines_of(run("unzip", {"-Z1", second.compressed_file()})).size(), 1u);
}

TEST_F(QuorbisZip, ToolsRunWithMembersAfterDashDashInTheirFolders)
{
    // The runner records each tool call's arguments and folder; two calls are expected, tar first
    // and zip second.
    platform::testing::scripted_runner runner;
    core::set_console_tool_runner(&runner);
    auto job = make_job({"-x.pdf"});
    quorbis_zip package(true, true);
    package.write_command_file(job, inputs, zone);
    EXPECT_THROW(package.build_archive(), package_error); // the scripted zip writes nothing
    ASSERT_EQ(runner.calls().size(), 2u);
    core::file_path compressed(package.compressed_file());
    // tar gets "-cf", the tar path and then "--", so "-x.pdf" is read as a member, and it runs in
    // the package folder so members are bare names.
    EXPECT_EQ(runner.calls()[0].arguments,
        (std::vector<std::string> {"-cf", runner.calls()[0].arguments[1], "--", "command.txt", "body.htm", "body.txt",
            "-x.pdf"}));
    EXPECT_EQ(runner.calls()[0].folder, package.package_folder());
    EXPECT_EQ(core::file_path(runner.calls()[0].arguments[1]).extension(), "tar");
    // zip gets the compressed file's bare name and the tar's bare name and runs in the compressed
    // file's folder, so the zip entry has no folder part.
    EXPECT_EQ(runner.calls()[1].arguments,
        (std::vector<std::string> {compressed.file_name(), core::file_path(runner.calls()[0].arguments[1]).file_name()}));
    EXPECT_EQ(runner.calls()[1].folder, compressed.parent_folder());
}

TEST_F(QuorbisZip, FailedToolsFailThePackageAndKeepTheLastArchive)
{
    // last.tar.gz is preset so each row can check that a failed build leaves it untouched.
    auto last = core::standard_folder_file_path(0, "last.tar.gz");
    platform::testing::write_file(last, "earlier broadcast");
    // Builds a result of a started tool with the given exit code and output.
    auto failed = [](int code, std::string output) {
        platform::process::run_result result;
        result.started = true;
        result.exit_code = code;
        result.output = std::move(output);
        return result;
    };
    // The answers are queued in call order, tar then zip. A tar answer of 0 lets zip run; "zip
    // leaves nothing" has both succeed with no archive written; 137 is 128 + 9; a tool that never
    // started passes its error text into the message.
    struct row {
        const char* name;
        std::vector<platform::process::run_result> answers;
        const char* message;
    } rows[] = {
        {"tar exit 2", {failed(2, "tar: a.pdf: Cannot stat\n")}, "exit code 2): tar: a.pdf: Cannot stat"},
        {"zip exit 12", {failed(0, ""), failed(12, "zip error: Nothing to do!\n")}, "compress the broadcast archive"},
        {"zip leaves nothing", {failed(0, ""), failed(0, "")}, "missing or empty"},
        {"tar killed", {failed(128 + 9, "")}, "exit code 137"},
        {"tar not started", {platform::process::run_result {false, -1, 0, "", "no such program"}}, "no such program"},
        // Several lines of the tool's words make one, and zip's progress line is not quoted.
        {"tar on a full disk",
            {failed(2, "tar: x.tar: Wrote only 2048 of 10240 bytes\ntar: Error is not recoverable: exiting now\n")},
            "exit code 2): tar: x.tar: Wrote only 2048 of 10240 bytes; tar: Error is not recoverable: exiting now"},
        {"zip on a full disk",
            {failed(0, ""), failed(14, "  adding: x.tar (deflated 1%)\nzip I/O error: No space left on device\r\n"
                                        "zip error: Output file write failure (write error on zip file)\n")},
            "exit code 14): zip I/O error: No space left on device; zip error: Output file write failure"},
    };
    for (const auto& r : rows) {
        // A fresh runner per row, so no answers are left over from an earlier row.
        platform::testing::scripted_runner runner;
        for (const auto& answer : r.answers)
            runner.answer(answer);
        core::set_console_tool_runner(&runner);
        auto job = make_job({"a.pdf"});
        quorbis_zip package(true, true);
        package.write_command_file(job, inputs, zone);
        try {
            package.build_archive();
            ADD_FAILURE() << r.name << " passed";
        } catch (const package_error& error) {
            // The message must hold the row's fragment. The second check requires one line:
            // multi-line tool output is joined with "; ", the "\r\n" ending is dropped, and zip's
            // "adding:" progress line is left out.
            EXPECT_NE(std::string(error.what()).find(r.message), std::string::npos) << r.name << ": " << error.what();
            EXPECT_EQ(std::string(error.what()).find_first_of("\r\n"), std::string::npos) << r.name << ": one line";
        }
        EXPECT_EQ(platform::testing::read_file(last), "earlier broadcast") << r.name;
    }
}

// The user's stop while tar runs kills it: the build ends at once, nothing is compressed. The
// stand-in tar tells its id on a pipe, then waits on a second pipe that only this test feeds,
// and marks that it went on.
TEST_F(QuorbisZip, AStopWhileTarRunsKillsItAndEndsTheBuild)
{
    // Two FIFOs coordinate with the tar script, and went_on records whether the script got past
    // the gate.
    const std::string started = root.file("started");
    const std::string gate = root.file("gate");
    const std::string went_on = root.file("tar went on");
    ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    // The script opens the gate read-write on descriptor 3, so the open does not wait for a
    // writer. It then writes its process id to started, blocking until the test reads it, waits
    // for a line on the gate, and finally creates went_on.
    platform::testing::write_file(root.file("bin/tar"),
        "#!/bin/sh\nexec 3<>'" + gate + "'\necho $$ > '" + started + "'\nread line <&3\necho > '" + went_on + "'\n");
    ASSERT_EQ(::chmod(root.file("bin/tar").c_str(), 0700), 0);
    // Puts root/bin first on PATH, so the build runs the script as tar.
    own_programs_first();
    auto job = make_job({"a.pdf"});
    quorbis_zip package(true, true);
    package.write_command_file(job, inputs, zone);

    std::stop_source stop;
    std::string failure;
    // The build runs on its own thread with the stop token, and its error text is caught into
    // failure for the checks after join.
    std::jthread builder([&] {
        try {
            package.build_archive(stop.get_token());
        } catch (const package_error& error) {
            failure = error.what();
        }
    });
    std::string tar_id;
    // Reading started blocks until the script has written its id, so the stop is requested only
    // once tar is running.
    std::ifstream(started) >> tar_id;
    stop.request_stop();
    // Without the kill, tar would go on once the gate opens: the build would then run on.
    if (int fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
        EXPECT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
    }
    builder.join();
    EXPECT_FALSE(present(went_on)) << "tar ran on after the stop";
    EXPECT_NE(failure.find("Stopped"), std::string::npos) << failure;
    EXPECT_FALSE(present(package.compressed_file()));
    // Signal 0 only tests whether the process exists; -1 means it is gone and was also reaped,
    // since a zombie would still answer.
    EXPECT_EQ(::kill(std::stoi(tar_id), 0), -1) << "tar " << tar_id << " is gone";
}

TEST_F(QuorbisZip, TarMissingFromPathFailsThePackage)
{
    auto job = make_job({"a.pdf"});
    quorbis_zip package(true, true);
    package.write_command_file(job, inputs, zone);
    // PATH is emptied after write_command_file, so only the build runs without finding tar.
    empty_path();
    try {
        package.build_archive();
        ADD_FAILURE() << "built without tar";
    } catch (const package_error& error) {
        EXPECT_NE(std::string(error.what()).find("tar was not found"), std::string::npos) << error.what();
    }
}

TEST_F(QuorbisZip, AFileGoneBeforeTarFailsThePackage)
{
    auto job = make_job({"a.pdf"});
    quorbis_zip package(true, true);
    package.write_command_file(job, inputs, zone);
    // Removes a packed attachment after the command file is written, so tar fails on a member
    // named in its arguments.
    ASSERT_TRUE(core::file_path(core::path_combine(package.package_folder(), "a.pdf")).remove());
    EXPECT_THROW(package.build_archive(), package_error);
    EXPECT_FALSE(present(core::standard_folder_file_path(0, "last.tar.gz")));
}

// The copy's failure says the system's cause, as a full disk's "No space left on device".
TEST_F(QuorbisZip, AMissingAttachmentFailsTheCommandFileNamingItAndTheCause)
{
    auto job = make_job({});
    // Adds an attachment path that was never written; the copy into the package fails, and the
    // message carries the system's error text after the quoted name.
    job->add_push_file(root.file("files/gone.pdf"));
    quorbis_zip package(true, true);
    try {
        package.write_command_file(job, inputs, zone);
        ADD_FAILURE() << "a missing attachment was accepted";
    } catch (const package_error& error) {
        EXPECT_NE(std::string(error.what()).find("gone.pdf\" into the broadcast package: No such file or directory"),
            std::string::npos)
            << error.what();
    }
}

TEST_F(QuorbisZip, AJobWithoutBodiesHasNothingToArchive)
{
    // A job made without make_job, so it has no bodies: no command.txt is written, nothing is
    // listed to archive, and the build throws.
    auto job = broadcast_ref::make(std::make_unique<quorbis_broadcast>());
    quorbis_zip package(true, true);
    package.write_command_file(job, inputs, zone);
    EXPECT_FALSE(present(core::path_combine(package.package_folder(), "command.txt")));
    EXPECT_TRUE(package.files_to_archive().empty());
    EXPECT_THROW(package.build_archive(), package_error);
}

TEST_F(QuorbisZip, AdoptedFormFilesReachThePackageIntact)
{
    // The files in Message_Files, Push_Files and Pull_Files sit in the folder beside the form file
    // named at adopt_form_folders, and each must appear in the package with its own content.
    auto companion = root.file("data/html_form_push_files");
    platform::testing::write_file(companion + "/Message_Files/Message_Body.htm", "greetings page");
    platform::testing::write_file(companion + "/Push_Files/body.htm", "greetings attachment");
    platform::testing::write_file(companion + "/Pull_Files/notes.txt", "greetings pull file");
    auto job = make_job({});
    job->is_form_ = true;
    job->send_form_as_attachment_ = true;
    // The form copy is named body.htm, the same as Push_Files' attachment, so the expected names
    // show the clashes renamed body0001.htm and body0002.htm in the order the files were added.
    auto form_copy = job->temp_folder() + "/Form/body.htm";
    platform::testing::write_file(form_copy, "the form");
    job->add_push_file(form_copy);
    job->adopt_form_folders(root.file("data/html_form_push.greetings"));

    quorbis_zip package(true, true);
    package.write_command_file(job, inputs, zone);
    // The pull file is named before the attachments.
    std::map<std::string, std::string> expected {{"body.htm", "greetings page"}, {"body.txt", "Hello"},
        {"notes.txt", "greetings pull file"}, {"body0001.htm", "the form"}, {"body0002.htm", "greetings attachment"}};
    // Checking the exact count ensures no file beyond the five expected is archived.
    ASSERT_EQ(package.files_to_archive().size(), expected.size());
    for (const auto& name : package.files_to_archive())
        EXPECT_EQ(platform::testing::read_file(core::path_combine(package.package_folder(), name)), expected[name]) << name;
    auto command = platform::testing::read_file(core::path_combine(package.package_folder(), "command.txt"));
    // The pull file gets a "pull" line of its own in command.txt, naming it with autopull off.
    EXPECT_NE(command.find("\npull notes.txt autopull no \n"), std::string::npos) << command;
}
