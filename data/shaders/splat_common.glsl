// Ground of the planet surfaces (included by the splat shaders): the splat
// texture's red, green and blue channels choose sand (or water colour),
// the second grass and the base grass, each tiled at its own scale.
// Include after common.glsl (includes do not nest).
uniform sampler2D _SplatTex;
uniform sampler2D _RedTex;
uniform sampler2D _GreenTex;
uniform sampler2D _BlueTex;
uniform vec4 _RedTex_ST;
uniform vec4 _GreenTex_ST;
uniform vec4 _BlueTex_ST;
uniform float _HasSpecular;
uniform float _Alfa;
// Base sphere only: xyz a point in the mesh's own space, w a radius there.
// Fragments inside are dropped, because the terrain pieces cover that disc
// and the coarse sphere would poke through their valleys.
uniform vec4 _CutCenter;

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_rel;
out vec3 v_local;
void splat_vertex() {
    v_local = a_position;
    vec4 rel = u_model * vec4(a_position, 1.0);
    v_rel = rel.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_uv = a_uv;
    gl_Position = velmora_clip(rel.xyz);
}
#endif

#ifdef FRAGMENT
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_rel;
in vec3 v_local;
out vec4 o_color;

void splat_cut() {
    if (_CutCenter.w > 0.0 && distance(v_local, _CutCenter.xyz) < _CutCenter.w) discard;
}

// Lit ground colour before fog.
vec3 splat_ground() {
    vec4 w = texture(_SplatTex, v_uv);
    float sum = max(w.r + w.g + w.b, 1e-4);
    vec3 red = texture(_RedTex, v_uv * _RedTex_ST.xy + _RedTex_ST.zw).rgb;
    vec3 green = texture(_GreenTex, v_uv * _GreenTex_ST.xy + _GreenTex_ST.zw).rgb;
    vec3 blue = texture(_BlueTex, v_uv * _BlueTex_ST.xy + _BlueTex_ST.zw).rgb;
    vec3 albedo = (red * w.r + green * w.g + blue * w.b) / sum;
    vec3 n = normalize(v_normal);
    float ndl = max(dot(n, -u_light_dir), 0.0);
    vec3 lit = albedo * (u_ambient + u_light_color * ndl);
    if (_HasSpecular > 0.5) {
        // Water on the far sphere: a sun glint where the splat is red.
        vec3 view = normalize(-v_rel);
        vec3 h = normalize(view - u_light_dir);
        float spec = pow(max(dot(n, h), 0.0), 48.0) * w.r / sum;
        lit += u_light_color * spec * 0.6;
    }
    return lit;
}
#endif
