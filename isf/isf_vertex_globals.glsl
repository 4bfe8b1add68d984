// ---------------------------------------------------------------- ISF vertex view
vec2 isf_FragNormCoord;
