/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Shows its input unchanged: lays finished pictures out on a contact sheet",
    "CATEGORIES": ["Utility"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"}
    ]
}*/

void main()
{
    gl_FragColor = IMG_THIS_PIXEL(inputImage);
}
