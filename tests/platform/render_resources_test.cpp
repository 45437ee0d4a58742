// Meshes, textures, shader files and materials: data only, no GPU.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/log.h"
#include "platform/render.h"

namespace platform {
namespace {

// Bounds are a centre and half sizes, worked out from the smallest and largest coordinate on each
// axis. No positions give default bounds, and a single point gives half sizes of zero.
TEST(render_mesh, bounds_follow_positions) {
    struct case_t {
        std::vector<vec3> positions;
        bounds expected;
    };
    // In the last case x runs from -1 to 3, y from 0 to 2 and z from -4 to 4, so the centre is (1,
    // 1, 0) and the half sizes are (2, 1, 4).
    const case_t cases[] = {
        {{}, {}},
        {{{1, 2, 3}}, {{1, 2, 3}, {0, 0, 0}}},
        {{{-1, 0, 4}, {3, 2, -4}, {0, 1, 0}}, {{1, 1, 0}, {2, 1, 4}}},
    };
    for (const auto& c : cases) {
        mesh m;
        m.set_positions(c.positions);
        EXPECT_EQ(m.get_bounds(), c.expected) << c.positions.size() << " positions";
    }
}

TEST(render_mesh, bad_indices_are_refused_and_shrunk_positions_stop_drawing) {
    log_capture logs;
    mesh m;
    m.set_positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ASSERT_TRUE(m.set_indices({0, 1, 2}));
    EXPECT_TRUE(m.drawable());
    // Remembered to show that a refused call leaves no trace: the old indices stay and the version
    // does not move.
    const uint64_t v = m.version();
    EXPECT_FALSE(m.set_indices({0, 1, 3}));  // out of range
    EXPECT_FALSE(m.set_indices({0, 1}));     // not a triangle
    EXPECT_EQ(m.indices().size(), 3u);       // previous ones kept
    EXPECT_EQ(m.version(), v);
    EXPECT_EQ(logs.count(log_level::error, "set_indices"), 2);
    // Index 2 now points past the two positions left. The mesh keeps its indices but must not be
    // drawn with them.
    m.set_positions({{0, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(m.drawable());
    // Putting the third position back is enough; the indices need not be set again.
    m.set_positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});  // each change is looked at again
    EXPECT_TRUE(m.drawable());
}

// Recomputed normals point the way the stored ones do only when every
// triangle winds clockwise seen from outside, the world's front-face rule.
TEST(render_mesh, builders_wind_clockwise_from_outside) {
    const std::unique_ptr<mesh> meshes[] = {mesh::make_uv_sphere(2.0f, 16, 8), mesh::make_cube(1.0f)};
    for (const auto& m : meshes) {
        ASSERT_TRUE(m->drawable());
        // A copy is needed because recalculate_normals() overwrites the normals in the mesh.
        const std::vector<vec3> stored(m->normals().begin(), m->normals().end());
        std::vector<bool> used(stored.size(), false);  // the sphere's pole seams have spare vertices
        for (const uint32_t i : m->indices()) used[i] = true;
        m->recalculate_normals();
        for (size_t i = 0; i < stored.size(); ++i) {
            if (used[i]) {
                // A dot product of 0.7 allows about 45 degrees, room for the sphere's averaged
                // normals. A triangle wound the wrong way would give a negative value.
                ASSERT_GT(glm::dot(stored[i], m->normals()[i]), 0.7f) << "vertex " << i;
            }
        }
    }
    const auto sphere = mesh::make_uv_sphere(2.0f, 16, 8);
    for (const vec3& p : sphere->positions()) ASSERT_NEAR(glm::length(p), 2.0f, 1e-5f);
    // Half sizes equal to the radius need vertices that touch the sphere's extremes on all three
    // axes.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sphere->get_bounds().extents[i], 2.0f, 1e-5f);
}

TEST(render_texture, pixel_writes_stay_on_cpu_until_apply) {
    texture2d t(4, 2);
    EXPECT_EQ(t.get_pixel(3, 1), vec4(1.0f));  // new textures are opaque white
    // The version has to stand still through pixel writes and rise on apply(), so many writes can
    // go out as one change.
    const uint64_t v = t.version();
    EXPECT_TRUE(t.set_pixel(3, 1, {1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(t.version(), v);
    t.apply();
    EXPECT_GT(t.version(), v);
    const vec4 p = t.get_pixel(3, 1);
    // A channel is stored in 8 bits: 0.5 * 255 = 127.5 has no exact byte, so one step of 1/255 is
    // allowed.
    EXPECT_NEAR(p.g, 0.5f, 1.0f / 255.0f);
    EXPECT_EQ(t.rgba()[(1 * 4 + 3) * 4 + 0], 255);  // row 1, column 3, red

    struct out_of_range {
        int x, y;
    };
    // Valid columns are 0 to 3 and rows 0 to 1, and each case breaks just one limit. Reads outside
    // give zeros, which cannot be mistaken for the white fill.
    for (const auto c : {out_of_range{-1, 0}, {4, 0}, {0, 2}, {0, -1}}) {
        EXPECT_FALSE(t.set_pixel(c.x, c.y, vec4(0.0f)));
        EXPECT_EQ(t.get_pixel(c.x, c.y), vec4(0.0f));
    }

    log_capture logs;
    // The texture has 4 * 2 = 8 pixels. Seven colours are refused as a whole, so the first pixel
    // stays white instead of taking part of the data.
    std::vector<vec4> wrong(7, vec4(0.0f));
    EXPECT_FALSE(t.set_pixels(wrong));
    EXPECT_EQ(t.get_pixel(0, 0), vec4(1.0f));
    std::vector<vec4> colors(8);
    for (int i = 0; i < 8; ++i) colors[size_t(i)] = vec4(float(i) / 7.0f, 0, 0, 1);
    EXPECT_TRUE(t.set_pixels(colors));
    // Pixel (1, 1) is entry 1 * 4 + 1 = 5 of the list, which holds 5/7.
    EXPECT_NEAR(t.get_pixel(1, 1).r, 5.0f / 7.0f, 1.0f / 255.0f);  // rows from the bottom

    t.set_pixel(0, 0, vec4(2.0f, -1.0f, std::nanf(""), 0.5f));  // clamped; NaN reads as 0
    EXPECT_EQ(t.get_pixel(0, 0).r, 1.0f);
    EXPECT_EQ(t.get_pixel(0, 0).g, 0.0f);
    EXPECT_EQ(t.get_pixel(0, 0).b, 0.0f);
}

TEST(render_texture, sizes_are_clamped) {
    log_capture logs;
    texture2d t(0, 99999);
    EXPECT_EQ(t.width(), 1);
    EXPECT_EQ(t.height(), texture::k_max_size);
    // One warning for each side that was changed: 0 is raised to 1 and 99999 lowered to the
    // maximum.
    EXPECT_EQ(logs.count(log_level::warning), 2);
}

TEST(render_shader_file, directives_become_a_description) {
    const char* text =
        "//@ name Test/Thing\n"
        "//@ queue transparent\n"
        "//@ blend additive\n"
        "//@ cull off\n"
        "//@ zwrite off\n"
        "//@ property _MainTex texture grey\n"
        "//@ property _Alfa float 0.5\n"
        "//@ property _Color color 1 0 0 1\n"
        "void main() {}\n";
    std::vector<std::string> errors;
    const auto d = parse_shader(text, "thing.glsl", errors);
    ASSERT_TRUE(d) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(d->name, "Test/Thing");
    EXPECT_EQ(d->queue, k_queue_transparent);
    EXPECT_EQ(d->blend, blend_mode::additive);
    EXPECT_EQ(d->cull, cull_mode::off);
    EXPECT_FALSE(d->depth_write);
    // Properties keep the order of their lines, which the index checks below rely on.
    ASSERT_EQ(d->properties.size(), 3u);
    EXPECT_EQ(d->properties[0].default_tex, default_texture::grey);
    // A float default is kept in the x component of the same vec4 that holds colours.
    EXPECT_EQ(d->properties[1].default_value.x, 0.5f);
    EXPECT_EQ(d->properties[2].default_value, vec4(1, 0, 0, 1));
    // Directive lines stay as blank lines so GLSL messages keep file line numbers.
    EXPECT_EQ(std::count(d->source.begin(), d->source.end(), '\n'), 9);
}

TEST(render_shader_file, every_problem_is_reported_with_its_line) {
    const char* text =
        "//@ name A\n"
        "//@ queue sideways\n"
        "//@ property 9x float 1\n"
        "//@ property _A float one\n"
        "//@ property _B vector 1 2\n"
        "//@ property _C matrix\n"
        "//@ colour red\n"
        "//@ zwrite maybe\n"
        "#include \"../secret.glsl\"\n";
    std::vector<std::string> errors;
    EXPECT_FALSE(parse_shader(text, "bad.glsl", errors));
    const std::vector<std::string> prefixes = {"bad.glsl:2:", "bad.glsl:3:", "bad.glsl:4:", "bad.glsl:5:",
                                               "bad.glsl:6:", "bad.glsl:7:", "bad.glsl:8:", "bad.glsl:9:"};
    ASSERT_EQ(errors.size(), prefixes.size());
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    for (size_t i = 0; i < prefixes.size(); ++i) EXPECT_EQ(errors[i].rfind(prefixes[i], 0), 0u) << errors[i];

    // Emptied so that the count below covers the second call alone.
    errors.clear();
    // The name is the one directive this text lacks, and without it the shader cannot be
    // registered or found.
    EXPECT_FALSE(parse_shader("void main() {}\n", "nameless.glsl", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("name"), std::string::npos);
}

TEST(render_shader_file, shipped_shaders_all_load) {
    shader_registry reg;
    const auto errors = reg.load_directory(default_shader_dir());
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (const char* name : {"Velmora/Lit", "Velmora/Unlit", "Velmora/Transparent", "Velmora/Line",
                             "Velmora/Particle", "Velmora/Sky"}) {
        const shader* s = reg.find(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_NE(s->desc().source.find("void main"), std::string::npos) << name;
    }
    EXPECT_TRUE(reg.find("Velmora/Transparent")->desc().blend == blend_mode::alpha);
    EXPECT_EQ(reg.find("Velmora/Nope"), nullptr);
    // Every file with a name line is a shader; the others are includes.
    size_t named_files = 0;
    // Counts the named files independently of the loader. The totals would differ if a file were
    // skipped, or if two files used one name, since the second would replace the first.
    for (const auto& entry : std::filesystem::directory_iterator(default_shader_dir())) {
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("//@ name") != std::string::npos) ++named_files;
    }
    EXPECT_EQ(reg.all().size(), named_files);
}

TEST(render_shader_registry, adding_a_name_again_replaces_in_place) {
    shader_registry reg;
    shader_desc d;
    d.name = "Velmora/SplatSurfaceShader";
    d.source = "one";
    shader& first = reg.add(d);
    // Made before the second add, so it shows that a material already in use picks up the new
    // source.
    material m(first);
    d.source = "two";
    shader& second = reg.add(d);
    // The shader object stays at the same address and only its contents and version change.
    // Pointers held by materials would dangle if a new object took its place.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.version(), 2u);
    EXPECT_EQ(m.get_shader()->desc().source, "two");
}

// Registers two shaders for the material tests: one with four declared properties, one with none.
// Pointers from the first add are kept across the second, so the registry must not move its
// shaders when it grows.
struct render_material : ::testing::Test {
    render_material() {
        shader_desc d;
        d.name = "Velmora/SplatSurfaceShader";
        // Each entry gives the name, the type, the default value and the default texture. For a
        // float only x counts, here 0.25.
        d.properties = {{"_SplatTex", property_type::texture, vec4(0), default_texture::white},
                        {"_RedTex", property_type::texture, vec4(0), default_texture::white},
                        {"_Alfa", property_type::float_value, vec4(0.25f, 0, 0, 0), default_texture::white},
                        {"_Color", property_type::color, vec4(1, 1, 1, 1), default_texture::white}};
        splat = &reg.add(d);
        d.name = "Velmora/SplatSurfaceNoFog";
        // Cleared because d is reused: the second shader must declare nothing, so that a value
        // still readable after a switch can only come from the material.
        d.properties.clear();
        no_fog = &reg.add(d);
    }
    shader_registry reg;
    const shader* splat;
    const shader* no_fog;
};

TEST_F(render_material, values_default_to_the_shader_and_survive_a_shader_switch) {
    material m(*splat);
    EXPECT_TRUE(m.has_property("_Alfa"));
    EXPECT_FALSE(m.has_property("_HasSpecular"));
    EXPECT_EQ(m.get_float("_Alfa"), 0.25f);
    EXPECT_EQ(m.get_color("_Color"), vec4(1.0f));
    m.set_float("_Alfa", 0.75f);
    // Setting a value makes has_property() true even for a name the shader does not declare;
    // before this it was false.
    m.set_float("_HasSpecular", 1.0f);  // not declared: kept anyway
    m.set_color("_Color", {0.1f, 0.2f, 0.3f, 1.0f});
    m.set_vector("_PlanetCenter", {0, 1, 0, 0});
    EXPECT_TRUE(m.has_property("_HasSpecular"));
    EXPECT_EQ(m.get_float("_Alfa"), 0.75f);
    EXPECT_EQ(m.get_vector("_PlanetCenter"), vec4(0, 1, 0, 0));
    // The value is stored as a colour, so reading it as a float gives 0 and not its first
    // component.
    EXPECT_EQ(m.get_float("_Color"), 0.0f);  // asked as the wrong type: no value

    // The new shader has no defaults to fall back on, so the values read below are those set on
    // the material, which belong to it and not to the shader.
    m.set_shader(*no_fog);
    EXPECT_EQ(m.get_shader(), no_fog);
    EXPECT_EQ(m.get_float("_Alfa"), 0.75f);
    EXPECT_EQ(m.get_color("_Color"), vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(render_material, textures_carry_tiling_and_vanish_with_their_owner) {
    material m(*splat);
    EXPECT_EQ(m.get_texture_scale("_RedTex"), vec2(1.0f));
    EXPECT_EQ(m.get_texture_offset("_RedTex"), vec2(0.0f));
    auto sand = std::make_unique<texture2d>(2, 2);
    // The material only borrows the texture; the unique_ptr in the test stays its owner.
    m.set_texture("_RedTex", sand.get());
    m.set_texture_scale("_RedTex", {200, 200});
    m.set_texture_offset("_RedTex", {0.5f, 0.25f});
    m.set_texture_scale("_BlueTex", {100, 50});  // scale before texture is fine
    EXPECT_EQ(m.get_texture("_RedTex"), sand.get());
    EXPECT_EQ(m.get_texture_scale("_RedTex"), vec2(200));
    EXPECT_EQ(m.get_texture_offset("_RedTex"), vec2(0.5f, 0.25f));
    EXPECT_EQ(m.get_texture_scale("_BlueTex"), vec2(100, 50));
    // Destroying the texture must turn the material's reference into null, not leave a dangling
    // pointer. Tiling belongs to the material's slot, so it outlives the texture.
    sand.reset();
    EXPECT_EQ(m.get_texture("_RedTex"), nullptr);
    EXPECT_EQ(m.get_texture_scale("_RedTex"), vec2(200));
}

TEST_F(render_material, render_state_overrides_the_shader) {
    material m(*splat);
    EXPECT_FALSE(m.transparent());
    EXPECT_EQ(m.blend(), blend_mode::opaque);
    // One switch changes three things together: the queue side, the blend mode and depth writing,
    // which goes off.
    m.set_transparent(true);
    EXPECT_TRUE(m.transparent());
    EXPECT_EQ(m.blend(), blend_mode::alpha);
    EXPECT_FALSE(m.depth_write());
    // Transparency follows from the render queue, so moving the material back near the geometry
    // queue makes it opaque again.
    m.set_render_queue(k_queue_geometry + 10);
    EXPECT_FALSE(m.transparent());
    m.set_cull(cull_mode::off);
    EXPECT_EQ(m.cull(), cull_mode::off);
    // The copy takes over the overrides set on the original, but weak references to one must not
    // resolve to the other.
    material copy(m);
    EXPECT_EQ(copy.cull(), cull_mode::off);
    EXPECT_NE(copy.token().lock(), m.token().lock());  // a copy is its own resource
}

}  // namespace
}  // namespace platform
