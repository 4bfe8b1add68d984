// Debris simulation: one fragment per piece of the 96 x 1 state textures. Reads the current set
// and writes the whole new state of the piece at once, stage s to colour attachment s; each
// attachment holds exactly what a single-output pass for that stage would write.
uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;    // rg body velocity (times 1.6: uv per second)
uniform sampler2D fieldTex;   // stabilised mask field: r mask, g soft blur, b wide blur
uniform sampler2D motionTex;  // r motion history; the mask field when there is no motion field
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float aspect;
uniform float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mTurb,
              mSizeBy, mRest, mFric, mCollide, mFloor;

layout(location = 0) out vec4 stage0;  // pos.xy, vel.xy
layout(location = 1) out vec4 stage1;  // life, grav, ang, spin
layout(location = 2) out vec4 stage2;  // size, sd, spawned, lifeS
layout(location = 3) out vec4 stage3;  // z, vz, tilt, tspd

float wideBlur(vec2 p) { return texture(fieldTex, p).b; }

vec2 wideBlurGradient(vec2 p)
{
    return vec2(wideBlur(p + vec2(0.004, 0.0)) - wideBlur(p - vec2(0.004, 0.0)),
                wideBlur(p + vec2(0.0, 0.004)) - wideBlur(p - vec2(0.0, 0.004)));
}

bool finite4(vec4 v)
{
    uvec4 exponent = floatBitsToUint(v) & uvec4(0x7f800000u);
    return !any(equal(exponent, uvec4(0x7f800000u)));
}

