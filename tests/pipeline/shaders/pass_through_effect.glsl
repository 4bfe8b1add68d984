// Test effect: the input, unchanged. It handles inertia itself (by ignoring it), so the
// framework adds no displacement.
void main()
{
    fragColor = srcPM(i_uv / maxUV);
}
