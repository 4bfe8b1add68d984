#version 410 core
// Mask pass: subject coverage and premultiplied luma of the input, four sub-samples per field
// texel. maskMode 0 = input alpha, 1 = luma key, 2 = full frame.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
in vec2 uv;
out vec4 fragColor;

// Picture coordinate to input-texture coordinate. The texture may be larger than the picture;
// keeping the coordinate half a texel inside the picture stops the linear filter from blending
// in the padding beyond it, so reads at and outside the border repeat the edge.
vec2 pictureTexCoord(vec2 p)
{
    vec2 halfTexel = 0.5 / vec2(textureSize(inputTexture, 0));
    return clamp(clamp(p, 0.0, 1.0) * maxUV, halfTexel, max(maxUV - halfTexel, halfTexel));
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));
    int mode = int(maskMode + 0.5);
    float m = 0.0;
    float l = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec4 c = texture(inputTexture, pictureTexCoord(uv + taps[i]));
        // A float input may hold NaN or infinity; such a texel counts as transparent so that
        // no non-finite value enters the field and its blurs and temporal smoothing.
        if (any(isnan(c)) || any(isinf(c))) c = vec4(0.0);
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        float y = dot(s, vec3(0.299, 0.587, 0.114));
        float mm = c.a;
        if (mode == 1) {
            mm = smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) * step(1e-4, c.a);
        } else if (mode == 2) {
            mm = 1.0;
        }
        m += mm;
        l += y * c.a;
    }
    fragColor = vec4(m * 0.25, 0.0, 0.0, l * 0.25);
}
