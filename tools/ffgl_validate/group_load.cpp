// Load: what makes a plugin "not show up in my host". Read from the file itself (PE or ELF
// headers, so a Windows DLL is checked on Linux too): its entry points exported under their
// plain names, and every library it needs; a plain load (dlopen with RTLD_NOW, LoadLibrary) in
// a process that has not loaded it yet, and when that fails, what is missing; and the time a
// host's start pays for it: the load and the description requests (codes 0, 34, 13, the
// capabilities, 4 and the per-parameter queries) in a fresh process, against a fixed budget.
// This group loads the plugin itself: its child starts without it and without a GL context,
// as a host may ask for descriptions without one.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "host/host_error.h"
#include "host/plugin_library.h"
#include "tools/ffgl_validate/child_process.h"
#include "tools/ffgl_validate/elf_library.h"
#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/load_check.h"
#include "tools/ffgl_validate/pe_image.h"
#include "tools/ffgl_validate/plugin_file.h"
#include "tools/ffgl_validate/texts.h"
#include "tools/ffgl_validate/validation_context.h"
#include "tools/ffgl_validate/windows_dlls.h"

namespace ffgl_validate {
namespace {

using zelto::host::PluginLibrary;

// What a host that loads every plugin in its folder at start can give one: 100 plugins at this
// much hold the start for 25 s.
constexpr double kStartBudgetSeconds = 0.25;
constexpr std::size_t kListedSymbols = 8;

struct LibraryFile {
    PluginFile kind;
    std::optional<PeImage> pe;
    std::optional<ElfLibrary> elf;
    std::string error;  // why neither could be read
};

LibraryFile ReadLibraryFile(const std::string& path) {
    LibraryFile file;
    file.kind = CheckPluginFile(path);
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        file.error = "cannot read the file";
    } else if (file.kind.format == LibraryFormat::kPe) {
        file.pe = ReadPeImage(*bytes, file.error);
    } else {
        file.elf = ReadElfLibrary(*bytes, file.error);
    }
    return file;
}

std::string Joined(const std::vector<std::string>& names, std::size_t most = 0) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && (most == 0 || i < most); ++i) text += (i == 0 ? "" : ", ") + names[i];
    if (most != 0 && names.size() > most) text += " (and " + std::to_string(names.size() - most) + " more)";
    return text;
}

// An exported name that is the entry point under another name: C++ mangling (_Z8plugMain...,
// ?plugMain@@...) or a calling-convention decoration (_plugMain@12).
std::optional<std::string> DisguisedAs(const std::vector<std::string>& exports, const std::string& entry) {
    for (const std::string& name : exports) {
        if (name != entry && name.find(entry) != std::string::npos) return name;
    }
    return std::nullopt;
}

bool Exports(const std::vector<std::string>& exports, const std::string& name) {
    return std::find(exports.begin(), exports.end(), name) != exports.end();
}

void ExportsTest(ValidationContext& context) {
    const LibraryFile file = ReadLibraryFile(context.Settings().pluginPath);
    if (!file.pe && !file.elf) {
        // A DLL's tables are what LoadLibrary reads; an ELF file without a section table may still load.
        if (file.kind.format == LibraryFormat::kPe) return context.Fail("the DLL's tables cannot be read: " + file.error);
        return context.Note("the file's symbol table could not be read (" + file.error + ")");
    }
    if (file.pe && !file.pe->dll) {
        context.Fail("the file is a Windows program, not a DLL: hosts load plugins as DLLs");
    }
    if (file.elf && !file.elf->shared) context.Fail("the file is not a shared object (ELF type ET_DYN): hosts dlopen plugins");
    const std::vector<std::string>& exports = file.pe ? file.pe->exports : file.elf->exports;
    if (!Exports(exports, "plugMain")) {
        const auto disguised = DisguisedAs(exports, "plugMain");
        context.Fail(disguised ? "plugMain is exported only as '" + *disguised +
                                     "' (C++ name mangling or a decoration): declare it extern \"C\"; hosts look "
                                     "for the plain name and do not list the plugin"
                               : "it exports no plugMain: hosts do not list it");
    }
    std::string note = "exports plugMain";
    if (Exports(exports, "SetLogCallback")) {
        note += " and SetLogCallback";
    } else if (const auto disguised = DisguisedAs(exports, "SetLogCallback")) {
        context.Warn("SetLogCallback is exported only as '" + *disguised +
                     "': hosts look for the plain name and never hand it their log function");
    } else {
        note += " (no SetLogCallback: hosts do without it)";
    }
    context.Note(note);
}

// The imports of a DLL by where they come from, each kind judged as a clean machine has it.
void JudgeImports(ValidationContext& context, const PeImage& pe) {
    std::vector<std::string> mingw, debug, visualCpp, other, windows;
    const auto sort = [&](const std::string& name, bool delayed) {
        const std::string shown = delayed ? name + " (delay-loaded: missing, it ends the host at its first use)" : name;
        switch (ClassifyDll(name)) {
            case DllOrigin::kWindows: windows.push_back(name); break;
            case DllOrigin::kMingwRuntime: mingw.push_back(shown); break;
            case DllOrigin::kVisualCppDebugRuntime: debug.push_back(shown); break;
            case DllOrigin::kVisualCppRuntime: visualCpp.push_back(shown); break;
            case DllOrigin::kOther: other.push_back(shown); break;
        }
    };
    for (const std::string& name : pe.imports) sort(name, false);
    for (const std::string& name : pe.delayImports) sort(name, true);
    if (!mingw.empty()) {
        context.Fail("imports " + Joined(mingw) + ": GCC's runtime for Windows, which no clean machine has, so "
                     "LoadLibrary fails (error 126) and hosts leave the plugin out without a word; link it in "
                     "(-static-libgcc -static-libstdc++, or -static)");
    }
    if (!debug.empty()) {
        context.Fail("imports " + Joined(debug) + ": the debug Visual C++ runtime, which only machines with Visual "
                     "Studio have; ship a release build");
    }
    if (!visualCpp.empty()) {
        context.FailStrict("imports " + Joined(visualCpp) + ": the Visual C++ runtime, which a machine has only where "
                           "its Redistributable was installed; link it statically (/MT) to load everywhere",
                           "", "many hosts' installers bring it");
    }
    if (!other.empty()) {
        context.FailStrict("imports " + Joined(other) + ", not part of Windows: it loads only where that DLL is on "
                           "the DLL search path (the host's folder, System32, PATH), not from beside the plugin",
                           "", "it loads where the DLL is installed");
    }
    if (!context.Failed()) context.Note("imports " + Joined(windows) + ": part of Windows");
}

