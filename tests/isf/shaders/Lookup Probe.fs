/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test generator that reads an optional image",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [{"NAME": "lookupImage", "TYPE": "image"}]
}*/

void main()
{
    vec4 looked = IMG_NORM_PIXEL(lookupImage, isf_FragNormCoord.yx);
    gl_FragColor = vec4(looked.rgb, 0.5 + 0.5 * looked.a);
}
