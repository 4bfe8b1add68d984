/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter in GLSL 1.x: names GLSL 4.10 took, names the framework uses, inputs read as variables, pow with a negative base, images read between texels",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "r", "TYPE": "float", "DEFAULT": 0.25},
        {"NAME": "center", "TYPE": "point2D", "DEFAULT": [0.25, 0.5]},
        {"NAME": "time", "TYPE": "float", "DEFAULT": 0.5},
        {"NAME": "sample", "TYPE": "bool", "DEFAULT": true},
        {"NAME": "mode", "TYPE": "long", "VALUES": [0, 1, 2, 3, 4, 5], "DEFAULT": 0}
    ]
}*/

// GLSL 1.x lets a shader's own function hide a built-in of the same name.
vec4 texture(vec2 uv)
{
    return IMG_NORM_PIXEL(inputImage, uv);
}

// The framework's library has a luma and an snoise of its own, and a PI.
float luma(vec3 c) { return dot(c, vec3(0.5, 0.25, 0.25)); }
float snoise(vec2 p) { return fract(p.x * 3.0); }
#define PI 3.0

// A common public helper: the parameter shadows the point2D input of the same name.
float distance(vec2 center, vec2 pt)
{
    return pow(pow(center.x - pt.x, 2.0) + pow(center.y - pt.y, 2.0), 0.5);
}

struct Sample {
    float input;
    vec3 output;
};

float shifted = r * 2.0;  // a global initialised from an input

void main()
{
    vec4 pixel = texture(isf_FragNormCoord);
    if (mode == 0) {
        gl_FragColor = vec4(luma(pixel.rgb), pixel.r, snoise(vec2(r)), 1.0);
    } else if (mode == 1) {
        float negative = -r * 2.0;
        gl_FragColor = vec4(distance(center, isf_FragNormCoord), pow(negative, 2.0), pow(negative, 3.0) + 0.5, 1.0);
    } else if (mode == 2) {
        Sample s;
        s.input = shifted;
        s.output = vec3(time * 0.5);
        float filter = sample ? PI / 4.0 : 0.0;
        gl_FragColor = vec4(s.input, s.output.g, filter, time);
    } else if (mode == 3) {
        float column = mod(gl_FragCoord.x, 2.0) < 1.0 ? 1.0 : 0.0;
        float row = floor(mod(gl_FragCoord.y, 3.0)) / 3.0;
        bool centre = fract(gl_FragCoord.x) == 0.5 && fract(gl_FragCoord.y) == 0.5 &&
                      isf_FragNormCoord == (floor(gl_FragCoord.xy) + 0.5) / RENDERSIZE;
        gl_FragColor = vec4(column, row, centre ? 1.0 : 0.0, 1.0);
    } else if (mode == 4) {
        gl_FragColor = vec4(_inputImage_imgSize / 256.0, _inputImage_flip ? 1.0 : 0.0, _inputImage_imgRect.z);
    } else {
        // Halfway between this pixel's texel and the next one to the right.
        gl_FragColor = IMG_PIXEL(inputImage, floor(gl_FragCoord.xy) + vec2(1.0, 0.5));
    }
}
