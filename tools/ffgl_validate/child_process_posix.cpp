/*
 * Provides the POSIX side of child processes. The child is a fork that runs its group and leaves
 * through _exit, and the parent polls or kills it by pid through waitpid. For replays in the
 * validator's own process, signal handlers print the last noted request and then let the signal
 * end the process as it would have. CPU time comes from the per-process CPU clock.
 */
#include <signal.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "tools/ffgl_validate/child_main.h"
#include "tools/ffgl_validate/child_process.h"

namespace ffgl_validate {

std::string ChildExit::Describe() const {
    if (!crashed) return "exited with status " + std::to_string(code);
    // sigabbrev_np gives the name without its 'SIG' prefix (SEGV for 11), hence 'crashed with
    // signal 11 (SIGSEGV)'; a number with no name gives null and just the number.
    const char* name = sigabbrev_np(static_cast<int>(code));
    return "crashed with signal " + std::to_string(code) + (name != nullptr ? std::string(" (SIG") + name + ")" : "");
}

std::optional<ChildProcess> ChildProcess::Start(const Options& childOptions, std::string& error) {
    // Output is flushed before forking, so text still buffered in the parent is not written a
    // second time by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork failed: ") + strerror(errno);
        return std::nullopt;
    }
    if (pid == 0) {
        // The parent holds no GL context and no plugin, so the child starts clean; it never
        // returns into the parent's code.
        const int status = RunGroupChild(childOptions);
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit skips the atexit handlers and static destructors that the child holds as copies of
        // the parent's; the streams were flushed by hand just before.
        _exit(status);
    }
    ChildProcess child;
    child.process_ = pid;
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : process_(std::exchange(other.process_, 0)) {}

ChildProcess::~ChildProcess() {
    if (process_ != 0) Kill();
}

std::optional<ChildExit> ChildProcess::Poll() {
    if (process_ == 0) return std::nullopt;
    int status = 0;
    // WNOHANG makes this a non-blocking check; any answer but the child's pid (0 while it runs, -1
    // on error) reads as not yet ended.
    if (waitpid(static_cast<pid_t>(process_), &status, WNOHANG) != static_cast<pid_t>(process_)) return std::nullopt;
    // Once the child is reaped, the pid is cleared so that Kill and the destructor leave it alone.
    process_ = 0;
    if (WIFSIGNALED(status)) return ChildExit{true, static_cast<std::uint32_t>(WTERMSIG(status))};
    return ChildExit{false, static_cast<std::uint32_t>(WEXITSTATUS(status))};
}

void ChildProcess::Kill() {
    if (process_ == 0) return;
    // SIGKILL cannot be caught, so the blocking waitpid that follows returns and reaps the child.
    kill(static_cast<pid_t>(process_), SIGKILL);
    int status = 0;
    waitpid(static_cast<pid_t>(process_), &status, 0);
    process_ = 0;
}

void PrepareChildForCrashes() {}

namespace {

// Filled before every call, read only by the signal handler.
char gLastCall[1024] = "no call yet";

void PrintLastCallAndCrash(int signal) {
    constexpr char kPrefix[] = "ffgl_validate: crashed in ";
    // Only write() is used here, since it may be called inside a signal handler; strnlen bounds
    // the read to the buffer.
    ssize_t ignored = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
    ignored = write(STDERR_FILENO, gLastCall, strnlen(gLastCall, sizeof gLastCall));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void ReportCrashesWithLastCall() {
    for (const int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(crash, PrintLastCallAndCrash);
}

void NoteLastCall(const std::string& text) {
    // A longer text is cut to 1023 bytes so that the terminator fits.
    const std::size_t length = std::min(text.size(), sizeof gLastCall - 1);
    std::memcpy(gLastCall, text.data(), length);
    gLastCall[length] = '\0';
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

double ProcessCpuSeconds() {
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0.0;
    // Seconds and nanoseconds are summed, e.g. 2 s and 500000000 ns give 2.5.
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

}  // namespace ffgl_validate
