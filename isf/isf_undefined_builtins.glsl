// ---------------------------------------------------------------- ISF built-ins with pinned results
// The shader's calls of built-ins whose result GLSL leaves undefined for some arguments are
// renamed to these. Defined arguments give the built-in's own result; each undefined case gives
// one result on every driver (docs/isf.md lists them with their reasons): GLSL's formula
// in IEEE arithmetic, where a NaN met by min, max or clamp gives the other operand, except that
// pow of a negative base and a whole exponent is the signed power and pow(0, 0) is 1. With
// ISF_UNDEFINED_AS_REFERENCE defined they give what the reference renderer gives instead (pow
// and log of a negative number as of its magnitude, pow(0, y < 0) as 2^(-127 y)), for
// comparisons only.
float isfNaN() { return uintBitsToFloat(0x7fc00000u); }
float isfInfinity() { return uintBitsToFloat(0x7f800000u); }

float isfPow(float x, float y)
{
    float power = pow(abs(x), y);
#if defined(ISF_UNDEFINED_AS_REFERENCE)
    // exp2(y * log2(abs(x))) with log2(0) read as -127.
    float atZero = y > 0.0 ? 0.0 : exp2(-127.0 * y);
    float negative = power;
#else
    float atZero = y > 0.0 ? 0.0 : (y == 0.0 ? 1.0 : isfInfinity());
    float negative = floor(y) == y ? (mod(y, 2.0) == 0.0 ? power : -power) : isfNaN();
#endif
    return x > 0.0 ? power : (x == 0.0 ? atZero : negative);
}

// Equal edges: a step at the edge, 0 up to it and 1 past it (the formula's +-infinity, and its
// NaN at the edge, clamped); falling edges: the formula, which shaders use for a falling curve.
float isfSmoothstep(float edge0, float edge1, float x)
{
    float t = clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    float falling = t * t * (3.0 - 2.0 * t);
    return edge0 < edge1 ? smoothstep(edge0, edge1, x) : (edge0 == edge1 ? (x > edge0 ? 1.0 : 0.0) : falling);
}

float isfAtan(float y, float x) { return x == 0.0 && y == 0.0 ? 0.0 : atan(y, x); }

float isfLog(float x)
{
#if defined(ISF_UNDEFINED_AS_REFERENCE)
    float negative = log(-x);
#else
    float negative = isfNaN();
#endif
    return x > 0.0 ? log(x) : (x == 0.0 ? -isfInfinity() : negative);
}
float isfLog2(float x)
{
#if defined(ISF_UNDEFINED_AS_REFERENCE)
    float negative = log2(-x);
#else
    float negative = isfNaN();
#endif
    return x > 0.0 ? log2(x) : (x == 0.0 ? -isfInfinity() : negative);
}
float isfSqrt(float x) { return x >= 0.0 ? sqrt(x) : isfNaN(); }
float isfInversesqrt(float x) { return x > 0.0 ? inversesqrt(x) : (x == 0.0 ? isfInfinity() : isfNaN()); }
float isfAsin(float x) { return abs(x) <= 1.0 ? asin(x) : isfNaN(); }
float isfAcos(float x) { return abs(x) <= 1.0 ? acos(x) : isfNaN(); }
float isfAcosh(float x) { return x >= 1.0 ? acosh(x) : isfNaN(); }
float isfAtanh(float x) { return abs(x) < 1.0 ? atanh(x) : (abs(x) == 1.0 ? sign(x) * isfInfinity() : isfNaN()); }
float isfMod(float x, float y) { return y != 0.0 ? mod(x, y) : isfNaN(); }

