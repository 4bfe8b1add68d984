// The zelto_isf program as a user runs it: one shader, a refusal, overrides, a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "isf/payload.h"
#include "isf/plugin_identity.h"

namespace zelto::isf {
namespace {

namespace fs = std::filesystem;

// The same fixture folder as the other ISF tests.
const fs::path kShaders = ZELTO_ISF_TEST_SHADERS;

class ZeltoIsfTool : public testing::Test {
protected:
    void SetUp() override {
        // One folder per run, named after gtest's random seed. It is emptied first, so files left
        // by an earlier run with the same seed cannot make a test pass.
        folder_ = fs::temp_directory_path() / ("zelto_isf_tool_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        host_ = folder_ / "host.so";
        // The host module the tool copies into each plugin. Its bytes are plain text, so a test
        // can find them at the start of the output.
        std::ofstream(host_, std::ios::binary) << "pretend host module";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the tool with these arguments; returns its exit status, keeps what it printed.
    int Run(const std::string& arguments) {
        // Paths are quoted for the shell, and stdout and stderr go to files in the folder, so both
        // can be read after std::system returns.
        const std::string command = "\"" ZELTO_ISF_TOOL_PATH "\" " + arguments + " --host-plugin \"" +
                                    host_.string() + "\" >\"" + (folder_ / "out.txt").string() + "\" 2>\"" +
                                    (folder_ / "err.txt").string() + "\"";
        const int status = std::system(command.c_str());
        out_ = Read(folder_ / "out.txt");
        err_ = Read(folder_ / "err.txt");
        // A tool that did not exit normally gives -1, which matches no expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string Read(const fs::path& path) {
        std::ifstream stream(path, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    static std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

    fs::path folder_;
    fs::path host_;
    std::string out_;
    std::string err_;
};

TEST_F(ZeltoIsfTool, ConvertsOneShader) {
    const fs::path plugin = folder_ / "All Inputs.so";
    ASSERT_EQ(Run(Quoted(kShaders / "All Inputs.fs") + " -o " + Quoted(plugin)), 0) << err_;
    // The summary line is checked up to the ID; the ID itself is compared with
    // PluginIdFromFileName below.
    EXPECT_EQ(out_.rfind("converted  All Inputs.fs -> All Inputs.so (filter \"All Inputs\", ID ", 0), 0u) << out_;
    Error error;
    const auto payload = ReadPayloadFromFile(plugin, error);
    ASSERT_TRUE(payload) << error.message;
    EXPECT_EQ(payload->pluginName, "All Inputs");
    EXPECT_EQ(payload->pluginId, PluginIdFromFileName("All Inputs.fs"));
    // The payload carries the fragment text byte for byte, after the host module bytes that start
    // the plugin file.
    EXPECT_EQ(payload->bundle.fragmentText, Read(kShaders / "All Inputs.fs"));
    EXPECT_EQ(Read(plugin).rfind("pretend host module", 0), 0u);
}

TEST_F(ZeltoIsfTool, CarriesTheVertexShaderAndImages) {
    ASSERT_EQ(Run(Quoted(kShaders / "Wobble.fs") + " -o " + Quoted(folder_ / "w.dll")), 0) << err_;
    ASSERT_EQ(Run(Quoted(kShaders / "Stamp.fs") + " -o " + Quoted(folder_ / "s.so")), 0) << err_;
    Error error;
    const auto wobble = ReadPayloadFromFile(folder_ / "w.dll", error);
    ASSERT_TRUE(wobble);
    // The companion .vs file travels in the payload, and Stamp's one image travels as its raw file
    // bytes.
    EXPECT_EQ(wobble->bundle.vertexText, Read(kShaders / "Wobble.vs"));
    const auto stamp = ReadPayloadFromFile(folder_ / "s.so", error);
    ASSERT_TRUE(stamp);
    ASSERT_EQ(stamp->bundle.images.size(), 1u);
    EXPECT_EQ(stamp->bundle.images[0].bytes, Read(kShaders / "stamp.png"));
}

TEST_F(ZeltoIsfTool, TakesNameAndIdOverrides) {
    ASSERT_EQ(Run(Quoted(kShaders / "Cross Fade.fs") + " -o " + Quoted(folder_ / "x.so") + " --name \"My Fade\" --id MYFD"),
              0)
        << err_;
    Error error;
    const auto payload = ReadPayloadFromFile(folder_ / "x.so", error);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->pluginName, "My Fade");
    EXPECT_EQ(payload->pluginId, "MYFD");
}

struct Refusal {
    const char* arguments;  // after the shader
    const char* shader;
    const char* line;       // the one line printed
};

// The refusal tests reuse the fixture's folder, Run and Read.
class ZeltoIsfRefusal : public ZeltoIsfTool, public testing::WithParamInterface<Refusal> {};

TEST_P(ZeltoIsfRefusal, PrintsOneLineExitsTwoAndWritesNothing) {
    const fs::path plugin = folder_ / "refused.so";
    std::string arguments = GetParam().arguments;
    const std::size_t at = arguments.find("OUT");
    // OUT becomes a path inside the test folder, so any output written by mistake shows up in the
    // check at the end.
    if (at != std::string::npos) arguments.replace(at, 3, (folder_ / "refused").string());
    // The tool's own fault: no host module where it looks.
    if (const std::size_t noHost = arguments.find(" NOHOST"); noHost != std::string::npos) {
        arguments.erase(noHost);
        // NOHOST is cut from the arguments and the host module is deleted, so the tool cannot find
        // it.
        fs::remove(host_);
    }
    // Every refusal exits with status 2.
    EXPECT_EQ(Run(Quoted(kShaders / GetParam().shader) + " " + arguments), 2);
    // The message begins with "refused" padded to the width of "converted ", then the shader name
    // and the reason. Exactly one newline means exactly one line.
    EXPECT_EQ(err_.rfind(std::string("refused    ") + GetParam().line, 0), 0u) << err_;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    // Nothing may remain in the folder beyond the host module and the two captured outputs.
    for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "host.so" || name == "out.txt" || name == "err.txt") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeltoIsfRefusal,
    testing::Values(Refusal{"-o OUT.so", "Undeclared Name.fs", "Undeclared Name.fs:9: GLSL: "},
                    Refusal{"-o OUT.so", "Audio Bars.fs", "Audio Bars.fs: input \"wave\" is of type audio:"},
                    Refusal{"-o OUT.so", "Broken Json.fs", "Broken Json.fs:5: the JSON header does not parse"},
                    Refusal{"-o OUT.so", "Control Name.fs",
                            "Control Name.fs: input \"Inertia\" has the name of one of the framework's controls"},
                    Refusal{"-o OUT.so --id TOOLONG", "Cross Fade.fs", "Cross Fade.fs: --id must be"},
                    Refusal{"-o OUT.exe", "Cross Fade.fs", "Cross Fade.fs: the output must end in .so"},
                    Refusal{"-o OUT.so", "Missing.fs", "Missing.fs: the shader file cannot be read"},
                    Refusal{"-o OUT.so NOHOST", "Cross Fade.fs", "Cross Fade.fs: cannot read the ISF host plugin"}));

TEST_F(ZeltoIsfTool, ConvertsAFolderWithASummaryLinePerShader) {
    const fs::path shaders = folder_ / "shaders";
    fs::create_directories(shaders);
    for (const char* name : {"Audio Bars.fs", "Cross Fade.fs", "Gradient Generator.fs"}) {
        fs::copy_file(kShaders / name, shaders / name);
    }
    const fs::path plugins = folder_ / "plugins";
    // When any shader is refused the run exits 2, even though others convert. --format dll makes
    // the outputs .dll files.
    EXPECT_EQ(Run(Quoted(shaders) + " -o " + Quoted(plugins) + " --format dll"), 2);
    std::istringstream lines(out_);
    std::vector<std::string> summary;
    for (std::string line; std::getline(lines, line);) summary.push_back(line);
    // One line per shader, in this order, then the totals line.
    ASSERT_EQ(summary.size(), 4u) << out_;
    EXPECT_EQ(summary[0].rfind("refused    Audio Bars.fs: ", 0), 0u);
    EXPECT_EQ(summary[1].rfind("converted  Cross Fade.fs -> Cross Fade.dll (transition ", 0), 0u);
    EXPECT_EQ(summary[2].rfind("converted  Gradient Generator.fs -> Gradient Generator.dll (generator ", 0), 0u);
    EXPECT_EQ(summary[3], "2 converted, 1 refused");
    EXPECT_TRUE(fs::exists(plugins / "Cross Fade.dll"));
    EXPECT_TRUE(fs::exists(plugins / "Gradient Generator.dll"));
    // A refused shader leaves no plugin behind.
    EXPECT_FALSE(fs::exists(plugins / "Audio Bars.dll"));
}

}  // namespace
}  // namespace zelto::isf
