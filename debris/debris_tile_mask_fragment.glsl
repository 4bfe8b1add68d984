// Debris drawing, the tile mask: a tile some square touches.
out vec4 covered;

void main() { covered = vec4(1.0); }