// Component by component for the vector forms; atan and smoothstep also take the forms GLSL
// gives them (one argument; scalar edges), mod a scalar divisor, clamp scalar bounds.
vec2 isfPow(vec2 x, vec2 y) { return vec2(isfPow(x.x, y.x), isfPow(x.y, y.y)); }
vec3 isfPow(vec3 x, vec3 y) { return vec3(isfPow(x.x, y.x), isfPow(x.y, y.y), isfPow(x.z, y.z)); }
vec4 isfPow(vec4 x, vec4 y) { return vec4(isfPow(x.x, y.x), isfPow(x.y, y.y), isfPow(x.z, y.z), isfPow(x.w, y.w)); }
vec2 isfAtan(vec2 x, vec2 y) { return vec2(isfAtan(x.x, y.x), isfAtan(x.y, y.y)); }
vec3 isfAtan(vec3 x, vec3 y) { return vec3(isfAtan(x.x, y.x), isfAtan(x.y, y.y), isfAtan(x.z, y.z)); }
vec4 isfAtan(vec4 x, vec4 y) { return vec4(isfAtan(x.x, y.x), isfAtan(x.y, y.y), isfAtan(x.z, y.z), isfAtan(x.w, y.w)); }
vec2 isfMod(vec2 x, vec2 y) { return vec2(isfMod(x.x, y.x), isfMod(x.y, y.y)); }
vec3 isfMod(vec3 x, vec3 y) { return vec3(isfMod(x.x, y.x), isfMod(x.y, y.y), isfMod(x.z, y.z)); }
vec4 isfMod(vec4 x, vec4 y) { return vec4(isfMod(x.x, y.x), isfMod(x.y, y.y), isfMod(x.z, y.z), isfMod(x.w, y.w)); }
vec2 isfLog(vec2 x) { return vec2(isfLog(x.x), isfLog(x.y)); }
vec3 isfLog(vec3 x) { return vec3(isfLog(x.x), isfLog(x.y), isfLog(x.z)); }
vec4 isfLog(vec4 x) { return vec4(isfLog(x.x), isfLog(x.y), isfLog(x.z), isfLog(x.w)); }
vec2 isfLog2(vec2 x) { return vec2(isfLog2(x.x), isfLog2(x.y)); }
vec3 isfLog2(vec3 x) { return vec3(isfLog2(x.x), isfLog2(x.y), isfLog2(x.z)); }
vec4 isfLog2(vec4 x) { return vec4(isfLog2(x.x), isfLog2(x.y), isfLog2(x.z), isfLog2(x.w)); }
vec2 isfSqrt(vec2 x) { return vec2(isfSqrt(x.x), isfSqrt(x.y)); }
vec3 isfSqrt(vec3 x) { return vec3(isfSqrt(x.x), isfSqrt(x.y), isfSqrt(x.z)); }
vec4 isfSqrt(vec4 x) { return vec4(isfSqrt(x.x), isfSqrt(x.y), isfSqrt(x.z), isfSqrt(x.w)); }
vec2 isfInversesqrt(vec2 x) { return vec2(isfInversesqrt(x.x), isfInversesqrt(x.y)); }
vec3 isfInversesqrt(vec3 x) { return vec3(isfInversesqrt(x.x), isfInversesqrt(x.y), isfInversesqrt(x.z)); }
vec4 isfInversesqrt(vec4 x) { return vec4(isfInversesqrt(x.x), isfInversesqrt(x.y), isfInversesqrt(x.z), isfInversesqrt(x.w)); }
vec2 isfAsin(vec2 x) { return vec2(isfAsin(x.x), isfAsin(x.y)); }
vec3 isfAsin(vec3 x) { return vec3(isfAsin(x.x), isfAsin(x.y), isfAsin(x.z)); }
vec4 isfAsin(vec4 x) { return vec4(isfAsin(x.x), isfAsin(x.y), isfAsin(x.z), isfAsin(x.w)); }
vec2 isfAcos(vec2 x) { return vec2(isfAcos(x.x), isfAcos(x.y)); }
vec3 isfAcos(vec3 x) { return vec3(isfAcos(x.x), isfAcos(x.y), isfAcos(x.z)); }
vec4 isfAcos(vec4 x) { return vec4(isfAcos(x.x), isfAcos(x.y), isfAcos(x.z), isfAcos(x.w)); }
vec2 isfAcosh(vec2 x) { return vec2(isfAcosh(x.x), isfAcosh(x.y)); }
vec3 isfAcosh(vec3 x) { return vec3(isfAcosh(x.x), isfAcosh(x.y), isfAcosh(x.z)); }
vec4 isfAcosh(vec4 x) { return vec4(isfAcosh(x.x), isfAcosh(x.y), isfAcosh(x.z), isfAcosh(x.w)); }
vec2 isfAtanh(vec2 x) { return vec2(isfAtanh(x.x), isfAtanh(x.y)); }
vec3 isfAtanh(vec3 x) { return vec3(isfAtanh(x.x), isfAtanh(x.y), isfAtanh(x.z)); }
vec4 isfAtanh(vec4 x) { return vec4(isfAtanh(x.x), isfAtanh(x.y), isfAtanh(x.z), isfAtanh(x.w)); }
float isfAtan(float x) { return atan(x); }
float isfNormalize(float v) { return v != 0.0 ? normalize(v) : isfNaN(); }
vec2 isfAtan(vec2 x) { return atan(x); }
vec2 isfMod(vec2 x, float y) { return isfMod(x, vec2(y)); }
vec2 isfSmoothstep(vec2 e0, vec2 e1, vec2 x)
{
    return vec2(isfSmoothstep(e0.x, e1.x, x.x), isfSmoothstep(e0.y, e1.y, x.y));
}
vec2 isfSmoothstep(float e0, float e1, vec2 x) { return isfSmoothstep(vec2(e0), vec2(e1), x); }
vec2 isfNormalize(vec2 v) { return dot(v, v) > 0.0 ? normalize(v) : vec2(isfNaN()); }
vec3 isfAtan(vec3 x) { return atan(x); }
vec3 isfMod(vec3 x, float y) { return isfMod(x, vec3(y)); }
vec3 isfSmoothstep(vec3 e0, vec3 e1, vec3 x)
{
    return vec3(isfSmoothstep(e0.x, e1.x, x.x), isfSmoothstep(e0.y, e1.y, x.y), isfSmoothstep(e0.z, e1.z, x.z));
}
vec3 isfSmoothstep(float e0, float e1, vec3 x) { return isfSmoothstep(vec3(e0), vec3(e1), x); }
vec3 isfNormalize(vec3 v) { return dot(v, v) > 0.0 ? normalize(v) : vec3(isfNaN()); }
vec4 isfAtan(vec4 x) { return atan(x); }
vec4 isfMod(vec4 x, float y) { return isfMod(x, vec4(y)); }
vec4 isfSmoothstep(vec4 e0, vec4 e1, vec4 x)
{
    return vec4(isfSmoothstep(e0.x, e1.x, x.x), isfSmoothstep(e0.y, e1.y, x.y), isfSmoothstep(e0.z, e1.z, x.z), isfSmoothstep(e0.w, e1.w, x.w));
}
vec4 isfSmoothstep(float e0, float e1, vec4 x) { return isfSmoothstep(vec4(e0), vec4(e1), x); }
vec4 isfNormalize(vec4 v) { return dot(v, v) > 0.0 ? normalize(v) : vec4(isfNaN()); }

