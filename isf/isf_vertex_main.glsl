// ---------------------------------------------------------------- ISF vertex main
void main()
{
    isfMain();
    // isf_FragNormCoord is ISF's varying: what the shader left in it reaches the fragment.
    i_uv = isf_FragNormCoord * maxUV;
}
