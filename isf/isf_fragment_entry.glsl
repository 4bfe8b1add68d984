// ---------------------------------------------------------------- ISF fragment entry
// Runs the shader's own main with ISF's view of the fragment, then hands its straight colour on:
// as written to a pass target, or premultiplied and within 0..1 for the host (the framework's
// main program, which draws the last pass, defines ISF_OUTPUT_FOR_HOST).
void main()
{
#if defined(ISF_MAIN_PROGRAM)
    vec2 undisplaced = fxUV0;  // before the framework displaced i_uv
#else
    vec2 undisplaced = i_uv;
#endif
    // The pixel's centre exactly as the rasteriser gives it (i + 0.5): the interpolated
    // coordinate is off by rounding, enough to move a pattern aligned to pixels by one.
    vec2 pixel = floor(undisplaced / isfCoordScale * isfRenderSize) + 0.5;
    vec2 shift = (undisplaced - i_uv) / isfCoordScale;  // exactly 0 while nothing displaces
    isf_FragNormCoord = pixel / isfRenderSize - shift;
    isfFragCoord = vec4(pixel - shift * isfRenderSize, gl_FragCoord.zw);
    isfFragColor = vec4(0.0);
    isfMain();
#if defined(ISF_OUTPUT_FOR_HOST)
    fragColor = isfPremultiplied(clamp(isfFragColor, 0.0, 1.0));
#else
    fragColor = isfFragColor;
#endif
}
