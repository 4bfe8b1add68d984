/*{
    "ISFVSN": "2",
    "DESCRIPTION": "Test generator whose only pass is persistent: it reads back what it wrote, half transparent, the frame before",
    "CREDIT": "ZeltoFX tests",
    "CATEGORIES": ["Test"],
    "INPUTS": [],
    "PASSES": [{"TARGET": "trail", "PERSISTENT": true}]
}*/

void main()
{
    vec4 last = IMG_THIS_PIXEL(trail);
    gl_FragColor = FRAMEINDEX == 0 ? vec4(1.0, 0.25, 0.0, 0.5) : vec4(last.r, last.g, last.a, 1.0);
}
