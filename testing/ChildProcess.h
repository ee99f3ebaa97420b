#pragma once

// A program started as a process of its own (from an argument vector, never
// through a shell), its standard output and error read through one pipe (or
// standard error through a pipe of its own, when asked); the test's
// environment with some variables set or replaced; the test's working
// directory unless another is given.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// A child that a sanitizer's report ended (exit code 86, which scripts/sanitize
// gives the reports and no program here exits with) is written down in the
// folder $TRACKER_SANITIZER_REPORTS names, when set, with its output: an
// undefined behaviour's report stays in that output, and the parent may take
// the exit code for an ordinary failure.
inline void noteSanitizerExit(const std::string& program, pid_t pid, int code,
                              const std::string& output)
{
    const char* folder = std::getenv("TRACKER_SANITIZER_REPORTS");
    if (code != 86 || !folder || !*folder) return;
    std::ofstream note(std::string(folder) + "/report.child-exit." + std::to_string(pid),
                       std::ios::trunc);
    note << program << " ended with 86 (a sanitizer's report); its output:\n" << output;
}

class ChildProcess {
public:
    using Limit = std::chrono::milliseconds;

    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& setEnv = {},
                 bool separateErrors = false, const std::string& workingDir = {})
    {
        int fds[2], errFds[2] = {-1, -1};
        if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return;
        _program = argv[0];
        if (separateErrors && ::pipe2(errFds, O_CLOEXEC) != 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        _out = fds[0];
        _err = errFds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, separateErrors ? errFds[1] : fds[1], 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            const auto eq = v.find('=');
            if (setEnv.count(v.substr(0, eq))) continue;
            env.push_back(v);
        }
        for (const auto& [k, v] : setEnv) env.push_back(k + "=" + v);
        std::vector<std::string> args = argv;
        std::vector<char*> cargv, cenv;
        for (auto& a : args) cargv.push_back(&a[0]);
        cargv.push_back(nullptr);
        for (auto& e : env) cenv.push_back(&e[0]);
        cenv.push_back(nullptr);
        if (posix_spawn(&_pid, args[0].c_str(), &actions, nullptr, cargv.data(), cenv.data()) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (errFds[1] >= 0) ::close(errFds[1]);
        if (_pid > 0) _pidFd = static_cast<int>(::syscall(SYS_pidfd_open, _pid, 0));
    }
    ~ChildProcess()
    {
        if (_pid > 0 && !_ended) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_pidFd >= 0) ::close(_pidFd);
        if (_out >= 0) ::close(_out);
        if (_err >= 0) ::close(_err);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return _pid > 0 && _pidFd >= 0; }
    pid_t pid() const { return _pid; }

    // Output so far, reading what comes within the limit (until the pipe
    // closes).
    const std::string& output(Limit limit = Limit(0))
    {
        readPipe(_out, _text, limit);
        return _text;
    }
    // Standard error so far, when it has a pipe of its own.
    const std::string& errors(Limit limit = Limit(0))
    {
        readPipe(_err, _errText, limit);
        return _errText;
    }
    // The exit code once the process ended within the limit (its output read
    // meanwhile); -1000 when it did not, -2000 when a signal ended it.
    int waitExit(Limit limit = Limit(60000))
    {
        if (_ended) return _code;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            output(Limit(20));
            errors();
            pollfd p{_pidFd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 1) break;
            if (std::chrono::steady_clock::now() >= deadline) return -1000;
        }
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _ended = true;
        _code = WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
        output(Limit(1000));
        errors(Limit(1000));
        noteSanitizerExit(_program, _pid, _code, _text + _errText);
        return _code;
    }
    bool running() { return !_ended && waitExitNow() == -1000; }
    void terminate()
    {
        if (_pid > 0 && !_ended) ::kill(_pid, SIGTERM);
    }

private:
    static void readPipe(int& fd, std::string& text, Limit limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (fd >= 0) {
            const auto left =
                std::chrono::duration_cast<Limit>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) != 1) break;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fd);
                fd = -1;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int waitExitNow()
    {
        pollfd p{_pidFd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return -1000;
        return waitExit(Limit(0));
    }

    std::string _program;
    pid_t _pid = -1;
    int _pidFd = -1;
    int _out = -1;
    int _err = -1;
    bool _ended = false;
    int _code = 0;
    std::string _text;
    std::string _errText;
};

// This test program again, running the tests of `filter` with `marker` set
// in its environment (children skip without it); the exit code and output.
inline int runThisProgram(const std::string& filter, const std::string& marker, std::string& out,
                          ChildProcess::Limit limit = ChildProcess::Limit(120000),
                          std::map<std::string, std::string> env = {})
{
    env[marker] = "1";
    ChildProcess child({"/proc/self/exe", "--gtest_filter=" + filter}, env);
    if (!child.started()) return -3000;
    const int code = child.waitExit(limit);
    out = child.output();
    return code;
}

}  // namespace testsupport
