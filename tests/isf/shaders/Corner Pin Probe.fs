/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter with a vertex shader that pins the top-right corner of the quad elsewhere",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"}
    ]
}*/

void main()
{
    gl_FragColor = vec4(isf_FragNormCoord, gl_FragCoord.x / 64.0, gl_FragCoord.y / 48.0);
}
