//@ name Velmora/Particle
//@ queue transparent
//@ blend alpha
//@ zwrite off
//@ cull off
// Round soft billboards; the renderer picks alpha or additive blending per emitter.
#include "common.glsl"

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = velmora_clip(a_position);
}
#endif

#ifdef FRAGMENT
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    float r = length(v_uv * 2.0 - 1.0);
    float a = clamp(1.0 - r, 0.0, 1.0);
    o_color = vec4(v_color.rgb, v_color.a * a * a);
    velmora_depth();
}
#endif
