//@ name Velmora/Transparent
//@ queue transparent
//@ blend alpha
//@ zwrite off
//@ property _MainTex texture white
//@ property _Color color 1 1 1 1
// Alpha-blended texture times colour, drawn back to front.
#include "common.glsl"
#include "unlit_program.glsl"
