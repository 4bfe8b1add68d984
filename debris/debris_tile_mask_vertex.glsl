// Debris drawing, the tile mask: the same 2 x 96 squares as the accumulation (debris_bounds),
// drawn into a target of one texel per tile of tileSize x tileSize pixels of the accumulation
// targets. Each square grows by half a tile and a pixel beyond the accumulation's own margin,
// so that every tile holding a pixel the accumulation may draw has its centre covered.
uniform vec2 targetSize;  // the accumulation targets, in pixels
uniform float tileSize;   // pixels per tile side
uniform vec2 maskSize;    // the mask, in tiles

void main()
{
    int i = gl_InstanceID % kPieceCount;
    Projected p = projectPiece(i);
    vec2 lo, hi;
    bool visible = instanceSquare(gl_InstanceID, p, pieceFrame(i, p), lo, hi);
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 q = squareCorner(lo, hi, corner, vec2(1.5 + 0.5 * tileSize + 1.0), targetSize);
    // From uv of the accumulation targets to the mask, which may reach past their far edges.
    vec2 m = q * targetSize / (maskSize * tileSize);
    gl_Position = visible ? vec4(m * 2.0 - 1.0, 0.0, 1.0) : vec4(-2.0, -2.0, 0.0, 1.0);
}
