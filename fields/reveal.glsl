#version 410 core
// Reveal field at input resolution: r trail, g raw reveal. A pixel moves when several of its
// nine neighbours changed between consecutive stabilised frames; isolated changes are noise.
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

float lum(vec3 v)
{
    return dot(v, vec3(0.299, 0.587, 0.114));
}

void main()
{
    float changed = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * texel;
            vec4 c = texture(curTex, q);
            vec4 d = texture(prevTex, q);
            float difference = max(abs(lum(c.rgb) - lum(d.rgb)), abs(c.a - d.a) * 0.8);
            changed += step(thr, difference);
        }
    }
    float raw = smoothstep(2.5, 5.0, changed) * warm;
    float trail = 0.5 * texture(histTex, uv).r +
                  0.125 * (texture(histTex, uv + vec2(2.0 * texel.x, 0.0)).r +
                           texture(histTex, uv - vec2(2.0 * texel.x, 0.0)).r +
                           texture(histTex, uv + vec2(0.0, 2.0 * texel.y)).r +
                           texture(histTex, uv - vec2(0.0, 2.0 * texel.y)).r);
    float h = max(raw, trail * decay);
    fragColor = vec4(h, raw, 0.0, 1.0);
}
