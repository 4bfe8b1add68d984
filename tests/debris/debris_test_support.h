// Support for the debris GL tests: a rig around one DebrisPass with crafted field textures, a
// crafted picture in the colour target, state upload and read-back, and the CPU reference's
// inputs for the same frame. Every test binary keeps one prepared pass alive (KeepPrograms),
// so fresh passes share its linked programs instead of compiling again on llvmpipe.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "debris/debris_pass.h"
#include "host/host_framebuffer.h"
#include "sdk/render_target.h"
#include "tests/debris/debris_simulation_reference.h"

namespace zelto::test {

class DebrisGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
};

// Options and rows of the material table.
enum Material { kFragment = 2, kSolid, kLeafPaper, kWater, kViscous, kGasFire, kLight, kSparks, kSandDust, kDigital };

// Sets up a pass run outside an effect: `autoMaterial` as its "Auto", the framework's own
// program texts (or those of `builder`, which must outlive the pass) and a screen quad that
// lives as long as the test binary. Needs the shared GL context current.
void InitStandalone(DebrisPass& pass, int autoMaterial, const PassProgramBuilder* builder = nullptr);

// The frame a debris pass sees outside the pipeline: debris on, these controls, this internal
// size and host viewport, the fields given (an empty view for none).
FrameState DebrisFrame(const DebrisControls& controls, int internalWidth, int internalHeight, ffgl::Viewport viewport,
                       float dt = 1.f / 60, const FrameOutputs& fields = {});
// Prepares `pass` for a debris frame at this internal size (a 16 x 16 host viewport); true when
// it runs.
bool Prepare(DebrisPass& pass, int internalWidth, int internalHeight);

DebrisControls Controls(int materialOption, float amount = 1.f);
// Whether a frame with these controls wants debris.
bool DebrisWanted(const DebrisControls& controls);
const DebrisMaterial& MaterialFor(int materialOption);

class DebrisRig {
public:
    static constexpr int kFieldWidth = 48;
    static constexpr int kFieldHeight = 27;

    DebrisRig(int internalWidth, int internalHeight, int hostWidth, int hostHeight, int autoMaterial = 6);
    ~DebrisRig();

    DebrisPass& Pass() { return pass_; }
    DebrisInspection Inspect() const { return pass_.Inspect(); }
    int InternalWidth() const { return internalWidth_; }
    int InternalHeight() const { return internalHeight_; }
    host::HostFramebuffer& Host() { return host_; }

    // Field contents (kFieldWidth x kFieldHeight); an empty motion image means no motion field.
    FieldImage mask{kFieldWidth, kFieldHeight};
    FieldImage physics{kFieldWidth, kFieldHeight};
    FieldImage motion;
    // The effect's picture (internal size, premultiplied); transparent black unless set.
    FieldImage picture;

    void LoadState(const PieceSet& pieces);  // into the current set
    PieceSet ReadState(int set) const;
    PieceSet State() const { return ReadState(Inspect().currentSet); }

    // Prepares the pass at this internal size with the whole host framebuffer as the viewport;
    // true when it runs.
    bool Prepare(int internalWidth, int internalHeight);
    // One debris frame: Prepare, the picture into the colour target, Run into the host
    // framebuffer at `viewport` (the whole framebuffer when its width is 0). False when
    // Prepare said no.
    bool Step(const DebrisControls& controls, float dt, ffgl::Viewport viewport = {0, 0, 0, 0});
    // The same without uploading anything and without fields, the framebuffer bound as it is.
    bool StepAsItIs(const DebrisControls& controls, float dt);

    // The reference's inputs for the frame just run with these controls.
    SimulationInputs ReferenceInputs(const DebrisControls& controls, float dt) const;

private:
    void UploadFields();

    DebrisPass pass_;
    int internalWidth_, internalHeight_;
    ffglex::RenderTarget maskTexture_, physicsTexture_, motionTexture_;
    host::HostFramebuffer host_;
};

// Each slot compared field by field; a message naming the first differences, or empty.
std::string CompareStates(const PieceSet& actual, const PieceSet& expected,
                          const std::array<bool, kPieces>& skip, float tolerance);

// A live piece at rest at the body's plane.
Piece LivePiece(float x, float y, float size, float life = 1.f);

// Writes actual, expected and difference PNGs for a failing picture comparison; returns their
// paths, for the failure message.
std::string WriteFailureImages(const std::string& name, const host::Rgba8Image& actual,
                               const host::Rgba8Image& expected);

}  // namespace zelto::test
