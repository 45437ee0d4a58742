// Frames built from scenes by the null renderer: camera-relative precision,
// handedness, culling, ordering, levels of detail, lines and particles.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/image.h"
#include "platform/log.h"
#include "platform/render.h"

namespace platform {
namespace {

// Shared start for the frame tests: a null renderer sized 320 by 240 and a scene holding one
// camera object. A test adds objects, calls r->render(s), then reads r->last_frame() and
// r->stats(), which describe that latest render. The raw pointers are borrowed: lit and
// see_through come from the renderer's shader registry, and cam_obj and cam belong to s.
struct render_frame : ::testing::Test {
    render_frame() : r(make_null_renderer({320, 240})) {
        // An empty result means that no problem was reported. The load has to come before the two
        // lookups, which search the registry it fills.
        EXPECT_TRUE(r->load_shaders().empty());
        lit = r->shaders().find("Velmora/Lit");
        see_through = r->shaders().find("Velmora/Transparent");
        cam_obj = &s.create("camera");
        cam = &cam_obj->add<camera>();
    }

    // Adds a unit cube at pos, under the lit shader unless sh is given. Mesh and material are
    // moved into the renderer, so no two drawables share either. The returned reference lets a
    // test change the object before rendering.
    object& drawable(std::string name, vec3 pos, const shader* sh = nullptr) {
        object& o = s.create(std::move(name));
        o.set_position(pos);
        auto& mr = o.add<mesh_renderer>();
        mr.set_mesh(mesh::make_cube(1.0f));
        mr.set_material(std::make_unique<material>(sh ? *sh : *lit));
        return o;
    }

    // Lists the names in draw order, opaque first and then transparent. Instanced batches are kept
    // in a separate list and do not appear here. A pass index that does not exist makes at() throw
    // instead of giving an empty answer.
    std::vector<std::string> drawn_names(size_t pass = 0) const {
        std::vector<std::string> out;
        const auto& p = r->last_frame().passes.at(pass);
        for (const auto* list : {&p.opaque, &p.transparent})
            for (const draw_item& d : *list) out.push_back(d.source->name());
        return out;
    }

