// Debris drawing: where a piece is on screen. Shared by the pieces' vertex and fragment shaders
// (and the per-pixel reference of the tests), so the reach they use is the same number.
uniform sampler2D s0Tex;  // pos, vel
uniform sampler2D s1Tex;  // life, grav, ang, spin
uniform sampler2D s2Tex;  // size, sd, spawned, lifeS
uniform sampler2D s3Tex;  // z, vz, tilt, tspd
uniform float aspect;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;

const float DCAM = 2.0;  // camera distance from the performer's plane, in frame heights

struct Projected {
    vec2 pos;   // uv
    vec2 vel;   // uv per second
    vec2 cp;    // projected centre, P space
    vec2 vP;    // projected velocity, P space
    float spd;
    float sz0;  // projected size
    float ext;  // reach: the piece draws nothing farther than this from cp
    float persp;
};

vec4 pieceState(sampler2D stage, int i) { return texelFetch(stage, ivec2(i, 0), 0); }

Projected projectPiece(int i)
{
    vec4 s0 = pieceState(s0Tex, i);
    float size = pieceState(s2Tex, i).x;
    float z = pieceState(s3Tex, i).x;
    Projected p;
    p.pos = s0.xy;
    p.vel = s0.zw;
    vec2 C = vec2(aspect * 0.5, 0.5);
    p.persp = DCAM / max(DCAM + z, 0.35);
    p.cp = C + (vec2(s0.x * aspect, s0.y) - C) * p.persp;
    p.vP = vec2(s0.z * aspect, s0.w) * p.persp;
    p.spd = length(p.vP);
    p.sz0 = size * p.persp;
    p.ext = p.sz0 * (1.0 + mStretch * p.spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + p.spd * lastDt * 1.5;
    return p;
}

// The contact shadow of piece i at P (only in the bottom 8% of the frame, near the floor).
float pieceShadow(int i, Projected p, vec2 uv, vec2 P)
{
    float hgt = p.pos.y - 0.03;
    if (!(hgt < 0.2 && uv.y < 0.08)) return 0.0;
    float alive = pieceState(s1Tex, i).x >= 0.001 ? 1.0 : 0.0;
    vec2 sp = vec2(P.x - p.cp.x, (P.y - 0.03) * 5.0);
    return exp(-dot(sp, sp) / max(2.0 * p.sz0 * p.sz0, 0.000001)) * exp(-max(hgt, 0.0) * 12.0) * alive * 0.5;
}
