// Debris drawing, the finished frame where no piece reaches: the effect's output (scaled up by
// linear filtering) as the composite gives it with nothing accumulated. No blending.
in vec2 uv;
out vec4 fragColor;

void main()
{
    fragColor = debrisComposite(texture(fxTex, uv), vec4(0.0), vec4(0.0), vec3(0.0), vec3(0.0), 0.0);
}
