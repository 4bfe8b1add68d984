#version 410 core
// History capture: only the picture area of the input texture, so a history frame is 0..1 uv.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
in vec2 uv;
out vec4 fragColor;

void main()
{
    fragColor = texture(inputTexture, uv * maxUV);
}
