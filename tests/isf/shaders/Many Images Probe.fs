/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test generator: 12 passes each write a one-pixel target, the last pass reads all 12 (more images than the framework's units leave)",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [],
    "PASSES": [
        {"TARGET": "t1", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t2", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t3", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t4", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t5", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t6", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t7", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t8", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t9", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t10", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t11", "WIDTH": "1", "HEIGHT": "1"},
        {"TARGET": "t12", "WIDTH": "1", "HEIGHT": "1"},
        {}
    ]
}*/

void main()
{
    if (PASSINDEX < 12) {
        gl_FragColor = vec4(float(PASSINDEX + 1) / 255.0, 0.0, 0.0, 1.0);
        return;
    }
    float sum = IMG_NORM_PIXEL(t1, vec2(0.5)).r +
        IMG_NORM_PIXEL(t2, vec2(0.5)).r +
        IMG_NORM_PIXEL(t3, vec2(0.5)).r +
        IMG_NORM_PIXEL(t4, vec2(0.5)).r +
        IMG_NORM_PIXEL(t5, vec2(0.5)).r +
        IMG_NORM_PIXEL(t6, vec2(0.5)).r +
        IMG_NORM_PIXEL(t7, vec2(0.5)).r +
        IMG_NORM_PIXEL(t8, vec2(0.5)).r +
        IMG_NORM_PIXEL(t9, vec2(0.5)).r +
        IMG_NORM_PIXEL(t10, vec2(0.5)).r +
        IMG_NORM_PIXEL(t11, vec2(0.5)).r +
        IMG_NORM_PIXEL(t12, vec2(0.5)).r;
    gl_FragColor = vec4(sum, IMG_NORM_PIXEL(t12, vec2(0.5)).r * 16.0, IMG_NORM_PIXEL(t1, vec2(0.5)).r * 64.0, 1.0);
}
