// ---------------------------------------------------------------- ISF vertex entry
void isf_vertShaderInit()
{
    gl_Position = vPosition;
    i_uv = vUV * maxUV;
    isf_FragNormCoord = vUV;
}
