// The private display of a test run: a virtual X server on a free display number, started
// by the run's first test and stopped by its process id by its last.
//
//   screen_server start <state file>      starts it; the file gets "<display> <pid> <authority file>"
//                                         (a server the file names that still runs is kept)
//   screen_server stop <state file>       stops that server and removes the file
//   screen_server none-left <state file> <helpers folder>
//                                         fails when the server or a helper registered in the
//                                         folder (a file named by its process id) still runs,
//                                         ending it

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct server_state {
    int display = -1;
    pid_t pid = 0;
    std::string authority;
};

bool read_state(const std::string& path, server_state& state)
{
    std::ifstream in(path);
    return static_cast<bool>(in >> state.display >> state.pid >> state.authority);
}

bool alive(pid_t pid, const char* program)
{
    std::ifstream command("/proc/" + std::to_string(pid) + "/cmdline");
    std::string text((std::istreambuf_iterator<char>(command)), std::istreambuf_iterator<char>());
    return !text.empty() && text.find(program) != std::string::npos;
}

// Ends the process by its id: asked first, killed when it does not end within the limit.
void end_process(pid_t pid)
{
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0)
        return;
    ::kill(pid, SIGTERM);
    pollfd ended {handle, POLLIN, 0};
    if (::poll(&ended, 1, 5000) <= 0) {
        ::kill(pid, SIGKILL);
        ::poll(&ended, 1, 5000);
    }
    ::close(handle);
}

// Starts the program, its output going to the log (discarded when none is named).
int run(std::vector<std::string> arguments, const std::string& log = "/dev/null")
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The server outlives this program and the test's process group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    posix_spawn_file_actions_adddup2(&actions, null, 0);
    posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : null, 1);
    posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : null, 2);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(null);
    if (output >= 0)
        ::close(output);
    if (failed != 0) {
        std::fprintf(stderr, "screen_server: cannot start %s: %s\n", argv[0], std::strerror(failed));
        return -1;
    }
    return pid;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string random_cookie()
{
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[16] = {};
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    std::string cookie;
    char hex[3];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        cookie += hex;
    }
    return cookie;
}

int start(const std::string& state_path)
{
    // A start repeated (ctest --repeat runs the fixture's start again) keeps the server that
    // runs, so none is left behind unknown to the stop.
    if (server_state running; read_state(state_path, running) && alive(running.pid, running.authority.c_str())) {
        std::printf("screen_server: display :%d, process %d (already running)\n", running.display,
            static_cast<int>(running.pid));
        return 0;
    }
    const std::string authority = state_path + ".auth";
    const std::string cookie = random_cookie();
    std::filesystem::remove(authority);
    // The server takes the cookie whatever display the entry names; clients find it by theirs.
    if (wait_for(run({"xauth", "-q", "-f", authority, "add", ":0", ".", cookie})) != 0) {
        std::fprintf(stderr, "screen_server: xauth failed\n");
        return 1;
    }
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return 1;
    // The write end stays open in the server, which writes its display number there.
    ::fcntl(ready[1], F_SETFD, 0);
    const pid_t server = run({"Xvfb", "-displayfd", std::to_string(ready[1]), "-auth", authority, "-screen", "0",
        "1280x1024x24", "-nolisten", "tcp", "-noreset"}, state_path + ".log");
    ::close(ready[1]);
    if (server <= 0)
        return 1;
    std::string number;
    char c = 0;
    pollfd readable {ready[0], POLLIN, 0};
    while (::poll(&readable, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(ready[0]);
    if (number.empty()) {
        std::fprintf(stderr, "screen_server: Xvfb did not start\n");
        end_process(server);
        return 1;
    }
    if (wait_for(run({"xauth", "-q", "-f", authority, "add", ":" + number, ".", cookie})) != 0) {
        end_process(server);
        return 1;
    }
    std::ofstream(state_path) << number << ' ' << server << ' ' << authority << '\n';
    std::printf("screen_server: display :%s, process %d\n", number.c_str(), static_cast<int>(server));
    return 0;
}

int stop(const std::string& state_path)
{
    server_state state;
    if (!read_state(state_path, state))
        return 0;
    if (alive(state.pid, "Xvfb"))
        end_process(state.pid);
    std::filesystem::remove(state.authority);
    std::filesystem::remove(state_path + ".log");
    std::filesystem::remove(state_path);
    return 0;
}

int none_left(const std::string& state_path, const std::string& helpers)
{
    int status = 0;
    server_state state;
    if (read_state(state_path, state) && alive(state.pid, "Xvfb")) {
        std::fprintf(stderr, "screen_server: the display server %d still runs\n", static_cast<int>(state.pid));
        end_process(state.pid);
        status = 1;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(helpers, error)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        if (pid > 0 && ::kill(pid, 0) == 0) {
            std::fprintf(stderr, "screen_server: helper %d still runs\n", static_cast<int>(pid));
            end_process(pid);
            status = 1;
        }
        std::filesystem::remove(entry.path(), error);
    }
    return status;
}

}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "start" && argc == 3)
        return start(argv[2]);
    if (command == "stop" && argc == 3)
        return stop(argv[2]);
    if (command == "none-left" && argc == 4)
        return none_left(argv[2], argv[3]);
    std::fprintf(stderr, "usage: screen_server start|stop <state file> | none-left <state file> <helpers folder>\n");
    return 2;
}
