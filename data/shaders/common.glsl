// Shared by the scene shaders (included, not a shader of its own).
// Positions arrive camera-relative; depth is logarithmic in w so a 0.1 near
// plane and a far plane of millions share one depth buffer.
uniform mat4 u_model;          // object to camera-relative world
uniform mat3 u_normal_matrix;  // inverse transpose of u_model's 3x3
uniform mat4 u_view_proj;
uniform float u_log_depth;     // 2 / log2(far + 1)
uniform vec3 u_light_dir;      // direction the sunlight travels
uniform vec3 u_light_color;    // colour times intensity
uniform vec3 u_ambient;
uniform vec4 u_fog_color;      // rgb, a = 1 while fog is on
uniform vec4 u_fog_params;     // mode (0 linear, 1 exp, 2 exp2), density, start, end
uniform float u_time;

#ifdef VERTEX
#ifdef VELMORA_INSTANCED
// Object to camera-relative world, one per instance (the renderer's batch).
layout(location = 4) in mat4 a_instance_model;
#define VELMORA_MODEL a_instance_model
// Instances are scaled alike on every axis, so the model's own 3x3 turns
// normals right (they are normalised per fragment).
#define VELMORA_NORMAL_MATRIX mat3(a_instance_model)
#else
#define VELMORA_MODEL u_model
#define VELMORA_NORMAL_MATRIX u_normal_matrix
#endif
out float v_log_z;
// Clip position of a camera-relative point. Depth comes from the fragment
// (velmora_depth), so z only has to clip: it is kept linear in the vertex,
// with the near plane at w = 0.001 and no far plane. A log-depth z here
// would be meaningless for corners behind the camera, and the clipper
// interpolating it would cut away most of any large triangle that reaches
// behind the viewer (a planet's base sphere seen from its surface).
vec4 velmora_clip(vec3 rel) {
    vec4 clip = u_view_proj * vec4(rel, 1.0);
    v_log_z = 1.0 + clip.w;
    clip.z = clip.w - 0.002;
    return clip;
}
#endif

#ifdef FRAGMENT
in float v_log_z;
// Written per fragment: per-vertex log depth bends across large triangles.
void velmora_depth() { gl_FragDepth = log2(max(1e-6, v_log_z)) * u_log_depth * 0.5; }

vec3 velmora_fog(vec3 color, float dist) {
    if (u_fog_color.a < 0.5) return color;
    float f;
    if (u_fog_params.x < 0.5) {
        f = clamp((u_fog_params.w - dist) / max(u_fog_params.w - u_fog_params.z, 1e-6), 0.0, 1.0);
    } else if (u_fog_params.x < 1.5) {
        f = exp(-u_fog_params.y * dist);
    } else {
        float d = u_fog_params.y * dist;
        f = exp(-d * d);
    }
    return mix(u_fog_color.rgb, color, f);
}
#endif