    scene s;
    std::unique_ptr<renderer> r;
    const shader* lit = nullptr;
    const shader* see_through = nullptr;
    object* cam_obj = nullptr;
    camera* cam = nullptr;
};

TEST(render_math, camera_relative_translation_is_computed_in_double) {
    // 1e6 + 0.001 is not a float; only a double subtraction keeps the millimetre.
    const mat4 m = camera_relative_model(mat4(1.0f), dvec3(1'000'000.001, 0, 2'000'000.5),
                                         dvec3(1'000'000.0, 0, 2'000'000.0));
    // Doubles near 1e6 lie about 1.2e-10 apart, so the difference of 0.001 survives well inside
    // the 1e-7 tolerance after it is narrowed to float.
    EXPECT_NEAR(m[3].x, 0.001f, 1e-7f);
    EXPECT_NEAR(m[3].z, 0.5f, 1e-7f);
    EXPECT_EQ(m[3].w, 1.0f);
}

TEST(render_math, projection_is_left_handed_and_keeps_far_planets_in_range) {
    const mat4 p = projection_matrix(60.0f, 1.5f, 0.1f, 2'000'000.0f);
    struct case_t {
        vec3 view;  // camera space, +Z forward
        bool inside;
        // A sign of 0 means that the axis is not checked; 1 means the projected point must fall on
        // the positive side.
        float ndc_x_sign, ndc_y_sign;
    };
    const case_t cases[] = {
        {{0, 0, 5}, true, 0, 0},          // straight ahead
        {{1, 0, 5}, true, 1, 0},          // right is +X on screen
        {{0, 1, 5}, true, 0, 1},          // up is +Y on screen
        {{0, 0, -5}, false, 0, 0},        // behind
        {{0, 0, 1'500'000}, true, 0, 0},  // a planet far away
        {{100, 0, 5}, false, 1, 0},       // outside the side planes
    };
    for (const auto& c : cases) {
        // For the view point (1, 0, 5), clip.x is 1 / (1.5 * tan 30) = 1.155 and w is 5, so the
        // point lands at 0.23 of the half width.
        const vec4 clip = p * vec4(c.view, 1.0f);
        // Comparing with w instead of dividing keeps points behind the camera out: there w is
        // negative, and a division would flip the signs and could make them look inside.
        const bool inside = clip.w > 0 && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w &&
                            std::abs(clip.z) <= clip.w;
        EXPECT_EQ(inside, c.inside) << c.view.x << " " << c.view.y << " " << c.view.z;
        if (c.ndc_x_sign != 0) {
            EXPECT_GT(clip.x / clip.w * c.ndc_x_sign, 0.0f);
        }
        if (c.ndc_y_sign != 0) {
            EXPECT_GT(clip.y / clip.w * c.ndc_y_sign, 0.0f);
        }
        if (c.inside) {
            // The tolerance grows with the distance, because float error does too: 0.005 at 5
            // units and 1500 at the far planet.
            EXPECT_NEAR(clip.w, c.view.z, 1e-3f * c.view.z);  // w is the view distance: log depth uses it
        }
    }
    // The coefficient is 2 / log2(far + 1), about 0.0956 here. Times log2(w + 1), it runs from 0
    // at the camera to 2 at the far plane, the full length of a -1 to 1 depth range.
    EXPECT_NEAR(log_depth_coefficient(2'000'000.0f) * std::log2(2'000'001.0f), 2.0f, 1e-5f);
}

TEST_F(render_frame, far_objects_near_the_camera_come_out_small_and_exact) {
    // Float positions 1e6 out are multiples of 1/16; their difference is exact.
    cam_obj->set_position(vec3(1'000'000.0f, 0.0f, 1'000'000.0f));
    // The offsets from the camera, 0.25 and 3, are multiples of 1/16, so these positions are
    // stored without rounding and the test may compare with exact equality.
    drawable("near", vec3(1'000'000.25f, 0.5f, 1'000'003.0f));
    r->render(s);
    ASSERT_EQ(r->last_frame().passes.size(), 1u);
    const auto& p = r->last_frame().passes[0];
    ASSERT_EQ(p.opaque.size(), 1u);
    EXPECT_EQ(vec3(p.opaque[0].model[3]), vec3(0.25f, 0.5f, 3.0f));
    // The pass keeps the camera position in double, since the model matrices hold only the offset
    // from it.
    EXPECT_EQ(p.position, dvec3(1'000'000.0, 0.0, 1'000'000.0));
}

TEST_F(render_frame, layers_visibility_activity_and_the_frustum_decide_what_is_drawn) {
    drawable("front", {0, 0, 5});
    drawable("behind", {0, 0, -5});
    drawable("hidden", {0, 1, 5}).get<mesh_renderer>()->visible = false;
    drawable("inactive", {1, 0, 5}).set_active(false);
    drawable("layer5", {-1, 0, 5}).set_layer(5);
    // Bit n of the mask stands for layer n, so clearing bit 5 drops the object on layer 5 and
    // leaves the others.
    cam->culling_mask = ~(1u << 5);
    r->render(s);
    EXPECT_EQ(drawn_names(), (std::vector<std::string>{"front"}));
    // Just the cube behind the camera counts as culled. The hidden, the inactive and the masked
    // object are passed over without being counted, so this number speaks for the frustum test
    // alone.
    EXPECT_EQ(r->last_frame().passes[0].culled, 1);
    EXPECT_EQ(r->stats().draws, 1);
    // One cube has six faces of two triangles each.
    EXPECT_EQ(r->stats().triangles, 12);
}

// Each pair is created in the opposite order to the one expected, so keeping creation order would
// fail. Near opaque surfaces go first so that the depth test can reject what they cover;
// transparent ones go far to near because blending needs the background already in place.
TEST_F(render_frame, opaque_front_to_back_then_transparent_back_to_front) {
    drawable("far", {0, 0, 20});
    drawable("near", {0, 0, 4});
    drawable("glass_near", {0, 0, 6}, see_through);
    drawable("glass_far", {0, 0, 12}, see_through);
    r->render(s);
    EXPECT_EQ(drawn_names(), (std::vector<std::string>{"near", "far", "glass_far", "glass_near"}));
}

// Draws under an instanced shader go out as one call per mesh, material and
// winding, each instance with its own camera-relative model; others stay
// single draws, and the counts say what the backend will issue.
TEST_F(render_frame, instanced_draws_batch_by_mesh_material_and_winding) {
    const shader* inst = r->shaders().find("Velmora/LitInstanced");
    ASSERT_NE(inst, nullptr);
    EXPECT_TRUE(inst->desc().instanced);
    EXPECT_FALSE(lit->desc().instanced);
    // The cube and both materials stay with the test and are only lent to the renderers. Batches
    // form on the same mesh and the same material object, which drawable() could not give, as it
    // makes new ones each time.
    const std::unique_ptr<mesh> cube = mesh::make_cube(1.0f);
    // Two materials of the same shader: equal settings are not enough to share a batch, so b must
    // get its own.
    material a(*inst), b(*inst);
    const auto put = [&](const char* name, vec3 pos, material& m, bool mirrored) {
        object& o = s.create(name);
        o.set_position(pos);
        // A negative scale on one axis reverses the triangle winding as seen on screen. One draw
        // call has one front-face setting, so a mirrored instance cannot join the others.
        if (mirrored) o.set_local_scale({-1.0f, 1.0f, 1.0f});
        auto& mr = o.add<mesh_renderer>();
        mr.set_shared_mesh(cube.get());
        mr.set_shared_material(&m);
    };
    for (int i = 0; i < 5; ++i) put("a", {float(i) - 2.0f, 0.0f, 8.0f}, a, false);
    put("a_mirrored", {0.0f, 1.5f, 8.0f}, a, true);
    put("b", {0.0f, -1.5f, 8.0f}, b, false);
    drawable("plain", {0.0f, 0.0f, 12.0f});
    r->render(s);
    const camera_pass& p = r->last_frame().passes.at(0);
    EXPECT_EQ(drawn_names(), (std::vector<std::string>{"plain"}));
    ASSERT_EQ(p.instanced.size(), 3u);
    EXPECT_EQ(p.instanced[0].models.size(), 5u);
    EXPECT_FALSE(p.instanced[0].mirrored);
    EXPECT_TRUE(p.instanced[1].mirrored);
    EXPECT_EQ(p.instanced[2].mat, &b);
    // The instance made with i = 1 sits at x = 1 - 2 = -1. The camera is at the origin, so the
    // camera-relative position equals the world position.
    EXPECT_EQ(vec3(p.instanced[0].models[1][3]), vec3(-1.0f, 0.0f, 8.0f));
    // Three instanced batches and the plain cube make four calls, while triangles count per
    // instance: 5 + 1 + 1 + 1 = 8 cubes of 12.
    EXPECT_EQ(r->stats().draws, 4);
    EXPECT_EQ(r->stats().triangles, 8 * 12);
}

TEST_F(render_frame, cameras_draw_in_depth_order_into_their_targets) {
    render_texture star_map(128, 64);
    object& second = s.create("star_map_camera");
    auto& c2 = second.add<camera>();
    // A lower depth draws earlier, so this camera comes first although it was created after the
    // fixture's camera.
    c2.depth = -1.0f;
    c2.target = weak<render_texture>(&star_map);
    // The viewport is given in fractions of the target as x, y, width and height. On 128 by 64 the
    // right half becomes (64, 0, 64, 64) in pixels.
    c2.viewport = {0.5f, 0.0f, 0.5f, 1.0f};
    r->render(s);
    const auto& passes = r->last_frame().passes;
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].cam, &c2);
    EXPECT_EQ(passes[0].target, &star_map);
    EXPECT_EQ(passes[0].viewport, ivec4(64, 0, 64, 64));
    EXPECT_EQ(passes[1].cam, cam);
    EXPECT_EQ(passes[1].viewport, ivec4(0, 0, 320, 240));
}

