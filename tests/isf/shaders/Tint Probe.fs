/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter: tints the input, or shows its coordinate or one sampled point",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "amount", "TYPE": "float", "MIN": 0.0, "MAX": 2.0, "DEFAULT": 0.5},
        {"NAME": "tint", "TYPE": "color", "DEFAULT": [1.0, 0.5, 0.25, 1.0]},
        {"NAME": "invert", "TYPE": "bool", "DEFAULT": false},
        {"NAME": "mode", "TYPE": "long", "VALUES": [0, 5, 7], "LABELS": ["Tint", "Coordinate", "Point"], "DEFAULT": 0},
        {"NAME": "center", "TYPE": "point2D", "MIN": [0.0, 0.0], "MAX": [1.0, 1.0], "DEFAULT": [0.25, 0.75]},
        {"NAME": "level", "TYPE": "float", "MIN": 0.0, "MAX": 4.0}
    ]
}*/

void main()
{
    vec4 source = IMG_THIS_PIXEL(inputImage);
    vec4 color;
    if (mode == 5) {
        color = vec4(isf_FragNormCoord, level / 4.0, 1.0);
    } else if (mode == 7) {
        color = IMG_NORM_PIXEL(inputImage, center);
    } else {
        vec3 tinted = mix(source.rgb, tint.rgb, clamp(amount, 0.0, 1.0));
        if (invert)
            tinted = 1.0 - tinted;
        color = vec4(tinted, source.a);
    }
    gl_FragColor = color;
}
