/*{
    "DESCRIPTION": "Names the framework's own text uses: a point2D called offset, PI and TAU of its own",
    "ISFVSN": "2",
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "offset", "TYPE": "point2D", "DEFAULT": [0.0, 0.0]},
        {"NAME": "angle", "TYPE": "float"}
    ]
}*/
#define PI 3.14159
const float TAU = 2.0 * PI;

void main()
{
    vec2 coordinate = isf_FragNormCoord + offset * 0.1 * sin(angle * TAU);
    gl_FragColor = IMG_NORM_PIXEL(inputImage, coordinate);
}
