//@ name Velmora/SplatSurfaceShader
//@ property _SplatTex texture black
//@ property _RedTex texture white
//@ property _GreenTex texture white
//@ property _BlueTex texture white
//@ property _CutCenter vector 0 0 0 0
//@ property _Alfa float 1
// Terrain pieces near the viewer: splat ground with fog.
#include "common.glsl"
#include "splat_common.glsl"

#ifdef VERTEX
void main() { splat_vertex(); }
#endif

#ifdef FRAGMENT
void main() {
    splat_cut();
    o_color = vec4(velmora_fog(splat_ground(), length(v_rel)), 1.0);
    velmora_depth();
}
#endif
