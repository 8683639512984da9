/*
 * Checks console_tool, which runs the program named by a console_tool_file and reports its exit
 * code, output and error text. The tests use a probe program that reports what it received, real
 * tar, zip, unzip and sh, and a scripted runner installed through set_console_tool_runner.
 * console_tool_init_from_resource looks a tool up by resource id and leaves the path empty, with
 * an explanation, when the lookup fails. Running a tool whose path is missing or cannot start
 * gives -1.
 */
#include "core/files/file_path.h"
#include "core/files/file_text.h"
#include "core/tools/console_tool.h"
#include "core/util/program_environment.h"
#include "platform/testing/scripted_runner.h"
#include "platform/testing/temporary_folder.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/scoped_environment.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using core::console_tool;

using platform::testing::read_file;

namespace {

// Builds a tool record with the probe program's path and no error text.
core::console_tool_file_ref probe_tool()
{
    return std::make_shared<core::console_tool_file>(core::console_tool_file {"probe", PROCESS_PROBE, ""});
}

}

// A normal exit passes its code through unchanged. A process ended by a signal reports 128 plus
// the signal number, which is 143 for SIGTERM.
TEST(ConsoleTool, ExitCodesReachTheCallerUnchanged)
{
    struct row {
        std::vector<std::string> arguments;
        int code;
    } rows[] = {
        {{"exit", "0"}, 0},
        {{"exit", "3"}, 3},
        {{"signal", std::to_string(SIGTERM)}, 128 + SIGTERM},
    };
    for (const auto& r : rows) {
        console_tool run(probe_tool(), r.arguments);
        EXPECT_EQ(run.console_tool_exit_code(), r.code) << r.arguments[1];
        EXPECT_EQ(run.error_text(), "");
    }
}

TEST(ConsoleTool, ArgumentsAndFolderArriveAsGiven)
{
    platform::testing::temporary_folder folder;
    // Spaces, quotes and $(x) reach the program as written, so no shell reads them.
    // tool_file_argument prefixes "./" to -x.txt so the name cannot be taken for an option, and
    // the empty argument is still passed.
    console_tool run(probe_tool(), {"report", "a b", "\"q\"", "$(x)", core::tool_file_argument("-x.txt"), ""},
        folder.path());
    ASSERT_EQ(run.console_tool_exit_code(), 0) << run.error_text();
    char resolved[4096];
    // The reported working folder is compared against the temporary folder with symbolic links
    // resolved.
    ASSERT_TRUE(realpath(folder.path().c_str(), resolved));
    // Only descriptors 0, 1 and 2 are open in the child. Standard input reads as end of file when
    // no input file is given.
    EXPECT_EQ(run.output(), "cwd=" + std::string(resolved)
            + "\nfds=0,1,2\nstdin=eof\narg=a b\narg=\"q\"\narg=$(x)\narg=./-x.txt\narg=\n");
}

TEST(ConsoleTool, StandardInputAndOutputCanBeFiles)
{
    platform::testing::temporary_folder folder;
    std::ofstream(folder.path() + "/in.txt") << "line\n";
    platform::process::spawn_options options(folder.path());
    options.input_file = folder.path() + "/in.txt";
    options.output_file = folder.path() + "/out.txt";
    console_tool run(probe_tool(), {"echo"}, options);
    ASSERT_EQ(run.console_tool_exit_code(), 0) << run.error_text();
    EXPECT_EQ(run.output(), "");
    // With an output file set, run.output() stays empty and the file holds what the probe wrote.
    EXPECT_EQ(read_file(folder.path() + "/out.txt"), "err\nline\nfds=3\n");
}

