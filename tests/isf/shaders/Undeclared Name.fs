/*{
    "ISFVSN": "2",
    "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}]
}*/
void main()
{
    vec4 c = IMG_THIS_PIXEL(inputImage);
    // the next line, line 9 of the file, names something undeclared
    gl_FragColor = c * brightnessThatDoesNotExist;
}
