// Debris drawing: the screen square each instance of the accumulation covers. Shared by the
// pieces' vertex shader and the tile mask's, so the mask always covers what the pieces draw.
// Composed after debris_look.

const int kInstanceCount = 2 * kPieceCount;  // 96 reach squares, then 96 shadow footprints

// How far from its centre a piece's cover can reach 0.001 (below which pieceLook draws
// nothing), in the piece's own units l = rotated dp / sz, with flutter and blur undone; 0 when
// the shape gives no bound and the reach alone bounds it. Every later step of pieceLook only
// scales the cover down (depth, fade), so these bounds hold for the finished cover.
float coverRadius(PieceFrame f)
{
    if (mQuant > 0.5) return 0.0;  // the grid moves the centre off cp
    float shape;
    if (mShape == 0) shape = 0.94;       // rr <= 0.72 + 0.14 + 0.08 in lf, and |l| <= |lf|
    else if (mShape == 1) shape = 0.82;  // 0.82 rp, rp <= 1
    else if (mShape == 2) shape = 1.09;  // |lf.y| <= 1 and |lf.x| < 0.42
    else if (mShape == 7) shape = 1.0;   // 1 - smoothstep(0.7, 1, |l|)
    else return 0.0;
    // At the end of life the blob adds at most 0.294 x 0.35 x 0.85 exp(-1.6 rb^2) outside the
    // shape (0.294 the most of endB (1 - 0.85 endB)), below 0.001 beyond rb = 1.672.
    return f.endB > 0.0 ? max(shape, 1.68) : shape;
}

// Instance i < 96 is piece i's reach square, narrowed to where its shape can cover; instance
// 96 + i is piece i's contact-shadow footprint on the floor, cut where the shadow falls below
// 0.5/255. lo and hi are its corners in P space; false when it draws nothing this frame (a dead
// piece, a shadow too faint).
bool instanceSquare(int instance, Projected p, PieceFrame f, out vec2 lo, out vec2 hi)
{
    float life = f.life;
    bool visible;
    if (instance < kPieceCount) {
        visible = life > 0.0;
        lo = p.cp - vec2(p.ext);
        hi = p.cp + vec2(p.ext);
        float radius = coverRadius(f);
        if (radius > 0.0) {
            // dp = P - cp - flutter, shortened along the travel by 1 / (1 + blurLen), has
            // |dp| <= radius x sz wherever the piece covers; a hundredth more for rounding.
            float reach = radius * f.sz * (1.0 + max(f.blurLen, 0.0)) * 1.01;
            vec2 centre = p.cp + f.flutter;
            lo = max(lo, centre - vec2(reach));
            hi = min(hi, centre + vec2(reach));
        }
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
