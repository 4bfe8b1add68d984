// TEST ONLY: the debris drawing as one per-pixel program, in its plainest form: for every
// pixel of the host viewport, all 96 pieces in index order, each tested for its shadow and its
// reach, layered and summed in registers, then composited. The production path draws the same
// picture as geometry (debris/debris_render.cpp); tests and the benchmark compare the two.
in vec2 uv;
out vec4 fragColor;

void main()
{
    vec4 f = texture(fxTex, uv);
    vec2 P = vec2(uv.x * aspect, uv.y);
    vec4 front = vec4(0.0), back = vec4(0.0);
    vec3 glowF = vec3(0.0), glowB = vec3(0.0);
    float floorShadow = 0.0;
    for (int i = 0; i < kPieceCount; ++i) {
        Projected p = projectPiece(i);
        floorShadow = max(floorShadow, pieceShadow(i, p, uv, P));
        vec2 dp0 = P - p.cp;
        if (dot(dp0, dp0) > p.ext * p.ext) continue;  // out of reach: three reads and a test
        vec4 c;
        vec3 glow;
        bool inFront;
        if (!pieceLook(i, pieceFrame(i, p), uv, P, c, glow, inFront)) continue;
        if (inFront) {
            glowF += glow;
            front = c + front * (1.0 - c.a);
        } else {
            glowB += glow;
            back = c + back * (1.0 - c.a);
        }
    }
    fragColor = debrisComposite(f, front, back, glowF, glowB, floorShadow);
}
