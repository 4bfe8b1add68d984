
// ---------------------------------------------------------------- ISF effect entry
// The shader's own main runs as written. A filter with the "Person" scope shows its result on
// the subject only and the input elsewhere; "Full Frame" leaves every pixel as the shader made it.
void main()
{
    isfShaderMain();
#if ISF_FILTER == 1
    if (Scope > 0.5) {
        vec2 screenUV = fxUV0 / maxUV;
        fragColor = mix(srcPM(screenUV), fragColor, maskAt(screenUV));
    }
#endif
}
