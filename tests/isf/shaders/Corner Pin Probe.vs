// The corner at (+1, +1) moves to (0.2, 0.6); the other three stay.
void main()
{
    isf_vertShaderInit();
    vec4 position = gl_Position;
    if (position.x > 0.0 && position.y > 0.0) gl_Position.xy = vec2(0.2, 0.6);
}