TEST_F(render_frame, screen_points_keep_their_side_behind_the_camera) {
    const ivec2 screen(320, 240);
    const vec3 ahead = cam->world_to_screen_point(dvec3(0, 0, 10), screen);
    EXPECT_NEAR(ahead.x, 160.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 120.0f, 1e-3f);
    // The z of a screen point is the distance along the view axis in world units, not a depth
    // buffer value.
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    const vec3 right_ahead = cam->world_to_screen_point(dvec3(1, 1, 10), screen);
    EXPECT_GT(right_ahead.x, 160.0f);
    EXPECT_GT(right_ahead.y, 120.0f);
    // Dividing by the negative w of a point behind the camera would mirror it to the right half.
    // It must stay on the left, with a negative z to tell the caller that it is behind.
    const vec3 left_behind = cam->world_to_screen_point(dvec3(-3, 0, -10), screen);
    EXPECT_LT(left_behind.z, 0.0f);
    EXPECT_LT(left_behind.x, 160.0f);

    const ray through = cam->screen_point_to_ray(vec2(right_ahead), screen);
    const vec3 expect = glm::normalize(vec3(1, 1, 10));
    // The ray must undo the projection: a dot product above 0.99999 allows about a quarter of a
    // degree between the two directions.
    EXPECT_GT(glm::dot(through.direction, expect), 0.99999f);
}

