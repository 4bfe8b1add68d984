// Debris drawing: the screen square each instance of the accumulation covers. Shared by the
// pieces' vertex shader and the tile mask's, so the mask always covers what the pieces draw.
// Composed after debris_projection.

const int kInstanceCount = 2 * kPieceCount;  // 96 reach squares, then 96 shadow footprints

// Instance i < 96 is piece i's reach square; instance 96 + i is piece i's contact-shadow
// footprint on the floor, cut where the shadow falls below 0.5/255. lo and hi are its corners
// in P space; false when it draws nothing this frame (a dead piece, a shadow too faint).
bool instanceSquare(int instance, Projected p, float life, out vec2 lo, out vec2 hi)
{
    bool visible;
    if (instance < kPieceCount) {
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
    return visible && hi.x > lo.x && hi.y > lo.y;
}

// The corner (0 or 1 on each axis) of the square, in uv of the accumulation targets, with a
// margin in pixels of those targets: one and a half pixels are enough for every pixel centre
// inside the square to be covered.
vec2 squareCorner(vec2 lo, vec2 hi, vec2 corner, vec2 marginPixels, vec2 targetSize)
{
    vec2 margin = marginPixels / targetSize;
    return mix(vec2(lo.x / aspect, lo.y) - margin, vec2(hi.x / aspect, hi.y) + margin, corner);
}
