#version 410 core
// Input stabilisation: only the alpha is averaged over time; the colour is the current frame's,
// re-premultiplied with the smoothed alpha (the previous frame's where the current one is
// nearly transparent, so a fading edge keeps its colour).
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

void main()
{
    vec4 c = texture(inputTexture, uv);
    // A float input may hold NaN or infinity: such a texel counts as transparent.
    if (any(isnan(c)) || any(isinf(c))) c = vec4(0.0);
    vec4 p = texture(prevTex, uv);
    float k = clamp(amin + smoothstep(0.1, 0.45, abs(c.a - p.a)), 0.0, 1.0);
    float smoothedAlpha = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
    vec3 straight = vec3(0.0);
    if (c.a > 0.02) {
        straight = c.rgb / c.a;
    } else if (p.a > 1e-3) {
        straight = p.rgb / p.a;
    }
    fragColor = vec4(straight * smoothedAlpha, smoothedAlpha);
}
