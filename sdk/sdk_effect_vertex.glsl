#version 410 core
// Effect programs: the quad's uv mapped into the part of the input texture that holds the picture.
uniform vec2 maxUV;
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 i_uv;

void main()
{
    i_uv = vUV * maxUV;
    gl_Position = vPosition;
}
