// Debris drawing: what one piece adds at one pixel (shape, lighting, fades, layer, glow), and
// the composite of the effect with the accumulated pieces. Composed after debris_projection.
uniform sampler2D fxTex;     // the effect's output, premultiplied, at the internal size
uniform sampler2D atlasTex;  // the tiles of the new atlas
uniform float ptime;
uniform float mLife;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutW;
uniform int mShape;

const vec3 Lk = vec3(-0.4472, 0.6202, 0.6202);  // key light, used as written (length 0.9845)
const float kPi = 3.14159;
const float kTwoPi = 6.28318;

vec3 unpm(vec4 c, vec3 d) { return c.a > 0.001 ? c.rgb / c.a : d; }

// atan that is defined at the origin on every driver.
float satan(float y, float x) { return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x); }

vec4 atlasAt(vec2 tile, vec2 q) { return texture(atlasTex, (tile + q) / vec2(float(kAtlasColumns), float(kAtlasRows))); }

// The light around a pixel, from the effect's picture: env (straight colour, already weighted)
// and the floor's colour under it.
struct PixelLight {
    vec3 env;
    vec3 floorColour;
};

PixelLight pixelLight(vec2 uv)
{
    vec4 envS = texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv - vec2(0.05 / aspect, 0.0))
              + texture(fxTex, uv + vec2(0.0, 0.05)) + texture(fxTex, uv - vec2(0.0, 0.05));
    PixelLight light;
    light.env = unpm(envS * 0.25, vec3(0.0)) * min(envS.a * 0.25 + 0.15, 1.0);
    light.floorColour = unpm(texture(fxTex, vec2(uv.x, 0.04)), light.env);
    return light;
}

// What a piece is this frame, wherever it is drawn: the accumulation computes it once per
// piece in its vertex shader, the per-pixel reference once per pixel and piece.
struct PieceFrame {
    vec2 cp;        // projected centre, P space
    vec2 vP;        // projected velocity
    float spd;
    float ext;      // reach
    float persp;
    float posY;     // uv height of the piece, for the floor's light
    float life;
    float age;
    float ph;       // the piece's own phase
    float endB;     // 1 at the end of its life
    float sz;       // drawn size
    float blurLen;  // motion blur, in sizes
    float z;
    vec2 flutter;   // flutter offset, P space
    float ca, sa;   // the piece's angle in the picture plane
    float fore;     // foreshortening of the flip
    vec3 n;         // surface normal
    float dif;
    float backside;
};

PieceFrame pieceFrame(int i, Projected p)
{
    vec4 s1 = pieceState(s1Tex, i);
    vec4 s2 = pieceState(s2Tex, i);
    vec4 s3 = pieceState(s3Tex, i);
    PieceFrame f;
    f.cp = p.cp;
    f.vP = p.vP;
    f.spd = p.spd;
    f.ext = p.ext;
    f.persp = p.persp;
    f.posY = p.pos.y;
    f.life = s1.x;
    f.z = s3.x;
    f.age = (1.0 - f.life) * mLife;
    f.ph = s2.y;
    f.endB = 1.0 - smoothstep(0.0, 0.5, f.life);  // the last part of the life melts into a blur
    f.sz = p.sz0 * (1.0 + mExpand * (1.0 - f.life)) * (1.0 + 0.35 * f.endB);
    f.flutter = vec2(mFlutA / max(mFlutW, 0.001) * sin(mFlutW * f.age + f.ph), 0.0) * p.persp;
    f.blurLen = p.spd * lastDt * 0.5 / max(f.sz, 0.0001);
    float ang = s1.z;
    float tilt = s3.z;
    if (mFlutW > 0.0) {
        ang += 0.7 * sin(mFlutW * f.age + f.ph * 1.3);
        tilt += 0.9 * sin(mFlutW * 0.7 * f.age + f.ph);
    }
    float ct = cos(tilt);
    f.fore = max(abs(ct), mShape == 2 ? 0.38 : 0.2);  // leaves glide mostly face-on
    f.ca = cos(ang);
    f.sa = sin(ang);
    f.n = normalize(vec3(f.ca * sin(tilt), f.sa * sin(tilt), ct));
    f.dif = abs(dot(f.n, Lk));
    f.backside = ct < 0.0 ? 0.62 : 1.0;
    return f;
}

