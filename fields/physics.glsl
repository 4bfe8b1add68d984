#version 410 core
// Body physics, one evaluation written to two targets: the spring field (rg spring velocity,
// b soft mask, a luma of this frame) and the physics field (rg body velocity, ba spring
// displacement), both from the same previous members.
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
in vec2 uv;
layout(location = 0) out vec4 springOut;
layout(location = 1) out vec4 physicsOut;

// The state feeds itself every frame: a non-finite value from a faulty mask field would never
// leave it again, so such a texel starts over from rest. NaN and infinity are found from the
// exponent bits, which fast-math compilation cannot fold away like isnan().
vec4 finiteOrRest(vec4 v)
{
    uvec4 exponent = floatBitsToUint(v) & uvec4(0x7f800000u);
    return any(equal(exponent, uvec4(0x7f800000u))) ? vec4(0.0) : v;
}

// Tracking signal: soft mask plus a little luma.
float signalAt(vec2 q)
{
    vec4 f = texture(fieldTex, q);
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    vec2 e = fieldTexel;
    vec4 F = texture(fieldTex, uv);
    vec4 P = texture(physTex, uv);
    vec4 V = texture(physVTex, uv);

    // Lucas-Kanade over a 5 x 5 window against the signal stored by the previous frame.
    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * e * 1.5;
            vec2 g = vec2((signalAt(q + vec2(e.x, 0.0)) - signalAt(q - vec2(e.x, 0.0))) / (2.0 * e.x),
                          (signalAt(q + vec2(0.0, e.y)) - signalAt(q - vec2(0.0, e.y))) / (2.0 * e.y));
            vec4 stored = texture(physVTex, q);
            float t = (signalAt(q) - (0.75 * stored.b + 0.25 * stored.a)) / dt;
            float w = exp(-float(i * i + j * j) * 0.25);
            sxx += g.x * g.x * w;
            sxy += g.x * g.y * w;
            syy += g.y * g.y * w;
            sxt += g.x * t * w;
            syt += g.y * t * w;
        }
    }

    // Tikhonov-regularised solve.
    float tr = sxx + syy;
    float lambda = tr * 0.02 + 1e-3;
    float det = (sxx + lambda) * (syy + lambda) - sxy * sxy;
    vec2 vn = -vec2((syy + lambda) * sxt - sxy * syt, (sxx + lambda) * syt - sxy * sxt) / max(det, 1e-6);

    // Keying and sensor noise below about 0.03 uv/s is not motion; flow counts only where there
    // is structure to track.
    vn = clamp(vn, -4.0, 4.0);
    vn *= smoothstep(0.03, 0.09, length(vn));
    float cw = smoothstep(20.0, 200.0, tr) * warm;

    // Neighbour velocity, weighted towards the inside of the body.
    vec2 nbr = vec2(0.0);
    float nw = 0.0;
    for (int k = 0; k < 8; ++k) {
        float an = 6.2831853 * float(k) / 8.0;
        vec2 q = uv + vec2(cos(an), sin(an)) * e * 2.5;
        float wm = 0.3 + texture(fieldTex, q).g;
        nbr += texture(physTex, q).rg * wm;
        nw += wm;
    }
    nbr /= nw;

    float inside = smoothstep(0.3, 0.7, F.g);
    float keep = exp(-dt * mix(4.0, 1.5, inside));
    vec2 vel = mix(mix(nbr, P.rg, 0.35) * keep, vn, cw * 0.6) * warm;
    vec2 acc = clamp((vel - P.rg) / dt, -6.0, 6.0);

    // Damped spring (1.6 Hz, damping ratio 0.35), driven against the body's acceleration and
    // integrated semi-implicitly.
    float stiffness = 101.0;
    float damping = 2.0 * 0.35 * sqrt(stiffness);
    vec2 sv = V.rg + (-stiffness * P.ba - damping * V.rg - acc * 3.0 * inertia) * dt;
    vec2 D = clamp(P.ba + sv * dt, -0.08, 0.08);

    springOut = finiteOrRest(vec4(sv * warm, F.g, F.a));
    physicsOut = finiteOrRest(vec4(vel, D * warm));
}
