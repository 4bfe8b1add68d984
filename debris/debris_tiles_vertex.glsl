// Debris drawing over tiles: one instanced draw of a square per tile of tileSize x tileSize
// pixels; a tile is drawn when the tile mask marks it as the draw selects (tileSelect
// kTilesMarked, kTilesUnmarked or kTilesAll). Tiles not drawn collapse to nothing, and their
// fragments cost nothing. uv runs over the target as the full-screen quad's would.
uniform sampler2D tileMask;  // one texel per tile, r 1 where some piece may draw
uniform vec2 targetSize;     // the target drawn into (the host viewport, or the accumulation), in pixels
uniform float tileSize;      // pixels per tile side
uniform int tileSelect;
out vec2 uv;

void main()
{
    int columns = int(ceil(targetSize.x / tileSize));
    ivec2 tile = ivec2(gl_InstanceID % columns, gl_InstanceID / columns);
    bool marked = texelFetch(tileMask, tile, 0).r > 0.5;
    bool drawn = tileSelect == kTilesAll || marked == (tileSelect == kTilesMarked);
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 pixel = min((vec2(tile) + corner) * tileSize, targetSize);
    uv = pixel / targetSize;
    gl_Position = drawn ? vec4(uv * 2.0 - 1.0, 0.0, 1.0) : vec4(-2.0, -2.0, 0.0, 1.0);
}
