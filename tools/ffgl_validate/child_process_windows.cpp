/*
 * Provides the Windows side of child processes. The child is this same executable started again
 * with CreateProcess and the arguments from ChildArguments, and the parent polls or kills it
 * through its process handle. An exit code at or above 0xC0000000 is read as a crash, and
 * PrepareChildForCrashes makes an unhandled exception end the child at once with that code. For
 * replays, an exception filter prints the last noted request and then lets the system carry on
 * with its own handling.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/ffgl_validate/child_process.h"

namespace ffgl_validate {
namespace {

// Exit codes from 0xC0000000 up are NTSTATUS error codes: how Windows ends a crashed process.
constexpr std::uint32_t kFirstExceptionCode = 0xC0000000u;

// One argument quoted for CreateProcess as the C runtime parses it back.
std::string Quote(const std::string& argument) {
    // An argument with no space, tab or quote is passed bare; an empty one is quoted so that it
    // still counts as an argument.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes matter only before a quote. Before an embedded quote they are doubled and
        // one more escapes the quote, so one backslash and a quote become three backslashes and
        // the quote; elsewhere they are copied as they are.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled so the closing quote is not escaped: a path ending in one
    // backslash gets two before the quote.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

const char* ExceptionName(std::uint32_t code) {
    switch (code) {
        case 0xC0000005u: return "access violation";
        case 0xC0000094u: return "integer division by zero";
        case 0xC00000FDu: return "stack overflow";
        case 0xC000001Du: return "illegal instruction";
        case 0xC0000409u: return "stack buffer overrun or abort";
        default: return nullptr;
    }
}

LONG WINAPI ExitOnException(EXCEPTION_POINTERS* exception) {
    // The exception code becomes the exit code, which Poll reads as a crash; no dialog or debugger
    // gets a turn.
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

std::string ChildExit::Describe() const {
    if (!crashed) return "exited with status " + std::to_string(code);
    char hex[16];
    // Exception codes are shown as eight uppercase hex digits, e.g. 0xC0000005 (access violation).
    std::snprintf(hex, sizeof hex, "0x%08X", code);
    const char* name = ExceptionName(code);
    return std::string("crashed with exception ") + hex + (name != nullptr ? std::string(" (") + name + ")" : "");
}

std::optional<ChildProcess> ChildProcess::Start(const Options& childOptions, std::string& error) {
    char program[MAX_PATH] = {};
    // The child runs the path of this program's own executable.
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string commandLine = Quote(program);
    for (const std::string& argument : ChildArguments(childOptions)) {
        commandLine += " " + Quote(argument);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessA may write into its command-line buffer, so it is given a writable copy with a
    // terminator.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // The null environment and directory arguments make the child start with the parent's
    // environment and current directory.
    if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        error = "CreateProcess failed with error " + std::to_string(GetLastError());
        return std::nullopt;
    }
    // Only the process handle is kept; the thread handle is closed at once.
    CloseHandle(info.hThread);
    ChildProcess child;
    child.process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : process_(std::exchange(other.process_, 0)) {}

ChildProcess::~ChildProcess() {
    if (process_ != 0) Kill();
}

std::optional<ChildExit> ChildProcess::Poll() {
    if (process_ == 0) return std::nullopt;
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    // A zero timeout makes this a non-blocking check.
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    process_ = 0;
    // Exit status 3 reads as an ordinary exit, and 0xC0000005 as a crash.
    return ChildExit{code >= kFirstExceptionCode, static_cast<std::uint32_t>(code)};
}

void ChildProcess::Kill() {
    if (process_ == 0) return;
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    TerminateProcess(process, 1);
    // The handle is closed only after the process has fully ended.
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    process_ = 0;
}

void PrepareChildForCrashes() {
    // The system's error dialogs are suppressed so that a crashing child never waits for a user.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(ExitOnException);
}

namespace {

// Filled before every call, read only by the exception filter.
char gLastCall[1024] = "no call yet";

LONG WINAPI PrintLastCall(EXCEPTION_POINTERS*) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    constexpr char kPrefix[] = "ffgl_validate: crashed in ";
    WriteFile(error, kPrefix, sizeof kPrefix - 1, &written, nullptr);
    // strnlen bounds the read to the buffer.
    WriteFile(error, gLastCall, static_cast<DWORD>(strnlen(gLastCall, sizeof gLastCall)), &written, nullptr);
    WriteFile(error, "\r\n", 2, &written, nullptr);
    return EXCEPTION_CONTINUE_SEARCH;  // then as the system would: a debugger, or the end
}

}  // namespace

void ReportCrashesWithLastCall() { SetUnhandledExceptionFilter(PrintLastCall); }

void NoteLastCall(const std::string& text) {
    const std::size_t length = std::min(text.size(), sizeof gLastCall - 1);
    std::memcpy(gLastCall, text.data(), length);
    gLastCall[length] = '\0';
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

double ProcessCpuSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    const auto ticks = [](const FILETIME& time) {  // 100 ns each
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // The kernel and user times are counted in 100 ns ticks, so 10,000,000 ticks make one second.
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

}  // namespace ffgl_validate
