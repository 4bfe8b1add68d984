/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter: a persistent float accumulator and the clock",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"}
    ],
    "PASSES": [
        {"TARGET": "sum", "PERSISTENT": true, "FLOAT": true},
        {}
    ]
}*/

void main()
{
    vec4 sum = IMG_THIS_PIXEL(sum);
    if (PASSINDEX == 0) {
        gl_FragColor = sum + vec4(0.125, 0.0, 0.0, 0.0);
    } else {
        float third = isf_FragNormCoord.x < 0.5 ? TIMEDELTA : float(FRAMEINDEX) / 10.0;
        gl_FragColor = vec4(sum.r / 4.0, TIME / 10.0, third, 1.0);
    }
}
