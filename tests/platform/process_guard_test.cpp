#include "platform/process_guard.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGlobal>
#include <csignal>

namespace {

constexpr uid_t kNobody = 65534;

// What another process of the same user could do to a running program: whether it may attach to it as a debugger
// does, and whether the program may leave a core dump.
struct Seen {
    bool dumpable = false;
    bool traced = false;
};

// A child becomes the running program (as an ordinary user when the test runs as root, where the kernel would let
// anything through), guards itself as the program's start does, and waits; a second child of the same user tries
// to attach to it.
Seen Seen_by_another_process(bool allow_debugging) {
    if (allow_debugging) {
        qputenv("ORVANE_ALLOW_DEBUGGING", "1");
    } else {
        qunsetenv("ORVANE_ALLOW_DEBUGGING");
    }
    const bool root = ::geteuid() == 0;
    int ready[2];
    if (::pipe(ready) != 0) return {};
    const pid_t program = ::fork();
    if (program == 0) {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(1);
        // Changing the user made the process not dumpable; it starts as an ordinary program would.
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        Guard_process_memory();
        const char dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1 ? '1' : '0';
        if (::write(ready[1], &dumpable, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    qunsetenv("ORVANE_ALLOW_DEBUGGING");
    Seen seen;
    char dumpable = '?';
    if (::read(ready[0], &dumpable, 1) == 1) seen.dumpable = dumpable == '1';
    const pid_t other = ::fork();
    if (other == 0) {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
        if (::ptrace(PTRACE_ATTACH, program, nullptr, nullptr) != 0) ::_exit(1);
        ::waitpid(program, nullptr, 0);
        ::ptrace(PTRACE_DETACH, program, nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(other, &status, 0);
    seen.traced = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    return seen;
}

TEST(Process_guard, TheProgramLeavesNoCoreDumpAndIsNotTracedByTheUsersOtherProcesses) {
    const Seen allowed = Seen_by_another_process(true);
    EXPECT_TRUE(allowed.dumpable);
    const Seen guarded = Seen_by_another_process(false);
    EXPECT_FALSE(guarded.dumpable);
    EXPECT_FALSE(guarded.traced);
    if (!allowed.traced) GTEST_SKIP() << "this system lets no process trace another of its user";
}

}  // namespace
