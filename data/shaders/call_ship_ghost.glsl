//@ name Velmora/CallShipGhost
//@ queue transparent
//@ blend alpha
//@ zwrite off
//@ property _Color color 0 1 0 1
//@ property _Opacity float 0.3
//@ property _RimOpacity float 0.55
//@ property _BandSpacing float 0.6
// The recall ghost: the colour the controller paints (green or red) as a
// see-through shell whose edges glow brighter, with faint bands sweeping
// up the hull so it never reads as a solid ship.
#include "common.glsl"
uniform vec4 _Color;
uniform float _Opacity;
uniform float _RimOpacity;
uniform float _BandSpacing;

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
out vec3 v_normal;
out vec3 v_rel;
out float v_height;
void main() {
    vec4 rel = u_model * vec4(a_position, 1.0);
    v_rel = rel.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_height = a_position.y;
    gl_Position = velmora_clip(rel.xyz);
}
#endif

#ifdef FRAGMENT
in vec3 v_normal;
in vec3 v_rel;
in float v_height;
out vec4 o_color;
void main() {
    vec3 n = normalize(v_normal);
    vec3 to_eye = normalize(-v_rel);
    float facing = abs(dot(n, to_eye));
    float rim = pow(1.0 - facing, 2.0);
    float band = 0.5 + 0.5 * sin((v_height / max(_BandSpacing, 0.05) - u_time * 2.0) * 6.2831853);
    float light = 0.75 + 0.25 * max(dot(n, -u_light_dir), 0.0);
    vec3 rgb = _Color.rgb * light + vec3(rim * 0.35);
    float a = (_Opacity + rim * _RimOpacity + band * 0.08) * _Color.a;
    o_color = vec4(rgb, clamp(a, 0.0, 0.9));
    velmora_depth();
}
#endif
