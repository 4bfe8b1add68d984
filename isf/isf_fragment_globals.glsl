// ---------------------------------------------------------------- ISF fragment view
// Set by the entry below before the shader's main runs; gl_FragColor and gl_FragCoord in the
// shader's text are renamed to these.
vec2 isf_FragNormCoord;
vec4 isfFragCoord;
vec4 isfFragColor;
