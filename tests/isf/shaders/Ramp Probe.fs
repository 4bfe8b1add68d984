/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test generator: a coordinate ramp at half alpha; white for one frame per flash",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "speed", "TYPE": "float", "MIN": 0.0, "MAX": 4.0, "DEFAULT": 1.0},
        {"NAME": "flash", "TYPE": "event"}
    ]
}*/

void main()
{
    if (flash)
        gl_FragColor = vec4(1.0);
    else
        gl_FragColor = vec4(isf_FragNormCoord, fract(TIME * speed), 0.5);
}
