#version 410 core
// ---------------------------------------------------------------- ISF straight input
// One of the host's premultiplied pictures as ISF shaders read their images: straight colour in
// whole 8-bit steps, black where nothing is opaque. Drawn at the picture's size, so each pixel
// reads exactly one texel. Stored as 32-bit floats holding exactly what an 8-bit texture reads
// as (k times 1/255), so thresholds on colour values fall where they fall on 8-bit images, and
// reads between texels blend at full precision (some renderers round a filtered 8-bit read to
// 1/255, which a shader's edge detector then amplifies).
in vec2 uv;
out vec4 fragColor;
uniform sampler2D picture;
uniform vec2 pictureMaxUV;  // the part of the texture that holds the picture

void main()
{
    vec4 premultiplied = texture(picture, uv * pictureMaxUV);
    vec3 straight = premultiplied.a > 0.0 ? premultiplied.rgb / premultiplied.a : vec3(0.0);
    fragColor = floor(clamp(vec4(straight, premultiplied.a), 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
}
