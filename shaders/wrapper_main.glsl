
// ---------------------------------------------------------------- framework entry point
// Displaces the effect's coordinate by the body's inertia, runs the effect, then adds the 3D
// relief and the motion reveal. Each block is compiled only when its switch is 1, so its
// parameter uniforms need to exist only then.
void main()
{
    vec2 uv0 = i_uv / maxUV;  // picture coordinate 0..1
    fxUV = i_uv;
    fxUV0 = i_uv;             // undisplaced, for overlays fixed to the screen

#if FX_GENERIC_INERTIA == 1
    if (Inertia > 0.0) {
        vec2 Dm;
        if (fxInertiaPre > 0.5) {
            // Big outputs: the same average, made once per frame at field resolution.
            Dm = texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg;
        } else {
            // Spring displacement averaged over a golden-angle spiral of nine taps, round on screen.
            vec2 sum = vec2(0.0);
            float weightSum = 0.0;
            float aspectYX = resolution.y / max(resolution.x, 1.0);
            for (int k = 0; k < 9; ++k) {
                float angle = 2.39996 * float(k);
                float r = k == 0 ? 0.0 : 0.04 * sqrt(float(k) / 8.0);
                vec2 offset = vec2(cos(angle) * r * aspectYX, sin(angle) * r);
                float w = k == 0 ? 2.0 : 1.0;
                sum += w * inertiaD(uv0 + offset);
                weightSum += w;
            }
            Dm = sum / weightSum;
        }
        // At most 0.02 picture units; below 0.0015 nothing, so the picture does not jitter at rest.
        float dl = length(Dm);
        if (dl > 0.02) Dm = Dm * 0.02 / dl;
        Dm = Dm * smoothstep(0.0015, 0.005, dl);
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif

    fxMainZelto();

#if FX_MAKE_3D == 1
    if (Studio_3D > 0.001) {
        fragColor = make3DPM(fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7);
    }
#endif

#if FX_MOTION_REVEAL == 1
    // The effect shows where the picture moves, blended by Motion; elsewhere the input shows.
    if (Motion_Mode > 0.5 && Motion > 0.001) {
        float mv = smoothstep(0.02, 0.5, texture(revealField, i_uv).r);
        fragColor = mix(srcPM(uv0), fragColor, mix(1.0, mv, Motion));
    }
#endif

#if FX_BRAND == 1
    fragColor = brandScreen(fragColor, uv0);
#endif

    // Once, last: whatever the blocks above did with out-of-range controls or an invalid input
    // colour, the host receives a valid premultiplied colour.
    fragColor = safePM(fragColor);
}
