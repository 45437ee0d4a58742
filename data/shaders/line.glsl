//@ name Velmora/Line
//@ queue transparent
//@ blend alpha
//@ zwrite off
//@ cull off
// Camera-facing ribbons built on the CPU; the colour is per vertex.
#include "common.glsl"

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_color;
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = velmora_clip(a_position);
}
#endif

#ifdef FRAGMENT
in vec4 v_color;
out vec4 o_color;
void main() {
    o_color = v_color;
    velmora_depth();
}
#endif
