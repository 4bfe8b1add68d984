/*{
    "DESCRIPTION": "Every input type, two passes, one persistent float target",
    "CREDIT": "ZeltoFX tests",
    "ISFVSN": "2",
    "CATEGORIES": ["Test", "Color"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "amount", "TYPE": "float", "MIN": -2.0, "MAX": 6.0, "DEFAULT": 1.5, "LABEL": "Amount"},
        {"NAME": "spread", "TYPE": "float", "MIN": 0.0, "MAX": 4.0},
        {"NAME": "invert", "TYPE": "bool", "DEFAULT": false},
        {"NAME": "flash", "TYPE": "event"},
        {"NAME": "mode", "TYPE": "long", "VALUES": [2, 5, 9], "LABELS": ["Two", "Five", "Nine"], "DEFAULT": 5},
        {"NAME": "center", "TYPE": "point2D", "MIN": [0.0, 0.0], "MAX": [1.0, 2.0], "DEFAULT": [0.25, 0.5]},
        {"NAME": "tint", "TYPE": "color", "DEFAULT": [1.0, 0.5, 0.25, 1.0]}
    ],
    "PASSES": [
        {"TARGET": "history", "PERSISTENT": true, "FLOAT": true, "WIDTH": "floor($WIDTH/4.0)", "HEIGHT": "$HEIGHT * spread"},
        {}
    ]
}*/

vec4 shade(vec2 uv)
{
    vec4 c = IMG_NORM_PIXEL(inputImage, uv);
    if (invert) c.rgb = 1.0 - c.rgb;
    if (mode == 9) c.rgb *= tint.rgb;
    return c * amount;
}

void main(void)
{
    if (PASSINDEX == 0) {
        gl_FragColor = mix(IMG_THIS_PIXEL(history), shade(isf_FragNormCoord), 0.1);
    } else {
        vec2 size = IMG_SIZE(inputImage);
        vec4 here = IMG_PIXEL(inputImage, gl_FragCoord.xy + center * size * 0.0);
        gl_FragColor = flash ? vec4(1.0) : mix(here, IMG_THIS_NORM_PIXEL(history), 0.5)
                       + vec4(TIME, TIMEDELTA, float(FRAMEINDEX), DATE.w) * 0.0 + vec4(RENDERSIZE, 0.0, 0.0) * 0.0;
    }
}
