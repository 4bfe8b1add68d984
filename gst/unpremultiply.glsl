#version 410 core
// What an FFGL plugin drew (premultiplied alpha, first row at the bottom) to GStreamer's
// picture (straight alpha, first row at the top). A fully transparent pixel is transparent
// black; colour is clamped to 0..1, as an 8-bit target would store it anyway.
uniform sampler2D source;
uniform int topRow;  // the picture's height - 1
out vec4 fragColor;

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 premultiplied = texelFetch(source, ivec2(texel.x, topRow - texel.y), 0);
    float alpha = clamp(premultiplied.a, 0.0, 1.0);
    vec3 straight = alpha > 0.0 ? clamp(premultiplied.rgb / alpha, 0.0, 1.0) : vec3(0.0);
    fragColor = vec4(straight, alpha);
}