// clamp with its bounds the wrong way round: min(max(x, low), high), as GLSL defines it (some
// hardware takes the median of the three instead); for every type clamp takes.
float isfClamp(float x, float low, float high) { return min(max(x, low), high); }
vec2 isfClamp(vec2 x, vec2 low, vec2 high) { return min(max(x, low), high); }
vec2 isfClamp(vec2 x, float low, float high) { return min(max(x, low), high); }
vec3 isfClamp(vec3 x, vec3 low, vec3 high) { return min(max(x, low), high); }
vec3 isfClamp(vec3 x, float low, float high) { return min(max(x, low), high); }
vec4 isfClamp(vec4 x, vec4 low, vec4 high) { return min(max(x, low), high); }
vec4 isfClamp(vec4 x, float low, float high) { return min(max(x, low), high); }
int isfClamp(int x, int low, int high) { return min(max(x, low), high); }
ivec2 isfClamp(ivec2 x, ivec2 low, ivec2 high) { return min(max(x, low), high); }
ivec2 isfClamp(ivec2 x, int low, int high) { return min(max(x, low), high); }
ivec3 isfClamp(ivec3 x, ivec3 low, ivec3 high) { return min(max(x, low), high); }
ivec3 isfClamp(ivec3 x, int low, int high) { return min(max(x, low), high); }
ivec4 isfClamp(ivec4 x, ivec4 low, ivec4 high) { return min(max(x, low), high); }
ivec4 isfClamp(ivec4 x, int low, int high) { return min(max(x, low), high); }
uint isfClamp(uint x, uint low, uint high) { return min(max(x, low), high); }
uvec2 isfClamp(uvec2 x, uvec2 low, uvec2 high) { return min(max(x, low), high); }
uvec2 isfClamp(uvec2 x, uint low, uint high) { return min(max(x, low), high); }
uvec3 isfClamp(uvec3 x, uvec3 low, uvec3 high) { return min(max(x, low), high); }
uvec3 isfClamp(uvec3 x, uint low, uint high) { return min(max(x, low), high); }
uvec4 isfClamp(uvec4 x, uvec4 low, uvec4 high) { return min(max(x, low), high); }
uvec4 isfClamp(uvec4 x, uint low, uint high) { return min(max(x, low), high); }

// round of a half: to the even neighbour, as GPUs round.
float isfRound(float x) { return roundEven(x); }
vec2 isfRound(vec2 x) { return roundEven(x); }
vec3 isfRound(vec3 x) { return roundEven(x); }
vec4 isfRound(vec4 x) { return roundEven(x); }
