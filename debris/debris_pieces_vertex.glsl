// Debris drawing, accumulation: one instanced draw of 2 x 96 squares (debris_bounds: what each
// instance is). A piece's look is drawn nowhere else than in its reach square. Dead pieces
// collapse to nothing. Corners come from gl_VertexID (a four-vertex strip), so no vertex buffer
// is needed.
uniform vec2 targetSize;  // the accumulation targets, in pixels
flat out int pieceIndex;
flat out int shadowInstance;
flat out PieceFrame frame;  // the per-piece part of the look, computed once here

void main()
{
    int i = gl_InstanceID % kPieceCount;
    pieceIndex = i;
    shadowInstance = gl_InstanceID >= kPieceCount ? 1 : 0;
    Projected p = projectPiece(i);
    frame = pieceFrame(i, p);
    vec2 lo, hi;
    bool visible = instanceSquare(gl_InstanceID, p, frame, lo, hi);
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 q = squareCorner(lo, hi, corner, vec2(1.5), targetSize);
    gl_Position = visible ? vec4(q * 2.0 - 1.0, 0.0, 1.0) : vec4(-2.0, -2.0, 0.0, 1.0);
}
