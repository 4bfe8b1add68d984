// ---------------------------------------------------------------- after the shader's own text
// ISF's names end here, so the framework's text that follows keeps its own meaning.
#undef RENDERSIZE
#undef TIME
#undef TIMEDELTA
#undef FRAMEINDEX
#undef DATE
#undef PASSINDEX
#undef ISF_LAST_PASS
