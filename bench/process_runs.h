#pragma once

// Whole programs timed beside each other: one run under /usr/bin/time for its wall time, its
// processor time and peak resident memory, and rounds that alternate ours and the peer's.
#include "bench/bench_runs.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

struct process_run {
    double seconds = -1;
    // User plus system time: on a loaded machine the wall time also counts the waits for a
    // processor, which this does not.
    double processor_seconds = 0;
    double peak_mib = 0;
};

// Runs a program to its end with its standard output into `output`, under /usr/bin/time,
// which reports the peak resident memory and processor time of the program alone (a child of
// this process would inherit this process's own peak) into the file `report`. The wall time, or seconds -1 when
// it could not start or failed.
inline process_run run_process(const std::vector<std::string>& command, const std::string& report,
    const std::string& output = "/dev/null")
{
    std::vector<std::string> arguments {"/usr/bin/time", "-f", "%M %U %S", "-o", report};
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    process_run result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(spawned));
        return result;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command[0].c_str());
        return result;
    }
    result.seconds = seconds_since(start);
    std::ifstream peak(report);
    double kilobytes = 0;
    double user = 0;
    double system = 0;
    if (!(peak >> kilobytes >> user >> system)) {
        std::fprintf(stderr, "no peak memory or processor time reported for %s\n", command[0].c_str());
        result.seconds = -1;
    }
    result.peak_mib = kilobytes / 1024.0;
    result.processor_seconds = user + system;
    return result;
}

inline double median_of(const std::vector<process_run>& results, double process_run::*field)
{
    std::vector<double> values;
    for (const auto& result : results)
        values.push_back(result.*field);
    return median(values);
}

// Runs both commands `runs` times after a warm-up, each first in every other round, so that
// neither always meets the server (or the disk) just after the other; false when a run failed.
// `tidy` runs after each run, untimed.
inline bool alternate(int runs, const std::vector<std::string>& ours_command,
    const std::vector<std::string>& their_command, const std::string& report, const std::string& output,
    std::vector<process_run>& ours, std::vector<process_run>& theirs, const std::function<void()>& tidy = [] { })
{
    const auto run = [&](const std::vector<std::string>& command) {
        const process_run result = run_process(command, report, output);
        tidy();
        return result;
    };
    if (run(ours_command).seconds < 0 || run(their_command).seconds < 0)
        return false;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            ours.push_back(run(ours_command));
            theirs.push_back(run(their_command));
        } else {
            theirs.push_back(run(their_command));
            ours.push_back(run(ours_command));
        }
        if (ours.back().seconds < 0 || theirs.back().seconds < 0)
            return false;
    }
    return true;
}

}
