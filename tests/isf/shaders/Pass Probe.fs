/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter: two targets, one of a divided size and float, read by the last pass",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "divisor", "TYPE": "float", "MIN": 1.0, "MAX": 4.0, "DEFAULT": 2.0}
    ],
    "PASSES": [
        {"TARGET": "small", "WIDTH": "floor($WIDTH / divisor)", "HEIGHT": "floor($HEIGHT / divisor)", "FLOAT": true},
        {"TARGET": "plain"},
        {}
    ]
}*/

void main()
{
    if (PASSINDEX == 0) {
        gl_FragColor = vec4(RENDERSIZE / 100.0, 3.0, 0.0);
    } else if (PASSINDEX == 1) {
        gl_FragColor = IMG_THIS_PIXEL(inputImage);
    } else if (isf_FragNormCoord.x < 0.5) {
        vec4 part = IMG_NORM_PIXEL(small, isf_FragNormCoord);
        gl_FragColor = vec4(part.xy, part.z / 4.0, 1.0 - IMG_SIZE(small).x / 100.0);
    } else {
        gl_FragColor = IMG_THIS_PIXEL(plain);
    }
}
