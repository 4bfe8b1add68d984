/*{
    "ISFVSN": "2",
    "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}, {"NAME": "wobble", "TYPE": "float"}]
}*/
varying vec2 shifted;
void main()
{
    gl_FragColor = IMG_NORM_PIXEL(inputImage, shifted);
}
