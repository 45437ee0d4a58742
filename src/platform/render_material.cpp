// Shader files, the shader registry and materials.

#include <algorithm>
#include <cstdlib>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "platform/render.h"

namespace platform {

namespace {

// Turns annotated GLSL text into shader descriptors, keeps them in a registry by name, and stores
// the values a material puts on top of them. load_directory() feeds each named shader file of a
// folder to parse_shader() and hands the result to add(), which replaces a shader of the same name
// in place. shader_stage_source() puts the header for one stage in front of the stored body. For
// numbers and render state, a material looks at its own values first, then at the shader's
// descriptor, then at a fixed fallback.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Succeeds only if strtof consumes the whole word, so '1.5x' fails. The copy supplies the
// terminating zero that a view lacks. isfinite turns away 'nan', 'inf' and overflow such as
// '1e99'. out is overwritten even on failure.
bool parse_float(std::string_view s, float& out) {
    const std::string text(s);
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

}  // namespace

// Takes the text line by line: '//@' lines fill the descriptor, '#include' lines are replaced by
// the named file, and the rest goes into the body. Parsing goes on after an error, so one run can
// report several. Any new error gives nullopt in the end, so a half-filled descriptor is never
// returned.
std::optional<shader_desc> parse_shader(std::string_view text, std::string_view file,
                                        std::vector<std::string>& errors,
                                        const std::filesystem::path& include_dir) {
    shader_desc d;
    d.file = std::string(file);
    // The caller's list may already hold errors from other files, so only growth past this count
    // fails the current one.
    const size_t errors_before = errors.size();
    auto fail = [&](int line, std::string_view what) { errors.push_back(cat(file, ":", line, ": ", what)); };

    std::string body;
    int line_no = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? text.size() - pos : nl - pos);
        // For a last line without a newline this moves pos past the end, which stops the loop.
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line_no;
        const auto words = split_words(line);
        if (!words.empty() && words[0] == "//@") {
            if (words.size() < 2) {
                fail(line_no, "empty directive");
                // Skipping the newline for body does no harm here: an error is recorded, so the
                // body will be dropped. The same holds for the other continues after a fail().
                continue;
            }
            const std::string_view key = words[1];
            // A missing argument reads as an empty view, which ends in an error branch, except for
            // a texture's default, where it means white.
            const auto arg = [&](size_t i) { return i < words.size() ? words[i] : std::string_view{}; };
            const auto on_off = [&](bool& out) {
                if (arg(2) == "on")
                    out = true;
                else if (arg(2) == "off")
                    out = false;
                else
                    fail(line_no, cat("'", key, "' needs on or off, got '", arg(2), "'"));
            };
            if (key == "name") {
                if (words.size() != 3)
                    fail(line_no, "'name' needs one word");
                else
                    d.name = std::string(words[2]);
            } else if (key == "queue") {
                const std::string_view q = arg(2);
                // A queue may also be a whole number from 0 to 5000: '2450' passes, '2450.5' fails
                // because the cast gives 2450. The range is tested before the cast, since
                // converting a float too large for int is undefined.
                float n = 0.0f;
                if (q == "background")
                    d.queue = k_queue_background;
                else if (q == "geometry")
                    d.queue = k_queue_geometry;
                else if (q == "transparent")
                    d.queue = k_queue_transparent;
                else if (q == "overlay")
                    d.queue = k_queue_overlay;
                else if (parse_float(q, n) && n >= 0.0f && n <= 5000.0f && n == float(int(n)))
                    d.queue = int(n);
                else
                    fail(line_no, cat("unknown queue '", q, "'"));
            } else if (key == "blend") {
                if (arg(2) == "opaque")
                    d.blend = blend_mode::opaque;
                else if (arg(2) == "alpha")
                    d.blend = blend_mode::alpha;
                else if (arg(2) == "additive")
                    d.blend = blend_mode::additive;
                else
                    fail(line_no, cat("unknown blend '", arg(2), "'"));
            } else if (key == "cull") {
                if (arg(2) == "back")
                    d.cull = cull_mode::back;
                else if (arg(2) == "front")
                    d.cull = cull_mode::front;
                else if (arg(2) == "off")
                    d.cull = cull_mode::off;
                else
                    fail(line_no, cat("unknown cull '", arg(2), "'"));
            } else if (key == "zwrite") {
                on_off(d.depth_write);
            } else if (key == "ztest") {
                on_off(d.depth_test);
            } else if (key == "instanced") {
                on_off(d.instanced);
            } else if (key == "property") {
                shader_property p;
                p.name = std::string(arg(2));
                const std::string_view type = arg(3);
                // The uint8_t casts are needed because isalpha and isalnum are undefined for
                // negative char values.
                const bool name_ok = !p.name.empty() &&
                                     (std::isalpha(uint8_t(p.name[0])) || p.name[0] == '_') &&
                                     std::all_of(p.name.begin(), p.name.end(),
                                                 [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; });
                if (!name_ok) {
                    fail(line_no, cat("property name '", p.name, "' is not a GLSL identifier"));
                    continue;
                }
                // find_property() returns the first match, so a second property of the same name
                // could never be reached.
                if (std::any_of(d.properties.begin(), d.properties.end(),
                                [&](const shader_property& o) { return o.name == p.name; })) {
                    fail(line_no, cat("property '", p.name, "' declared twice"));
                    continue;
                }
                if (type == "texture") {
                    p.type = property_type::texture;
                    const std::string_view t = arg(4).empty() ? "white" : arg(4);
                    if (t == "white")
                        p.default_tex = default_texture::white;
                    else if (t == "black")
                        p.default_tex = default_texture::black;
                    else if (t == "grey")
                        p.default_tex = default_texture::grey;
                    else if (t == "normal")
                        p.default_tex = default_texture::normal;
                    else {
                        fail(line_no, cat("unknown default texture '", t, "'"));
                        continue;
                    }
                    if (words.size() > 5) fail(line_no, "too many words for a texture property");
                } else if (type == "float" || type == "color" || type == "vector") {
                    p.type = type == "float"   ? property_type::float_value
                             : type == "color" ? property_type::color
                                               : property_type::vector;
                    // '//@ property gloss float 0.5' has 4 + 1 = 5 words, a color or vector 4 + 4
                    // = 8. The exact count lets the loop below index words without a check.
                    const size_t want = type == "float" ? 1 : 4;
                    if (words.size() != 4 + want) {
                        fail(line_no, cat("property '", p.name, "' of type ", type, " needs ", want,
                                          " default value", want == 1 ? "" : "s"));
                        continue;
                    }
                    bool ok = true;
                    // parse_float stands left of && so that it runs for each value even after a
                    // failure. A float fills only component 0, the x that material::get_float()
                    // reads.
                    for (size_t i = 0; i < want; ++i)
                        ok = parse_float(words[4 + i], p.default_value[int(i)]) && ok;
                    if (!ok) {
                        fail(line_no, cat("property '", p.name, "' has a default that is not a number"));
                        continue;
                    }
                } else {
                    fail(line_no, cat("unknown property type '", type, "'"));
                    continue;
                }
                d.properties.push_back(std::move(p));
            } else {
                fail(line_no, cat("unknown directive '", key, "'"));
            }
            body += '\n';  // keep GLSL line numbers equal to file line numbers
            continue;
        }
        // Included text is copied in as it is, so a '//@' line inside it sets nothing and reaches
        // GLSL as a plain comment.
        if (!words.empty() && words[0] == "#include") {
            // A file name with a space splits into more than two words, becomes an empty view here
            // and fails the length test.
            const std::string_view quoted = words.size() == 2 ? words[1] : std::string_view{};
            if (quoted.size() < 3 || quoted.front() != '"' || quoted.back() != '"' ||
                quoted.find('/') != std::string_view::npos || quoted.find('\\') != std::string_view::npos) {
                fail(line_no, "#include needs one \"file\" of the same folder");
                continue;
            }
            const std::string name(quoted.substr(1, quoted.size() - 2));
            const std::optional<std::string> included =
                include_dir.empty() ? std::nullopt : read_file(include_dir / name);
            if (!included) {
                fail(line_no, cat("cannot read include '", name, "'"));
                continue;
            }
            // Included files may not include again; #line keeps the including
            // file's numbers in compiler messages after the insert.
            body += *included;
            if (!included->empty() && included->back() != '\n') body += '\n';
            body += cat("#line ", line_no + 1, "\n");
            continue;
        }
        body += line;
        body += '\n';
    }
    if (d.name.empty()) fail(1, "no '//@ name' line");
    if (errors.size() != errors_before) return std::nullopt;
    d.source = std::move(body);
    return d;
}

