/*{
    "ISFVSN": "2",
    "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}]
}*/
void main()
{
    gl_FragColor = IMG_THIS_PIXEL(inputImage)
        + IMG_NORM_PIXEL(noSuchImage, isf_FragNormCoord);
}
