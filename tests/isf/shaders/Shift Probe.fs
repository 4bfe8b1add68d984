/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test filter with a vertex shader: shows the coordinate its vertex stage shifted",
    "CATEGORIES": ["Test"],
    "INPUTS": [
        {"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "shift", "TYPE": "float", "MIN": 0.0, "MAX": 0.5, "DEFAULT": 0.25}
    ]
}*/

varying vec2 shifted;

void main()
{
    gl_FragColor = vec4(shifted, 0.5, 1.0);
}