std::string shader_stage_source(const shader_desc& d, shader_stage stage, bool es) {
    return cat(es ? "#version 300 es\n" : "#version 330 core\n",
               stage == shader_stage::vertex ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n",
               "precision highp float;\nprecision highp int;\n#line 1\n", d.source);
}

std::filesystem::path default_shader_dir() {
    return shipped_data_folder() / "shaders";
}

// ---------------------------------------------------------------------------

const shader_property* shader::find_property(std::string_view name) const {
    // The pointer aims into m_desc, so it must not be kept across an add() that replaces this
    // shader's descriptor.
    for (const shader_property& p : m_desc.properties)
        if (p.name == name) return &p;
    return nullptr;
}

// A shader of the same name is updated inside its existing object, so references to it stay valid
// and see the new descriptor; the raised m_version marks the change. New shaders get their own
// heap object, which does not move when the list grows.
shader& shader_registry::add(shader_desc desc) {
    for (auto& s : m_shaders) {
        if (s->name() == desc.name) {
            s->m_desc = std::move(desc);
            ++s->m_version;
            return *s;
        }
    }
    m_shaders.push_back(std::make_unique<shader>(std::move(desc)));
    return *m_shaders.back();
}

const shader* shader_registry::find(std::string_view name) const {
    for (const auto& s : m_shaders)
        if (s->name() == name) return s.get();
    return nullptr;
}

