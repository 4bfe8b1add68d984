// Debris drawing: the accumulation targets cleared to transparent black over the tiles the
// pieces may draw in this frame (the only tiles the composite reads).
layout(location = 0) out vec4 frontLayer;
layout(location = 1) out vec4 behindLayer;
layout(location = 2) out vec4 frontGlow;
layout(location = 3) out vec4 behindGlowShadow;

void main()
{
    frontLayer = vec4(0.0);
    behindLayer = vec4(0.0);
    frontGlow = vec4(0.0);
    behindGlowShadow = vec4(0.0);
}
