/*
 * Starts a program through a forked middle process that spawns it, reports the pid or error over a
 * pipe and exits at once. The caller reaps the middle process, reads the pipe to its end and
 * combines exit status and report into one answer.
 */
#include "platform/win/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace win {

namespace {

// What the middle process reports: the program's pid, or the error of the
// failed start.
struct Report {
    int kind;  // 0 pid, 1 error
    int value;
};

}  // namespace

bool spawnDetached(const std::vector<std::string>& arguments, int* pid, int* error)
{
    if (pid) *pid = 0;
    if (error) *error = 0;
    if (arguments.empty()) {
        if (error) *error = EINVAL;
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& w : arguments) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    int report[2];
    // Close-on-exec keeps the write end out of the started program; otherwise the read loop would
    // see no end of file until that program exits.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        if (error) *error = errno;
        return false;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        if (error) *error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        ::close(report[0]);
        pid_t program = 0;
        // posix_spawnp returns the error number itself, so errno is not consulted.
        const int failed = ::posix_spawnp(&program, argv[0], nullptr, nullptr, argv.data(), environ);
        const Report r = failed ? Report{1, failed} : Report{0, static_cast<int>(program)};
        (void)!::write(report[1], &r, sizeof r);
        ::_exit(failed ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    // Waiting before reading cannot block the middle process, as its one small report fits in the
    // pipe.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int started = 0, failure = 0;
    for (;;) {
        Report r{};
        const ssize_t n = ::read(report[0], &r, sizeof r);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof r)) break;
        if (r.kind == 0) started = r.value;
        else failure = r.value;
    }
    ::close(report[0]);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && started > 0 && failure == 0;
    if (pid && ok) *pid = started;
    // ECHILD stands in when the middle process ended without reporting an error.
    if (error && !ok) *error = failure ? failure : ECHILD;
    return ok;
}

}  // namespace win
