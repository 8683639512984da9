#pragma once

// Runs the built program as a user would, with a home of its own.
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

struct run_result {
    int status = -1;
    std::string errors;
    std::string output;
};

// Starts `program` with `arguments` and exactly `environment` ("NAME=value"), its standard
// output and errors written to the files named (left as they are when a name is empty); -1
// when it could not start.
inline pid_t start_program(const std::string& program, std::vector<std::string> arguments,
    std::vector<std::string> environment, const std::string& output, const std::string& errors)
{
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a started program: its exit status, 128 + the signal that ended it, or -1 for
// one that never started.
inline int wait_program(pid_t pid)
{
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ProgramRun : public ::testing::Test {
protected:
    platform::testing::temporary_folder home;
    std::vector<std::string> extra_environment; // "NAME=value" entries added to each run's
    std::string store() const { return home.file("config/holvane/talverin/registry.txt"); }
    std::string log() const { return home.file("data/talverin/talverin.log"); }

    void seed_store(const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(store()).parent_path());
        std::ofstream(store(), std::ios::binary) << text;
    }

    // `answers`: what the user does once the program waits (see platform/ui/headless_answers.h);
    // `environment`: further variables ("NAME=value"); `while_running` is called with the
    // running program's process id.
    run_result run(const std::string& program, std::vector<std::string> arguments = {}, const std::string& answers = {},
        const std::vector<std::string>& environment = {}, const std::function<void(pid_t)>& while_running = {})
    {
        std::vector<std::string> env {"HOME=" + home.file("home"), "XDG_DATA_HOME=" + home.file("data"),
            "XDG_CONFIG_HOME=" + home.file("config"), "TMPDIR=" + home.path(), "LC_ALL=C"};
        env.insert(env.end(), environment.begin(), environment.end());
        env.insert(env.end(), extra_environment.begin(), extra_environment.end());
        if (!answers.empty())
            env.push_back("TALVERIN_HEADLESS_ANSWERS=" + answers);
        const auto errors = home.file("stderr.txt");
        const auto output = home.file("stdout.txt");
        run_result result;
        const pid_t pid = start_program(program, std::move(arguments), std::move(env), output, errors);
        if (pid >= 0 && while_running)
            while_running(pid);
        result.status = wait_program(pid);
        result.errors = platform::testing::read_file(errors);
        result.output = platform::testing::read_file(output);
        return result;
    }
};

