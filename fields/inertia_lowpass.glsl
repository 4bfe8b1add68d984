#version 410 core
// Inertia low-pass for big outputs: the spring displacement averaged over a golden-angle spiral
// of nine taps within 0.04 picture heights (aspYX makes the disc round on screen).
uniform sampler2D physTex;
uniform float aspYX;
in vec2 uv;
out vec4 fragColor;

void main()
{
    vec2 sum = vec2(0.0);
    for (int k = 0; k < 9; ++k) {
        float an = 2.39996 * float(k);
        float rr = k == 0 ? 0.0 : 0.04 * sqrt(float(k) / 8.0);
        vec2 o = vec2(cos(an) * rr * aspYX, sin(an) * rr);
        float w = k == 0 ? 2.0 : 1.0;
        sum += texture(physTex, clamp(uv + o, 0.0, 1.0)).ba * w;
    }
    fragColor = vec4(sum / 10.0, 0.0, 1.0);
}
