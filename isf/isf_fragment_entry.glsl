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
#if defined(ISF_CUSTOM_VERTEX)
    // The shader's vertex stage may move the quad's corners and set isf_FragNormCoord: the
    // fragment's own position, and the coordinate as interpolated from the corners.
    isf_FragNormCoord = i_uv / isfCoordScale;
    isfFragCoord = vec4(gl_FragCoord.xy - shift * isfRenderSize, gl_FragCoord.zw);
#else
    isf_FragNormCoord = pixel / isfRenderSize - shift;
    isfFragCoord = vec4(pixel - shift * isfRenderSize, gl_FragCoord.zw);
#endif
    isfFragColor = vec4(0.0);
    isfMain();
#if defined(ISF_OUTPUT_FOR_HOST)
    // A channel that is not a number shows as 0, as a GPU writes it to an 8-bit picture.
    bvec4 notANumber = greaterThan(floatBitsToUint(isfFragColor) & uvec4(0x7fffffffu), uvec4(0x7f800000u));
    fragColor = isfPremultiplied(clamp(mix(isfFragColor, vec4(0.0), notANumber), 0.0, 1.0));
#else
    fragColor = isfFragColor;
#endif
}
