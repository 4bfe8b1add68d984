#version 410 core
// One axis of the mask blurs. Horizontal (passIndex 0) blurs r into g (small) and b (large);
// vertical (passIndex 1) blurs g into g and b into b. r and a pass through.
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;
in vec2 uv;
out vec4 fragColor;

void main()
{
    bool horizontal = passIndex < 0.5;
    vec4 c = texture(src, uv);

    // Small kernel: Gaussian, sigma 2 texels.
    float smallSum = 0.0;
    float smallWeight = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        vec4 s = texture(src, uv + dir * float(i));
        smallSum += w * (horizontal ? s.r : s.g);
        smallWeight += w;
    }

    // Large kernel: 15 taps at a 3-texel stride; linear filtering fills the gaps.
    float largeSum = 0.0;
    float largeWeight = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        vec4 s = texture(src, uv + dir * float(i) * 3.0);
        largeSum += w * (horizontal ? s.r : s.b);
        largeWeight += w;
    }

    fragColor = vec4(c.r, smallSum / smallWeight, largeSum / largeWeight, c.a);
}