void DependenciesTest(ValidationContext& context) {
    const std::string& path = context.Settings().pluginPath;
    const LibraryFile file = ReadLibraryFile(path);
    if (file.pe) JudgeImports(context, *file.pe);
    if (file.kind.otherPlatform) return context.Note("read from the file: a Windows DLL is not loaded here");
    std::vector<std::string> needed, searchPaths, undefined;
    if (file.pe) {
        needed = file.pe->imports;
    } else if (file.elf) {
        needed = file.elf->needed;
        searchPaths = file.elf->searchPaths;
        undefined = file.elf->undefined;
    }
#if defined(_WIN32)
    const std::string loading = "loading the library with LoadLibrary";
#else
    const std::string loading = "loading the library with dlopen(RTLD_NOW)";
#endif
    context.Doing(loading + " (its static initialisers run)");
    const LoadDiagnosis diagnosis = TryLoading(path, needed, searchPaths, undefined);
    if (diagnosis.loaded) {
        if (file.elf) context.Note("needs " + Joined(needed) + ": a plain dlopen with RTLD_NOW resolves them all");
        return;
    }
    std::string message = "the load fails: " + diagnosis.error;
    if (!diagnosis.missingLibraries.empty()) message += "; not found: " + Joined(diagnosis.missingLibraries);
    if (!diagnosis.unresolvedSymbols.empty()) {
        const std::size_t count = diagnosis.unresolvedSymbols.size();
        message += "; " + std::to_string(count) + (count == 1 ? " symbol" : " symbols") + " nothing defines: " +
                   Joined(diagnosis.unresolvedSymbols, kListedSymbols);
    }
    if (!file.elf && !file.pe) message += " (the file's own tables could not be read: " + file.error + ")";
    context.Fail(message + "; hosts leave the plugin out", loading);
}

void Ignore(const char*) {}

void StartTimeTest(ValidationContext& context) {
    const std::string& path = context.Settings().pluginPath;
    if (CheckPluginFile(path).otherPlatform) return context.Note("not measured: a Windows DLL is not loaded here");
    using Clock = std::chrono::steady_clock;
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    context.Doing("loading the library: its static initialisers run");
    std::unique_ptr<PluginLibrary> library;
    try {
        library = PluginLibrary::Load(path);
    } catch (const zelto::host::HostError&) {
        return context.Note("not measured: the library does not load (load/dependencies says why)");
    }
    const auto loaded = Clock::now();
    // What a host asks of every plugin in its folder before it shows the list.
    context.Observe(*library);
    library->SetLogCallback(Ignore);
    library->Info();
    library->Initialise();
    library->ExtendedInfo();
    const PluginFacts facts = ReadFacts(*library);
    for (const ParameterFacts& parameter : facts.parameters) {
        for (std::size_t element = 0; element < parameter.elementValues.size(); ++element) {
            library->ElementName(parameter.index, static_cast<std::uint32_t>(element));
        }
        library->ParameterGroup(parameter.index);
    }
    const auto described = Clock::now();
    const double cpu = ProcessCpuSeconds() - cpuStart;
    library->Deinitialise();
    const double loadSeconds = std::chrono::duration<double>(loaded - start).count();
    const double describeSeconds = std::chrono::duration<double>(described - loaded).count();
    const double total = loadSeconds + describeSeconds;
    const std::string parts = "load " + Milliseconds(loadSeconds) + ", description of " +
                              std::to_string(facts.parameters.size()) + " parameters " + Milliseconds(describeSeconds);
    if (total > kStartBudgetSeconds) {
        context.FailStrict("loading and describing the plugin took " + Milliseconds(total) + " (" + parts + ", CPU " +
                               Milliseconds(cpu) + "): more than the " + Milliseconds(kStartBudgetSeconds) +
                               " a host that loads every plugin at its start can give each",
                           "", "the host starts slower");
        return;
    }
    context.Note(parts + ": " + Milliseconds(total) + " in all (CPU " + Milliseconds(cpu) + "), within the " +
                 Milliseconds(kStartBudgetSeconds) + " budget");
}

}  // namespace

std::optional<std::string> DisguisedPlugMain(const std::string& path) {
    const LibraryFile file = ReadLibraryFile(path);
    if (!file.pe && !file.elf) return std::nullopt;
    return DisguisedAs(file.pe ? file.pe->exports : file.elf->exports, "plugMain");
}

Group LoadGroup() {
    return Group{"load",
                 {{"exports", ExportsTest},
                  {"dependencies", DependenciesTest},
                  {"start-time", StartTimeTest, false, true}},
                 false};
}

}  // namespace ffgl_validate
