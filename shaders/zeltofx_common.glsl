// ---------------------------------------------------------------- ZeltoFX common
// The vocabulary every effect program shares. Sections: uniforms, field and memory access,
// coordinates, hashes, noise, colour and input, output guards. The 3D helpers and the brand kit
// follow this block.
//
// Taken from the program ahead of this block (not declared here): resolution, time,
// inputTexture and the parameter uniforms Scope, Mask_Source, Luma_Key and Inertia.
// Conventions: p is a picture coordinate (0..1 over the visible picture); every texture read
// clamps it first, so reads outside the picture repeat the edge. Names ending in PM take or give
// premultiplied colour.

// ---------------------------------------------------------------- uniforms
uniform vec2 maxUV;             // picture part of the input texture
uniform sampler2D maskField;    // r mask, g small blur, b large blur, a luma (unit 1)
uniform vec2 fieldTexel;        // one analysis-field texel in uv: (1/480, 1/field height)
uniform float beatClock;        // host bars elapsed, fractional
uniform sampler2D motionField;  // r motion history, g raw motion, b luma (unit 3)
uniform sampler2D physField;    // rg body velocity (uv/s), ba spring displacement (uv) (unit 5)
uniform sampler2D stateTex;     // effect memory from the previous frame (unit 8, EnableState)
uniform vec2 stateTexel;
uniform float stateDt;          // seconds since the previous state update
uniform int stateIter;          // state pass number within this frame
uniform sampler2D echoTex0;     // past frames, newest first (units 9..12, EnableHistory)
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;           // age of each past frame in seconds
uniform int echoCount;
uniform sampler2D preTex;       // pre-pass result at reduced size (unit 4, EnablePre)
uniform vec2 preTexel;

#define PI 3.14159265359
#define TAU 6.28318530718

// ---------------------------------------------------------------- field and memory access
vec4 motionAt(vec2 p) { return texture(motionField, clamp(p, 0.0, 1.0)); }
vec2 bodyVel(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).rg; }
vec2 inertiaD(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).ba; }
vec4 field(vec2 p) { return texture(maskField, clamp(p, 0.0, 1.0)); }
vec4 stateAt(vec2 p) { return texture(stateTex, clamp(p, 0.0, 1.0)); }
vec4 preAt(vec2 p) { return texture(preTex, clamp(p, 0.0, 1.0)); }

// Any index other than 0, 1 or 2 reads the oldest slot.
vec4 echoAt(int i, vec2 p)
{
    vec2 q = clamp(p, 0.0, 1.0);
    if (i == 0) return texture(echoTex0, q);
    if (i == 1) return texture(echoTex1, q);
    if (i == 2) return texture(echoTex2, q);
    return texture(echoTex3, q);
}

// Unfiltered texel under p. The upper bound never drops below 0, so an empty texture cannot give
// clamp() a minimum above its maximum.
vec4 stateCell(vec2 p)
{
    ivec2 size = textureSize(stateTex, 0);
    ivec2 cell = clamp(ivec2(clamp(p, 0.0, 1.0) * vec2(size)), ivec2(0), max(size - 1, ivec2(0)));
    return texelFetch(stateTex, cell, 0);
}

vec4 preCell(vec2 p)
{
    ivec2 size = textureSize(preTex, 0);
    ivec2 cell = clamp(ivec2(clamp(p, 0.0, 1.0) * vec2(size)), ivec2(0), max(size - 1, ivec2(0)));
    return texelFetch(preTex, cell, 0);
}

// ---------------------------------------------------------------- coordinates
// P space: x scaled by the aspect ratio, y unchanged; the picture is ASPECT() x 1.
float ASPECT() { return resolution.x / max(resolution.y, 1.0); }
float PX() { return 1.0 / max(resolution.y, 1.0); }
vec2 toP(vec2 uv) { return vec2(uv.x * ASPECT(), uv.y); }
vec2 toUV(vec2 P) { return vec2(P.x / ASPECT(), P.y); }

// Counter-clockwise rotation: rot2(a) * v.
mat2 rot2(float a)
{
    float c = cos(a);
    float s = sin(a);
    return mat2(c, s, -s, c);
}

// ---------------------------------------------------------------- hashes (sine-free)
float hash11(float p)
{
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

float hash21(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

vec2 hash22(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.xx + p3.yz) * p3.zy);
}

vec3 hash32(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yxz + 33.33);
    return fract((p3.xxy + p3.yzz) * p3.zyx);
}

