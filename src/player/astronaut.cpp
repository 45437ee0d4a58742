/*
 * Builds the astronaut and the hand tool out of simple meshes, poses the body in code and plays
 * its footstep and swimming sounds. make_player_assets has to run first, since the registered
 * templates keep a reference to its result. build_character names the joints and astronaut_pose
 * finds them again by path, so a renamed joint must change in both places. Each frame the pose
 * turns the motor's momentum into a walk phase and calls Footstep at each step. Footstep chooses
 * its clip by the ground kind that foot_step_controller's own update last found.
 */
#include "player/astronaut.h"

#include <cmath>

#include "platform/animator.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/character_motor.h"
#include "player/planet_ground.h"
#include "player/player_input.h"
#include "player/tool.h"

using platform::object;
using platform::quat;
using platform::vec3;
using platform::vec4;

namespace {

// Falls back to the unlit shader when the named one is missing, and returns null when neither is
// registered.
std::unique_ptr<platform::material> make_material(const platform::shader_registry& shaders,
                                                  const char* shader, const vec4& color) {
    const platform::shader* s = shaders.find(shader);
    if (!s) s = shaders.find("Velmora/Unlit");
    if (!s) return nullptr;
    auto m = std::make_unique<platform::material>(*s);
    m->set_color("_Color", color);
    return m;
}

// A visible part: a shared mesh scaled into shape under a pivot.
object& part(object& parent, const char* name, platform::mesh* m, platform::material* mat, const vec3& at,
             const vec3& size) {
    // The scale sits on this end object and not on a pivot, so it never stretches the limbs
    // further down the chain.
    object& o = parent.owner_scene().create(name, &parent);
    o.set_local_position(at);
    o.set_local_scale(size);
    auto& r = o.add<platform::mesh_renderer>();
    r.set_shared_mesh(m);
    r.set_shared_material(mat);
    return o;
}

// A joint without a mesh. Parts hang from it at an offset, so turning the pivot swings them about
// the joint.
object& pivot(object& parent, const char* name, const vec3& at) {
    object& o = parent.owner_scene().create(name, &parent);
    o.set_local_position(at);
    return o;
}

// Starts from a plain step and mixes in a second sound for the ground kind. The seed varies the
// noise and, for metal and rock, the pitch: seed 15 starts metal at 900 + 900 = 1800 Hz.
platform::sound_data footstep_for(GroundMaterialType g, uint32_t seed) {
    platform::sound_data base = platform::synth_footstep(seed);
    platform::synth_params p;
    p.seconds = 0.09f;
    p.seed = seed * 7 + 3;
    switch (g) {
        case GroundMaterialType::metal:
            p.wave = platform::synth_wave::square;
            p.frequency = 900.0f + 60.0f * float(seed);
            p.end_frequency = 500.0f;
            p.amplitude = 0.15f;
            p.envelope.release = 0.06f;
            return platform::mix(base, platform::synthesize(p));
        case GroundMaterialType::snow:
        case GroundMaterialType::swarm:
            p.wave = platform::synth_wave::noise;
            p.seconds = 0.16f;
            p.amplitude = 0.18f;
            p.envelope.attack = 0.03f;
            p.envelope.release = 0.1f;
            return platform::mix(base, platform::synthesize(p));
        case GroundMaterialType::rock:
            p.wave = platform::synth_wave::triangle;
            p.frequency = 220.0f + 20.0f * float(seed);
            p.end_frequency = 120.0f;
            p.amplitude = 0.2f;
            return platform::mix(base, platform::synthesize(p));
        case GroundMaterialType::water:
            p.wave = platform::synth_wave::noise;
            p.seconds = 0.25f;
            p.amplitude = 0.22f;
            p.envelope.attack = 0.02f;
            p.envelope.release = 0.2f;
            // Water is the one kind that leaves out the plain step and returns the splash alone.
            return platform::synthesize(p);
        case GroundMaterialType::ground:
        default:
            return base;
    }
}

// Water noise swelling with each stroke; `under` is duller and lower.
platform::sound_data swim_loop(bool under) {
    // Two strokes of 0.6 seconds are joined into one loop. Their seeds differ (11 and 16, or 111
    // and 116 under water), so the second is not a copy of the first.
    std::vector<platform::sound_data> parts;
    for (int i = 0; i < 2; ++i) {
        platform::synth_params p;
        p.wave = platform::synth_wave::noise;
        p.seconds = 0.6f;
        p.amplitude = under ? 0.12f : 0.25f;
        p.seed = 11u + unsigned(i) * 5u + (under ? 100u : 0u);
        p.envelope.attack = 0.25f;
        p.envelope.decay = 0.1f;
        p.envelope.sustain = 0.6f;
        p.envelope.release = 0.25f;
        platform::sound_data s = platform::synthesize(p);
        if (under) {
            platform::synth_params hum;
            hum.frequency = 70.0f;
            hum.seconds = 0.6f;
            hum.amplitude = 0.15f;
            s = platform::mix(s, platform::synthesize(hum));
        }
        parts.push_back(std::move(s));
    }
    return platform::concat(parts);
}

// Builds root > model > body and hangs the limbs under body. The camera pivots sit on the root
// beside the model, so the model's turning does not carry the camera with it. Limbs must exist
// before astronaut_pose is added, and the character before foot_step_controller.
void build_character(object& root, player_assets& a) {
    platform::scene& s = root.owner_scene();
    root.set_layer(k_layer_player);
    object& model = s.create("model", &root);
    model.add<turn_toward_velocity>();
    object& body = s.create("body", &model);
    platform::mesh* cube = a.cube.get();
    platform::mesh* ball = a.sphere.get();

    object& pelvis = pivot(body, "pelvis", {0.0f, 0.95f, 0.0f});
    part(pelvis, "hips", cube, a.suit_dark.get(), {0.0f, 0.0f, 0.0f}, {0.34f, 0.2f, 0.22f});
    // The torso is a sibling of the pelvis, not its child, so the lean and bob in astronaut_pose
    // leave the legs where they are.
    object& torso = pivot(body, "torso", {0.0f, 1.05f, 0.0f});
    part(torso, "chest", cube, a.suit.get(), {0.0f, 0.22f, 0.0f}, {0.44f, 0.46f, 0.27f});
    part(torso, "pack", cube, a.pack.get(), {0.0f, 0.24f, -0.2f}, {0.36f, 0.42f, 0.16f});
    part(torso, "chest_light", cube, a.tool_glow.get(), {0.1f, 0.32f, 0.14f}, {0.08f, 0.05f, 0.02f});
    object& head = pivot(torso, "head", {0.0f, 0.5f, 0.0f});
    head.add<look_at_head>();
    part(head, "helmet", ball, a.suit.get(), {0.0f, 0.13f, 0.0f}, vec3(0.36f));
    part(head, "visor", ball, a.visor.get(), {0.0f, 0.14f, 0.09f}, {0.27f, 0.2f, 0.2f});
    for (int side = 0; side < 2; ++side) {
        // Mirrors the x offsets: side 0 is left (-1), side 1 is right (+1). Only the right forearm
        // gets a weapon_pos.
        const float x = side == 0 ? -1.0f : 1.0f;
        object& arm = pivot(torso, side == 0 ? "arm_l" : "arm_r", {0.29f * x, 0.4f, 0.0f});
        part(arm, "upper", cube, a.suit.get(), {0.0f, -0.15f, 0.0f}, {0.13f, 0.32f, 0.13f});
        object& fore = pivot(arm, side == 0 ? "forearm_l" : "forearm_r", {0.0f, -0.3f, 0.0f});
        part(fore, "lower", cube, a.suit.get(), {0.0f, -0.13f, 0.0f}, {0.12f, 0.28f, 0.12f});
        part(fore, "glove", cube, a.suit_dark.get(), {0.0f, -0.3f, 0.0f}, {0.11f, 0.1f, 0.11f});
        if (side == 1) {
            object& hand = pivot(fore, "weapon_pos", {0.0f, -0.3f, 0.06f});
            // The tool points along the forearm.
            hand.set_local_rotation(platform::angle_axis(90.0f, platform::k_right));
        }
        // Heights are chosen to meet the ground: 0.95 - 0.05 - 0.42 puts the shin joint at 0.48,
        // the boot's centre is 0.41 lower at 0.07, and half its 0.1 height leaves the sole at
        // 0.02.
        object& leg = pivot(pelvis, side == 0 ? "leg_l" : "leg_r", {0.1f * x, -0.05f, 0.0f});
        part(leg, "thigh", cube, a.suit.get(), {0.0f, -0.2f, 0.0f}, {0.15f, 0.42f, 0.15f});
        object& shin = pivot(leg, side == 0 ? "shin_l" : "shin_r", {0.0f, -0.42f, 0.0f});
        part(shin, "calf", cube, a.suit.get(), {0.0f, -0.2f, 0.0f}, {0.14f, 0.4f, 0.14f});
        part(shin, "boot", cube, a.suit_dark.get(), {0.0f, -0.41f, 0.04f}, {0.16f, 0.1f, 0.24f});
    }
    // astronaut_pose does not read these states; it takes swimming and aiming straight from the
    // character.
    auto& anim = body.add<platform::animator>();
    anim.add_state({"walk", ""});
    anim.add_state({"swim", ""});
    anim.default_state = "walk";
    anim.add_transition(
        {"", "swim", {{platform::animator_condition::kind::trigger, "InWater"}}, std::nullopt});
    anim.add_transition(
        {"", "walk", {{platform::animator_condition::kind::trigger, "OutWater"}}, std::nullopt});
    anim.add_state({"aim", ""});
    anim.add_transition(
        {"walk", "aim", {{platform::animator_condition::kind::is_true, "Aim"}}, std::nullopt});
    anim.add_transition(
        {"aim", "walk", {{platform::animator_condition::kind::is_false, "Aim"}}, std::nullopt});

    object& yaw = pivot(root, "camera_yaw", {0.0f, 1.6f, 0.0f});
    object& pitch = pivot(yaw, "camera_pitch", vec3(0.0f));
    pivot(pitch, "camera_target", {0.95f, 0.3f, -4.2f});  // placed each frame by the character
    object& scan = pivot(pitch, "scaner", vec3(0.0f));
    pivot(scan, "ray", vec3(0.0f));
    auto& sc = scan.add<interactable_scaner>();
    sc.all_layers = k_not_player;
    object& up_ray = pivot(root, "up_ray", {0.0f, 1.85f, 0.0f});
    // Looking straight up cannot use the up axis as its reference as well, so forward stands in
    // for it.
    up_ray.set_local_rotation(platform::look_rotation(platform::k_up, platform::k_forward));

    auto& rb = root.add<platform::rigid_body>(80.0f);
    (void)rb;
    // A height of 1.8 centred at 0.9 puts the capsule's bottom at the root's origin, level with
    // the feet.
    auto& cap = root.add<platform::capsule_collider>(0.35f, 1.8f, vec3(0.0f, 0.9f, 0.0f));
    cap.set_material({0.0f, 0.0f});
    root.add<character_motor>();
    root.add<mobile_input>();
    root.add<camera_mobile_input>();
    auto& c = root.add<character>();
    // Added once all limbs exist, because its on_create looks them up by path. Its update does
    // nothing while `who` is empty.
    body.add<astronaut_pose>().who = &c;
    // Its on_create fetches the character from this same object, so the character is added before
    // it.
    auto& steps = root.add<foot_step_controller>();
    steps.all_layers = k_not_player;
    // The array index is the ground kind's numeric value, the same mapping make_player_assets
    // fills it with.
    for (int g = 0; g < 6; ++g)
        steps.footsteps_datas.push_back({GroundMaterialType(g), a.footsteps[size_t(g)]});
    steps.swiming_up_water = a.swim_up_water;
    steps.swiming_underwater = a.swim_underwater;
    if (a.audio) {
        // Steps get a source of their own, so stopping or looping the swim sound cannot cut them
        // off. Without an audio device both sources stay empty and the controller runs silently.
        object& feet = s.create("feet_sound", &root);
        auto& fs = feet.add<platform::audio_source>(*a.audio);
        fs.set_spatial(false);
        fs.set_volume(0.6f);
        steps.steps_source = &fs;
        auto& ss = root.add<platform::audio_source>(*a.audio);
        ss.set_spatial(false);
        ss.set_volume(0.5f);
        steps.swim_source = &ss;
    }
}

// The tool is laid out along +z, from the grip at 0.05 to the lens at 0.36; weapon_pos is turned
// so that this axis follows the forearm.
void build_tool(object& root, player_assets& a) {
    platform::scene& s = root.owner_scene();
    root.set_layer(k_layer_player);
    part(root, "grip", a.cube.get(), a.tool_body.get(), {0.0f, 0.0f, 0.05f}, {0.08f, 0.12f, 0.22f});
    part(root, "barrel", a.cube.get(), a.tool_body.get(), {0.0f, 0.05f, 0.2f}, {0.07f, 0.07f, 0.3f});
    part(root, "lens", a.sphere.get(), a.tool_glow.get(), {0.0f, 0.05f, 0.36f}, vec3(0.07f));
    pivot(root, "sp", {0.0f, 0.05f, 0.38f});
    object& fx = s.create("shoot_effect", &root);
    auto& p = fx.add<platform::particle_emitter>();
    p.rate = 50.0f;
    p.lifetime = 0.45f;
    p.speed = 2.0f;
    p.spread_degrees = 70.0f;
    p.start_size = 0.18f;
    p.end_size = 0.02f;
    p.start_color = {1.0f, 0.75f, 0.3f, 1.0f};
    p.end_color = {1.0f, 0.3f, 0.1f, 0.0f};
    // At 50 particles a second living 0.45 seconds, about 23 are alive at once, well under this
    // cap.
    p.max_particles = 60;
    auto& line = root.add<platform::line_renderer>();
    line.start_width = tool::k_beam_width;
    line.end_width = tool::k_beam_width;
    line.start_color = {0.55f, 1.0f, 1.0f, 1.0f};
    line.end_color = {0.85f, 1.0f, 1.0f, 0.9f};
    if (a.audio) {
        auto& src = root.add<platform::audio_source>(*a.audio);
        src.set_spatial(false);
        src.set_volume(0.35f);
    }
    auto& t = root.add<tool>();
    t.crafter_sound = a.crafter_hum;
}

}  // namespace

