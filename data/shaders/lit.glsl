//@ name Velmora/Lit
//@ property _MainTex texture white
//@ property _Color color 1 1 1 1
// Lambert with ambient, fog and logarithmic depth.
#include "common.glsl"
#include "lit_body.glsl"