// ---------------------------------------------------------------- noise
float vnoise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash21(i);
    float b = hash21(i + vec2(1.0, 0.0));
    float c = hash21(i + vec2(0.0, 1.0));
    float d = hash21(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// Simplex-noise helpers: modulo 289, the permutation polynomial, first-order inverse sqrt.
vec3 _m289(vec3 x) { return x - floor(x / 289.0) * 289.0; }
vec4 _m289(vec4 x) { return x - floor(x / 289.0) * 289.0; }
vec4 _perm(vec4 x) { return _m289((34.0 * x + 1.0) * x); }
vec4 _tis(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }

// 3D simplex noise, about -1..1.
float snoise(vec3 v)
{
    const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
    const vec4 D = vec4(0.0, 0.5, 1.0, 2.0);

    // Skew to the simplex lattice, find the cell and the other three corners.
    vec3 i = floor(v + dot(v, C.yyy));
    vec3 x0 = v - i + dot(i, C.xxx);
    vec3 g = step(x0.yzx, x0.xyz);
    vec3 l = 1.0 - g;
    vec3 i1 = min(g.xyz, l.zxy);
    vec3 i2 = max(g.xyz, l.zxy);
    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - D.yyy;

    // Permute the lattice coordinates of the four corners.
    i = _m289(i);
    vec4 p = _perm(_perm(_perm(i.z + vec4(0.0, i1.z, i2.z, 1.0)) + i.y + vec4(0.0, i1.y, i2.y, 1.0)) +
                   i.x + vec4(0.0, i1.x, i2.x, 1.0));

    // Gradients from a 7 x 7 grid mapped onto an octahedron.
    float n_ = 0.142857142857;
    vec3 ns = n_ * D.wyz - D.xzx;
    vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
    vec4 x_ = floor(j * ns.z);
    vec4 y_ = floor(j - 7.0 * x_);
    vec4 x = x_ * ns.x + ns.yyyy;
    vec4 y = y_ * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs(x) - abs(y);
    vec4 b0 = vec4(x.xy, y.xy);
    vec4 b1 = vec4(x.zw, y.zw);
    vec4 s0 = floor(b0) * 2.0 + 1.0;
    vec4 s1 = floor(b1) * 2.0 + 1.0;
    vec4 sh = -step(h, vec4(0.0));
    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
    vec3 p0 = vec3(a0.xy, h.x);
    vec3 p1 = vec3(a0.zw, h.y);
    vec3 p2 = vec3(a1.xy, h.z);
    vec3 p3 = vec3(a1.zw, h.w);
    vec4 norm = _tis(vec4(dot(p0, p0), dot(p1, p1), dot(p2, p2), dot(p3, p3)));
    p0 *= norm.x;
    p1 *= norm.y;
    p2 *= norm.z;
    p3 *= norm.w;

    // Corner weights max(0.6 - |x|^2, 0)^4.
    vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
    m = m * m;
    return 42.0 * dot(m * m, vec4(dot(p0, x0), dot(p1, x1), dot(p2, x2), dot(p3, x3)));
}

// Five octaves of value noise, normalised to 0..1.
float fbm2(vec2 p)
{
    float s = 0.0;
    float a = 0.5;
    for (int i = 0; i < 5; ++i) {
        s += a * vnoise(p);
        p = (rot2(0.5) * p) * 2.03 + 11.7;
        a *= 0.5;
    }
    return s / 0.96875;
}

// Four octaves of simplex noise mapped to about 0..1.
float fbm3(vec3 p)
{
    float s = 0.0;
    float a = 0.5;
    for (int i = 0; i < 4; ++i) {
        s += a * snoise(p);
        p = p * 2.02 + vec3(5.1, 1.7, 9.3);
        a *= 0.5;
    }
    return 0.5 + 0.5 * s / 0.9375;
}

// ---------------------------------------------------------------- colour and input
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// Picture coordinate to input-texture coordinate. The texture may be larger than the picture;
// keeping the coordinate half a texel inside the picture stops the linear filter from blending
// in the padding beyond it, so reads at and outside the border repeat the edge.
vec2 pictureTexCoord(vec2 p)
{
    vec2 halfTexel = 0.5 / vec2(textureSize(inputTexture, 0));
    return clamp(clamp(p, 0.0, 1.0) * maxUV, halfTexel, max(maxUV - halfTexel, halfTexel));
}

vec4 srcPM(vec2 p) { return texture(inputTexture, pictureTexCoord(p)); }

vec3 srcRGB(vec2 p)
{
    vec4 c = srcPM(p);
    return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}

// Person coverage at full resolution, following Scope and Mask_Source like the mask field pass.
float maskAt(vec2 p)
{
    vec4 c = srcPM(p);
    if (Scope < 0.5) return 1.0;  // "Full Frame"
    int mode = int(Mask_Source + 0.5);
    if (mode == 1) {  // "Luma Key": soft key over +-0.04, nothing where the input is transparent
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        return smoothstep(Luma_Key - 0.04, Luma_Key + 0.04, luma(s)) * step(1e-4, c.a);
    }
    if (mode == 2) return 1.0;  // whole-frame mode of the mask field numbering
    return c.a;
}

// Four-stop gradient map; t = 1 gives exactly d.
vec3 grad4(float t, vec3 a, vec3 b, vec3 c, vec3 d)
{
    float x = clamp(t, 0.0, 1.0) * 3.0;
    if (x < 1.0) return mix(a, b, x);
    if (x < 2.0) return mix(b, c, x - 1.0);
    return mix(c, d, x - 2.0);
}

vec3 hex(int h)
{
    return vec3(float((h >> 16) & 255), float((h >> 8) & 255), float(h & 255)) / 255.0;
}

// ---------------------------------------------------------------- output guards
vec4 outPM(vec3 c, float a)
{
    float coverage = clamp(a, 0.0, 1.0);
    return vec4(clamp(c, 0.0, 1.0) * coverage, coverage);
}

// A valid premultiplied colour: no NaN or infinity, 0..1, no colour channel above alpha.
// NaN and infinity are found from the exponent bits, which fast-math compilation cannot fold
// away the way it may fold isnan().
vec4 safePM(vec4 c)
{
    uvec4 exponent = floatBitsToUint(c) & uvec4(0x7f800000u);
    if (any(equal(exponent, uvec4(0x7f800000u)))) return vec4(0.0);
    vec4 d = clamp(c, 0.0, 1.0);
    return vec4(min(d.rgb, vec3(d.a)), d.a);
}

vec4 over(vec4 top, vec4 under) { return top + under * (1.0 - top.a); }
