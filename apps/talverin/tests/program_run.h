#pragma once

// Runs the built program as a user would, with a home of its own.
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <fcntl.h>
#include <filesystem>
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
    // `environment`: further variables ("NAME=value").
    run_result run(const std::string& program, std::vector<std::string> arguments = {}, const std::string& answers = {},
        const std::vector<std::string>& environment = {})
    {
        std::vector<std::string> env {"HOME=" + home.file("home"), "XDG_DATA_HOME=" + home.file("data"),
            "XDG_CONFIG_HOME=" + home.file("config"), "TMPDIR=" + home.path(), "LC_ALL=C"};
        env.insert(env.end(), environment.begin(), environment.end());
        env.insert(env.end(), extra_environment.begin(), extra_environment.end());
        if (!answers.empty())
            env.push_back("TALVERIN_HEADLESS_ANSWERS=" + answers);
        std::vector<char*> envp;
        for (auto& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        auto errors = home.file("stderr.txt");
        auto output = home.file("stdout.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        run_result result;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.errors = platform::testing::read_file(errors);
        result.output = platform::testing::read_file(output);
        return result;
    }
};

