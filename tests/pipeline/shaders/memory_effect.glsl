// Test effect for the memory passes; it handles inertia itself (by ignoring it).
// The pre-pass writes a constant; every state pass adds one to red and writes its iteration
// number to green; the main program shows the state, the pre-pass and the history count,
// scaled by powers of two into a valid premultiplied colour (the framework clamps its output).
vec4 fxPre(vec2 p)
{
    return vec4(p, 0.25, 1.0);
}

vec4 fxState(vec2 p)
{
    vec4 previous = stateCell(p);
    return vec4(previous.r + 1.0, float(stateIter), 0.0, 1.0);
}

void main()
{
    vec2 uv = i_uv / maxUV;
    vec4 state = stateCell(uv);
    fragColor = vec4(state.r / 16.0, state.g / 4.0, (preAt(uv).b + stateDt * 60.0) / 8.0,
                     0.5 + float(echoCount) / 8.0);
}
