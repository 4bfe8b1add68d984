/*
 * Checks the parameter tables that effects build through SetupFramework, and how ffglqs parameters
 * store values. Korvo's table is compared row by row. ProbeEffect, a minimal FXBase, switches one
 * SetupFramework option at a time and reads back the parameters, the Config flags and the
 * generated fragment text. The last tests pin what option, ranged and buffer parameters keep or
 * refuse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "effects/korvo/tavo_korvo.h"

namespace {

// One expected row; labels is empty for every non-option parameter, so the element check then
// expects zero elements.
struct Expected {
    const char* name;
    ffgl::ParameterType type;
    float min, max, defaultValue;
    std::vector<std::string> labels;
    const char* displayName;
};

// Rows are in parameter index order: Korvo's eight own parameters, then the fifteen that
// SetupFramework appends, so the test can compare by position.
const std::vector<Expected>& KorvoTable() {
    static const std::vector<Expected> table = {
        {"Copies", ffgl::kTypeStandard, 1, 7, 3, {}, "Copies"},
        {"Offset", ffgl::kTypeStandard, 0, 0.4f, 0.12f, {}, "Offset"},
        {"Angle", ffgl::kTypeStandard, 0, 360, 15, {}, "Angle"},
        {"Dispersion", ffgl::kTypeStandard, 0, 1, 0.35f, {}, "Dispersion"},
        {"Blur", ffgl::kTypeStandard, 0, 1, 0.7f, {}, "Blur"},
        {"Speed", ffgl::kTypeStandard, 0, 3, 0.5f, {}, "Speed"},
        {"Volume_3D", ffgl::kTypeStandard, 0, 1, 0, {}, "Volume 3D"},
        {"Mix", ffgl::kTypeStandard, 0, 1, 1, {}, "Mix"},
        {"Motion_Mode", ffgl::kTypeOption, 0, 1, 0, {"No Motion", "Motion"}, "Motion Mode"},
        {"Motion", ffgl::kTypeStandard, 0, 1, 1, {}, "Motion"},
        {"Motion_Sens", ffgl::kTypeStandard, 0, 1, 0.6f, {}, "Motion Sens"},
        {"Motion_Decay", ffgl::kTypeStandard, 0, 0.99f, 0.92f, {}, "Motion Decay"},
        {"Studio_3D", ffgl::kTypeStandard, 0, 1, 0, {}, "Studio 3D"},
        {"Debris", ffgl::kTypeStandard, 0, 1, 0.35f, {}, "Debris"},
        {"Collide", ffgl::kTypeStandard, 0, 1, 1, {}, "Collide"},
        {"Ground", ffgl::kTypeStandard, 0, 1, 1, {}, "Ground"},
        {"Material", ffgl::kTypeOption, 0, 11, 0,
         {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light",
          "Sparks", "Sand Dust", "Digital"},
         "Material"},
        {"Edge_Smooth", ffgl::kTypeStandard, 0, 1, 0.8f, {}, "Edge Smooth"},
        {"Inertia", ffgl::kTypeStandard, 0, 2, 1, {}, "Inertia"},
        {"Scope", ffgl::kTypeOption, 0, 1, 0, {"Full Frame", "Person"}, "Scope"},
        {"Mask_Source", ffgl::kTypeOption, 0, 1, 0, {"Alpha (ZeltoAlpha)", "Luma Key"}, "Mask Source"},
        {"Luma_Key", ffgl::kTypeStandard, 0, 1, 0.12f, {}, "Luma Key"},
        {"Render_Scale", ffgl::kTypeOption, 0, 3, 0, {"Auto", "Full", "75%", "50%"}, "Render Scale"},
    };
    return table;
}

TEST(Parameters, KorvoHasItsEightThenTheFifteenFrameworkParameters) {
    TAVO_Korvo korvo;
    const auto& table = KorvoTable();
    // ASSERT rather than EXPECT, so a count mismatch stops the test before ParamAt is asked for an
    // index past the real table.
    ASSERT_EQ(korvo.GetNumParams(), table.size());
    for (unsigned i = 0; i < table.size(); ++i) {
        const ffglqs::Param* param = korvo.ParamAt(i);
        const Expected& e = table[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(param->GetName(), e.name);
        EXPECT_EQ(param->GetType(), e.type);
        EXPECT_FLOAT_EQ(param->Min(), e.min);
        EXPECT_FLOAT_EQ(param->Max(), e.max);
        EXPECT_FLOAT_EQ(param->GetDefault(), e.defaultValue);
        EXPECT_FLOAT_EQ(param->GetValue(), e.defaultValue);
        // Display names are the names with underscores turned to spaces; for example, Motion_Decay
        // shows as Motion Decay.
        EXPECT_EQ(param->GetDisplayName(), e.displayName);
        // A label count mismatch ends the test here, so Elements()[k] below is never read out of
        // range.
        ASSERT_EQ(param->Elements().size(), e.labels.size());
        for (std::size_t k = 0; k < e.labels.size(); ++k) {
            EXPECT_EQ(param->Elements()[k].name, e.labels[k]);
            // Option elements are valued by position: Material's Sparks, the tenth label, has
            // value 9.
            EXPECT_FLOAT_EQ(param->Elements()[k].value, static_cast<float>(k));
        }
    }
    EXPECT_TRUE(korvo.Config().motionReveal);
    EXPECT_TRUE(korvo.Config().motionAnalysis);
    EXPECT_TRUE(korvo.Config().genericInertia);
    EXPECT_EQ(korvo.Config().autoMaterial, 6);
    EXPECT_EQ(korvo.GetMinInputs(), 1u);
    EXPECT_EQ(korvo.GetMaxInputs(), 1u);
}

// A small effect to exercise SetupFramework's choices.
class ProbeEffect : public zelto::FXBase {
public:
    // Own parameters, each ranged 0 to 1 with default 0.5, are added before SetupFramework runs,
    // so the framework sees their names when it chooses what to add.
    ProbeEffect(std::vector<const char*> ownParams, bool make3D, int autoMaterialIndex,
                zelto::ScopeKind scope = zelto::ScopeKind::kPerson) {
        for (const char* name : ownParams) AddParam(ffglqs::ParamRange::Create(name, 0.5f, {0.f, 1.f}));
        zelto::FrameworkOptions options;
        options.source = "void main() { fragColor = vec4(1.0); }";
        options.make3D = make3D;
        options.autoMaterial = autoMaterialIndex;
        options.scope = scope;
        SetupFramework(options);
    }
};

// Dereferences FindParam's result unchecked, so name must be a parameter the effect has.
float DefaultOf(const zelto::FXBase& effect, const char* name) { return effect.FindParam(name)->GetDefault(); }

TEST(Parameters, ScopeKindSelectsScopeAndMaskSourceDefaults) {
    struct Case {
        zelto::ScopeKind kind;
        float scope, maskSource;
    } cases[] = {{zelto::ScopeKind::kPerson, 1, 0}, {zelto::ScopeKind::kPersonLumaKey, 1, 1},
                 {zelto::ScopeKind::kFullFrame, 0, 0}};
    // Expected defaults are label positions: kPersonLumaKey gives Scope 1 (Person) and Mask_Source
    // 1 (Luma Key); kFullFrame gives Scope 0 (Full Frame).
    for (const Case& c : cases) {
        ProbeEffect effect({}, true, 0, c.kind);
        EXPECT_FLOAT_EQ(DefaultOf(effect, "Scope"), c.scope) << static_cast<int>(c.kind);
        EXPECT_FLOAT_EQ(DefaultOf(effect, "Mask_Source"), c.maskSource) << static_cast<int>(c.kind);
    }
}

TEST(Parameters, OwnMotionSensSuppressesTheMotionControls) {
    ProbeEffect own({"Motion_Sens"}, true, 0);
    EXPECT_FALSE(own.Config().motionReveal);
    EXPECT_FALSE(own.Config().motionAnalysis);
    EXPECT_EQ(own.FindParam("Motion_Mode"), nullptr);
    // The total is the one own parameter plus eleven from the framework, four fewer than the
    // fifteen it otherwise appends.
    EXPECT_EQ(own.GetNumParams(), 1u + 11u);
    // The suppression reaches the shader too: the generated fragment text defines FX_MOTION_REVEAL
    // as 0.
    EXPECT_NE(own.FragmentText().find("#define FX_MOTION_REVEAL 0"), std::string::npos);

    // Only the exact name counts.
    for (const char* near : {"Motion_Sensitivity", "motion_sens", "Motion_sens"}) {
        // Longer names and other letter cases leave the motion controls in place, so the match is
        // exact and case-sensitive.
        ProbeEffect other({near}, true, 0);
        EXPECT_TRUE(other.Config().motionReveal) << near;
        EXPECT_NE(other.FindParam("Motion_Mode"), nullptr) << near;
    }
}

TEST(Parameters, Make3DAddsStudio3DAndDisplayNamesReplaceUnderscores) {
    ProbeEffect flat({"Volume_3D"}, false, 0);
    EXPECT_EQ(flat.FindParam("Studio_3D"), nullptr);
    // With make3D false, only Studio_3D is dropped: one own parameter plus fourteen.
    EXPECT_EQ(flat.GetNumParams(), 1u + 14u);
    EXPECT_NE(flat.FragmentText().find("#define FX_MAKE_3D 0"), std::string::npos);
    // The underscore rule covers the effect's own parameters as well as the framework's.
    EXPECT_EQ(flat.FindParam("Volume_3D")->GetDisplayName(), "Volume 3D");
}

// The index is clamped to 0..9: -3 becomes 0, 12 becomes 9, and 4 is kept.
TEST(Parameters, AutoMaterialIsClamped) {
    EXPECT_EQ(ProbeEffect({}, true, -3).Config().autoMaterial, 0);
    EXPECT_EQ(ProbeEffect({}, true, 12).Config().autoMaterial, 9);
    EXPECT_EQ(ProbeEffect({}, true, 4).Config().autoMaterial, 4);
}

TEST(Parameters, OptionValuesOutsideTheListAreStoredAsZero) {
    TAVO_Korvo korvo;
    ffglqs::Param* material = korvo.FindParam("Material");
    struct Case {
        float sent, stored;
    } cases[] = {{11.f, 11.f}, {12.f, 0.f}, {-1.f, 0.f}, {5.7f, 5.7f}, {11.99f, 11.99f}, {-0.5f, -0.5f}};
    for (const Case& c : cases) {
        // SetValue reports success even when it stores 0 in place of the value sent.
        EXPECT_TRUE(material->SetValue(c.sent));
        // Kept: 11, 5.7, 11.99 and -0.5; replaced by 0: 12 and -1. Fractions within the list are
        // stored unrounded.
        EXPECT_FLOAT_EQ(material->GetValue(), c.stored) << c.sent;
    }
    // The last value stored was -0.5, which still displays as the first label.
    EXPECT_EQ(material->DisplayText(), "None");
}

TEST(Parameters, NonFiniteValuesAreRefusedAndKeepTheLastValue) {
    TAVO_Korvo korvo;
    for (const char* name : {"Copies", "Scope"}) {
        ffglqs::Param* param = korvo.FindParam(name);
        const float before = param->GetValue();
        // Both a ranged and an option parameter return false for NaN and infinity and keep what
        // they held.
        EXPECT_FALSE(param->SetValue(std::numeric_limits<float>::quiet_NaN())) << name;
        EXPECT_FALSE(param->SetValue(std::numeric_limits<float>::infinity())) << name;
        EXPECT_FLOAT_EQ(param->GetValue(), before) << name;
    }
    // Ranged values are stored as sent, even outside the range.
    ffglqs::Param* copies = korvo.FindParam("Copies");
    // 0.25 lies below Copies' minimum of 1, yet it is stored as sent; the range is not enforced on
    // set.
    EXPECT_TRUE(copies->SetValue(0.25f));
    EXPECT_FLOAT_EQ(copies->GetValue(), 0.25f);
}

// The revision tells an effect which frames must copy the bins: it moves only when one changed.
TEST(Parameters, BufferBinsTakeFiniteValuesWithinTheCountAndCountTheirChanges) {
    const auto buffer = ffglqs::ParamBuffer::Create("spectrum", 4);
    EXPECT_EQ(buffer->GetType(), ffgl::kTypeBuffer);
    EXPECT_EQ(buffer->Usage(), ffgl::kUsageFFT);
    // A buffer has no single float value, so SetValue below is refused; its data lives in the
    // bins.
    EXPECT_FALSE(buffer->HasFloatValue());
    EXPECT_EQ(buffer->ElementCount(), 4u);
    EXPECT_EQ(buffer->ElementName(0), nullptr);
    EXPECT_FALSE(buffer->SetValue(0.5f));
    EXPECT_EQ(buffer->Bins(), (std::vector<float>{0.f, 0.f, 0.f, 0.f}));
    const std::uint64_t start = buffer->Revision();
    EXPECT_TRUE(buffer->SetElementValue(3, 0.75f));
    EXPECT_EQ(buffer->Revision(), start + 1);
    EXPECT_TRUE(buffer->SetElementValue(3, 0.75f));  // the same value: nothing to copy
    EXPECT_EQ(buffer->Revision(), start + 1);
    // Index 4, the bin count, is the first out of range; 0xFFFFFFFF checks the largest index.
    for (const unsigned bad : {4u, 5u, 0xFFFFFFFFu}) EXPECT_FALSE(buffer->SetElementValue(bad, 0.5f)) << bad;
    EXPECT_FALSE(buffer->SetElementValue(0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(buffer->SetElementValue(0, -std::numeric_limits<float>::infinity()));
    EXPECT_EQ(buffer->Revision(), start + 1);
    float value = 0.f;
    EXPECT_TRUE(buffer->ElementValue(3, value));
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_FALSE(buffer->ElementValue(4, value));
    EXPECT_EQ(buffer->Bins(), (std::vector<float>{0.f, 0.f, 0.f, 0.75f}));
    // Option elements answer through the same requests, with their labels.
    TAVO_Korvo korvo;
    const ffglqs::Param* material = korvo.FindParam("Material");
    EXPECT_EQ(material->Usage(), ffgl::kUsageStandard);
    EXPECT_STREQ(material->ElementName(1), "Auto");
    // Material has twelve labels, so index 12 is one past the end and gets null.
    EXPECT_EQ(material->ElementName(12), nullptr);
}

}  // namespace
