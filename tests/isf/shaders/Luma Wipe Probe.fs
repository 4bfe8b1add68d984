/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test transition with a third image: where its luma is below progress the end shows",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "startImage", "TYPE": "image"},
        {"NAME": "endImage", "TYPE": "image"},
        {"NAME": "luma", "TYPE": "image"},
        {"NAME": "progress", "TYPE": "float", "DEFAULT": 0.5}
    ]
}*/

void main()
{
    float level = IMG_THIS_PIXEL(luma).r;
    gl_FragColor = level < progress ? IMG_THIS_PIXEL(endImage) : IMG_THIS_PIXEL(startImage);
}
