#version 410 core
// ---------------------------------------------------------------- ISF vertex stage
// The SDK's quad attributes and texture coordinate, with what ISF's vertex shaders may use.
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
uniform vec2 maxUV;
uniform sampler2D inputTexture;
out vec2 i_uv;