// Loads what it can and returns the error messages. A file that fails to parse is skipped, so a
// shader registered earlier under its name stays in use. A failed listing returns before any
// shader is added.
std::vector<std::string> shader_registry::load_directory(const std::filesystem::path& folder) {
    std::vector<std::string> errors;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".glsl") files.push_back(it->path());
    if (ec) {
        errors.push_back(cat(folder.string(), ": cannot list shader folder: ", ec.message()));
        return errors;
    }
    // Directory order is unspecified; sorting fixes which of two files with the same shader name
    // wins, namely the first by path.
    std::sort(files.begin(), files.end());
    // Holds the names of this call only. A shader from an earlier call is not in it, so loading
    // the folder again replaces that shader through add() instead of reporting a duplicate.
    std::vector<std::string> names;
    for (const auto& f : files) {
        const std::optional<std::string> read = read_data_file(f, errors);
        if (!read) continue;
        const std::string& text = *read;
        // Files holding no name line are pieces for #include.
        if (text.find("//@ name") == std::string::npos) continue;
        auto d = parse_shader(text, f.filename().string(), errors, folder);
        if (!d) continue;
        if (std::find(names.begin(), names.end(), d->name) != names.end()) {
            errors.push_back(
                cat(f.filename().string(), ":1: shader '", d->name, "' is already defined in this folder"));
            continue;
        }
        names.push_back(d->name);
        add(std::move(*d));
    }
    return errors;
}

// ---------------------------------------------------------------------------

material::material(const shader& s) : m_shader(&s) {}

void material::set_shader(const shader& s) {
    m_shader = weak<const shader>(&s);
}

material::value* material::find(std::string_view name) {
    for (value& v : m_values)
        if (v.name == name) return &v;
    return nullptr;
}

const material::value* material::find(std::string_view name) const {
    for (const value& v : m_values)
        if (v.name == name) return &v;
    return nullptr;
}

// Finds or creates the value and gives it the wanted type. An existing entry keeps its other
// fields, such as scale and offset. Callers write through the reference at once, as a later slot()
// may add to m_values and move its entries.
material::value& material::slot(std::string_view name, property_type type) {
    if (value* v = find(name)) {
        v->type = type;
        return *v;
    }
    value v;
    v.name = std::string(name);
    v.type = type;
    m_values.push_back(std::move(v));
    return m_values.back();
}