// Without an audio device the clip handles stay default and the footstep lists stay empty; the
// code that plays them has to cope with that.
std::unique_ptr<player_assets> make_player_assets(const platform::shader_registry& shaders,
                                                  platform::audio_device* audio) {
    auto a = std::make_unique<player_assets>();
    // Rounded parts and a smooth helmet: a suit that reads at phone size.
    a->cube = platform::mesh::make_rounded_cube(1.0f, 0.45f, 3);
    // Radius 0.5 makes the ball 1 unit across like the cube, so the size given to part() is the
    // finished size for both.
    a->sphere = platform::mesh::make_uv_sphere(0.5f, 24, 16);
    a->suit = make_material(shaders, "Velmora/Lit", {0.93f, 0.93f, 0.9f, 1.0f});
    a->suit_dark = make_material(shaders, "Velmora/Lit", {0.3f, 0.34f, 0.4f, 1.0f});
    a->visor = make_material(shaders, "Velmora/Lit", {0.98f, 0.7f, 0.22f, 1.0f});
    a->pack = make_material(shaders, "Velmora/Lit", {0.9f, 0.42f, 0.14f, 1.0f});
    a->tool_body = make_material(shaders, "Velmora/Lit", {0.3f, 0.32f, 0.36f, 1.0f});
    a->tool_glow = make_material(shaders, "Velmora/Unlit", {0.45f, 1.0f, 1.0f, 1.0f});
    a->audio = audio;
    if (audio) {
        // Seeds are i * 13 + g, which gives 13 to 18, 26 to 31 and 39 to 44, so no two of the 18
        // clips share one.
        for (int g = 0; g < 6; ++g)
            for (uint32_t i = 1; i <= 3; ++i)
                a->footsteps[size_t(g)].push_back(
                    audio->create_clip(footstep_for(GroundMaterialType(g), i * 13u + uint32_t(g)),
                                       "footstep_" + std::to_string(g) + "_" + std::to_string(i)));
        a->swim_up_water = audio->create_clip(swim_loop(false), "swim_up_water");
        a->swim_underwater = audio->create_clip(swim_loop(true), "swim_underwater");
        platform::synth_params hum;
        hum.wave = platform::synth_wave::saw;
        hum.frequency = 110.0f;
        hum.seconds = 1.0f;
        hum.amplitude = 0.18f;
        // With no fade at either end the level does not dip where the clip repeats, and at a
        // steady 110 Hz one second holds 110 whole cycles.
        hum.envelope.attack = 0.0f;
        hum.envelope.release = 0.0f;
        a->crafter_hum = audio->create_clip(platform::synthesize(hum), "crafter_hum");
    }
    return a;
}

