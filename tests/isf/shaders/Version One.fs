/*{
    "DESCRIPTION": "A version-1 file: no ISFVSN, PERSISTENT_BUFFERS, vv_ names, texture2D, varying",
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "decay", "TYPE": "float"}
    ],
    "PERSISTENT_BUFFERS": {"trail": {"WIDTH": "$WIDTH/2.0", "FLOAT": true}},
    "PASSES": [{"TARGET": "trail"}, {}]
}*/

varying vec2 unusedCoordinate;

void main()
{
    vec4 previous = IMG_NORM_PIXEL(trail, vv_FragNormCoord);
    vec4 now = texture2D(inputImage, vv_FragNormCoord);
    gl_FragColor = mix(now, previous, decay);
}
