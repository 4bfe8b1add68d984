// The performance log's candidate folders and its process-wide switch, without GL.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/perf_folders.h"
#include "diagnostics/perf_switch.h"
#include "tests/diagnostics/diagnostics_test_support.h"

namespace {

using zelto::PerfFolders;
using zelto::PerfSwitch;
using zelto::test::ScopedEnvironment;
using zelto::test::TempFolder;
using Value = std::optional<std::string>;

// Candidates come in the order HOME, OneDrive, USERPROFILE, PUBLIC, each with
// "/Documents/ZeltoFX/" appended. Absent variables are skipped and equal ones are both kept.
TEST(PerfFolders, CandidatesFollowDocumentsThenOneDriveUserProfileAndPublic) {
    struct Case {
        const char* what;
        Value home, oneDrive, userProfile, publicFolder;
        std::vector<std::string> expected;
    } cases[] = {
        {"every source", "/h", "/o", "/u", "/p",
         {"/h/Documents/ZeltoFX/", "/o/Documents/ZeltoFX/", "/u/Documents/ZeltoFX/",
          "/p/Documents/ZeltoFX/"}},
        {"no Documents folder", std::nullopt, std::nullopt, "/u", "/p",
         {"/u/Documents/ZeltoFX/", "/p/Documents/ZeltoFX/"}},
        {"duplicates are kept", std::nullopt, "/u", "/u", std::nullopt,
         {"/u/Documents/ZeltoFX/", "/u/Documents/ZeltoFX/"}},
        {"Documents folder only", "/h", std::nullopt, std::nullopt, std::nullopt,
         {"/h/Documents/ZeltoFX/"}},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Each case makes its own ScopedEnvironment, so the variables it sets are put back before
        // the next case runs.
        ScopedEnvironment env;
        env.Set("HOME", c.home);
        env.Set("OneDrive", c.oneDrive);
        env.Set("USERPROFILE", c.userProfile);
        env.Set("PUBLIC", c.publicFolder);
        PerfFolders folders;
        EXPECT_EQ(folders.Candidates(), c.expected) << c.what;
    }
}

// The first call finds nothing. The second call rebuilds the list and sees PUBLIC but not HOME,
// because the Documents folder is asked for only once. The third call ignores OneDrive because the
// list is no longer empty.
TEST(PerfFolders, AnEmptyListIsBuiltAgainAFilledOneNeverChangesAndDocumentsIsAskedOnce) {
    ScopedEnvironment env;
    env.ClearFolderSources();
    PerfFolders folders;
    EXPECT_TRUE(folders.Candidates().empty());

    env.Set("HOME", "/h");
    env.Set("PUBLIC", "/p");
    EXPECT_EQ(folders.Candidates(), std::vector<std::string>{"/p/Documents/ZeltoFX/"})
        << "the Documents folder was asked for at the first call only";

    env.Set("OneDrive", "/o");
    EXPECT_EQ(folders.Candidates(), std::vector<std::string>{"/p/Documents/ZeltoFX/"});
}

// Each evaluation schedules the next one 3 s later. A call evaluates when now reaches that time,
// or when the time lies more than 10 s ahead, as after the clock goes back. For example, the
// schedule at 106 is exactly 10 s ahead of 96 and not due, but it is 10.5 s ahead of 95.5 and due.
TEST(PerfSwitch, EvaluatesAtMostEveryThreeSecondsOrWhenItsScheduleLiesOverTenSecondsAhead) {
    ScopedEnvironment env;
    env.ClearFolderSources();
    PerfFolders folders;
    PerfSwitch perfSwitch(folders);
    // Each step changes "FX_PERF" and then asks the switch; `enabled` shows whether it looked.
    struct Step {
        double now;
        bool fxPerf, enabled;
    } steps[] = {
        {100.0, true, true},    // first evaluation; the next is due at 103
        {101.0, false, true},   {102.5, false, true},
        {103.0, false, false},  // due; the next at 106
        {105.0, true, false},
        {96.0, true, false},    // 106 lies exactly 10 s ahead: not due
        {95.5, true, true},     // 10.5 s ahead: due; the next at 98.5
        {97.0, false, true},    {98.5, false, false},
    };
    for (const Step& s : steps) {
        // FX_PERF changes before every call, so Enabled changes only at the steps where the switch
        // actually evaluated.
        env.Set("FX_PERF", s.fxPerf ? Value("1") : std::nullopt);
        perfSwitch.EvaluateIfDue(s.now);
        EXPECT_EQ(perfSwitch.Enabled(), s.enabled) << "at " << s.now;
    }
}

// The first candidate holding a perf_on marker wins. FX_PERF alone picks the first candidate, and
// without candidates the folder is empty, which means the current directory.
TEST(PerfSwitch, LogsToTheFirstMarkedFolderOrWithFxPerfAloneToTheFirstCandidate) {
    TempFolder temp;
    const std::string first = temp.Path() + "/first/Documents/ZeltoFX/";
    const std::string second = temp.Path() + "/second/Documents/ZeltoFX/";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);

    struct Case {
        const char* what;
        bool candidates, fxPerf, markFirst, markSecond;
        bool enabled;
        std::string folder;
    } cases[] = {
        {"nothing", true, false, false, false, false, ""},
        {"marker in the second", true, false, false, true, true, second},
        {"markers in both", true, false, true, true, true, first},
        {"FX_PERF alone", true, true, false, false, true, first},
        {"FX_PERF without candidates: the current directory", false, true, false, false, true, ""},
    };
    for (const Case& c : cases) {
        ScopedEnvironment env;
        env.ClearFolderSources();
        if (c.candidates) {
            env.Set("USERPROFILE", temp.Path() + "/first");
            env.Set("PUBLIC", temp.Path() + "/second");
        }
        // Only the presence of the variable counts, so an empty value still switches logging on.
        env.Set("FX_PERF", c.fxPerf ? Value("") : std::nullopt);  // any value, even empty
        // Both folders are shared by all cases, so markers left by the previous case are removed
        // first; removing a missing file returns false without throwing.
        std::filesystem::remove(first + "perf_on");
        std::filesystem::remove(second + "perf_on");
        if (c.markFirst) zelto::test::Touch(first + "perf_on");
        if (c.markSecond) zelto::test::Touch(second + "perf_on");

        PerfFolders folders;
        PerfSwitch perfSwitch(folders);
        // A new switch evaluates at its first call, whatever the time.
        perfSwitch.EvaluateIfDue(0.0);
        EXPECT_EQ(perfSwitch.Enabled(), c.enabled) << c.what;
        EXPECT_EQ(perfSwitch.Folder(), c.folder) << c.what;
    }
}

}  // namespace