// What piece i adds at P. False when it adds nothing (out of reach, dead, blinking off or too
// faint). Otherwise `colour` is its premultiplied colour for its layer, `glow` its emissive
// share and `front` whether it passes in front of the effect.
bool pieceLook(int i, PieceFrame f, vec2 uv, vec2 P, out vec4 colour, out vec3 glow, out bool front)
{
    colour = vec4(0.0);
    glow = vec3(0.0);
    front = false;
    vec2 dp0 = P - f.cp;
    if (dot(dp0, dp0) > f.ext * f.ext) return false;
    if (f.life <= 0.0) return false;
    float fi = float(i);
    float life = f.life, age = f.age, ph = f.ph, endB = f.endB, sz = f.sz, blurLen = f.blurLen, z = f.z;
    float fore = f.fore, dif = f.dif, backside = f.backside;
    vec3 n = f.n;

    vec2 dp = dp0 - f.flutter;
    if (f.spd > 0.0001 && mShape != 3 && mShape != 6) {
        vec2 e = f.vP / f.spd;
        dp -= e * dot(dp, e) * (1.0 - 1.0 / (1.0 + blurLen));
    }
    if (mQuant > 0.5) {
        float q = max(sz, 0.004);
        dp = P - (floor(f.cp / q) + 0.5) * q;
    }
    vec2 l = vec2((f.ca * dp.x + f.sa * dp.y) / sz, (-f.sa * dp.x + f.ca * dp.y) / sz);
    vec2 lf = vec2(l.x / fore, l.y);

    vec2 tile = vec2(float(i % kAtlasColumns), float(i / kAtlasColumns));
    vec2 tuv = clamp(lf * 0.5 + 0.5, 0.02, 0.98);

    // The shape's cover first, then the colour: most of a reach square lies outside the shape,
    // and there the colour, the light and their texture reads are not needed. The order does
    // not change the result; no step of the cover uses the colour.
    float m = 0.0;
    float thick = 0.0;
    float emissive = 0.0;
    vec2 q = vec2(0.0);  // drops and sparks: along and across the travel
    if (mShape == 0) {
        float th = satan(lf.y, lf.x);
        float rr = 0.72 + 0.14 * sin(3.0 * th + ph) + 0.08 * sin(5.0 * th + 1.7 * ph);
        float r = length(lf);
        m = 1.0 - smoothstep(rr - 0.06, rr, r);
        thick = smoothstep(rr - 0.12 - (1.0 - fore) * 0.25, rr - 0.04, r) * 0.35;
    } else if (mShape == 1) {
        float nn = 3.0 + floor(fract(ph * 0.37) * 3.0);
        float th = satan(lf.y, lf.x) + ph;
        float rp = cos(kPi / nn) / cos(mod(th, kTwoPi / nn) - kPi / nn);
        float r = length(lf);
        m = 1.0 - smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
        thick = smoothstep(0.82 * rp - 0.1 - (1.0 - fore) * 0.35, 0.82 * rp - 0.02, r);
    } else if (mShape == 2) {
        float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
        m = abs(lf.y) <= 1.0 ? 1.0 - smoothstep(w - 0.05, w, abs(lf.x)) : 0.0;
        thick = smoothstep(w - 0.1, w - 0.02, abs(lf.x)) * 0.25;
    } else if (mShape == 3) {
        vec2 e = f.spd > 0.0001 ? f.vP / f.spd : vec2(0.0, -1.0);
        q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
        q.x /= 1.0 + mStretch * f.spd * 8.0 + blurLen;
        m = 1.0 - smoothstep(0.85, 1.0, length(q));
    } else if (mShape == 4) {
        float rot = age * (0.6 + 0.4 * fract(ph));
        vec2 o1 = vec2(cos(ph + rot), sin(ph + rot)) * 0.45;
        vec2 o2 = vec2(cos(1.7 * ph - rot), sin(1.7 * ph - rot)) * 0.4;
        float r = length(l);
        vec2 d1 = l - o1, d2 = l - o2;
        m = (exp(-2.2 * r * r) + 0.7 * exp(-3.0 * dot(d1, d1)) + 0.6 * exp(-3.5 * dot(d2, d2))) * 0.32;
        emissive = mAdditive;
    } else if (mShape == 5) {
        float r = length(l);
        float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + ph * 5.0);
        m = (exp(-14.0 * r * r) + (exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y)
                                 + exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x)) * 0.5) * mix(1.0, tw, mTwinkle);
        emissive = 1.0;
    } else if (mShape == 6) {
        vec2 e = f.spd > 0.0001 ? f.vP / f.spd : vec2(0.0, 1.0);
        q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
        float len = 1.0 + mStretch * f.spd * 14.0 + blurLen;
        float along = clamp(q.x / len, -1.0, 0.3);
        m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len));
        m *= mix(1.0, 0.7 + 0.3 * sin(ptime * 30.0 + ph * 7.0), mTwinkle);
        emissive = 1.0;
    } else if (mShape == 7) {
        m = 1.0 - smoothstep(0.7, 1.0, length(l));
    } else {
        // Digital: a block that blinks as a whole, off about 18% of the time.
        if (h(fi, floor(ptime * 15.0)) < 0.18) return false;
        vec2 lq = dp / sz;
        float a = max(abs(lq.x), abs(lq.y));
        m = a <= 0.7 ? 1.0 : 0.0;
        thick = a >= 0.55 ? 0.4 : 0.0;
        q = lq;
    }

    if (mShape == 4) m /= pow(1.0 + mExpand * (1.0 - life), 2.0);  // the same mass, spread wider
    if (mShape == 5) m += 0.18 / (1.0 + 10.0 * dot(l, l));          // an inverse-square halo
    float rb = length(lf);
    float blob = exp(-rb * rb * 1.6) * 0.85;
    m = mix(m, min(m, blob) + blob * 0.35, endB) * (1.0 - 0.85 * endB);
    float dof = clamp(abs(z) * 0.35, 0.0, 0.6);
    m *= 1.0 - dof * 0.35;
    m *= smoothstep(0.0, 0.3, life) / (1.0 + blurLen * 0.3);
    if (m <= 0.001) return false;

    PixelLight light = pixelLight(uv);
    vec3 env = light.env;
    vec4 c;
    if (mShape == 0) {
        c = atlasAt(tile, tuv);
    } else if (mShape == 1) {
        c = atlasAt(tile, tuv);
        c.rgb += 0.3 * thick * c.a;  // the polished edge catches light
    } else if (mShape == 2) {
        c = atlasAt(tile, tuv);
        c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
        c.rgb += vec3(0.12, 0.14, 0.05) * exp(-lf.x * lf.x * 90.0) * c.a;  // the midrib
    } else if (mShape == 3) {
        vec3 body = unpm(atlasAt(tile, vec2(0.5)), vec3(0.6));
        vec3 nd = vec3(q.x * 0.9, q.y * 0.9, sqrt(max(1.0 - dot(q, q) * 0.81, 0.0)));
        float fr = pow(1.0 - nd.z, 3.0);
        vec3 col = mix(body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr);
        col += pow(max(dot(reflect(-Lk, nd), vec3(0.0, 0.0, 1.0)), 0.0), 50.0) * 1.6;
        c = vec4(col, 0.85 + 0.15 * fr);
    } else if (mShape == 4) {
        c = vec4(unpm(atlasAt(tile, clamp(l * 0.15 + 0.5, 0.02, 0.98)), vec3(0.5)), 1.0);
    } else if (mShape == 5) {
        c = vec4(mix(unpm(atlasAt(tile, vec2(0.5)), vec3(1.0)), vec3(1.0), 0.35) * 1.6, 1.0);
    } else if (mShape == 6) {
        float cool = smoothstep(0.0, 1.0, age / max(mLife, 0.001));
        vec3 hot = mix(unpm(atlasAt(tile, vec2(0.5)), vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4) * 1.8;
        c = vec4(mix(hot, vec3(1.0, 0.35, 0.08), cool * 0.6), 1.0);
    } else if (mShape == 7) {
        c = vec4(unpm(atlasAt(tile, vec2(0.5)), vec3(0.7)) * (0.8 + 0.4 * h(fi, 3.0)), 1.0);
    } else {
        c = atlasAt(tile, clamp(q * 0.5 + 0.5, 0.02, 0.98));
    }

    if (emissive < 0.5 && mShape != 3) {
        vec3 alb = unpm(c, vec3(0.5));
        float nearFloor = exp(-max(f.posY - 0.03, 0.0) * 10.0);
        vec3 floorBounce = light.floorColour * 0.25 * nearFloor;
        vec3 col = alb * (0.34 + 0.8 * dif) * backside + env * alb * 0.45 + floorBounce * alb;
        col = mix(col, col * 0.55, thick);  // the side face is in shade
        if (mShape == 1 || mShape == 8) col += pow(max(dot(reflect(-Lk, n), vec3(0.0, 0.0, 1.0)), 0.0), 40.0) * 0.8;
        c = vec4(min(col, vec3(1.0)) * c.a, c.a);
    }
    c.rgb *= 0.72 + 0.56 * fract(ph * 3.17);                        // every piece a little different
    if (z > 0.0) c.rgb *= 1.0 - clamp(z * 0.18, 0.0, 0.45);         // far pieces are dimmer

    front = z < -0.05;
    if (emissive > 0.0) {
        glow = c.rgb * m * emissive;
        c *= 1.0 - emissive;
    }
    colour = c * m;
    return true;
}

// The finished pixel: the effect over the pieces and shadow behind it, the front pieces and
// their glow over that; always a valid premultiplied colour.
vec4 debrisComposite(vec4 f, vec4 front, vec4 back, vec3 glowF, vec3 glowB, float floorShadow)
{
    vec4 gB = vec4(glowB, clamp(max(glowB.r, max(glowB.g, glowB.b)), 0.0, 1.0));
    vec4 gF = vec4(glowF, clamp(max(glowF.r, max(glowF.g, glowF.b)), 0.0, 1.0));
    vec4 behind = back + gB * (1.0 - back.a);
    behind = behind + vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);
    vec4 res = f + behind * (1.0 - f.a);
    vec4 infront = front + gF * (1.0 - front.a);
    vec4 o = infront + res * (1.0 - infront.a);
    o.a = clamp(o.a, 0.0, 1.0);
    o = vec4(clamp(o.rgb, vec3(0.0), vec3(o.a)), o.a);
    // Nothing non-finite reaches the host, whatever the pieces added.
    uvec4 exponent = floatBitsToUint(o) & uvec4(0x7f800000u);
    return any(equal(exponent, uvec4(0x7f800000u))) ? vec4(0.0) : o;
}
