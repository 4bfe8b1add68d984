/*{
    "ISFVSN": "2",
    "INPUTS": [{"NAME": "level", "TYPE": "float", "DEFAULT": 0.5}]
}*/
void main()
{
    gl_FragColor = vec4(isf_FragNormCoord.x, isf_FragNormCoord.y, level, 1.0);
}
