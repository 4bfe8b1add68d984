#version 410 core
// Between GStreamer's pictures (straight alpha, first row at the top) and an FFGL plugin's
// (premultiplied alpha, first row at the bottom), texel for texel: the target has the picture's
// size, and the source texture may be larger than the picture. Both ways flip the rows.
uniform sampler2D source;
uniform int topRow;        // the picture's height - 1
uniform bool premultiply;  // true on the way into the plugin, false on the way out
out vec4 fragColor;

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 color = texelFetch(source, ivec2(texel.x, topRow - texel.y), 0);
    // On the way out a fully transparent pixel is transparent black, and colour is clamped to
    // 0..1, as an 8-bit target would store it anyway.
    float alpha = clamp(color.a, 0.0, 1.0);
    vec3 straight = alpha > 0.0 ? clamp(color.rgb / alpha, 0.0, 1.0) : vec3(0.0);
    fragColor = premultiply ? vec4(color.rgb * color.a, color.a) : vec4(straight, alpha);
}