// Writes the callbacks down in order. It is both a component and a lod_listener, which is what
// add_listener needs to accept it. The pointer out must be set before the first render, because
// the callbacks use it without a check.
struct lod_journal : component, lod_listener {
    std::vector<std::string>* out = nullptr;
    void on_farthest_shown() override { out->push_back("shown"); }
    void on_farthest_hidden() override { out->push_back("hidden"); }
};

TEST(render_lod, level_choice_follows_screen_height) {
    scene s;
    auto& g = s.create("station").add<lod_group>();
    // Thresholds fall from level to level, and the first one that the height reaches wins,
    // equality included: 0.5 gives level 0, 0.49 gives level 1. Below the last threshold the
    // answer is -1, nothing shown. The object lists may be empty, since the choice uses the height
    // alone.
    g.levels = {{0.5f, {}}, {0.1f, {}}, {0.01f, {}}};
    const struct {
        float height;
        int level;
    } cases[] = {{2.0f, 0},  {0.5f, 0},  {0.49f, 1},   {0.1f, 1},
                 {0.05f, 2}, {0.01f, 2}, {0.009f, -1}, {0.0f, -1}};
    for (const auto& c : cases) EXPECT_EQ(g.choose_level(c.height), c.level) << c.height;
}

TEST_F(render_frame, lod_shows_one_level_and_reports_the_farthest_on_change_only) {
    object& station = s.create("station");
    station.set_position({0, 0, 100});
    object& detail = s.create("detail", &station);
    object& coarse = s.create("coarse", &station);
    auto& g = station.add<lod_group>();
    g.size = 10.0f;
    // The height is 8.66 / d, so d = 20 gives 0.433 and level 0, while d = 1000 gives 0.00866,
    // under the last threshold of 0.02, and hides both.
    g.levels = {{0.2f, {&detail}}, {0.02f, {&coarse}}};
    std::vector<std::string> journal;
    auto& listener = station.add<lod_journal>();
    listener.out = &journal;
    g.add_listener(listener);

    // Screen height = size / (2 d tan(fov / 2)) with fov 60: d = 100 gives 0.0866.
    const struct {
        float distance;
        int level;
        bool detail, coarse;
    } steps[] = {{100, 1, false, true}, {20, 0, true, false},     {10, 0, true, false},
                 {100, 1, false, true}, {1000, -1, false, false}, {100, 1, false, true}};
    for (const auto& st : steps) {
        // The station stays at z = 100 and the camera moves along the axis, so the step's distance
        // is the real one: 1000 puts the camera at z = -900.
        cam_obj->set_position({0, 0, 100 - st.distance});
        r->render(s);
        EXPECT_EQ(g.current_level(), st.level) << st.distance;
        EXPECT_EQ(detail.active_self(), st.detail) << st.distance;
        EXPECT_EQ(coarse.active_self(), st.coarse) << st.distance;
    }
    // Six steps give five entries: going from 20 to 10 stays on level 0 and reports nothing. Both
    // the finer level and no level at all count as hiding the farthest one.
    EXPECT_EQ(journal, (std::vector<std::string>{"shown", "hidden", "shown", "hidden", "shown"}));

    log_capture logs;
    auto& plain = station.add<spinner>();
    g.add_listener(plain);  // not a listener: refused
    EXPECT_EQ(logs.count(log_level::error, "lod_listener"), 1);
}

