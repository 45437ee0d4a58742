//@ name Velmora/SplatSurfaceStartHilight
//@ property _SplatTex texture black
//@ property _RedTex texture white
//@ property _GreenTex texture white
//@ property _BlueTex texture white
//@ property _Alfa float 0
// A new terrain piece fading in. Opaque with a screen-door dither instead of
// blending, so it keeps writing depth and never sorts against its
// neighbours; the last pixels to appear glow faintly.
#include "common.glsl"
#include "splat_common.glsl"

#ifdef VERTEX
void main() { splat_vertex(); }
#endif

#ifdef FRAGMENT
void main() {
    vec2 cell = mod(floor(gl_FragCoord.xy), 4.0);
    float threshold = (cell.x * 4.0 + cell.y + 0.5) / 16.0;
    if (_Alfa < threshold) discard;
    vec3 c = velmora_fog(splat_ground(), length(v_rel));
    c = mix(c, vec3(1.0), 0.25 * (1.0 - clamp(_Alfa, 0.0, 1.0)));
    o_color = vec4(c, 1.0);
    velmora_depth();
}
#endif
