//@ name Velmora/Sky
//@ queue background
//@ zwrite off
//@ ztest off
//@ cull off
// Full-screen gradient sky with a sun disc and an optional star field, drawn
// before everything else; needs no vertex buffer.
uniform mat4 u_inv_view_proj;
uniform vec3 u_sky_zenith;
uniform vec3 u_sky_horizon;
uniform vec3 u_sky_ground;
uniform vec3 u_sky_up;      // the horizon's up, world space
uniform vec4 u_sky_params;  // sun size (radians), star density, star brightness, gradient strength
uniform vec3 u_light_dir;
uniform vec3 u_light_color;

#ifdef VERTEX
out vec2 v_ndc;
void main() {
    // One triangle covering the screen.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_ndc;
out vec4 o_color;

float hash13(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}

void main() {
    vec4 far_point = u_inv_view_proj * vec4(v_ndc, 0.0, 1.0);
    vec3 dir = normalize(far_point.xyz / far_point.w);
    float up_len = length(u_sky_up);
    float h = clamp(dot(dir, up_len > 0.0 ? u_sky_up / up_len : vec3(0.0, 1.0, 0.0)), -1.0, 1.0);
    vec3 sky = h >= 0.0 ? mix(u_sky_horizon, u_sky_zenith, sqrt(h)) : mix(u_sky_horizon, u_sky_ground, sqrt(-h));
    sky *= u_sky_params.w;
    if (u_sky_params.y > 0.0) {
        // Cells of about 0.2 degrees; a cell holds a star with the given odds.
        vec3 cell = floor(dir * 300.0);
        if (hash13(cell) < u_sky_params.y) {
            vec3 centre = (cell + 0.5 + (vec3(hash13(cell + 1.7), hash13(cell + 3.1), hash13(cell + 5.3)) - 0.5) * 0.5) / 300.0;
            float d = length(dir - normalize(centre)) * 300.0;
            float b = clamp(1.0 - d * 2.0, 0.0, 1.0) * u_sky_params.z * (0.4 + 0.6 * hash13(cell + 9.9));
            sky += vec3(b);
        }
    }
    if (u_sky_params.x > 0.0) {
        float c = dot(dir, -u_light_dir);
        float edge = cos(u_sky_params.x);
        sky += u_light_color * smoothstep(edge - 0.002, edge, c);
    }
    o_color = vec4(sky, 1.0);
}
#endif
