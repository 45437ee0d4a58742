//@ name Velmora/SplatSurfaceNoFog
//@ property _SplatTex texture black
//@ property _RedTex texture white
//@ property _GreenTex texture white
//@ property _BlueTex texture white
//@ property _CutCenter vector 0 0 0 0
//@ property _HasSpecular float 0
// The planet's far base sphere: splat ground, optional water glint, no fog
// (seen from space, where the scene fog belongs to no planet).
#include "common.glsl"
#include "splat_common.glsl"

#ifdef VERTEX
void main() { splat_vertex(); }
#endif

#ifdef FRAGMENT
void main() {
    splat_cut();
    o_color = vec4(splat_ground(), 1.0);
    velmora_depth();
}
#endif
