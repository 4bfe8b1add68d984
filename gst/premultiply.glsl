#version 410 core
// GStreamer's picture (straight alpha, first row at the top) to what an FFGL plugin reads
// (premultiplied alpha, first row at the bottom). Texel for texel: the target has the
// picture's size, and the source texture may be wider than the picture.
uniform sampler2D source;
uniform int topRow;  // the picture's height - 1
out vec4 fragColor;

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 straight = texelFetch(source, ivec2(texel.x, topRow - texel.y), 0);
    fragColor = vec4(straight.rgb * straight.a, straight.a);
}
