//@ name Velmora/LitInstanced
//@ instanced on
//@ property _MainTex texture white
//@ property _Color color 1 1 1 1
// Velmora/Lit for many copies of one mesh (plants, grass), drawn in one call.
#define VELMORA_INSTANCED
#include "common.glsl"
#include "lit_body.glsl"
