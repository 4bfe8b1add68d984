// ---------------------------------------------------------------- ISF built-ins
// What ISF declares for every shader, under names the shader's own never meet (the
// translation renames the shader's TIME, RENDERSIZE, ... to these, and any name of the
// shader's that begins with "isf" to another).
uniform vec2 isfRenderSize;   // RENDERSIZE: the pass target's size in pixels
uniform vec2 isfCoordScale;   // the vertex stage's maxUV: i_uv / isfCoordScale is 0..1
uniform float isfTime;        // TIME: seconds since the instance's first frame
uniform float isfTimeDelta;   // TIMEDELTA: the frame step, 0 on the first frame
uniform int isfFrameIndex;    // FRAMEINDEX: from 0
uniform vec4 isfDate;         // DATE: year, month, day, seconds since midnight
uniform int isfPassIndex;     // PASSINDEX

// Clamped to the edge inside the part of the texture that holds the picture, so a pooled
// texture larger than the picture samples as the picture's own texture would.
vec4 isfSampleClamped(sampler2D image, vec2 normCoord, vec2 size, vec2 maxUV)
{
    vec2 halfTexel = 0.5 / max(size, vec2(1.0));
    return texture(image, clamp(normCoord, halfTexel, vec2(1.0) - halfTexel) * maxUV);
}

// A texel of the host's premultiplied picture as the effect's straight copy of it holds it:
// straight colour in whole 8-bit steps, as an 8-bit texture reads.
vec4 isfStraightTexel(vec4 color)
{
    vec3 straight = color.a > 0.0 ? color.rgb / color.a : vec3(0.0);
    return floor(clamp(vec4(straight, color.a), 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
}

vec4 isfPremultiplied(vec4 color)
{
    return vec4(color.rgb * color.a, color.a);
}
