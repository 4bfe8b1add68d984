#version 410 core
// Framework passes and the blit: full-screen quad, uv passed through unchanged.
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;

void main()
{
    uv = vUV;
    gl_Position = vPosition;
}
