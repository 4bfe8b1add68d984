// Debris drawing, the finished frame over the tiles some piece may reach: the effect's output
// (scaled up by linear filtering) composited with the accumulated pieces. No blending.
uniform sampler2D frontTex;
uniform sampler2D behindTex;
uniform sampler2D frontGlowTex;
uniform sampler2D behindGlowShadowTex;
uniform ivec2 viewportOrigin;  // the accumulation targets start at the host viewport's corner
in vec2 uv;
out vec4 fragColor;

void main()
{
    vec4 f = texture(fxTex, uv);
    ivec2 texel = ivec2(gl_FragCoord.xy) - viewportOrigin;
    vec4 behindGlowShadow = texelFetch(behindGlowShadowTex, texel, 0);
    fragColor = debrisComposite(f, texelFetch(frontTex, texel, 0), texelFetch(behindTex, texel, 0),
                                texelFetch(frontGlowTex, texel, 0).rgb, behindGlowShadow.rgb, behindGlowShadow.a);
}
