// Debris atlas, kAtlasColumns x kAtlasRows tiles of kAtlasTileTexels a side, piece i in column
// i mod kAtlasColumns and row i div kAtlasColumns. A piece born this frame takes the picture around its birth point (a square of side
// twice its size, clamped to the picture's edge); every other tile is carried over unchanged.
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;  // the new state
uniform sampler2D s2Tex;
uniform float aspect;
in vec2 uv;
out vec4 fragColor;

void main()
{
    ivec2 tile = ivec2(floor(uv * vec2(float(kAtlasColumns), float(kAtlasRows))));
    int index = tile.y * kAtlasColumns + tile.x;
    vec4 s2 = texelFetch(s2Tex, ivec2(index, 0), 0);
    if (s2.b < 0.5) {
        fragColor = texelFetch(prevAtlas, ivec2(gl_FragCoord.xy), 0);
        return;
    }
    vec2 loc = fract(uv * vec2(float(kAtlasColumns), float(kAtlasRows))) * 2.0 - 1.0;
    vec2 birth = texelFetch(s0Tex, ivec2(index, 0), 0).xy;
    fragColor = texture(fxTex, birth + loc * s2.r * vec2(1.0 / aspect, 1.0));
}
