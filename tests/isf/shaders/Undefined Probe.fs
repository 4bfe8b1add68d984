/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test generator: built-ins at the arguments where GLSL leaves their result undefined, one case per pair of columns, and a few defined ones beside them",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "k", "TYPE": "float", "DEFAULT": 1.0, "MIN": 0.0, "MAX": 2.0}
    ]
}*/

// Every argument is scaled by the input k (1), so no compiler folds a case into a constant.
float value(int i)
{
    if (i == 0) return pow(-1.5 * k, 3.0 * k);
    if (i == 1) return pow(-1.5 * k, 2.0 * k);
    if (i == 2) return pow(-1.5 * k, 0.5 * k);
    if (i == 3) return pow(0.0 * k, 0.0 * k);
    if (i == 4) return pow(0.0 * k, -1.0 * k);
    if (i == 5) return pow(2.0 * k, 0.5 * k);
    if (i == 6) return smoothstep(0.5 * k, 0.5 * k, 0.5 * k);
    if (i == 7) return smoothstep(0.5 * k, 0.5 * k, 0.7 * k);
    if (i == 8) return smoothstep(0.5 * k, 0.5 * k, 0.3 * k);
    if (i == 9) return smoothstep(0.7 * k, 0.3 * k, 0.4 * k);
    if (i == 10) return smoothstep(0.0, 1.0 * k, 0.25 * k);
    if (i == 11) return atan(0.0 * k, 0.0 * k);
    if (i == 12) return atan(1.0 * k, -1.0 * k);
    if (i == 13) return log(0.0 * k);
    if (i == 14) return log(-1.0 * k);
    if (i == 15) return log2(-2.0 * k);
    if (i == 16) return sqrt(-1.0 * k);
    if (i == 17) return inversesqrt(0.0 * k);
    if (i == 18) return inversesqrt(-1.0 * k);
    if (i == 19) return acos(1.0001 * k);
    if (i == 20) return asin(-1.0001 * k);
    if (i == 21) return clamp(0.5 * k, 0.7 * k, 0.3 * k);
    if (i == 22) return normalize(vec2(0.0 * k)).x;
    if (i == 23) return mod(1.0 * k, 0.0 * k);
    if (i == 24) return mod(-1.0 * k, 3.0 * k);
    if (i == 25) return round(2.5 * k);
    if (i == 26) return pow(vec2(-2.0 * k), vec2(3.0 * k)).y;
    if (i == 27) return smoothstep(0.5 * k, 0.5 * k, vec3(0.7 * k)).z;
    if (i == 28) return clamp(vec2(0.5 * k), 0.7 * k, 0.3 * k).y;
    return 0.0;
}

// Red: not a number; green: +infinity 1, -infinity 0.5; blue: a finite value v as v / 8 + 0.5.
void main()
{
    float v = value(int(gl_FragCoord.x / 2.0));
    bool notANumber = !(v < 0.0 || v >= 0.0);
    float infinite = v > 3.0e38 ? 1.0 : (v < -3.0e38 ? 0.5 : 0.0);
    float finite = notANumber || infinite > 0.0 ? 0.0 : clamp(v / 8.0 + 0.5, 0.0, 1.0);
    gl_FragColor = vec4(notANumber ? 1.0 : 0.0, infinite, finite, 1.0);
}
