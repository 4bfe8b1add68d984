// The ISF host plugin's loader, in this process with a payload reader the test counts: each step
// runs once, on the first request that needs it (the payload read for the plugin's identity, the
// translation for the parameter prototype, the images and pass sizes for an instance), the
// stepwise shader is the one zelto_isf checks, and a step that fails refuses every effect with
// one line in the host's log naming the file and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/isf/isf_effect.h"
#include "isf/reader.h"
#include "plugin/isf_host_loader.h"
#include "sdk/log.h"

namespace zelto {
namespace {

constexpr const char* kModuleFile = "Probe_Plugin.so";

isf::ShaderBundle TestBundle(const std::string& shader) {
    isf::Error error;
    const auto bundle = isf::ReadShaderFiles(std::filesystem::path(ZELTO_ISF_TEST_SHADERS) / shader, error);
    EXPECT_TRUE(bundle.has_value()) << error.OneLine();
    return bundle.value_or(isf::ShaderBundle{});
}

isf::Payload TestPayload(const std::string& shader, const std::string& name, const std::string& id) {
    return isf::Payload{name, id, TestBundle(shader)};
}

// A reader that answers `payload` (or the reason it has none) and counts how often it was asked.
struct CountingReader {
    std::optional<isf::Payload> payload;
    std::string reason = "no ISF payload: the file does not end with one";
    int reads = 0;

    IsfHostLoader::PayloadReader Reader() {
        return [this](std::string& fileName, isf::Error& error) {
            ++reads;
            fileName = kModuleFile;
            if (!payload) error.message = reason;
            return payload;
        };
    }
};

std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
}

class IsfHostLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        Logged().clear();
        ffglex::SetHostLogFunction([](const char* message) { Logged().emplace_back(message); });
    }
    void TearDown() override { ffglex::SetHostLogFunction(nullptr); }
};

void ExpectCounts(const IsfHostLoader& loader, int described, int translated, int ready, const std::string& after) {
    EXPECT_EQ(loader.Counts().described, described) << after;
    EXPECT_EQ(loader.Counts().translated, translated) << after;
    EXPECT_EQ(loader.Counts().ready, ready) << after;
}

const IsfShader& ShaderOf(const std::unique_ptr<CFFGLPlugin>& plugin) {
    return static_cast<const IsfEffect&>(*plugin).Shader();
}

TEST_F(IsfHostLoaderTest, EachStepRunsOnceOnTheFirstRequestThatNeedsIt) {
    CountingReader reader{TestPayload("Stamp Probe.fs", "Stamp Probe", "STMP")};
    IsfHostLoader loader(reader.Reader());
    EXPECT_EQ(reader.reads, 0) << "making the loader reads nothing";
    ExpectCounts(loader, 0, 0, 0, "made");

    const IsfPluginIdentity& identity = loader.Identity();
    EXPECT_EQ(identity.name, "Stamp Probe");
    EXPECT_EQ(identity.id, "STMP");
    EXPECT_EQ(identity.type, ffgl::kEffect);
    EXPECT_NE(identity.description.find("imported 2x2 picture"), std::string::npos) << identity.description;
    ExpectCounts(loader, 1, 0, 0, "the plugin's identity");

    // The prototype is an effect, so its shader is translated; its picture is not decoded yet.
    CFFGLPlugin* made = nullptr;
    ASSERT_EQ(loader.CreatePrototype(&made), ffgl::kSuccess);
    const std::unique_ptr<CFFGLPlugin> prototype(made);
    ExpectCounts(loader, 1, 1, 0, "the parameter prototype");
    EXPECT_FALSE(ShaderOf(prototype).readyToDraw);
    EXPECT_FALSE(ShaderOf(prototype).effectSource.empty());
    ASSERT_EQ(ShaderOf(prototype).document.imported.size(), 1u);
    EXPECT_TRUE(ShaderOf(prototype).document.imported[0].rgba.empty());

    ASSERT_EQ(loader.CreateInstance(&made), ffgl::kSuccess);
    const std::unique_ptr<CFFGLPlugin> instance(made);
    ExpectCounts(loader, 1, 1, 1, "an instance");
    EXPECT_TRUE(ShaderOf(instance).readyToDraw);
    EXPECT_EQ(ShaderOf(instance).document.imported[0].width, 2);
    EXPECT_EQ(prototype->GetNumParams(), instance->GetNumParams());

    // A host deinitialises and asks again; every instance shares the one shader.
    ASSERT_EQ(loader.CreatePrototype(&made), ffgl::kSuccess);
    delete made;
    ASSERT_EQ(loader.CreateInstance(&made), ffgl::kSuccess);
    const std::unique_ptr<CFFGLPlugin> second(made);
    EXPECT_EQ(&ShaderOf(second), &ShaderOf(instance));
    ExpectCounts(loader, 1, 1, 1, "more effects");
    EXPECT_EQ(reader.reads, 1);
    EXPECT_TRUE(Logged().empty());
}

