// Debris drawing, accumulation: each fragment of a reach square adds its piece to the front or
// behind layer (premultiplied over, in piece order) and to the glow sums (added); a footprint's
// fragment raises the floor shadow (max). The blending does the sums; see debris_render.cpp.
uniform vec2 targetSize;
flat in int pieceIndex;
flat in int shadowInstance;
flat in PieceFrame frame;
layout(location = 0) out vec4 frontLayer;
layout(location = 1) out vec4 behindLayer;
layout(location = 2) out vec4 frontGlow;          // rgb glow of the front pieces
layout(location = 3) out vec4 behindGlowShadow;   // rgb glow of the pieces behind, a floor shadow

void main()
{
    vec2 uv = gl_FragCoord.xy / targetSize;
    vec2 P = vec2(uv.x * aspect, uv.y);
    frontLayer = vec4(0.0);
    behindLayer = vec4(0.0);
    frontGlow = vec4(0.0);
    behindGlowShadow = vec4(0.0);
    if (shadowInstance != 0) {
        behindGlowShadow.a = pieceShadow(pieceIndex, projectPiece(pieceIndex), uv, P);
        return;
    }
    vec4 colour;
    vec3 glow;
    bool front;
    // Outside the reach circle (the square's corners), dead, blinking off or too faint.
    if (!pieceLook(pieceIndex, frame, uv, P, colour, glow, front)) discard;
    if (front) {
        frontLayer = colour;
        frontGlow.rgb = glow;
    } else {
        behindLayer = colour;
        behindGlowShadow.rgb = glow;
    }
}
