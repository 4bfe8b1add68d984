/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter in GLSL 1.x: locals and parameters named like built-ins beside calls of those built-ins, and return values a GLSL 1.x compiler converts",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"}
    ]
}*/

float zero() { return 0; }
float half(int n) { return n / 2; }
float wrap(float x, float mod) { return x - mod * floor(x / mod); }
float steps(float x) { return mod(x, 0.25); }

void main()
{
    float distance = distance(isf_FragNormCoord, vec2(0.5));
    float sqrt = sqrt(distance);
    gl_FragColor = vec4(distance, wrap(isf_FragNormCoord.x * 3.0, 1.0) + zero(), steps(isf_FragNormCoord.y) * 4.0,
                        sqrt * half(1) + 0.5);
}