TEST(ConsoleTool, AMissingToolGivesMinusOneAndSaysWhatToInstall)
{
    platform::testing::temporary_folder empty;
    // PATH names only an empty folder while this scope lasts, so every lookup fails.
    platform::testing::scoped_environment path("PATH", empty.path());
    auto tar = core::console_tool_init_from_resource(core::tar_tool_id);
    EXPECT_EQ(tar->path, "");
    console_tool run(tar, {"-cf", "x.tar", "--", "a"});
    EXPECT_EQ(run.console_tool_exit_code(), -1);
    EXPECT_EQ(run.error_text(), "tar was not found on PATH; install the Debian package tar");

    // The second argument names the tool expected for the id. A different tool leaves the path
    // empty and explains the mismatch.
    auto mismatched = core::console_tool_init_from_resource(core::zip_tool_id, "tar");
    EXPECT_EQ(mismatched->path, "");
    EXPECT_EQ(mismatched->error_text, "the resource id 441 names zip, not tar");

    console_tool unknown(core::console_tool_init_from_resource(7), {});
    EXPECT_EQ(unknown.console_tool_exit_code(), -1);
    EXPECT_EQ(unknown.error_text(), "no console tool has the resource id 7");

    // A path that cannot be started also gives -1, with some error text.
    auto vanished = std::make_shared<core::console_tool_file>(core::console_tool_file {"zip", "/nonexistent/zip", ""});
    console_tool never_started(vanished, {});
    EXPECT_EQ(never_started.console_tool_exit_code(), -1);
    EXPECT_NE(never_started.error_text(), "");
}

TEST(ConsoleTool, CallersCanScriptTheRunner)
{
    platform::testing::scripted_runner runner;
    platform::process::run_result failed;
    failed.started = true;
    failed.exit_code = 2;
    failed.output = "zip error: Nothing to do!";
    runner.answer(failed);
    // Every run now goes to the scripted runner, which returns the prepared result instead of
    // starting a process.
    core::set_console_tool_runner(&runner);
    auto zip = std::make_shared<core::console_tool_file>(core::console_tool_file {"zip", "/usr/bin/zip", ""});
    console_tool run(zip, {"-q", "job.gz", "job.tar"}, "/work/job");
    EXPECT_EQ(run.console_tool_exit_code(), 2);
    EXPECT_EQ(run.output(), "zip error: Nothing to do!");
    // The runner is removed before the ASSERT, which could return early and leave a pointer to a
    // destroyed runner installed.
    core::set_console_tool_runner(nullptr);
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].program, "/usr/bin/zip");
    EXPECT_EQ(runner.calls()[0].arguments, (std::vector<std::string> {"-q", "job.gz", "job.tar"}));
    EXPECT_EQ(runner.calls()[0].folder, "/work/job");
}

