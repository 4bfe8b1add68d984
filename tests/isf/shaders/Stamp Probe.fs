/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter with an imported 2x2 picture: the left half shows its top-left texel, the right half its bottom-right one",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"}
    ],
    "IMPORTED": {
        "corners": {"PATH": "corners.png"}
    }
}*/

void main()
{
    if (isf_FragNormCoord.x < 0.5)
        gl_FragColor = IMG_NORM_PIXEL(corners, vec2(0.25, 0.75));
    else
        gl_FragColor = IMG_NORM_PIXEL(corners, vec2(0.75, 0.25));
}
