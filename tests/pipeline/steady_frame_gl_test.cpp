// A steady frame allocates nothing, creates no GL object and looks up no uniform or attribute
// name: operator new, object creation and the name look-ups are counted in this binary while
// frames run at a steady size, with every pass of the pipeline switched on that Korvo can use.
#include <gtest/gtest.h>

#include <chrono>

#include "effects/korvo/tavo_korvo.h"
#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_objects.h"
#include "tests/support/allocation_counter.h"


namespace {

using zelto::host::DemoBackground;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;

// Counts glGetUniformLocation and glGetAttribLocation calls by wrapping the loaded entry points
// for as long as it lives.
class NameLookupCounter {
public:
    NameLookupCounter() : uniform_(__glewGetUniformLocation), attribute_(__glewGetAttribLocation) {
        count_ = 0;
        realUniform_ = uniform_;
        realAttribute_ = attribute_;
        __glewGetUniformLocation = &CountUniform;
        __glewGetAttribLocation = &CountAttribute;
    }
    ~NameLookupCounter() {
        __glewGetUniformLocation = uniform_;
        __glewGetAttribLocation = attribute_;
    }
    NameLookupCounter(const NameLookupCounter&) = delete;
    NameLookupCounter& operator=(const NameLookupCounter&) = delete;
    static long Count() { return count_; }

private:
    static GLint GLAPIENTRY CountUniform(GLuint program, const GLchar* name) {
        ++count_;
        return realUniform_(program, name);
    }
    static GLint GLAPIENTRY CountAttribute(GLuint program, const GLchar* name) {
        ++count_;
        return realAttribute_(program, name);
    }

    PFNGLGETUNIFORMLOCATIONPROC uniform_;
    PFNGLGETATTRIBLOCATIONPROC attribute_;
    static inline long count_ = 0;
    static inline PFNGLGETUNIFORMLOCATIONPROC realUniform_ = nullptr;
    static inline PFNGLGETATTRIBLOCATIONPROC realAttribute_ = nullptr;
};

TEST(SteadyFrameGL, AllocatesNothingCreatesNoGlObjectAndLooksUpNoName) {
    zelto::host::GlContext::Shared();
    ASSERT_TRUE(ffglex::EnsureGlLoaded());
    constexpr std::uint32_t kWidth = 96, kHeight = 54;
    TAVO_Korvo korvo;
    ASSERT_EQ(korvo.InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    zelto::host::Rgba8Image picture = zelto::host::MakeDemoFigure(kWidth, kHeight, 0.0, DemoBackground::kTransparent);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    const ffgl::ProcessFrame frame{1, inputs, target.Framebuffer()};

    struct Setting {
        const char* name;
        float value;
    } settings[][6] = {
        {{"Render_Scale", 0}, {"Scope", 0}, {"Motion_Mode", 0}, {"Volume_3D", 0}, {"Material", 0}, {"Debris", 0}},
        // every field pass, scaled
        {{"Render_Scale", 3}, {"Scope", 1}, {"Motion_Mode", 1}, {"Volume_3D", 1}, {"Material", 0}, {"Debris", 0}},
        // every field pass and debris ("Fragment"), whose route replaces the scaled one
        {{"Render_Scale", 3}, {"Scope", 1}, {"Motion_Mode", 1}, {"Volume_3D", 1}, {"Material", 2}, {"Debris", 1}},
    };
    double time = 1.0;
    for (const auto& setting : settings) {
        for (const Setting& s : setting) ASSERT_TRUE(korvo.FindParam(s.name)->SetValue(s.value));
        ASSERT_TRUE(korvo.FindParam("Studio_3D")->SetValue(0.5f));
        auto runFrame = [&] {
            time += 1.0 / 60;
            zelto::host::DrawDemoFigure(picture, time, DemoBackground::kTransparent);
            input.Update(picture);
            korvo.SetTime(time);
            target.Bind();
            return korvo.ProcessOpenGL(frame);
        };
        for (int i = 0; i < 3; ++i) ASSERT_EQ(runFrame(), ffgl::kSuccess);  // targets made, warm-ups done

        const std::uint64_t objects = ffglex::gl::ObjectsCreated();
        long allocations = 0;
        long nameLookups = 0;
        // Longer than the performance log's 3-second switch check, so one falls inside.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 6 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3200); ++i) {
            zelto::host::DrawDemoFigure(picture, time + 1.0 / 60, DemoBackground::kTransparent);
            input.Update(picture);
            korvo.SetTime(time += 1.0 / 60);
            target.Bind();
            ffgl::Value answer = ffgl::kFailure;
            {
                NameLookupCounter lookups;
                zelto::test::StartCountingAllocations();
                answer = korvo.ProcessOpenGL(frame);
                allocations += zelto::test::StopCountingAllocations();
                nameLookups += NameLookupCounter::Count();
            }
            ASSERT_EQ(answer, ffgl::kSuccess);
        }
        EXPECT_EQ(allocations, 0) << "Render_Scale " << setting[0].value << ", Material " << setting[4].value;
        EXPECT_EQ(ffglex::gl::ObjectsCreated(), objects)
            << "Render_Scale " << setting[0].value << ", Material " << setting[4].value;
        EXPECT_EQ(nameLookups, 0) << "Render_Scale " << setting[0].value << ", Material " << setting[4].value;
    }
    {
        // The counter sees a look-up when one is made (program 0 is invalid; the error is cleared).
        NameLookupCounter lookups;
        glGetUniformLocation(0, "time");
        EXPECT_EQ(NameLookupCounter::Count(), 1);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    korvo.DeInitGL();
    input.Release();
    target.Release();
}

}  // namespace
