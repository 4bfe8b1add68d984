#version 410 core
// Blit: the scaled target's texture, upscaled by linear filtering.
uniform sampler2D src;
in vec2 uv;
out vec4 fragColor;

void main()
{
    fragColor = texture(src, uv);
}