void register_player_templates(platform::scene& s, player_assets& assets) {
    // The builders capture the assets by reference, so characters share the same materials and a
    // colour changed on one shows on all.
    s.register_template(k_character_template, [&assets](object& o) { build_character(o, assets); });
    s.register_template(k_crafter_template, [&assets](object& o) { build_tool(o, assets); });
}

// --- pose -------------------------------------------------------------------------

void astronaut_pose::on_create() {
    // Paths start at the body object this component sits on. Index 0 is left and 1 is right, which
    // the signs in on_update rely on.
    const char* legs[2] = {"pelvis/leg_l", "pelvis/leg_r"};
    const char* shins[2] = {"pelvis/leg_l/shin_l", "pelvis/leg_r/shin_r"};
    const char* arms[2] = {"torso/arm_l", "torso/arm_r"};
    const char* fores[2] = {"torso/arm_l/forearm_l", "torso/arm_r/forearm_r"};
    for (int i = 0; i < 2; ++i) {
        m_leg[i] = owner().find(legs[i]);
        m_shin[i] = owner().find(shins[i]);
        m_arm[i] = owner().find(arms[i]);
        m_forearm[i] = owner().find(fores[i]);
    }
    m_torso = owner().find("torso");
}

// Reads the motor's speed, advances the phase, reports a step when due and then sets each joint
// from the sine of the phase. Limbs that were not found are skipped.
void astronaut_pose::on_update(float dt) {
    character* c = who.get();
    const character_motor* m = c ? c->motor() : nullptr;
    if (!c || !m) return;
    // Only motion along the ground counts, so jumping or falling straight down does not move the
    // legs.
    const vec3 v = platform::project_on_plane(m->momentum(), m->up());
    const float speed = glm::length(v);
    const bool swim = c->in_water;
    // Blends between the walking and swimming poses in a third of a second instead of snapping.
    m_swim = platform::move_towards(m_swim, swim ? 1.0f : 0.0f, 3.0f * dt);
    const bool walking = m->grounded() && !swim && speed > 0.2f;

    // One step is pi of phase: at 5 m/s and 1.6 steps per metre, the phase gains 8 pi a second, or
    // 8 steps. When standing it drifts to the nearest multiple of pi (4.0 goes to 3.14), where the
    // sine is 0 and the legs are together.
    const float before = std::sin(phase);
    if (swim)
        phase += dt * (speed > 0.2f ? 6.0f : 2.0f);
    else if (walking)
        phase += dt * speed * stride * platform::k_pi;
    else
        phase = platform::move_towards(phase, std::round(phase / platform::k_pi) * platform::k_pi, 4.0f * dt);
    const float now = std::sin(phase);
    // A sign change of the sine marks the legs passing each other, so at most one step is counted
    // per frame. Swimming also moves the phase but makes no steps.
    if (walking && (before < 0.0f) != (now < 0.0f)) {
        ++m_steps;
        if (auto* steps = c->owner().get<foot_step_controller>()) steps->Footstep();
    }

    // 0 up to 3 m/s and 1 from 7 m/s; 5 m/s gives 0.5, which makes the leg swing below peak at
    // 36.5 degrees.
    const float run = std::clamp((speed - 3.0f) / 4.0f, 0.0f, 1.0f);
    const float swing = (walking ? 28.0f + 17.0f * run : 0.0f) * now;
    // Twice the phase gives two kicks for each arm stroke, and m_swim fades them in and out.
    const float kick = 25.0f * std::sin(phase * 2.0f) * m_swim;
    for (int i = 0; i < 2; ++i) {
        const float sgn = i == 0 ? 1.0f : -1.0f;
        // Walking: legs swing opposite, knees bend on the back swing.
        float leg = sgn * swing * (1.0f - m_swim);
        float knee = std::max(0.0f, -sgn * now) * (walking ? 35.0f + 20.0f * run : 0.0f) * (1.0f - m_swim);
        // Swimming: a flutter kick with straight legs.
        leg += sgn * kick;
        knee += 10.0f * m_swim;
        // A negative turn about the right axis brings a hanging limb forward, as with the aimed
        // arm's -85. The leg angle is therefore negated, while the positive knee angle folds the
        // shin back.
        if (object* o = m_leg[i].get()) o->set_local_rotation(platform::angle_axis(-leg, platform::k_right));
        if (object* o = m_shin[i].get()) o->set_local_rotation(platform::angle_axis(knee, platform::k_right));

        float arm = -sgn * swing * 0.8f * (1.0f - m_swim);
        float elbow = walking ? -15.0f - 20.0f * run : -8.0f;
        // Breaststroke: arms reach forward and sweep out.
        arm += m_swim * (-120.0f + 50.0f * std::sin(phase));
        // Runs from 0 to 50 degrees over a stroke, with opposite signs so the two arms mirror each
        // other.
        const float spread = m_swim * 25.0f * (1.0f + std::cos(phase)) * sgn * -1.0f;
        quat q =
            platform::angle_axis(spread, platform::k_forward) * platform::angle_axis(arm, platform::k_right);
        // Aiming replaces the right arm's whole pose, in water too. A camera pitch of 20 gives -85
        // + 12 = -73 degrees.
        if (i == 1 && c->aiming()) {
            // The tool arm points ahead, the camera's pitch follows below.
            q = platform::angle_axis(-85.0f + c->pitch() * 0.6f, platform::k_right);
            elbow = 0.0f;
        }
        if (object* o = m_arm[i].get()) o->set_local_rotation(q);
        if (object* o = m_forearm[i].get())
            o->set_local_rotation(platform::angle_axis(elbow, platform::k_right));
    }
    if (object* t = m_torso.get()) {
        const float bob = walking ? std::fabs(now) * 0.03f : 0.0f;
        // 1.05 repeats the torso height from build_character, so the two must change together. The
        // bob adds up to 0.03, twice per full stride.
        t->set_local_position({0.0f, 1.05f + bob, 0.0f});
        t->set_local_rotation(platform::angle_axis(8.0f * run, platform::k_right));
    }
}