// zelto_isf checks the shader FromBundle makes; the plugin makes it step by step. Both must be
// the same shader, so what the tool checked is what the plugin runs.
TEST_F(IsfHostLoaderTest, TheStepsMakeWhatZeltoIsfChecks) {
    for (const char* shader : {"Stamp Probe.fs", "Pass Probe.fs", "Shift Probe.fs", "FFT Probe.fs"}) {
        const isf::ShaderBundle bundle = TestBundle(shader);
        isf::Error error;
        const auto whole = IsfShader::FromBundle(bundle, error);
        ASSERT_NE(whole, nullptr) << error.OneLine();
        CountingReader reader{isf::Payload{"Probe", "PRB1", bundle}};
        IsfHostLoader loader(reader.Reader());
        CFFGLPlugin* made = nullptr;
        ASSERT_EQ(loader.CreateInstance(&made), ffgl::kSuccess) << shader;
        const std::unique_ptr<CFFGLPlugin> instance(made);
        const IsfShader& stepwise = ShaderOf(instance);
        const IsfEffect wholeEffect(whole);
        const IsfProgramTexts expected = wholeEffect.ComposedTexts();
        const IsfProgramTexts actual = static_cast<const IsfEffect&>(*instance).ComposedTexts();
        EXPECT_EQ(actual.vertex, expected.vertex) << shader;
        EXPECT_EQ(actual.passFragment, expected.passFragment) << shader;
        EXPECT_EQ(actual.mainFragment, expected.mainFragment) << shader;
        EXPECT_EQ(stepwise.readyToDraw, whole->readyToDraw) << shader;
        ASSERT_EQ(stepwise.document.imported.size(), whole->document.imported.size()) << shader;
        for (std::size_t i = 0; i < whole->document.imported.size(); ++i)
            EXPECT_EQ(stepwise.document.imported[i].rgba, whole->document.imported[i].rgba) << shader;
        const std::vector<double> inputs(whole->document.inputs.size(), 3.0);
        for (int pass = 0; pass <= whole->LastPass(); ++pass) {
            const isf::PassSize a = stepwise.sizer.Evaluate(pass, 640, 360, inputs);
            const isf::PassSize b = whole->sizer.Evaluate(pass, 640, 360, inputs);
            EXPECT_EQ(a.width, b.width) << shader << " pass " << pass;
            EXPECT_EQ(a.height, b.height) << shader << " pass " << pass;
        }
    }
}

// A bundle of a test shader with one change.
isf::ShaderBundle Changed(const std::string& shader, const std::string& from, const std::string& to) {
    isf::ShaderBundle bundle = TestBundle(shader);
    const std::size_t at = bundle.fragmentText.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bundle.fragmentText.replace(at, from.size(), to);
    return bundle;
}

isf::ShaderBundle WithDamagedImage(const std::string& shader) {
    isf::ShaderBundle bundle = TestBundle(shader);
    for (isf::BundleFile& image : bundle.images) image.bytes = "not a picture";
    return bundle;
}

struct FailureCase {
    const char* what;
    std::optional<isf::ShaderBundle> bundle;  // none: the module has no payload
    bool throws;                              // the reader throws instead
    std::string listedName;
    bool prototypeMade;  // the step that fails comes after the prototype's
    const char* reason;
};

TEST_F(IsfHostLoaderTest, AFailingStepRefusesEveryEffectWithOneLogLine) {
    const FailureCase cases[] = {
        {"no payload", std::nullopt, false, "Zelto ISF Host", false, "no ISF payload"},
        {"the reader throws", std::nullopt, true, "Zelto ISF Host", false, "disk gone"},
        {"a header that does not parse", Changed("Stamp Probe.fs", "\"IMPORTED\"", "IMPORTED"), false, "Probe", false,
         "Stamp Probe.fs:8: the JSON header does not parse"},
        {"GLSL that does not translate", TestBundle("Unknown Image.fs"), false, "Probe", false,
         "\"noSuchImage\" is not an image"},
        {"an IMPORTED picture that does not decode", WithDamagedImage("Stamp Probe.fs"), false, "Probe", true,
         "IMPORTED image \"corners.png\" cannot be read"},
        {"a pass size that does not compile", Changed("Pass Probe.fs", "$WIDTH / divisor", "$WIDTH / nothing"),
         false, "Probe", true, "nothing"},
    };
    for (const FailureCase& c : cases) {
        Logged().clear();
        CountingReader reader;
        if (c.bundle) reader.payload = isf::Payload{"Probe", "PRB1", *c.bundle};
        IsfHostLoader::PayloadReader read = reader.Reader();
        if (c.throws) read = [](std::string&, isf::Error&) -> std::optional<isf::Payload> {
            throw std::runtime_error("disk gone");
        };
        IsfHostLoader loader(read);
        EXPECT_EQ(loader.Identity().name, c.listedName) << c.what;
        EXPECT_TRUE(Logged().empty()) << c.what << ": the host may not have given its log function yet";

        for (int attempt = 0; attempt < 2; ++attempt) {
            CFFGLPlugin* made = nullptr;
            EXPECT_EQ(loader.CreatePrototype(&made), c.prototypeMade ? ffgl::kSuccess : ffgl::kFailure) << c.what;
            delete made;
            made = nullptr;
            EXPECT_EQ(loader.CreateInstance(&made), ffgl::kFailure) << c.what;
            EXPECT_EQ(made, nullptr) << c.what;
        }
        EXPECT_LE(loader.Counts().described, 1) << c.what;
        EXPECT_LE(loader.Counts().translated, 1) << c.what;
        EXPECT_LE(loader.Counts().ready, 1) << c.what;
        ASSERT_EQ(Logged().size(), 1u) << c.what;
        const std::string& line = Logged()[0];
        EXPECT_EQ(line.rfind("Zelto ISF: ", 0), 0u) << line;
        if (!c.throws) {
            EXPECT_NE(line.find(kModuleFile), std::string::npos) << line;
        }
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace zelto
