// The body of Velmora/Lit and Velmora/LitInstanced (included after common.glsl).
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_rel;
void main() {
    vec4 rel = VELMORA_MODEL * vec4(a_position, 1.0);
    v_rel = rel.xyz;
    v_normal = VELMORA_NORMAL_MATRIX * a_normal;
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color;
    gl_Position = velmora_clip(rel.xyz);
}
#endif

#ifdef FRAGMENT
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_rel;
out vec4 o_color;
void main() {
    vec4 albedo = texture(_MainTex, v_uv) * _Color * v_color;
    vec3 n = normalize(v_normal);
    float ndl = max(dot(n, -u_light_dir), 0.0);
    vec3 lit = albedo.rgb * (u_ambient + u_light_color * ndl);
    o_color = vec4(velmora_fog(lit, length(v_rel)), albedo.a);
    velmora_depth();
}
#endif
