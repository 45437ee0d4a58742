// Texture times colour, shared by Velmora/Unlit and Velmora/Transparent
// (included after common.glsl, not a shader of its own).
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color;
    gl_Position = velmora_clip((u_model * vec4(a_position, 1.0)).xyz);
}
#endif

#ifdef FRAGMENT
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    o_color = texture(_MainTex, v_uv) * _Color * v_color;
    velmora_depth();
}
#endif