bool material::has_property(std::string_view name) const {
    if (find(name)) return true;
    const shader* s = get_shader();
    return s && s->find_property(name);
}

void material::set_float(std::string_view name, float value) {
    slot(name, property_type::float_value).v = vec4(value, 0, 0, 0);
}
void material::set_color(std::string_view name, const vec4& value) {
    slot(name, property_type::color).v = value;
}
void material::set_vector(std::string_view name, const vec4& value) {
    slot(name, property_type::vector).v = value;
}

void material::set_texture(std::string_view name, const texture* tex) {
    value& v = slot(name, property_type::texture);
    v.tex = weak<const texture>(tex);
    v.has_texture = tex != nullptr;
}

// Scale sits in x and y of scale_offset, offset in z and w. find() is tried before slot() because
// slot() would turn an existing value of another type into a texture. Scale may be set before the
// texture, as set_texture() leaves it alone.
void material::set_texture_scale(std::string_view name, const vec2& scale) {
    value* v = find(name);
    if (!v) {
        v = &slot(name, property_type::texture);
    }
    v->scale_offset.x = scale.x;
    v->scale_offset.y = scale.y;
}

void material::set_texture_offset(std::string_view name, const vec2& offset) {
    value* v = find(name);
    if (!v) v = &slot(name, property_type::texture);
    v->scale_offset.z = offset.x;
    v->scale_offset.w = offset.y;
}

// The type has to match at both steps. A value stored by set_color() and read by get_vector() is
// passed over, so the result is the shader's vector default or, without one, zero.
vec4 material::get_vec(std::string_view name, property_type type) const {
    if (const value* v = find(name); v && v->type == type) return v->v;
    if (const shader* s = get_shader())
        if (const shader_property* p = s->find_property(name); p && p->type == type) return p->default_value;
    return vec4(0.0f);
}

float material::get_float(std::string_view name) const {
    return get_vec(name, property_type::float_value).x;
}
vec4 material::get_color(std::string_view name) const {
    return get_vec(name, property_type::color);
}
vec4 material::get_vector(std::string_view name) const {
    return get_vec(name, property_type::vector);
}

// Gives null for a missing value or one of another type. The shader's default_tex is not consulted
// here, so callers must handle null.
const texture* material::get_texture(std::string_view name) const {
    const value* v = find(name);
    return v && v->type == property_type::texture ? v->tex.get() : nullptr;
}

vec2 material::get_texture_scale(std::string_view name) const {
    const value* v = find(name);
    return v && v->type == property_type::texture ? vec2(v->scale_offset.x, v->scale_offset.y) : vec2(1.0f);
}

vec2 material::get_texture_offset(std::string_view name) const {
    const value* v = find(name);
    return v && v->type == property_type::texture ? vec2(v->scale_offset.z, v->scale_offset.w) : vec2(0.0f);
}

// The material's override wins over the shader's setting. blend(), cull() and depth_write() use
// the same order, each with its own fallback.
int material::render_queue() const {
    if (m_queue) return *m_queue;
    const shader* s = get_shader();
    return s ? s->desc().queue : k_queue_geometry;
}

blend_mode material::blend() const {
    if (m_blend) return *m_blend;
    const shader* s = get_shader();
    return s ? s->desc().blend : blend_mode::opaque;
}

cull_mode material::cull() const {
    if (m_cull) return *m_cull;
    const shader* s = get_shader();
    return s ? s->desc().cull : cull_mode::back;
}

bool material::depth_write() const {
    if (m_depth_write) return *m_depth_write;
    const shader* s = get_shader();
    return s ? s->desc().depth_write : true;
}

// Stores three overrides together and leaves cull alone. Passing false does not hand control back
// to the shader: for one in the overlay queue, render_queue() then still gives k_queue_geometry.
void material::set_transparent(bool on) {
    if (on) {
        m_queue = k_queue_transparent;
        m_blend = blend_mode::alpha;
        m_depth_write = false;
    } else {
        m_queue = k_queue_geometry;
        m_blend = blend_mode::opaque;
        m_depth_write = true;
    }
}

}  // namespace platform
