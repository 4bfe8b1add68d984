#version 410 core
// Motion field: r fading, spreading history of luma changes; g this frame's raw change;
// b the luma itself (compared against next frame); a 1.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

float lum(vec3 v)
{
    return dot(v, vec3(0.299, 0.587, 0.114));
}

// NaN and infinity found from the exponent bits, which fast-math compilation cannot fold away
// the way it may fold isnan().
bool isFinite(float v)
{
    return (floatBitsToUint(v) & 0x7f800000u) != 0x7f800000u;
}

// Picture coordinate to input-texture coordinate. The texture may be larger than the picture;
// keeping the coordinate half a texel inside the picture stops the linear filter from blending
// in the padding beyond it, so reads at and outside the border repeat the edge.
vec2 pictureTexCoord(vec2 p)
{
    vec2 halfTexel = 0.5 / vec2(textureSize(inputTexture, 0));
    return clamp(clamp(p, 0.0, 1.0) * maxUV, halfTexel, max(maxUV - halfTexel, halfTexel));
}

float lumAt(vec2 p)
{
    return lum(texture(inputTexture, pictureTexCoord(p)).rgb);
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    float current = 0.25 * (lumAt(uv + vec2(-o.x, -o.y)) + lumAt(uv + vec2(o.x, -o.y)) +
                            lumAt(uv + vec2(-o.x, o.y)) + lumAt(uv + vec2(o.x, o.y)));
    // A float input may hold NaN or values beyond half-float range; the luma is kept for the
    // next frame, so it must stay finite or the trails would carry the fault forever.
    current = isFinite(current) ? clamp(current, -65000.0, 65000.0) : 0.0;
    vec4 p = texture(prevTex, uv);
    float thr = mix(0.14, 0.012, sens);
    float raw = smoothstep(thr, thr * 2.5 + 0.02, abs(current - p.b)) * warm;
    float neighbours = 0.25 * (texture(prevTex, uv + vec2(fieldTexel.x, 0.0)).r +
                               texture(prevTex, uv - vec2(fieldTexel.x, 0.0)).r +
                               texture(prevTex, uv + vec2(0.0, fieldTexel.y)).r +
                               texture(prevTex, uv - vec2(0.0, fieldTexel.y)).r);
    float history = max(raw, mix(p.r, neighbours, 0.5) * decay);
    fragColor = vec4(history, raw, current, 1.0);
}
