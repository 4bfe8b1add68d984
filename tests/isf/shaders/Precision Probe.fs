/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter: a value between two 8-bit steps and two out of 0..1, written to a plain target and to a FLOAT one",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}],
    "PASSES": [{"TARGET": "plain"}, {"TARGET": "wide", "FLOAT": true}, {}]
}*/

void main()
{
    if (PASSINDEX < 2) {
        gl_FragColor = vec4(1.3 / 255.0, -0.25, 1.5, 1.0);
    } else {
        vec4 stored = isf_FragNormCoord.x < 0.5 ? IMG_THIS_PIXEL(plain) : IMG_THIS_PIXEL(wide);
        gl_FragColor = vec4(stored.r * 100.0, stored.g + 0.5, stored.b * 0.5, 1.0);
    }
}
