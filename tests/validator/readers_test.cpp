// What ffgl_validate reads without loading a plugin: the host requests its messages name (each
// call decoded from the records it passes), the PE and ELF tables of real libraries built for
// the purpose and of every cut-short copy of them, and where an imported DLL comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tools/ffgl_validate/call_text.h"
#include "tools/ffgl_validate/elf_library.h"
#include "tools/ffgl_validate/pe_image.h"
#include "tools/ffgl_validate/texts.h"
#include "tools/ffgl_validate/windows_dlls.h"

namespace {

using ffgl_validate::CallDescriber;
using ffgl_validate::DllOrigin;

std::vector<ffgl_validate::ParameterFacts> Table() {
    std::vector<ffgl_validate::ParameterFacts> table(3);
    const char* names[] = {"Gain", "Caption", "Mode"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        table[i].index = i;
        table[i].name = names[i];
    }
    table[1].text = true;
    return table;
}

// Instances are numbered in the order `Instantiated` is called, so `first` becomes #1 and `second`
// #2; `never` is never registered and so must print as a hexadecimal pointer marked as not one the
// plugin made.
TEST(CallDescriber, NamesParametersValuesAndInstances) {
    const auto table = Table();
    CallDescriber calls;
    int first = 1, second = 2, never = 3;
    calls.SetParameters(&table);
    calls.Instantiated(&first);
    calls.Instantiated(&second);
    // Parameter 2 is not a text parameter in `Table`, so its value is read as a float, and a quiet
    // NaN must print as "NaN".
    ffgl::SetParameterRecord nan{2, ffgl::FromFloat(std::numeric_limits<float>::quiet_NaN())};
    EXPECT_EQ(calls.Describe(ffgl::kSetParameter, ffgl::FromPointer(&nan), &first),
              "code 8 (set parameter), parameter 2 'Mode' = NaN, instance #1");
    // The 40-byte caption must be reported with its full length but quoted only as a shortened
    // prefix followed by "...".
    const std::string text(40, 'x');
    ffgl::SetParameterRecord caption{1, ffgl::FromPointer(text.c_str())};
    EXPECT_EQ(calls.Describe(ffgl::kSetParameter, ffgl::FromPointer(&caption), &second),
              "code 8 (set parameter), parameter 1 'Caption' = a text of 40 bytes \"xxxxxxxxxxxxxxxxxxxxxxxx...\", "
              "instance #2");
    // Index 3 equals the table size of 3, so it is one past the last entry: it is printed as
    // "index" with the table size instead of a name, its value is read as a float (0.5), and a
    // null instance prints as "instance null".
    ffgl::SetParameterRecord past{3, ffgl::FromFloat(0.5f)};
    EXPECT_EQ(calls.Describe(ffgl::kSetParameter, ffgl::FromPointer(&past), nullptr),
              "code 8 (set parameter), index 3 (past the table of 3) = 0.5, instance null");
    // For name and display requests the input is the parameter index itself (0 here), not a
    // pointer to a record.
    EXPECT_EQ(calls.Describe(ffgl::kGetParameterName, 0, nullptr), "code 5 (parameter name), parameter 0 'Gain'");
    EXPECT_EQ(calls.Describe(ffgl::kGetParameterDisplay, 2, &never),
              "code 7 (parameter display text), parameter 2 'Mode', instance " +
                  ffgl_validate::Hex(reinterpret_cast<std::uintptr_t>(&never)) + " (not one it made)");
    // Once released, the same pointer keeps its number but is described as released rather than as
    // unknown.
    calls.Released(&first);
    EXPECT_EQ(calls.Describe(ffgl::kDeinstantiateGL, 0, &first), "code 19 (deinstantiate), released instance #1");
}

TEST(CallDescriber, NamesSizesTimesAndFrames) {
    CallDescriber calls;
    int instance = 1;
    // The first two fields are the offset and the last two the size: instantiate prints only
    // 640x360, while resize also prints the offset (37, 23).
    ffgl::Viewport viewport{0, 0, 640, 360};
    EXPECT_EQ(calls.Describe(ffgl::kInstantiateGL, ffgl::FromPointer(&viewport), nullptr),
              "code 18 (instantiate), at 640x360");
    calls.Instantiated(&instance);
    ffgl::Viewport offset{37, 23, 110, 70};
    EXPECT_EQ(calls.Describe(ffgl::kResize, ffgl::FromPointer(&offset), &instance),
              "code 23 (resize), to 110x70 at (37, 23), instance #1");
    // A 160x90 image inside a 197x119 texture with texture 7; the second input slot is null and
    // must print as "null" rather than stop the description.
    ffgl::TextureInfo padded{160, 90, 197, 119, 7};
    ffgl::TextureInfo* inputs[2] = {&padded, nullptr};
    ffgl::ProcessFrame frame{2, inputs, 3};
    // Frames are counted per instance, so this first process call is frame 1, and no set-time call
    // has been described yet for the instance.
    EXPECT_EQ(calls.Describe(ffgl::kProcessOpenGL, ffgl::FromPointer(&frame), &instance),
              "code 17 (process frame), frame 1 of instance #1 (no host time sent yet), 2 inputs: 160x90 in a 197x119 "
              "texture (texture 7), null");
    // Describing the set-time call records 0.05 s for the instance, so the next frame of that
    // instance reports it; the order of these calls matters.
    double time = 0.05;
    EXPECT_EQ(calls.Describe(ffgl::kSetTime, ffgl::FromPointer(&time), &instance),
              "code 20 (set time), host time 0.05 s, instance #1");
    // Zero inputs with a null array prints "no input", and the frame counter has moved on to 2.
    ffgl::ProcessFrame none{0, nullptr, 3};
    EXPECT_EQ(calls.Describe(ffgl::kProcessOpenGL, ffgl::FromPointer(&none), &instance),
              "code 17 (process frame), frame 2 of instance #1 at host time 0.05 s, no input");
    ffgl::BeatInfo beat{120.0f, 0.5f};
    EXPECT_EQ(calls.Describe(ffgl::kSetBeatInfo, ffgl::FromPointer(&beat), nullptr),
              "code 38 (beat information), tempo 120 bpm, bar phase 0.5, instance null");
    // Input 0 with a code that expects a record is reported as a null record instead of being
    // read.
    EXPECT_EQ(calls.Describe(ffgl::kSetBeatInfo, 0, &instance), "code 38 (beat information), a null record, instance #1");
    // An unrecognised code still gets a description, with its raw input in hexadecimal (0x7B is
    // 123).
    EXPECT_EQ(calls.Describe(1000, 0x7B, nullptr), "code 1000 (unknown code), input 0x7B");
}

// A path that cannot be opened gives an empty vector, because the stream's buffer then yields
// end-of-file at once.
std::vector<unsigned char> FileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every copy of the file cut short at a step of `stride` bytes reads as an error or as tables,
// never as a read past its end (which the sanitizer build would report).
template <typename Read>
void EveryCutCopyReads(const std::vector<unsigned char>& bytes, std::size_t stride, Read read) {
    // Lengths run 0, stride, 2*stride and so on, always below the full size, so the empty file is
    // included and the whole file is left to the tests themselves.
    for (std::size_t size = 0; size < bytes.size(); size += stride) {
        std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        // Each copy gets a fresh error string; both the result and the message are discarded,
        // because only reading without overrunning matters here.
        std::string error;
        read(cut, error);
    }
}

TEST(PeImage, ReadsTheImportsAndExportsOfDlls) {
#if defined(ZELTO_RUNTIME_IMPORT_DLL)
    std::string error;
    const auto dynamic = ffgl_validate::ReadPeImage(FileBytes(ZELTO_RUNTIME_IMPORT_DLL), error);
    ASSERT_TRUE(dynamic) << error;
    EXPECT_TRUE(dynamic->dll);
    EXPECT_EQ(dynamic->machine, ffgl_validate::kPeMachineX64);
    // Export names are compared in order: "SetLogCallback" comes before "plugMain" because
    // uppercase letters precede lowercase ones in ASCII.
    EXPECT_EQ(dynamic->exports, (std::vector<std::string>{"SetLogCallback", "plugMain"}));
    EXPECT_EQ(dynamic->imports,
              (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll", "libgcc_s_seh-1.dll", "libstdc++-6.dll"}));
    const auto linkedIn = ffgl_validate::ReadPeImage(FileBytes(ZELTO_RUNTIME_STATIC_DLL), error);
    ASSERT_TRUE(linkedIn) << error;
    // The `-static` build imports only the two system DLLs, with both GCC runtime DLLs gone.
    EXPECT_EQ(linkedIn->imports, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
    const std::vector<unsigned char> bytes = FileBytes(ZELTO_RUNTIME_IMPORT_DLL);
    EveryCutCopyReads(bytes, 61, [](const auto& cut, std::string& message) { ffgl_validate::ReadPeImage(cut, message); });
    // The first 2048 bytes of this DLL must be rejected, with an error that says the read went
    // past the end of the file.
    std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + 2048);
    EXPECT_FALSE(ffgl_validate::ReadPeImage(cut, error));
    EXPECT_NE(error.find("past the end of the file"), std::string::npos) << error;
#else
    // The test fails instead of being skipped, so a missing cross-compiler cannot pass unnoticed.
    FAIL() << "the MinGW cross-compiler was not found, so the DLLs this test reads were not built "
              "(tools/install-deps.sh installs it)";
#endif
}

TEST(ElfLibrary, ReadsNeededLibrariesExportsAndUndefinedSymbols) {
    std::string error;
    const auto correct = ffgl_validate::ReadElfLibrary(FileBytes(ZELTO_PLUGIN_NONE), error);
    ASSERT_TRUE(correct) << error;
    EXPECT_TRUE(correct->shared);
    const auto exported = [&](const char* name) {
        return std::find(correct->exports.begin(), correct->exports.end(), name) != correct->exports.end();
    };
    EXPECT_TRUE(exported("plugMain"));
    // This plugin does not export the log callback, so the reader must not report symbols that are
    // absent.
    EXPECT_FALSE(exported("SetLogCallback"));
    // Needed libraries are checked by membership, not by position.
    EXPECT_NE(std::find(correct->needed.begin(), correct->needed.end(), "libc.so.6"), correct->needed.end());
    const auto missing = ffgl_validate::ReadElfLibrary(FileBytes(ZELTO_PLUGIN_MISSING_LIBRARY), error);
    ASSERT_TRUE(missing) << error;
    EXPECT_NE(std::find(missing->needed.begin(), missing->needed.end(), "libzelto_absent_dependency.so"),
              missing->needed.end());
    const auto undefined = ffgl_validate::ReadElfLibrary(FileBytes(ZELTO_PLUGIN_UNDEFINED_SYMBOL), error);
    ASSERT_TRUE(undefined) << error;
    EXPECT_NE(std::find(undefined->undefined.begin(), undefined->undefined.end(), "zelto_never_defined"),
              undefined->undefined.end());
    EveryCutCopyReads(FileBytes(ZELTO_PLUGIN_NONE), 97,
                      [](const auto& cut, std::string& message) { ffgl_validate::ReadElfLibrary(cut, message); });
}

TEST(WindowsDlls, TellsWindowsFromRuntimesAndTheRest) {
    const std::pair<const char*, DllOrigin> cases[] = {
        {"KERNEL32.dll", DllOrigin::kWindows},
        {"opengl32.dll", DllOrigin::kWindows},
        {"msvcrt.dll", DllOrigin::kWindows},
        {"api-ms-win-crt-runtime-l1-1-0.dll", DllOrigin::kWindows},
        {"VCRUNTIME140.dll", DllOrigin::kVisualCppRuntime},
        {"VCRUNTIME140_1.dll", DllOrigin::kVisualCppRuntime},
        {"MSVCP140.dll", DllOrigin::kVisualCppRuntime},
        {"MSVCP140D.dll", DllOrigin::kVisualCppDebugRuntime},
        {"ucrtbased.dll", DllOrigin::kVisualCppDebugRuntime},
        {"libstdc++-6.dll", DllOrigin::kMingwRuntime},
        {"libgcc_s_seh-1.dll", DllOrigin::kMingwRuntime},
        {"libwinpthread-1.dll", DllOrigin::kMingwRuntime},
        {"glew32.dll", DllOrigin::kOther},
    };
    // Streaming `name` identifies which case failed; the cases cover both upper- and lowercase
    // names, a trailing "D" or "d" for debug runtimes, and a DLL from none of the known origins.
    for (const auto& [name, origin] : cases) EXPECT_EQ(ffgl_validate::ClassifyDll(name), origin) << name;
}

}  // namespace
