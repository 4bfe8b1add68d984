// Library probe: composed like an effect (main renamed, built-ins rewritten, common library
// ahead of it), it writes the result of one library call, chosen by caseIndex, into an RGBA32F
// texel. probeA and probeB carry the call's arguments; the test's table gives their meaning
// per case and the expected values.
uniform int caseIndex;
uniform vec4 probeA;
uniform vec4 probeB;

// Minimum, maximum and mean of a noise function over a fixed, irregular set of points.
vec4 noiseRange(int which)
{
    float lo = 1e9;
    float hi = -1e9;
    float sum = 0.0;
    for (int j = 0; j < 24; ++j) {
        for (int i = 0; i < 24; ++i) {
            vec2 p = vec2(float(i), float(j)) * 1.37 - 16.0;
            float v;
            if (which == 0) {
                v = fbm2(p);
            } else if (which == 1) {
                v = snoise(vec3(p, float(i + j) * 0.31));
            } else {
                v = fbm3(vec3(p * 0.5, 2.7));
            }
            lo = min(lo, v);
            hi = max(hi, v);
            sum += v;
        }
    }
    return vec4(lo, hi, sum / 576.0, 0.0);
}

void main()
{
    vec4 A = probeA;
    vec4 B = probeB;
    vec4 r = vec4(-12345.0);
    switch (caseIndex) {
    // Guarded built-ins, reached through the rewriting of the calls below.
    case 0: r = vec4(pow(A.x, A.y), pow(A.z, A.w), 0.0, 0.0); break;
    case 1: r = vec4(pow(A.xyz, B.xyz), 0.0); break;
    case 2: r = vec4(sqrt(A.x), sqrt(A.y), sqrt(A.zw)); break;
    case 3: r = vec4(log(A.x), log2(A.y), log(A.z), log2(A.w)); break;
    case 4: r = vec4(log(A.xyz), log2(A.xyz).z); break;
    case 5: r = vec4(atan(A.x, A.y), atan(A.z), atan(A.w, B.x), 0.0); break;
    case 6: r = vec4(normalize(A.xyz), 0.0); break;
    case 7: r = vec4(normalize(A.xy), normalize(A.zw)); break;
    case 8: r = normalize(A); break;
    case 9: r = vec4(smoothstep(A.x, A.y, A.z), smoothstep(A.x, A.y, A.w),
                     smoothstep(B.x, B.y, B.z), smoothstep(B.x, B.y, B.w)); break;
    case 10: r = smoothstep(A.x, A.y, B); break;
    case 11: r = vec4(smoothstep(A.xyz, B.xyz, vec3(A.w)), 0.0); break;

    // Coordinates, hashes, noise.
    case 20: r = vec4(ASPECT(), PX(), toP(A.xy).x, toUV(A.zw).x); break;
    case 21: r = vec4(rot2(A.x) * A.yz, 0.0, 0.0); break;
    case 22: r = vec4(hash11(A.x), hash21(A.yz), hash22(A.yz)); break;
    case 23: r = vec4(hash32(A.xy), vnoise(A.zw)); break;
    case 24: r = noiseRange(0); break;
    case 25: r = noiseRange(1); break;
    case 26: r = noiseRange(2); break;

    // Colour, input and fields.
    case 30: r = vec4(luma(A.xyz), 0.0, 0.0, 0.0); break;
    case 31: r = srcPM(A.xy); break;
    case 32: r = vec4(srcRGB(A.xy), 0.0); break;
    case 33: r = vec4(maskAt(A.xy)); break;
    case 34: r = vec4(grad4(A.x, vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, 1.0), vec3(1.0)), 0.0); break;
    case 35: r = vec4(hex(int(A.x)), 0.0); break;
    case 36: r = outPM(A.xyz, A.w); break;
    case 37: r = safePM(A); break;
    case 38: r = safePM(vec4(A.x, A.y, B.x / B.y, A.w)); break;  // B.x = B.y = 0: NaN at run time
    case 39: r = safePM(vec4(B.z / B.y, A.y, A.z, A.w)); break;  // B.z > 0, B.y = 0: infinity
    case 40: r = over(A, B); break;
    case 41: r = echoAt(int(A.x), A.yz); break;
    case 42: r = stateCell(A.xy); break;
    case 43: r = preCell(A.xy); break;
    case 44: r = vec4(bodyVel(A.xy), inertiaD(A.xy)); break;
    case 45: r = vec4(bodyVelP(A.xy), inertiaP(A.xy)); break;
    case 46: r = motionAt(A.xy); break;
    case 47: r = field(A.xy); break;

    // Volume and 3D helpers; uv B.xy.
    case 50: r = vec4(vol3D(A.xyz, B.xy, A.w), 0.0); break;
    case 51: r = vol3DPM(A, B.xy, B.z); break;
    case 52: r = vec4(fieldGrad(B.xy, int(A.x)), 0.0, 0.0); break;
    case 53: r = make3DPM(A, vec2(0.5), B.x, B.y, B.z); break;
    case 54: r = rimTube3(vec2(0.5), A.x, vec3(0.2), vec3(0.8), vec3(1.0), 0.9, 0.35, 0.55); break;
    case 55: {
        vec3 col = A.xyz;
        float alpha = A.w;
        hudOver(col, alpha, B);
        r = vec4(col, alpha);
        break;
    }

    // Brand kit.
    case 60: r = vec4(brandW(int(A.x)), brandW(int(A.y)), brandW(int(A.z)), brandW(int(A.w))); break;
    case 61: r = vec4(brandInk(int(A.x), A.yz), brandInk(int(A.w), A.yz), brandInk(0, B.xy), brandInk(0, B.zw)); break;
    case 62: r = brandScreen(B, A.xy); break;
    case 63: r = vec4(brandLogoLod(A.x), brandLogoLod(A.y), brandLogoAsp(), 0.0); break;
    }
    fragColor = r;
}
