/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter that reads its input only at each pixel and cuts it into seven levels",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}]
}*/

void main()
{
    vec4 color = IMG_THIS_PIXEL(inputImage);
    gl_FragColor = vec4(floor(color.rgb * 7.0) / 7.0, color.a);
}
