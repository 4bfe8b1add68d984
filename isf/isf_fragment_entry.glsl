// ---------------------------------------------------------------- ISF fragment entry
// Runs the shader's own main with ISF's view of the fragment, then hands its straight colour on:
// as written to a pass target, premultiplied (and within 0..1) from the last pass.
void main()
{
    isf_FragNormCoord = i_uv / isfCoordScale;
    isfFragCoord = vec4(isf_FragNormCoord * isfRenderSize, gl_FragCoord.zw);
    isfFragColor = vec4(0.0);
    isfMain();
    fragColor = isfPassIndex == ISF_LAST_PASS ? isfPremultiplied(clamp(isfFragColor, 0.0, 1.0)) : isfFragColor;
}
