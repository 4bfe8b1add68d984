// A group's child process: forked on POSIX systems, this program started again with the
// hidden --run-group arguments on Windows. The parent polls it, and kills it at a timeout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/ffgl_validate/options.h"

namespace ffgl_validate {

struct ChildExit {
    bool crashed = false;  // a signal (POSIX) or an exception code (Windows)
    std::uint32_t code = 0;  // exit status, signal number or exception code
    std::string Describe() const;  // "crashed with signal 11 (SIGSEGV)", "exited with status 3"
};

class ChildProcess {
public:
    // Starts the child; nullopt with `error` set when the system refuses.
    static std::optional<ChildProcess> Start(const Options& childOptions, std::string& error);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    std::optional<ChildExit> Poll();  // how it ended, once it has
    void Kill();                      // ends it now and waits for it

private:
    ChildProcess() = default;
    std::intptr_t process_ = 0;  // pid, or the process HANDLE
};

// Runs in the child: on Windows, turns an unhandled exception into an immediate exit with the
// exception code (no error dialog or debugger); nothing on POSIX, where the signal speaks.
void PrepareChildForCrashes();

// Replaying in the validator's own process: a crash first prints the request the plugin was in
// (kept by NoteLastCall), then ends the process as the system would, or stops a debugger.
void ReportCrashesWithLastCall();
void NoteLastCall(const std::string& text);

std::uint32_t CurrentProcessId();

// The CPU time this process has used so far, in seconds, all its threads (the software
// rasteriser's included) and system time too.
double ProcessCpuSeconds();

}  // namespace ffgl_validate
