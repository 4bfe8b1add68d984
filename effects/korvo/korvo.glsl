// ---------------------------------------------------------------- TAVO helpers
// Shared by the TAVO effects; p and uv are picture coordinates 0..1.

// First statement of main: the pixel's picture coordinate, its P-space position, one output
// pixel in uv, and the input there (premultiplied s4, alpha a, straight s, luma L).
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP(uv); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM(uv); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3(0.0); float L = luma(s);

vec3 S(vec2 p) { return srcRGB(p); }
float LU(vec2 p) { return luma(srcRGB(p)); }
float tick(float r) { return floor(time * r); }
float grain(float amt) { return (hash21(gl_FragCoord.xy + fract(time * 13.7) * 97.0) - 0.5) * amt; }

vec3 rgb2hsv(vec3 c)
{
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.b, c.g, K.w, K.z), vec4(c.g, c.b, K.x, K.y), step(c.b, c.g));
    vec4 q = mix(vec4(p.x, p.y, p.w, c.r), vec4(c.r, p.y, p.z, p.x), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.x + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

vec3 hueRGB(float h, float sat) { return hsv2rgb(vec3(fract(h), sat, 1.0)); }
float contrastF(float v, float c) { return clamp((v - 0.5) * (1.0 + 2.0 * c) + 0.5, 0.0, 1.0); }

// Sobel magnitude of the luma with a step of r output pixels.
float edgeMag(vec2 uv, float r)
{
    vec2 o = r / resolution;
    float tl = LU(uv + vec2(-o.x, o.y));
    float tc = LU(uv + vec2(0.0, o.y));
    float tr = LU(uv + vec2(o.x, o.y));
    float ml = LU(uv + vec2(-o.x, 0.0));
    float mr = LU(uv + vec2(o.x, 0.0));
    float bl = LU(uv + vec2(-o.x, -o.y));
    float bc = LU(uv + vec2(0.0, -o.y));
    float br = LU(uv + vec2(o.x, -o.y));
    float gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
    float gy = (tl + 2.0 * tc + tr) - (bl + 2.0 * bc + br);
    return length(vec2(gx, gy));
}

// Ring blur of radius r output pixels: the centre, then eight directions at full and half radius.
vec3 blurR(vec2 uv, float r)
{
    vec3 sum = 2.0 * S(uv);
    float weight = 2.0;
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) * 0.785398 + 0.39;
        vec2 d = vec2(cos(angle), sin(angle)) / resolution;
        sum += S(uv + d * r) + 1.5 * S(uv + 0.5 * d * r);
        weight += 2.5;
    }
    return sum / weight;
}

// Cellular distances: x to the nearest cell point, y to the second nearest.
vec2 vor(vec2 q)
{
    vec2 base = floor(q);
    float nearest = 9.0;
    float second = 9.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 id = base + vec2(float(i), float(j));
            float d = length(q - (id + hash22(id)));
            if (d < nearest) {
                second = nearest;
                nearest = d;
            } else if (d < second) {
                second = d;
            }
        }
    }
    return vec2(nearest, second);
}

// Volume relighting, the blend with the untouched input, and a valid premultiplied output.
vec4 finish(vec3 col, float alpha, vec2 uv)
{
    vec4 o = srcPM(uv);
    vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3(0.0);
    vec3 c = mix(orig, clamp(vol3D(clamp(col, 0.0, 1.0), uv, Volume_3D), 0.0, 1.0), Mix);
    float aa = mix(o.a, clamp(alpha, 0.0, 1.0), Mix);
    return safePM(vec4(c * aa, aa));
}
// ---------------------------------------------------------------- end TAVO helpers

// Korvo: up to seven copies laid symmetrically along a wobbling direction, each split into red,
// green and blue at slightly different distances, outer copies blurred more, screen-blended.
void main()
{
    SETUP
    int n = int(Copies + 0.5);
    float an = radians(Angle) + sin(time * Speed) * 0.2;
    vec2 dir = vec2(cos(an) / ASPECT(), sin(an));  // same spacing along both picture axes

    vec3 acc = vec3(0.0);
    float aa = 0.0;
    for (int i = 0; i < 7; ++i) {
        if (i >= n) break;
        float k = float(i) - float(n - 1) * 0.5;  // signed position, symmetric around the pixel
        vec2 o = dir * k * Offset * (1.0 + 0.15 * sin(time * Speed * 1.3 + k));
        float dsp = Dispersion * 0.35;
        // Red, green and blue each from a blur of their own, at o x (1 + dsp), o and
        // o x (1 - dsp). The middle copy (k = 0, so o = 0 and r = 0.5) needs one blur for all
        // three. A loop, not an if: a rasteriser that runs both sides of an if under masks
        // still leaves a loop early, so the middle copy costs one blur there as well.
        float r = Blur * 6.0 * abs(k) + 0.5;
        vec3 c = blurR(uv + o * (1.0 + dsp), r);
        int blurs = abs(k) < 0.25 ? 1 : 3;
        for (int j = 1; j < 3; ++j) {
            if (j >= blurs) break;
            vec3 b = blurR(uv + o * (1.0 - dsp * float(j - 1)), r);
            if (j == 1) c.g = b.g; else c.b = b.b;
        }
        float w = abs(k) < 0.5 ? 1.0 : 0.75;
        acc = 1.0 - (1.0 - acc) * (1.0 - c * w * 0.8);
        aa = max(aa, srcPM(uv + o).a * w);
    }
    fragColor = finish(acc, aa, uv);
}
