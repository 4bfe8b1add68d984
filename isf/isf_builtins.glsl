// ---------------------------------------------------------------- ISF built-ins
// What ISF declares for every shader, under names unlikely to meet the user's; the ISF names
// are macros so the user's code reads as written.
uniform vec2 isfRenderSize;   // RENDERSIZE: the pass target's size in pixels
uniform vec2 isfCoordScale;   // the vertex stage's maxUV: i_uv / isfCoordScale is 0..1
uniform float isfTime;        // TIME: seconds since the instance's first frame
uniform float isfTimeDelta;   // TIMEDELTA: the frame step, 0 on the first frame
uniform int isfFrameIndex;    // FRAMEINDEX: from 0
uniform vec4 isfDate;         // DATE: year, month, day, seconds since midnight
uniform int isfPassIndex;     // PASSINDEX
#define RENDERSIZE isfRenderSize
#define TIME isfTime
#define TIMEDELTA isfTimeDelta
#define FRAMEINDEX isfFrameIndex
#define DATE isfDate
#define PASSINDEX isfPassIndex

// Clamped to the edge inside the part of the texture that holds the picture, so a pooled
// texture larger than the picture samples as the picture's own texture would.
vec4 isfSampleClamped(sampler2D image, vec2 normCoord, vec2 size, vec2 maxUV)
{
    vec2 halfTexel = 0.5 / max(size, vec2(1.0));
    return texture(image, clamp(normCoord, halfTexel, vec2(1.0) - halfTexel) * maxUV);
}

// The host's images are premultiplied; ISF shaders expect straight colour.
vec4 isfStraight(vec4 color)
{
    return color.a > 0.0 ? vec4(color.rgb / color.a, color.a) : vec4(0.0);
}

vec4 isfPremultiplied(vec4 color)
{
    return vec4(color.rgb * color.a, color.a);
}
