// ---------------------------------------------------------------- before the shader's own text
// The framework's library defines PI and TAU; ISF shaders often define their own (as a macro
// or a constant), which must not meet ours. Nothing after the shader's text uses them.
#undef PI
#undef TAU