TEST_F(render_frame, particles_are_seeded_aged_and_drawn_as_quads) {
    const auto run = [&](uint32_t seed) {
        // Every run gets a new scene, so nothing but the seed can make two runs differ.
        scene local;
        object& o = local.create("emitter");
        auto& e = o.add<particle_emitter>();
        e.seed = seed;
        e.rate = 10.0f;
        e.lifetime = 0.5f;
        e.spread_degrees = 30.0f;
        for (int i = 0; i < 30; ++i) local.step(1.0f / 30.0f);
        std::vector<vec3> out;
        for (const particle& p : e.particles()) out.push_back(p.position);
        return out;
    };
    const auto a = run(7), b = run(7), c = run(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_GE(a.size(), 4u);  // ~10/s for 0.5 s of life
    EXPECT_LE(a.size(), 6u);

    object& o = s.create("emitter");
    o.set_position({0, 0, 5});
    auto& e = o.add<particle_emitter>();
    // With steady emission off, the three particles from emit() are the whole population, and no
    // step follows that could age them.
    e.emitting = false;
    e.start_color = {1, 0, 0, 1};
    e.end_color = {0, 0, 1, 0};
    EXPECT_EQ(e.color_at(0.5f), vec4(0.5f, 0, 0.5f, 0.5f));
    e.emit(3);
    r->render(s);
    // Each particle is a quad of two triangles, six vertices.
    EXPECT_EQ(r->last_frame().passes[0].particles_additive.size(), 3u * 6u);
}

TEST_F(render_frame, lines_become_ribbons_facing_the_camera) {
    object& o = s.create("route");
    auto& l = o.add<line_renderer>();
    l.points = {{-1, 0, 10}, {1, 0, 10}, {1, 2, 10}};
    l.start_width = l.end_width = 0.2f;
    r->render(s);
    const auto& v = r->last_frame().passes[0].lines;
    // Three points make two segments, each a quad of six vertices.
    ASSERT_EQ(v.size(), 2u * 6u);
    // First segment runs along X; its width lies along Y, in the screen plane.
    EXPECT_NEAR(std::abs(v[1].position.y - v[0].position.y), 0.2f, 1e-5f);
    EXPECT_NEAR(v[1].position.z, v[0].position.z, 1e-5f);
}

TEST_F(render_frame, cloned_renderers_copy_what_they_own_and_share_what_they_borrow) {
    material shared_mat(*lit);
    object& a = drawable("a", {0, 0, 5});
    auto* mr = a.get<mesh_renderer>();
    // Slot 0 holds a material the renderer owns and slot 1 one it borrows, so one clone shows both
    // rules.
    mr->set_shared_material(&shared_mat, 1);
    object& b = s.clone(a);
    auto* copy = b.get<mesh_renderer>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->get_mesh(), mr->get_mesh());
    EXPECT_NE(copy->get_material(0), mr->get_material(0));
    EXPECT_EQ(copy->get_material(1), &shared_mat);
    // Asking for an owned material replaces the borrowed one in this slot with a private copy. The
    // original renderer must still point at the shared material.
    material* own = copy->own_material(1);
    EXPECT_NE(own, &shared_mat);
    EXPECT_EQ(mr->get_material(1), &shared_mat);
}

TEST_F(render_frame, a_screenshot_without_pixels_is_reported_as_failed) {
    log_capture logs;
    r->request_screenshot(std::filesystem::temp_directory_path() / "velmora_null_shot.png");
    // The request is only noted down until a frame is rendered; afterwards the result holds a
    // value, false here because the null renderer has no pixels.
    r->render(s);
    ASSERT_TRUE(r->screenshot_result().has_value());
    EXPECT_FALSE(*r->screenshot_result());
    EXPECT_EQ(logs.count(log_level::error, "screenshot"), 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "velmora_null_shot.png"));
}

TEST(render_image, png_round_trip_rules) {
    image img;
    img.width = 2;
    img.height = 2;
    img.rgba = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    flip_rows(img);
    // Rows (1, 2) and (3, 4) swap to (3, 4) and (1, 2), while the order within a row stays.
    EXPECT_EQ(img.pixel(0, 0)[0], 3);
    EXPECT_EQ(img.pixel(1, 1)[0], 2);
    std::string error;
    const auto path = std::filesystem::temp_directory_path() / "velmora_image_test.png";
    ASSERT_TRUE(write_png(img, path, &error)) << error;
    // The PNG signature alone takes 8 bytes, so a larger file has more than its header mark.
    EXPECT_GT(std::filesystem::file_size(path), 8u);
    std::filesystem::remove(path);
    image broken = img;
    // A 2 by 2 image needs 16 bytes; with 15 the writer must refuse it instead of reading past the
    // end.
    broken.rgba.pop_back();
    EXPECT_FALSE(write_png(broken, path, &error));
    EXPECT_FALSE(write_png(img, "/nonexistent-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST_F(render_frame, smoke_scene_draws_sphere_and_markers) {
    // The smoke scene brings its own camera. Leaving the fixture's one in place would add a second
    // pass and fail the count below; cam_obj and cam must not be used after this.
    s.destroy(*cam_obj);
    const smoke_scene smoke = build_smoke_scene(s, r->shaders());
    ASSERT_NE(smoke.sphere, nullptr);
    const quat before = smoke.sphere->rotation();
    s.step(1.0f / 30.0f);
    EXPECT_NE(smoke.sphere->rotation(), before);
    r->render(s);
    ASSERT_EQ(r->last_frame().passes.size(), 1u);
    // The sphere and three markers. The marker that the sphere covers is listed too, since hiding
    // it is left to the depth test.
    EXPECT_EQ(drawn_names().size(), 4u);
    EXPECT_GT(r->last_frame().light.color.r, 0.5f);
}

}  // namespace
}  // namespace platform
