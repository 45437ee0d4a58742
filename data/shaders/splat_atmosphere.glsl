//@ name Velmora/SplatAtmosphere
//@ queue transparent
//@ blend alpha
//@ zwrite off
//@ cull off
//@ property _Color color 0.4 0.7 1 1
//@ property _Alfa float 1
//@ property _PlanetCenter vector 0 1 0 0
// Atmosphere and aura shells. Seen from outside, a rim that thickens toward
// the limb; from inside, a sky that is brightest toward the horizon. Both
// fade on the night side: _PlanetCenter is the unit vector from the planet
// centre to the viewer.
#include "common.glsl"
uniform vec4 _Color;
uniform float _Alfa;
uniform vec4 _PlanetCenter;

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
out vec3 v_normal;
out vec3 v_rel;
void main() {
    vec4 rel = u_model * vec4(a_position, 1.0);
    v_rel = rel.xyz;
    v_normal = normalize(mat3(u_model) * a_position);
    gl_Position = velmora_clip(rel.xyz);
}
#endif

#ifdef FRAGMENT
in vec3 v_normal;
in vec3 v_rel;
out vec4 o_color;
void main() {
    vec3 n = normalize(v_normal);
    vec3 view = normalize(-v_rel);
    float facing = dot(n, view);
    float rim;
    if (facing > 0.0) {
        rim = pow(1.0 - facing, 3.0);  // outside: the limb glows
    } else {
        rim = 0.35 + 0.65 * pow(1.0 - clamp(-facing, 0.0, 1.0), 2.0);  // inside: sky
    }
    float day = clamp(dot(n, -u_light_dir) * 2.0 + 0.5, 0.0, 1.0);
    float a = clamp(rim * _Alfa * _Color.a * mix(0.15, 1.0, day), 0.0, 1.0);
    o_color = vec4(_Color.rgb * (0.3 + 0.7 * day), a);
    velmora_depth();
}
#endif
