/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter with a second image: the input's colour under the mask's alpha",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "maskImage", "TYPE": "image"}
    ]
}*/

void main()
{
    vec4 color = IMG_THIS_PIXEL(inputImage);
    gl_FragColor = vec4(color.rg, IMG_SIZE(maskImage).x / 64.0, IMG_THIS_PIXEL(maskImage).a);
}