TEST(ConsoleTool, RealToolsRoundTripAwkwardNames)
{
    auto tar = core::console_tool_init_from_resource(core::tar_tool_id);
    auto zip = core::console_tool_init_from_resource(core::zip_tool_id);
    auto unzip = core::console_tool_init_from_resource(core::unzip_tool_id);
    // These tests need tar, zip and unzip installed.
    ASSERT_NE(tar->path, "") << tar->error_text;
    ASSERT_NE(zip->path, "") << zip->error_text;
    ASSERT_NE(unzip->path, "") << unzip->error_text;

    platform::testing::temporary_folder work;
    auto source = work.file("source");
    ::mkdir(source.c_str(), 0700);
    // The names contain a space, UTF-8 letters and a leading dash. The "--" in the tar arguments
    // keeps -lead.txt from being read as an option.
    const std::vector<std::string> names {"a b.txt", "n\xC3\xA4m\xC3\xA9.txt", "-lead.txt"};
    for (const auto& name : names)
        std::ofstream(source + "/" + name, std::ios::binary) << "content of " << name << "\n";

    // Archive names are fresh names only: zip refuses an existing empty file.
    auto archive = core::temp_file_path_init_in_folder(work.path(), "", "tar", true);
    auto packed = core::temp_file_path_init_in_folder(work.path(), "", "gz", true);
    ASSERT_FALSE(packed.exists());

    std::vector<std::string> tar_arguments {"-cf", archive.path(), "--"};
    tar_arguments.insert(tar_arguments.end(), names.begin(), names.end());
    console_tool pack(tar, tar_arguments, source);
    ASSERT_EQ(pack.console_tool_exit_code(), 0) << pack.output();
    // -j stores the tar file without its folder, so the zip listing and the unpacked folder show
    // only its file name.
    console_tool compress(zip, {"-q", "-j", packed.path(), archive.path()});
    ASSERT_EQ(compress.console_tool_exit_code(), 0) << compress.output();

    console_tool list_zip(unzip, {"-l", packed.path()});
    ASSERT_EQ(list_zip.console_tool_exit_code(), 0);
    EXPECT_NE(list_zip.output().find(archive.file_name()), std::string::npos) << list_zip.output();

    auto unpacked = work.file("unpacked");
    auto restored = work.file("restored");
    ::mkdir(unpacked.c_str(), 0700);
    ::mkdir(restored.c_str(), 0700);
    // -o overwrites without asking, and -d names the folder to unpack into.
    console_tool expand(unzip, {"-o", "-q", packed.path(), "-d", unpacked});
    ASSERT_EQ(expand.console_tool_exit_code(), 0) << expand.output();
    auto inner = unpacked + "/" + archive.file_name();
    console_tool list_tar(tar, {"-tf", inner});
    ASSERT_EQ(list_tar.console_tool_exit_code(), 0);
    // tar lists the entries in the order they were given when packing.
    EXPECT_EQ(list_tar.output(), names[0] + "\n" + names[1] + "\n" + names[2] + "\n");
    console_tool extract(tar, {"-xf", inner}, restored);
    ASSERT_EQ(extract.console_tool_exit_code(), 0) << extract.output();
    for (const auto& name : names)
        EXPECT_EQ(read_file(restored + "/" + name), read_file(source + "/" + name)) << name;

    console_tool broken(tar, {"-xf", work.file("missing.tar")}, restored);
    // A missing archive is a fatal error for tar, which exits with 2 and writes a message.
    EXPECT_EQ(broken.console_tool_exit_code(), 2);
    EXPECT_NE(broken.output(), "");
}

TEST(ConsoleTool, AChildsEndIsWaitedForLikeATasksEnd)
{
    std::string error;
    auto running = platform::process::child::spawn(PROCESS_PROBE, {"pause"}, "", error);
    ASSERT_TRUE(running) << error;
    // child_end lets wait_for treat the child's end like a task's end.
    core::child_end end(*running);
    // A zero timeout returns timed_out at once while the child still runs.
    EXPECT_EQ(core::wait_for(end, 0), core::wait_result::timed_out);
    ::kill(running->pid(), SIGTERM);
    EXPECT_EQ(core::wait_for(end, core::infinite_timeout), core::wait_result::signalled);
    // Waiting through child_end leaves the status for the child's own wait, which still reports
    // 128 plus SIGTERM.
    EXPECT_EQ(running->wait(0)->exit_code, 128 + SIGTERM);
}

TEST(ConsoleTool, AFileSizeCapEndsAToolWritingPastIt)
{
    platform::testing::temporary_folder folder;
    auto sh = std::make_shared<core::console_tool_file>(core::console_tool_file {"sh", "/bin/sh", ""});
    struct row {
        std::uint64_t bytes;
        bool within;
    } rows[] = {{4096, true}, {4097, false}};
    for (const auto& r : rows) {
        console_tool run(sh, {"-c", "head -c " + std::to_string(r.bytes) + " /dev/zero > big"}, folder.path());
        // The cap is set after construction and before the exit code is read. Writing exactly 4096
        // bytes exits 0, while 4097 ends the tool with a nonzero code. In both cases the file
        // stays within 4096 bytes.
        run.limit_file_size(4096);
        int code = run.console_tool_exit_code();
        EXPECT_EQ(code == 0, r.within) << r.bytes << ": " << code << " " << run.error_text();
        EXPECT_LE(core::get_file_size(folder.file("big")), 4096u);
    }
}