// --- footsteps --------------------------------------------------------------------

void foot_step_controller::on_create() {
    m_character = owner().get<character>();
}

// Keeps the swim loop and the ground kind up to date. In water it returns early and in the air it
// stops before the ground tests, so cur_ground holds the last kind walked on.
void foot_step_controller::on_update(float) {
    character* c = m_character.get();
    if (!c) return;
    platform::audio_source* swim = swim_source.get();
    if (c->in_water) {
        const platform::clip_handle want = c->SwimOnWater() ? swiming_up_water : swiming_underwater;
        // Starts the loop only on entering water or when surfacing or diving changes the clip;
        // calling play() each frame would keep restarting it.
        if (swim && (!m_swimming || swim->clip() != want)) {
            if (!m_swimming) swim->stop();
            swim->set_loop(true);
            swim->set_clip(want);
            swim->play();
        }
        m_swimming = true;
        return;
    }
    if (m_swimming) {
        if (swim) {
            swim->stop();
            swim->set_loop(false);
        }
        m_swimming = false;
    }
    const character_motor* m = c->motor();
    if (!m || !m->grounded()) return;
    // Water underfoot is decided before the raycast, so it wins over whatever ground lies below.
    if (c->CheckWalkOnWater()) {
        cur_ground = GroundMaterialType::water;
        return;
    }
    auto* world = platform::physics_world::of(owner_scene());
    if (!world) return;
    const vec3 down = -m->up();
    // Starts half a metre above the feet so the ray does not begin inside the ground, and reaches
    // half a metre below them.
    const auto hit = world->raycast(owner().position() - down * 0.5f, down, 1.0f, all_layers,
                                    platform::trigger_policy::ignore);
    if (!hit || !hit->target) return;
    // A ground_material on the collider comes before the planet's own kind. With neither, the
    // previous kind stays.
    if (auto* g = hit->target->get<ground_material>())
        cur_ground = g->mat_type;
    else if (planet_ground* p = c->GetCurPlanet())
        cur_ground = p->data().ground_type;  // generated ground carries its planet's kind
}

// Does its own grounded check, since the caller may run before this frame's ground state is known
// here.
void foot_step_controller::Footstep() {
    character* c = m_character.get();
    if (!c || !c->motor() || !c->motor()->grounded() || footsteps_datas.empty()) return;
    // The first entry is the fallback when no kind matches. If a kind is listed twice, the later
    // entry wins.
    const FootstepData* data = &footsteps_datas.front();
    for (const FootstepData& d : footsteps_datas)
        if (d.ground_type == cur_ground) data = &d;
    // Counted before the clip check, so played() goes up for silent steps as well.
    ++m_played;
    if (data->clips.empty()) return;
    // A small linear congruential generator; unsigned overflow simply wraps. Its low bits repeat
    // quickly, so the pick uses the bits from 16 up. From the starting 0 the first value is 12345,
    // which shifts to 0 and picks the first clip.
    m_pick = m_pick * 1103515245u + 12345u;
    const platform::clip_handle clip = data->clips[(m_pick >> 16) % data->clips.size()];
    if (auto* s = steps_source.get()) s->play_one_shot(clip);
}
