#version 410 core
// Debris programs: the opening every debris shader text is composed from, before the constants
// shared with the C++ (see CMakeLists.txt).

// The hash of the simulation and the drawing: a 2D point to [0, 1).
float h21(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p = p + dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float h(float a, float b) { return h21(vec2(a, b)); }
