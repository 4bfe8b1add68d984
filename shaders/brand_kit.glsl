
// ---------------------------------------------------------------- brand kit
// Text lines and a logo, placed in P space (x 0..ASPECT(), y 0 bottom..1 top; heights in P
// units). The binder renders one text line per row band of brandTex (coverage in red) and
// supplies a premultiplied, mipmapped logo. Programs composed without FX_BRAND never read these.
uniform sampler2D brandTex;
uniform vec4 brandRow[16];    // per line: x u extent, y v of top, z v of bottom, w width in line heights
uniform int brandLines;       // valid lines, at most 16
uniform sampler2D brandLogo;
uniform vec4 brandLogoInfo;   // x loaded, y aspect (w / h), z placement code, w opacity
uniform vec4 brandLogoPos;    // xy offset (screen fractions), z size factor, w logo height in texels

// A line index is valid below brandLines and inside the array, whatever the binder sends.
bool _brandLineValid(int k) { return k >= 0 && k < brandLines && k < 16; }

float brandW(int k) { return _brandLineValid(k) ? brandRow[k].w : 0.0; }

// Coverage of line k at q in line-height units (x 0..width, y 0 bottom..1 top).
float brandInk(int k, vec2 q)
{
    if (!_brandLineValid(k)) return 0.0;
    vec4 row = brandRow[k];
    if (q.y < 0.0 || q.y > 1.0 || q.x < 0.0 || q.x > row.w) return 0.0;
    float u = q.x / max(row.w, 1e-4) * row.x;
    float v = mix(row.z, row.y, q.y);
    return texture(brandTex, vec2(u, v)).r;
}

float brandText(int k, vec2 P, vec2 org, float h) { return brandInk(k, (P - org) / h); }
float brandL(int k, vec2 P, vec2 org, float h) { return brandText(k, P, org, h); }
float brandR(int k, vec2 P, vec2 org, float h) { return brandText(k, P, org - vec2(brandW(k) * h, 0.0), h); }
float brandC(int k, vec2 P, vec2 org, float h) { return brandText(k, P, org - vec2(brandW(k) * h * 0.5, 0.0), h); }

// Bold: widens every stroke away from the aligned edge, which stays put.
float brandLB(int k, vec2 P, vec2 org, float h, float b)
{
    if (b > 0.0) return max(brandL(k, P, org, h), brandL(k, P - vec2(b * 0.075 * h, 0.0), org, h));
    return brandL(k, P, org, h);
}

float brandRB(int k, vec2 P, vec2 org, float h, float b)
{
    if (b > 0.0) return max(brandR(k, P, org, h), brandR(k, P + vec2(b * 0.075 * h, 0.0), org, h));
    return brandR(k, P, org, h);
}

// Placement codes: 1 with text, 2 top left, 3 top right, 4 bottom left, 5 bottom right, 6 and
// above centre, 0 and below none.
int _brandPlacement() { return int(brandLogoInfo.z + 0.5); }
bool brandHasLogo() { return brandLogoInfo.x > 0.5; }
bool brandWithText() { return brandHasLogo() && _brandPlacement() == 1; }
float brandLogoAsp() { return max(brandLogoInfo.y, 0.05); }

// The level is explicit because logos are drawn inside per-pixel branches, where automatic
// derivatives are undefined on some drivers. The range test is written so that a NaN
// coordinate (a zero-height box) counts as outside.
vec4 brandLogoPML(vec2 q, float lod)
{
    if (!brandHasLogo() || !(q.x >= 0.0 && q.x <= 1.0 && q.y >= 0.0 && q.y <= 1.0)) return vec4(0.0);
    return textureLod(brandLogo, vec2(q.x, 1.0 - q.y), lod) * brandLogoInfo.w;
}

vec4 brandLogoPM(vec2 q) { return brandLogoPML(q, 0.0); }

float brandLogoLod(float h)
{
    return max(0.0, log2(max(brandLogoPos.w, 1.0) / max(h * resolution.y, 1.0)));
}

vec4 brandLogoAt(vec2 P, vec2 org, float h)
{
    return brandLogoPML((P - org) / vec2(h * brandLogoAsp(), h), brandLogoLod(h));
}

float brandLogoGap(float h)
{
    return brandWithText() ? h * 1.25 * brandLogoPos.z * brandLogoAsp() + h * 0.35 : 0.0;
}

// "With Text" logo left of a text line, centred vertically on it.
vec4 brandLogoBeside(vec2 P, vec2 textOrg, float h)
{
    if (!brandWithText()) return vec4(0.0);
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 corner = vec2(textOrg.x - brandLogoGap(h), textOrg.y + (h - lh) * 0.5) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt(P, corner, lh);
}

// "With Text" logo right after a text line of width textW.
vec4 brandLogoAfter(vec2 P, vec2 textOrg, float h, float textW)
{
    if (!brandWithText()) return vec4(0.0);
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 corner = vec2(textOrg.x + textW + h * 0.35, textOrg.y + (h - lh) * 0.5) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt(P, corner, lh);
}

// The screen-anchored logo composited over a finished premultiplied colour.
vec4 brandScreen(vec4 c, vec2 uv)
{
    int pl = _brandPlacement();
    if (!brandHasLogo() || pl < 2) return c;
    float A = ASPECT();
    float h = 0.16 * brandLogoPos.z;
    float w = h * brandLogoAsp();
    if (w > 0.92 * A) {  // at most 92% of the screen width, aspect kept
        h = h * 0.92 * A / w;
        w = 0.92 * A;
    }
    float m = 0.045;
    vec2 corner = vec2((A - w) * 0.5, (1.0 - h) * 0.5);
    if (pl == 2) corner = vec2(m, 1.0 - m - h);
    else if (pl == 3) corner = vec2(A - m - w, 1.0 - m - h);
    else if (pl == 4) corner = vec2(m, m);
    else if (pl == 5) corner = vec2(A - m - w, m);
    corner += vec2(brandLogoPos.x * A, brandLogoPos.y);
    vec4 l = brandLogoAt(toP(uv), corner, h);
    return l + c * (1.0 - l.a);
}
