// OpenGL ES 3.0 backend (also runs on a GL 3.3 core context: only the ES 3.0
// subset is used). GPU copies of meshes and textures follow each resource's
// version and are freed once the resource is gone.

#include <GLES3/gl3.h>

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>
#include <unordered_set>

#include "platform/image.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/render_native.h"
#include "platform/window.h"

namespace platform {

namespace {

// Fixed attribute slots shared by the programs and vertex arrays, so a mesh's vertex array works
// with whichever program draws it. The GLSL in k_error_source spells out slot 0 itself and must
// stay in step.
constexpr GLuint k_loc_position = 0, k_loc_normal = 1, k_loc_uv = 2, k_loc_color = 3;

// Drawn when a shader fails to compile: loud magenta, still depth-correct.
constexpr const char* k_error_source = R"(
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform float u_log_depth;
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
out float v_log_z;
void main() {
    vec4 clip = u_view_proj * (u_model * vec4(a_position, 1.0));
    v_log_z = 1.0 + clip.w;
    clip.z = (log2(max(1e-6, v_log_z)) * u_log_depth - 1.0) * clip.w;
    gl_Position = clip;
}
#endif
#ifdef FRAGMENT
in float v_log_z;
out vec4 o_color;
void main() {
    o_color = vec4(1.0, 0.0, 1.0, 1.0);
    gl_FragDepth = log2(max(1e-6, v_log_z)) * u_log_depth * 0.5;
}
#endif
)";

class gl_renderer;

// Every GL renderer alive, so that native_texture_name can tell a live one
// from a pointer the UI kept after its renderer went away.
std::vector<gl_renderer*>& live_gl_renderers() {
    static std::vector<gl_renderer*> live;
    return live;
}

// Compares which control block the tokens belong to, and this still works after they expire, when
// lock() would give null for both. A held weak_ptr keeps its control block allocated, so a new
// resource at a reused address cannot match an old token. Two empty tokens count as equal.
bool same_token(const std::weak_ptr<const int>& a, const std::weak_ptr<const int>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Compiled state of one shader. Version 0 marks an entry not built yet; an id of 0 with failed set
// means that this version did not compile or link.
struct gl_program {
    GLuint id = 0;
    bool failed = false;
    std::string failure;  // "file: shader 'name' does not compile: ..."
    uint64_t version = 0;
    std::unordered_map<std::string, GLint> uniforms;

    // Caches misses too, as -1. GL ignores uniform calls at location -1, so callers can set a
    // uniform without checking that the program has it. The cache is valid for this id alone.
    GLint loc(const std::string& name) {
        auto it = uniforms.find(name);
        if (it != uniforms.end()) return it->second;
        const GLint l = id ? glGetUniformLocation(id, name.c_str()) : -1;
        uniforms.emplace(name, l);
        return l;
    }
};

// The token tells which mesh object the buffers belong to, the version which contents they hold.
// The four vertex buffers follow the order of the k_loc slots.
struct gl_mesh {
    std::weak_ptr<const int> token;
    uint64_t version = 0;
    GLuint vao = 0;
    GLuint vbo[4] = {0, 0, 0, 0};
    GLuint ibo = 0;
    GLsizei count = 0;
};

// fbo and depth are filled for render textures only. The sampler has its own version so that a
// change of filter or wrap does not upload the pixels again.
struct gl_texture {
    std::weak_ptr<const int> token;
    uint64_t version = 0;
    uint64_t sampler_version = 0;
    GLuint tex = 0;
    GLuint fbo = 0;
    GLuint depth = 0;
    bool mipmaps = false;
};

// Returns 0 on failure. The log is appended, not assigned, so that both stages can report into one
// message.
GLuint compile_stage(GLenum stage, const std::string& src, std::string& log_out) {
    const GLuint s = glCreateShader(stage);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::string info(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, info.data());
        // Appending through c_str stops at the terminator that GL writes, so no zero bytes end up
        // in the message.
        log_out += info.c_str();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Acts on the texture bound to the active unit, so the caller must bind it first. Mipmap filters
// are chosen only when a mip chain was generated; without one the texture would be incomplete and
// could not be sampled properly.
void set_filter_wrap(const texture& t, bool mipmaps) {
    GLint min_f = GL_LINEAR, mag_f = GL_LINEAR;
    switch (t.filter()) {
        case texture_filter::point:
            min_f = mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
            mag_f = GL_NEAREST;
            break;
        case texture_filter::bilinear:
            // Bilinear smooths within the nearest mip level, while trilinear below also blends
            // between two levels.
            min_f = mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
            break;
        case texture_filter::trilinear:
            min_f = mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
            break;
        case texture_filter::count:
            break;
    }
    const GLint wrap = t.wrap() == texture_wrap::clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Resources reach the GPU on first use: program_for, mesh_for and texture_for look up a copy by
// address, rebuild it when its version differs, and return it. Creation, drawing and destruction
// all need the GL context to be current.
class gl_renderer final : public renderer {
public:
    explicit gl_renderer(window& w) : m_window(w) {
        live_gl_renderers().push_back(this);
        m_es = w.api() == gl_api::gles3;
        // A core profile refuses to draw without a vertex array bound, so the sky, which has no
        // vertex data, uses this empty one.
        glGenVertexArrays(1, &m_empty_vao);
        glGenVertexArrays(1, &m_sprite_vao);
        glGenBuffers(1, &m_sprite_vbo);
        glBindVertexArray(m_sprite_vao);
        // glVertexAttribPointer records the buffer bound at the time of the call, so this binding
        // must come first. draw_sprites later refills the same buffer name, which keeps the
        // recorded layout valid.
        glBindBuffer(GL_ARRAY_BUFFER, m_sprite_vbo);
        const GLsizei stride = sizeof(sprite_vertex);
        glEnableVertexAttribArray(k_loc_position);
        glVertexAttribPointer(k_loc_position, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(sprite_vertex, position)));
        glEnableVertexAttribArray(k_loc_uv);
        glVertexAttribPointer(k_loc_uv, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(sprite_vertex, uv)));
        glEnableVertexAttribArray(k_loc_color);
        glVertexAttribPointer(k_loc_color, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(sprite_vertex, color)));
        glBindVertexArray(0);

        // Rows are indexed by default_texture, so their order must follow that enum.
        const uint8_t defaults[int(default_texture::count)][4] = {
            {255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}, {128, 128, 255, 255}};
        glGenTextures(int(default_texture::count), m_default_tex);
        for (int i = 0; i < int(default_texture::count); ++i) {
            glBindTexture(GL_TEXTURE_2D, m_default_tex[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, defaults[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        shader_desc err;
        err.name = "(error)";
        err.source = k_error_source;
        // Kept outside the loaded shader set, but compiled through program_for like the others
        // when it is first needed.
        m_error_shader = std::make_unique<shader>(std::move(err));
    }

    ~gl_renderer() override {
        // Unregistered first, so that native_texture_name no longer finds this renderer while its
        // textures go away.
        std::erase(live_gl_renderers(), this);
        for (auto& [_, p] : m_programs)
            if (p.id) glDeleteProgram(p.id);
        for (auto& [_, m] : m_meshes) free_mesh(m);
        for (auto& [_, t] : m_textures) free_texture(t);
        glDeleteTextures(int(default_texture::count), m_default_tex);
        glDeleteBuffers(1, &m_sprite_vbo);
        glDeleteVertexArrays(1, &m_sprite_vao);
        glDeleteVertexArrays(1, &m_empty_vao);
    }

    ivec2 screen_size() const override { return m_window.drawable_size(); }
    std::string_view backend_name() const override { return m_es ? "GL ES 3.0" : "GL 3.3"; }

    // For native_texture_name: the GL name of a texture's up-to-date copy.
    GLuint texture_name_for(const texture& t) { return texture_for(t).tex; }

    // Reads the window's framebuffer, so it must run after drawing and before the buffers are
    // swapped, when their contents become undefined.
    bool capture(image& out) override {
        const ivec2 s = screen_size();
        if (s.x <= 0 || s.y <= 0) return false;
        out.width = s.x;
        out.height = s.y;
        // Widened before multiplying, so a large window does not overflow int.
        out.rgba.assign(size_t(s.x) * size_t(s.y) * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
        if (glGetError() != GL_NO_ERROR) return false;
        // GL delivers the bottom row first.
        flip_rows(out);
        // The back buffer's alpha holds whatever blending left; a picture is opaque.
        for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
        return true;
    }

protected:
    void draw(const frame_packet& frame) override {
        // frame_uniforms, draw_sky and the rest read the packet through this pointer. It is
        // cleared at the end because the packet belongs to the caller.
        m_frame = &frame;
        // Drops errors left over from earlier GL code, such as an overlay, so that the check at
        // the end reports this frame. GL may hold several error flags and returns one per call,
        // hence the loop.
        while (glGetError() != GL_NO_ERROR) {
        }
        bool cleared_screen = false;
        for (const camera_pass& pass : frame.passes) {
            draw_pass(pass);
            // Set for a pass to the window whatever its clear mode, so a camera that clears
            // nothing also suppresses the black fill.
            if (!pass.target) cleared_screen = true;
        }
        if (!cleared_screen) {
            // No camera drew to the window: show black, not stale buffers.
            bind_target(nullptr);
            glViewport(0, 0, frame.screen.x, frame.screen.y);
            // glClear obeys both the scissor box and the depth mask, so they are opened up before
            // it runs.
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 1);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        // Leaves the window bound with a full viewport, even if the last pass drew to a texture.
        bind_target(nullptr);
        glViewport(0, 0, frame.screen.x, frame.screen.y);
        glDisable(GL_SCISSOR_TEST);
        // Runs once the passes are done, because erasing an entry would invalidate references that
        // drawing still holds.
        sweep();
        if (const GLenum e = glGetError(); e != GL_NO_ERROR && !m_reported_gl_error) {
            m_reported_gl_error = true;
            log_error(cat("render: GL error ", e, " during the frame (reported once)"));
        }
        m_frame = nullptr;
    }

    void run_overlay(const std::function<void()>& overlay) override {
        bind_target(nullptr);
        const ivec2 s = screen_size();
        glViewport(0, 0, s.x, s.y);
        overlay();
        // Unbinding the overlay's vertex array keeps later element buffer bindings from being
        // recorded in it.
        glBindVertexArray(0);
        glUseProgram(0);
    }

    // Builds programs ahead of the first draw. Shaders whose version has not changed are not
    // compiled again, but a failure remembered from before is still returned.
    std::vector<std::string> compile_shaders() override {
        std::vector<std::string> failures;
        for (const auto& s : shaders().all()) {
            const gl_program& p = program_for(*s);
            if (p.failed) failures.push_back(p.failure);
        }
        return failures;
    }

private:
    // ---- resources

    gl_program& program_for(const shader& s) {
        // A new entry starts at version 0, so a shader's own version must not be 0 or it would
        // never be built. References into the map survive later insertions, which lets
        // usable_program hold one entry while adding another.
        gl_program& p = m_programs[&s];
        if (p.version == s.version()) return p;
        if (p.id) glDeleteProgram(p.id);
        // Also empties the uniform cache, whose locations belong to the deleted program.
        p = gl_program{};
        // Recorded before compiling, so a broken shader is tried and logged once per version and
        // not on each draw.
        p.version = s.version();
        std::string log_text;
        const GLuint vs = compile_stage(GL_VERTEX_SHADER,
                                        shader_stage_source(s.desc(), shader_stage::vertex, m_es), log_text);
        // Compiled even if the vertex stage failed, so one message carries the errors of both.
        const GLuint fs = compile_stage(
            GL_FRAGMENT_SHADER, shader_stage_source(s.desc(), shader_stage::fragment, m_es), log_text);
        if (vs && fs) {
            p.id = glCreateProgram();
            glAttachShader(p.id, vs);
            glAttachShader(p.id, fs);
            // Attribute bindings take effect at link time and must be set before glLinkProgram.
            glBindAttribLocation(p.id, k_loc_position, "a_position");
            glBindAttribLocation(p.id, k_loc_normal, "a_normal");
            glBindAttribLocation(p.id, k_loc_uv, "a_uv");
            glBindAttribLocation(p.id, k_loc_color, "a_color");
            glLinkProgram(p.id);
            GLint ok = 0;
            glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
            if (!ok) {
                GLint len = 0;
                glGetProgramiv(p.id, GL_INFO_LOG_LENGTH, &len);
                std::string info(size_t(std::max(len, 1)), '\0');
                glGetProgramInfoLog(p.id, len, nullptr, info.data());
                log_text += info.c_str();
                glDeleteProgram(p.id);
                p.id = 0;
            }
        }
        // A shader still attached to a program is only marked here; GL frees it together with the
        // program.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        // Catches a failed stage and a failed link alike, since both leave the id at 0.
        if (!p.id) {
            p.failed = true;
            p.failure = cat(s.desc().file.empty() ? s.name() : s.desc().file, ": shader '", s.name(),
                            "' does not compile: ", log_text);
            log_error(p.failure);
        }
        return p;
    }

    // The program to draw with: the shader's, or the error one when it failed.
    gl_program* usable_program(const shader& s) {
        gl_program& p = program_for(s);
        if (p.id) return &p;
        // Null is returned only when the error program has no id either; callers then skip the
        // draw.
        gl_program& e = program_for(*m_error_shader);
        return e.id ? &e : nullptr;
    }

    static void free_mesh(gl_mesh& m) {
        // glDeleteBuffers ignores zero names, so a blank entry needs no test.
        glDeleteBuffers(4, m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        m = gl_mesh{};
    }

    static void free_texture(gl_texture& t) {
        if (t.tex) glDeleteTextures(1, &t.tex);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        // Clears the token and versions as well, so a caller that goes on using the entry must set
        // them again.
        t = gl_texture{};
    }

    gl_mesh& mesh_for(const mesh& m) {
        // The key is an address, which a new mesh may reuse after an old one is gone. A differing
        // token exposes that, and freeing the entry resets its version so that the upload below
        // runs.
        gl_mesh& g = m_meshes[&m];
        if (!same_token(g.token, m.token())) {
            free_mesh(g);
            g.token = m.token();
        }
        if (g.version == m.version()) return g;
        g.version = m.version();
        // Names are created once and kept across versions; a changed mesh only refills its
        // buffers.
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(4, g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        const GLenum usage = m.dynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        const size_t n = m.vertex_count();
        glBindVertexArray(g.vao);
        const auto stream = [&](GLuint loc, GLuint vbo, const void* data, size_t count, size_t elem,
                                GLint comps) {
            // A stream whose length differs from the vertex count is switched off, and the shader
            // then reads the constant set in draw_pass. A mesh with 100 vertices and no colors is
            // drawn with constant white.
            if (count != n || n == 0) {
                glDisableVertexAttribArray(loc);
                return;
            }
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * elem), data, usage);
            glEnableVertexAttribArray(loc);
            // Stride 0 means tightly packed. The call captures the buffer bound just above, so the
            // two must stay together.
            glVertexAttribPointer(loc, comps, GL_FLOAT, GL_FALSE, 0, nullptr);
        };
        stream(k_loc_position, g.vbo[0], m.positions().data(), m.positions().size(), sizeof(vec3), 3);
        stream(k_loc_normal, g.vbo[1], m.normals().data(), m.normals().size(), sizeof(vec3), 3);
        stream(k_loc_uv, g.vbo[2], m.uvs().data(), m.uvs().size(), sizeof(vec2), 2);
        stream(k_loc_color, g.vbo[3], m.colors().data(), m.colors().size(), sizeof(vec4), 4);
        // The element buffer binding is part of the vertex array, so it has to be made while g.vao
        // is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices().size() * sizeof(uint32_t)),
                     m.indices().data(), usage);
        glBindVertexArray(0);
        g.count = GLsizei(m.indices().size());
        return g;
    }

    gl_texture& texture_for(const texture& t) {
        // Leaves the texture bound on the active unit whether or not it uploads, so the unit must
        // be selected before calling this.
        gl_texture& g = m_textures[&t];
        if (!same_token(g.token, t.token())) {
            free_texture(g);
            g.token = t.token();
        }
        if (t.get_kind() == texture::kind::image) {
            const auto& img = static_cast<const texture2d&>(t);
            if (!g.tex) glGenTextures(1, &g.tex);
            glBindTexture(GL_TEXTURE_2D, g.tex);
            if (g.version != img.version()) {
                g.version = img.version();
                // Removes any row alignment requirement, since the pixels are packed without
                // padding.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, img.rgba().data());
                g.mipmaps = true;
                glGenerateMipmap(GL_TEXTURE_2D);
                // Marks the sampler as stale, so the check at the end applies filter and wrap with
                // the current mipmaps flag.
                g.sampler_version = 0;
            }
        } else {
            const auto& rt = static_cast<const render_texture&>(t);
            // A new version may bring a new size, so texture, framebuffer and depth buffer are all
            // rebuilt together.
            if (g.version != rt.version() || !g.tex) {
                free_texture(g);
                // free_texture wiped the token. Left empty, it would mismatch on the next call and
                // rebuild the target each time, losing what was drawn.
                g.token = t.token();
                g.version = rt.version();
                glGenTextures(1, &g.tex);
                glBindTexture(GL_TEXTURE_2D, g.tex);
                // Null data allocates storage without filling it; the contents are undefined until
                // a pass clears or draws them.
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.width(), rt.height(), 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr);
                glGenFramebuffers(1, &g.fbo);
                glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
                if (rt.has_depth()) {
                    glGenRenderbuffers(1, &g.depth);
                    glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
                    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rt.width(), rt.height());
                    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
                }
                if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                    log_error(cat("render: render texture ", rt.width(), "x", rt.height(),
                                  " is not usable as a target"));
                // This can run in the middle of a pass, when a material samples a render texture
                // that has no copy yet, so the framebuffer being drawn into is bound again.
                glBindFramebuffer(GL_FRAMEBUFFER, m_bound_fbo);
                // Only level 0 exists, so set_filter_wrap must stay with filters that use no
                // mipmaps.
                g.mipmaps = false;
                g.sampler_version = 0;
            }
            glBindTexture(GL_TEXTURE_2D, g.tex);
        }
        if (g.sampler_version != t.sampler_version()) {
            g.sampler_version = t.sampler_version();
            set_filter_wrap(t, g.mipmaps);
        }
        return g;
    }

    // An expired token means the resource is gone. The key is then a dangling pointer, so the
    // loops go by the token and do not dereference the key.
    void sweep() {
        for (auto it = m_meshes.begin(); it != m_meshes.end();) {
            if (it->second.token.expired()) {
                free_mesh(it->second);
                // erase returns the next valid iterator, which is why the loop header does not
                // advance.
                it = m_meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m_textures.begin(); it != m_textures.end();) {
            if (it->second.token.expired()) {
                free_texture(it->second);
                it = m_textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    void bind_target(const render_texture* rt) {
        GLuint fbo = 0;
        // Looked up before binding, because texture_for may bind other framebuffers while it
        // builds the target. A null target means framebuffer 0, the window.
        if (rt) fbo = texture_for(*rt).fbo;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        m_bound_fbo = fbo;
    }

    // ---- drawing

    void set_state(blend_mode blend, cull_mode cull, bool mirrored, bool depth_write, bool depth_test) {
        // Blend, cull, winding and depth state are set for each draw instead of tracking changes,
        // so state left by an overlay or an earlier item does not carry over.
        switch (blend) {
            case blend_mode::opaque:
                glDisable(GL_BLEND);
                break;
            case blend_mode::alpha:
                glEnable(GL_BLEND);
                // The alpha channel gets its own factors so that coverage adds up: 0.5 over 0.5
                // gives 0.5 + 0.5 * 0.5 = 0.75. With the color factors it would stay at 0.5.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case blend_mode::additive:
                glEnable(GL_BLEND);
                // The destination is kept in full and the source added on top, so the result does
                // not depend on draw order, apart from clamping.
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                break;
            case blend_mode::count:
                break;
        }
        if (cull == cull_mode::off) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == cull_mode::back ? GL_BACK : GL_FRONT);
        }
        // Clockwise front faces; a mirrored object turns its winding round.
        glFrontFace(mirrored ? GL_CCW : GL_CW);
        glDepthMask(depth_write ? GL_TRUE : GL_FALSE);
        if (depth_test) {
            glEnable(GL_DEPTH_TEST);
            // Equal depth must pass, because a mesh with several materials is drawn once per
            // material at the same depth.
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
    }

    // Uniforms are stored per program, and one program may serve several cameras, so these are
    // sent again for each draw. The program must already be in use.
    void frame_uniforms(gl_program& p, const camera_pass& pass) {
        const mat4 vp = pass.projection * pass.view;
        const frame_packet& f = *m_frame;
        glUniformMatrix4fv(p.loc("u_view_proj"), 1, GL_FALSE, glm::value_ptr(vp));
        // Depths compare correctly within a pass only if its shaders share this coefficient, which
        // follows from the pass's far clip.
        glUniform1f(p.loc("u_log_depth"), log_depth_coefficient(pass.far_clip));
        glUniform3fv(p.loc("u_light_dir"), 1, glm::value_ptr(f.light.direction));
        glUniform3fv(p.loc("u_light_color"), 1, glm::value_ptr(f.light.color));
        glUniform3fv(p.loc("u_ambient"), 1, glm::value_ptr(f.light.ambient));
        // The fourth component is the fog switch: 1 for on, 0 for off.
        glUniform4f(p.loc("u_fog_color"), f.fog.color.r, f.fog.color.g, f.fog.color.b,
                    f.fog.enabled ? 1.0f : 0.0f);
        glUniform4f(p.loc("u_fog_params"), float(int(f.fog.mode)), f.fog.density, f.fog.start, f.fog.end);
        glUniform1f(p.loc("u_time"), f.time);
    }

    // A null texture gives the fallback. A real one may be uploaded here, which binds it on the
    // active unit.
    GLuint texture_name(const texture* t, const render_texture* current_target, default_texture fallback) {
        // Sampling the target being drawn into is undefined; show black instead.
        if (t && t != current_target) return texture_for(*t).tex;
        return m_default_tex[int(t ? default_texture::black : fallback)];
    }

    // Declared properties start from the shader's defaults and are overridden by a material value
    // of the same name and type. With duplicates the last one wins, as the search does not stop
    // early.
    void material_uniforms(gl_program& p, const material& mat, const shader& s,
                           const render_texture* target) {
        // Units go only to textures the program really has. If the second of three has no uniform,
        // the first gets unit 0 and the third unit 1.
        int unit = 0;
        const auto bind_tex = [&](const std::string& name, const texture* t, default_texture fallback,
                                  const vec4& st) {
            const GLint l = p.loc(name);
            if (l < 0) return;
            // Selected before texture_name, which may bind a texture while uploading it and would
            // otherwise replace the one on the previous unit.
            glActiveTexture(GL_TEXTURE0 + GLenum(unit));
            glBindTexture(GL_TEXTURE_2D, texture_name(t, target, fallback));
            glUniform1i(l, unit);
            // The vector holds scale, then offset; (1, 1, 0, 0) is the neutral value used for
            // defaults.
            glUniform4fv(p.loc(name + "_ST"), 1, glm::value_ptr(st));
            ++unit;
        };
        const auto set_value = [&](const std::string& name, property_type type, const vec4& v) {
            const GLint l = p.loc(name);
            if (l < 0) return;
            // The call must match the GLSL type, or GL rejects it: float properties need a float
            // uniform, the other types a vec4.
            if (type == property_type::float_value)
                glUniform1f(l, v.x);
            else
                glUniform4fv(l, 1, glm::value_ptr(v));
        };
        for (const shader_property& prop : s.desc().properties) {
            const material::value* v = nullptr;
            for (const auto& mv : mat.values())
                if (mv.name == prop.name && mv.type == prop.type) v = &mv;
            if (prop.type == property_type::texture) {
                bind_tex(prop.name, v ? v->tex.get() : nullptr, prop.default_tex,
                         v ? v->scale_offset : vec4(1, 1, 0, 0));
            } else {
                set_value(prop.name, prop.type, v ? v->v : prop.default_value);
            }
        }
        // Values the shader file does not declare still reach uniforms of that name.
        for (const auto& mv : mat.values()) {
            // Checked by name alone, so a value whose type differs from the declared one is
            // skipped here too and the default set above stands.
            if (s.find_property(mv.name)) continue;
            if (mv.type == property_type::texture)
                bind_tex(mv.name, mv.tex.get(), default_texture::white, mv.scale_offset);
            else
                set_value(mv.name, mv.type, mv.v);
        }
    }

    // The order matters. mesh_for unbinds the vertex array after an upload, so the array is bound
    // last, and the uniform calls need glUseProgram first because they act on the program in use.
    void draw_item_now(const draw_item& d, const camera_pass& pass) {
        const shader* s = d.mat->get_shader();
        if (!s) return;
        gl_program* p = usable_program(*s);
        if (!p) return;
        gl_mesh& gm = mesh_for(*d.m);
        if (!gm.count) return;
        glUseProgram(p->id);
        frame_uniforms(*p, pass);
        glUniformMatrix4fv(p->loc("u_model"), 1, GL_FALSE, glm::value_ptr(d.model));
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale:
        // stretching x by 2 multiplies the normal's x by 0.5. The shader has to renormalize if it
        // needs unit length.
        const mat3 normal = glm::transpose(glm::inverse(mat3(d.model)));
        glUniformMatrix3fv(p->loc("u_normal_matrix"), 1, GL_FALSE, glm::value_ptr(normal));
        material_uniforms(*p, *d.mat, *s, pass.target);
        // Depth testing comes from the shader, the other settings from the material, and the
        // mirrored flag from the item.
        set_state(d.mat->blend(), d.mat->cull(), d.mirrored, d.mat->depth_write(), s->desc().depth_test);
        glBindVertexArray(gm.vao);
        glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
    }

    void draw_sprites(const std::vector<sprite_vertex>& verts, const char* shader_name, blend_mode blend,
                      const camera_pass& pass) {
        if (verts.empty()) return;
        const shader* s = shaders().find(shader_name);
        if (!s) {
            // insert reports true only the first time a name is added, so a missing shader is
            // logged once and not on each frame.
            if (m_missing_reported.insert(shader_name).second)
                log_error(cat("render: shader '", shader_name, "' is not loaded; its sprites are not drawn"));
            return;
        }
        gl_program* p = usable_program(*s);
        if (!p) return;
        glUseProgram(p->id);
        frame_uniforms(*p, pass);
        // Sprite vertices are already camera-relative, so the model matrix changes nothing.
        const mat4 identity(1.0f);
        glUniformMatrix4fv(p->loc("u_model"), 1, GL_FALSE, glm::value_ptr(identity));
        // Tested against depth but not written: solid surfaces hide sprites, while sprites do not
        // cut holes in one another. Culling is off because ribbon quads may show either side.
        set_state(blend, cull_mode::off, false, false, true);
        glBindVertexArray(m_sprite_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_sprite_vbo);
        // Replaces the whole store on each call, so the driver can hand out fresh memory instead
        // of waiting for an earlier draw that still reads the old one.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(sprite_vertex)), verts.data(),
                     GL_STREAM_DRAW);
        // sprite_vertex has no normal, so shaders that read one get this constant.
        glVertexAttrib3f(k_loc_normal, 0.0f, 1.0f, 0.0f);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    }

    void draw_sky(const camera_pass& pass) {
        const shader* s = shaders().find("Velmora/Sky");
        if (!s) return;
        // Uses program_for and not usable_program, so a broken sky shader leaves the clear color
        // instead of covering the view in the error color.
        gl_program& p = program_for(*s);
        if (!p.id) return;
        const frame_packet& f = *m_frame;
        glUseProgram(p.id);
        // Takes clip positions back to camera-relative ones. The view has no translation, so these
        // serve directly as directions from the eye.
        const mat4 inv = glm::inverse(pass.projection * pass.view);
        glUniformMatrix4fv(p.loc("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(p.loc("u_sky_zenith"), 1, glm::value_ptr(f.sky.zenith_color));
        glUniform3fv(p.loc("u_sky_horizon"), 1, glm::value_ptr(f.sky.horizon_color));
        glUniform3fv(p.loc("u_sky_ground"), 1, glm::value_ptr(f.sky.ground_color));
        glUniform3fv(p.loc("u_sky_up"), 1, glm::value_ptr(f.sky.up));
        glUniform4f(p.loc("u_sky_params"), f.sky.sun_size, f.sky.star_density, f.sky.star_brightness,
                    f.sky.gradient_strength);
        glUniform3fv(p.loc("u_light_dir"), 1, glm::value_ptr(f.light.direction));
        glUniform3fv(p.loc("u_light_color"), 1, glm::value_ptr(f.light.color));
        // Neither tests nor writes depth, so the sky covers whatever is in the viewport and must
        // be drawn before the scene's geometry.
        set_state(blend_mode::opaque, cull_mode::off, false, false, false);
        glBindVertexArray(m_empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    void draw_pass(const camera_pass& pass) {
        bind_target(pass.target);
        const ivec4 v = pass.viewport;
        glViewport(v.x, v.y, v.z, v.w);
        // glClear ignores the viewport but obeys the scissor. Without it, a camera using part of
        // the target would clear all of it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(v.x, v.y, v.z, v.w);
        // The previous draw may have turned depth writes off, and glClear would then leave the old
        // depth in place.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glVertexAttrib4f(k_loc_normal, 0.0f, 1.0f, 0.0f, 0.0f);
        glVertexAttrib4f(k_loc_uv, 0.0f, 0.0f, 0.0f, 1.0f);
        glVertexAttrib4f(k_loc_color, 1.0f, 1.0f, 1.0f, 1.0f);
        switch (pass.clear) {
            case camera_clear::color:
                glClearColor(pass.clear_color.r, pass.clear_color.g, pass.clear_color.b, pass.clear_color.a);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case camera_clear::sky:
                glClearColor(pass.clear_color.r, pass.clear_color.g, pass.clear_color.b, pass.clear_color.a);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                draw_sky(pass);
                break;
            case camera_clear::depth_only:
                // Keeps the color of earlier cameras but forgets their depth, so this camera's
                // objects appear on top of them.
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case camera_clear::nothing:
            case camera_clear::count:
                break;
        }
        // Solid items fill the depth buffer first, so the blended layers after them are hidden
        // where they should be. Lines write no depth, so transparent items blend over them
        // whatever their distance.
        for (const draw_item& d : pass.opaque) draw_item_now(d, pass);
        draw_sprites(pass.lines, "Velmora/Line", blend_mode::alpha, pass);
        for (const draw_item& d : pass.transparent) draw_item_now(d, pass);
        draw_sprites(pass.particles_alpha, "Velmora/Particle", blend_mode::alpha, pass);
        draw_sprites(pass.particles_additive, "Velmora/Particle", blend_mode::additive, pass);
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        // Back to unit 0, since material_uniforms leaves the last unit it used selected.
        glActiveTexture(GL_TEXTURE0);
    }

    window& m_window;
    bool m_es = true;
    // Set only while draw runs.
    const frame_packet* m_frame = nullptr;
    std::unordered_map<const shader*, gl_program> m_programs;
    std::unordered_map<const mesh*, gl_mesh> m_meshes;
    std::unordered_map<const texture*, gl_texture> m_textures;
    std::unique_ptr<shader> m_error_shader;
    // Shader names already reported as missing by draw_sprites.
    std::unordered_set<std::string> m_missing_reported;
    GLuint m_default_tex[int(default_texture::count)] = {};
    GLuint m_empty_vao = 0, m_sprite_vao = 0, m_sprite_vbo = 0;
    // The framebuffer last bound by bind_target, which texture_for restores after building a
    // render target.
    GLuint m_bound_fbo = 0;
    bool m_reported_gl_error = false;
};

}  // namespace

// Compares r by address and does not dereference it, so a pointer to a destroyed renderer yields
// 0, a name GL does not give to textures. On a match the texture may be uploaded and bound, so the
// context must be current.
std::uint32_t native_texture_name(const renderer* r, const texture& t) {
    auto& live = live_gl_renderers();
    const auto it = std::find_if(live.begin(), live.end(),
                                 [r](const gl_renderer* g) { return static_cast<const renderer*>(g) == r; });
    if (it == live.end()) return 0;
    return (*it)->texture_name_for(t);
}

std::unique_ptr<renderer> make_gl_renderer(window& w, std::string* error) {
    // glGetString gives null when no context is current, so the window's context must be made
    // current before this call. The error pointer may be null; the reason is logged either way.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        const std::string why = "no current GL context";
        log_error(cat("render: ", why));
        if (error) *error = why;
        return nullptr;
    }
    return std::make_unique<gl_renderer>(w);
}

}  // namespace platform