void main()
{
    int index = int(gl_FragCoord.x);
    float i = float(index);
    vec4 S0 = texelFetch(s0Tex, ivec2(index, 0), 0);
    vec4 S1 = texelFetch(s1Tex, ivec2(index, 0), 0);
    vec4 S2 = texelFetch(s2Tex, ivec2(index, 0), 0);
    vec4 S3 = texelFetch(s3Tex, ivec2(index, 0), 0);
    // A slot holding a non-finite value is retired: it restarts as an empty slot instead of
    // spreading NaN through the drawing.
    if (!(finite4(S0) && finite4(S1) && finite4(S2) && finite4(S3))) {
        S0 = vec4(0.0); S1 = vec4(0.0); S2 = vec4(0.0); S3 = vec4(0.0);
    }

    vec2 pos = S0.xy, vel = S0.zw;
    float life = S1.x, grav = S1.y, ang = S1.z, spin = S1.w;
    float size = S2.x, sd = S2.y, lifeS = S2.w;
    float z = S3.x, vz = S3.y, tilt = S3.z, tspd = S3.w;
    float spawned = 0.0;
    float L = lifeS > 0.1 ? lifeS : 1.0;

    if (life > 0.0) {
        // Exact solution of linear drag with gravity over the step: frame-rate independent.
        float sizeMid = 0.5 * (mSizeMin + mSizeMax);
        float tau = mTau * clamp(size / max(sizeMid, 0.0001), 0.35, 2.8);
        float k = exp(-dt / tau);
        vec2 gv = vec2(0.0, -grav * tau);
        vec2 vOld = vel;
        vel = gv + (vOld - gv) * k;
        pos += gv * dt + (vOld - gv) * tau * (1.0 - k);

        vel += vec2(h(i, seed) - 0.5, h(seed, i + 5.0) - 0.5) * mTurb * vec2(1.0 / aspect, 1.0) * sqrt(dt) * 4.0;

        // The body, only at its depth and once the piece has left its birth point.
        float age = (1.0 - life) * mLife;
        if (mCollide > 0.0 && age > 0.08 && abs(z) < 0.28) {
            vec4 F = texture(fieldTex, pos);
            if (F.r > 0.5) {
                vec2 gn = wideBlurGradient(pos);
                vec2 gP = vec2(gn.x / aspect, gn.y);
                float gl = length(gP);
                if (gl > 0.000001) {
                    vec2 n = -gP / gl;  // outward: the wide blur grows towards the inside
                    vec2 vP = vec2(vel.x * aspect, vel.y);
                    vec2 bP = texture(physTex, pos).rg * 1.6;
                    bP.x *= aspect;
                    vec2 vr = vP - bP;
                    float vn = dot(vr, n);
                    if (vn < 0.0) {
                        vec2 vt = vr - vn * n;
                        float r = mRest * mCollide;
                        float fr = mFric * mCollide;
                        vr = -r * vn * n + vt * (1.0 - fr);
                        spin += (vt.x * n.y - vt.y * n.x) * 40.0 * fr;
                        tspd += abs(vn) * 6.0 * fr;
                        vel = vec2((bP + vr).x / aspect, (bP + vr).y);
                    }
                    float pen = max((F.g - 0.5) * 0.03, 0.0) + 0.004;
                    pos += vec2(n.x / aspect, n.y) * pen * mCollide;
                }
            }
        }

        // Floor, for falling pieces.
        if (mFloor > 0.5 && mCollide > 0.0 && grav > 0.05) {
            float fy = 0.03 + size * 0.5;
            if (pos.y < fy) {
                pos.y = fy;
                if (vel.y < 0.0) {
                    vel.y = -vel.y * mRest;
                    if (vel.y < 0.06) vel.y = 0.0;
                    vel.x *= 1.0 - mFric * 0.7;
                    spin *= 0.4;
                    tspd *= 0.3;
                }
                vel.x *= exp(-dt * 6.0 * mFric);
                tilt = mix(tilt, floor(tilt / 3.14159 + 0.5) * 3.14159, 0.25);
            }
        }

        // Frame sides; there is no ceiling.
        if (mCollide > 0.0) {
            if (pos.x < 0.0 && vel.x < 0.0) { pos.x = 0.0; vel.x = -vel.x * mRest; }
            if (pos.x > 1.0 && vel.x > 0.0) { pos.x = 1.0; vel.x = -vel.x * mRest; }
        }

        vz *= k;
        z += vz * dt;
        z = clamp(z, -1.1, 3.0);
        ang += spin * dt;
        spin *= exp(-dt / 1.5);
        tilt += tspd * dt;
        tspd *= exp(-dt / 2.0);

        life -= dt / (mLife * L);
        if (pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35) life = 0.0;
    } else if (h(i, seed) < min(amount * 0.6 * mSpawn, 0.95)) {
        for (int k = 0; k < 24; ++k) {
            float fk = float(k);
            vec2 c = vec2(h(i * 1.37 + fk, seed * 1.1), h(fk * 2.11 + i, seed * 1.7 + 3.0));
            vec2 bv = texture(physTex, c).rg * 1.6;
            float spd = length(bv * vec2(aspect, 1.0));
            float edge = 1.0 - abs(texture(fieldTex, c).b - 0.5) * 2.0;
            float mot = useMotion > 0.5 ? texture(motionTex, c).r : 1.0;
            if (edge < 0.35 || mot < 0.3 || texture(fxTex, c).a < 0.6) continue;
            vec2 gn = wideBlurGradient(c);
            vec2 nout = length(gn) > 0.00001 ? -gn / length(gn) : vec2(0.0);
            bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
            if (spd < 0.15 && !drip) continue;
            if (drip && h(i + 3.0, seed * 2.3) > 0.25) continue;

            vec4 hh = vec4(h(i, seed + 7.0), h(i + 9.0, seed), h(seed, i * 3.0), h(seed * 0.7, i + 11.0));
            float strong = smoothstep(0.15, 1.2, spd);
            pos = c;
            vec2 inherited = bv * mInherit * inertia;
            if (drip) {
                vel = vec2(0.0, -0.05);
            } else {
                vel = inherited + nout * (mPop * (0.6 + 0.8 * hh.z) * (0.5 + strong)) * vec2(1.0 / aspect, 1.0) * inertia
                    + vec2(hh.x - 0.5, hh.y - 0.5) * vec2(0.14 / aspect, 0.14) * (0.5 + strong);
            }
            z = 0.0;
            vz = drip ? 0.0 : (hh.w - 0.5) * 2.0 * (mPop * 1.8 + 0.15) * (0.4 + strong) * inertia;
            life = 1.0;
            grav = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hh.x : mG * (0.8 + 0.4 * hh.x);
            ang = 0.0;
            spin = (hh.y - 0.5) * 2.0 * mSpin * (0.5 + strong);
            tilt = 0.0;
            tspd = (hh.z - 0.5) * 2.0 * (mSpin * 1.2 + 0.4) * (0.4 + strong);

            float sMid = 0.5 * (mSizeMin + mSizeMax);
            float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = mix(sMid, target, strong * abs(mSizeBy)) * (0.65 + 0.7 * hh.z);
            size *= exp((hh.w - 0.5) * 1.9);
            size = clamp(size, mSizeMin * 0.4, mSizeMax * 2.0);
            // Light pieces are flung harder, heavy ones lag.
            float massK = clamp(size / max(sMid, 0.0001), 0.4, 2.5);
            if (!drip) vel = (vel - inherited) / sqrt(massK) + inherited * (0.7 + 0.6 * fract(hh.y * 5.3));

            L = 0.6 + 0.8 * fract(hh.x * 7.31 + hh.w);
            sd = hh.x * 97.0;
            spawned = 1.0;
            break;
        }
    }

    stage0 = vec4(pos, vel);
    stage1 = vec4(max(life, 0.0), grav, ang, spin);
    stage2 = vec4(size, sd, spawned, L);
    stage3 = vec4(z, vz, tilt, tspd);
    // Whatever the inputs did, a non-finite result retires the piece instead of reaching the
    // state textures.
    if (!(finite4(stage0) && finite4(stage1) && finite4(stage2) && finite4(stage3))) {
        stage0 = vec4(0.0); stage1 = vec4(0.0); stage2 = vec4(0.0, 0.0, 0.0, 1.0); stage3 = vec4(0.0);
    }
}
