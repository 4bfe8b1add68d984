/*{
    "ISFVSN": "2",
    "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}],
    "IMPORTED": {"stamp": {"PATH": "stamp.png"}}
}*/
void main() { gl_FragColor = IMG_THIS_PIXEL(inputImage) * IMG_NORM_PIXEL(stamp, vec2(0.5)); }
