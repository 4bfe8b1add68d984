// Test effect: a constant colour, so that the wrapper's motion reveal shows the input only where
// the picture is still. It handles inertia itself (by ignoring it), so the framework adds no
// displacement.
void main()
{
    fragColor = vec4(0.0, 0.0, 1.0, 1.0);
}
