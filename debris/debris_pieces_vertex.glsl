// Debris drawing, accumulation: one instanced draw of 2 x 96 squares. Instance i < 96 is piece i's
// reach square (its look is drawn nowhere else); instance 96 + i is piece i's contact-shadow
// footprint on the floor, cut where the shadow falls below 0.5/255. Dead pieces collapse to
// nothing. Corners come from gl_VertexID (a four-vertex strip), so no vertex buffer is needed.
uniform vec2 targetSize;  // the accumulation targets, in pixels
flat out int pieceIndex;
flat out int shadowInstance;
flat out PieceFrame frame;  // the per-piece part of the look, computed once here

void main()
{
    int i = gl_InstanceID % kPieceCount;
    bool shadow = gl_InstanceID >= kPieceCount;
    pieceIndex = i;
    shadowInstance = shadow ? 1 : 0;
    Projected p = projectPiece(i);
    frame = pieceFrame(i, p);
    float life = frame.life;

    vec2 lo, hi;
    bool visible;
    if (!shadow) {
        visible = life > 0.0;
        lo = p.cp - vec2(p.ext);
        hi = p.cp + vec2(p.ext);
    } else {
        // pieceShadow is A * exp(-|sp|^2 / s2) with sp = (dx, 5 dy); it reaches 0.5/255 where
        // |sp|^2 = s2 * ln(A * 510).
        float hgt = p.pos.y - 0.03;
        float A = exp(-max(hgt, 0.0) * 12.0) * 0.5;
        float reach = log(A * 510.0);
        visible = life >= 0.001 && hgt < 0.2 && reach > 0.0;
        float hx = sqrt(max(2.0 * p.sz0 * p.sz0, 0.000001) * max(reach, 0.0));
        lo = vec2(p.cp.x - hx, 0.03 - hx / 5.0);
        hi = vec2(p.cp.x + hx, min(0.03 + hx / 5.0, 0.08));
    }
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    // One and a half pixels of margin, so every pixel centre inside the square is covered.
    vec2 margin = 1.5 / targetSize;
    vec2 q = mix(vec2(lo.x / aspect, lo.y) - margin, vec2(hi.x / aspect, hi.y) + margin, corner);
    gl_Position = visible && hi.x > lo.x && hi.y > lo.y ? vec4(q * 2.0 - 1.0, 0.0, 1.0) : vec4(-2.0, -2.0, 0.0, 1.0);
}
