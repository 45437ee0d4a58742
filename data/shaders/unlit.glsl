//@ name Velmora/Unlit
//@ property _MainTex texture white
//@ property _Color color 1 1 1 1
// Texture times colour, no light, no fog.
#include "common.glsl"
#include "unlit_program.glsl"
