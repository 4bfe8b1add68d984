// The performance log's Windows platform layer on a real Windows API (Wine): the Documents
// folder from the shell, UTF-8 to UTF-16 conversion, and files reached by wide paths with
// characters outside ASCII.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "diagnostics/perf_platform.h"

namespace {

namespace platform = zelto::perf_platform;

// `GetTempPathW` returns the length without the terminating NUL, and the path ends in a backslash,
// so callers can append a file name directly.
std::string TempFolderUtf8() {
    wchar_t wide[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, wide);
    // Four bytes per UTF-16 unit is more than UTF-8 ever needs (at most three per unit, or four
    // for a surrogate pair).
    std::string utf8(static_cast<std::size_t>(length) * 4, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8.data(),
                                          static_cast<int>(utf8.size()), nullptr, nullptr);
    // On failure the result is an empty string, which the calling test asserts against.
    utf8.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
    return utf8;
}

TEST(PerfPlatformWindows, DocumentsFolderComesFromTheShell) {
    const std::string documents = platform::DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    EXPECT_NE(documents.back(), '\\') << "no trailing separator";
    // A colon at index 1 means the path starts with a drive letter.
    EXPECT_EQ(documents.find(':'), 1u) << documents << " is a drive path";
    EXPECT_TRUE(platform::FileExists(documents)) << documents;
}

TEST(PerfPlatformWindows, TextConversionToUtf16) {
    EXPECT_EQ(platform::ToWide("perf.log"), L"perf.log");
    // The escapes are the UTF-8 bytes for U+00F6 and U+20AC, as the expected wide string shows.
    EXPECT_EQ(platform::ToWide("Bj\xC3\xB6rk \xE2\x82\xAC"), L"Bj\u00F6rk \u20AC") << "UTF-8 first";
    // Only non-emptiness is checked, because the result depends on the machine's code page.
    EXPECT_FALSE(platform::ToWide("Bj\xF6rk").empty()) << "not UTF-8: taken from the ANSI code page";
    EXPECT_TRUE(platform::ToWide("").empty());
}

TEST(PerfPlatformWindows, WidePathsReachFilesWithNonAsciiNames) {
    const std::string temp = TempFolderUtf8();
    ASSERT_FALSE(temp.empty());
    const std::string path = temp + "zelto perf \xC3\xB6\xE2\x82\xAC.log";
    const std::wstring wide = platform::ToWide(path);
    // Removes anything left by an earlier run, so the file must start absent; a failed remove is
    // ignored.
    _wremove(wide.c_str());
    EXPECT_FALSE(platform::FileExists(path));

    // Opening the file twice checks that the second open appends rather than truncates.
    for (const char* line : {"first\n", "second\n"}) {
        std::FILE* file = platform::OpenForAppend(path);
        ASSERT_NE(file, nullptr) << path;
        std::fputs(line, file);
        std::fclose(file);
    }
    EXPECT_TRUE(platform::FileExists(path));
    std::FILE* file = _wfopen(wide.c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    char content[32] = {};
    // Reads at most 31 bytes, keeping the last byte of the buffer NUL.
    const std::size_t read = std::fread(content, 1, sizeof content - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(content, read), "first\nsecond\n") << "appended, binary (no CR added)";
    EXPECT_EQ(_wremove(wide.c_str()), 0);
    EXPECT_EQ(platform::OpenForAppend(temp + "no such folder\\perf.log"), nullptr);
}

TEST(PerfPlatformWindows, LocalTimeConverts) {
    std::tm local{};
    // 86400*365 seconds is 1971-01-01 00:00 UTC, so depending on the time zone the local year is
    // 1970 or 1971 (`tm_year` counts from 1900).
    ASSERT_TRUE(platform::LocalTime(std::time_t{86400 * 365}, local));
    EXPECT_TRUE(local.tm_year == 70 || local.tm_year == 71) << local.tm_year;
}

}  // namespace
