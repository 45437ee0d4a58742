/*
 * Turns input into movement, view and aiming for the on-foot character, and keeps its water, suit
 * and health state. Creation caches weak handles to the parts, which the later code checks before
 * use. Each frame the view and motor are steered first, then WaterCheck refreshes dist_to_planet
 * and in_water, which swimming and the oxygen timer read. The physics step handles cover and
 * falling below the terrain. Damage passes through AddDamage, then either drains the suit or
 * reaches the saved health. The two small components at the end turn the model and head toward
 * what Shoot and on_update feed them.
 */
#include "player/character.h"

#include <algorithm>
#include <cmath>

#include "items/inventory.h"
#include "platform/animator.h"
#include "platform/log.h"
#include "player/camera_mover.h"
#include "player/character_events.h"
#include "player/character_motor.h"
#include "player/planet_ground.h"
#include "player/player_input.h"
#include "player/suit_rules.h"
#include "player/tool.h"

using platform::quat;
using platform::vec3;

// --- input sources ---------------------------------------------------------------

float mobile_input::GetHorizontal() {
    // The value is also left in input_vector, because Swimming reads the stick from there instead
    // of calling the getters.
    input_vector.x = has_joystick ? stick.x : 0.0f;
    return input_vector.x;
}

float mobile_input::GetVertical() {
    // Running overrides the stick with full forward; sideways input still comes from the stick.
    input_vector.y = run ? 1.0f : (has_joystick ? stick.y : 0.0f);
    return input_vector.y;
}

void mobile_input::Run(bool b) {
    run = b;
    if (character* c = owner_character.get()) c->SetRun(b);
}

// --- character ------------------------------------------------------------------

void character::on_create() {
    m_motor = owner().get<character_motor>();
    m_input = owner().get<mobile_input>();
    m_camera_input = owner().get<camera_mobile_input>();
    m_body = owner().get<platform::rigid_body>();
    m_model = owner().find("model");
    m_body_model = owner().find("model/body");
    m_camera_yaw = owner().find("camera_yaw");
    m_camera_pitch = owner().find("camera_yaw/camera_pitch");
    m_camera_target = owner().find("camera_yaw/camera_pitch/camera_target");
    m_up_ray = owner().find("up_ray");
    if (platform::object* m = m_model.get()) {
        m_turn = m->get<turn_toward_velocity>();
        m_look_at = m->get_in_children<look_at_head>(true);
    }
    if (platform::object* b = m_body_model.get()) {
        // The hand marker is wherever the model put it.
        std::vector<platform::object*> stack{b};
        // Depth-first search that ends at the first match. If there is none, SetCurTool hangs the
        // tool on the character's own object.
        while (!stack.empty() && !m_hand) {
            platform::object* o = stack.back();
            stack.pop_back();
            if (o->name() == "weapon_pos") m_hand = o;
            for (platform::object* c : o->children()) stack.push_back(c);
        }
    }
    m_scaner = owner().get_in_children<interactable_scaner>(true);
    if (auto* m = m_motor.get()) {
        // SetRun, WaterCheck and RunTimer put the motor back to these two values, so tuning the
        // motor after creation does not last unless these change too.
        normal_speed = m->move_speed;
        normal_gravity = m->gravity;
        // The motor's ground ray starts inside the capsule, so the player's own layer has to be
        // left out.
        m->ground_mask = k_not_player;
    }
    if (auto* in = m_input.get()) in->owner_character = this;
    place_camera_target();
}

void character::on_destroy() {
    m_fall_routine.stop();
    if (planet_ground* p = cur_planet.get()) {
        p->set_underwater(false);
        p->set_player_on_planet(false);
    }
}

void character::SetCurPlanet(planet_ground* p) {
    // Setting the same planet again skips the switch-off. A null p clears the gravity source but
    // leaves the last water_level in place.
    if (planet_ground* old = cur_planet.get(); old && old != p) old->set_player_on_planet(false);
    cur_planet = p;
    if (auto* m = m_motor.get()) {
        m->gravity_source = p ? &p->owner() : nullptr;
    }
    if (p) {
        water_level = p->water_level();
        p->set_player_on_planet(true);
    }
}

planet_ground* character::GetCurPlanet() const {
    return cur_planet.get();
}

void character::SetRun(bool b) {
    // Releasing run in water is ignored too; WaterCheck has already dropped the run and its speed
    // on entry.
    if (in_water) return;
    is_runing = b;
    if (auto* m = m_motor.get()) m->move_speed = b ? run_speed : normal_speed;
}

void character::SetCurTool(std::string_view tool_template, const std::vector<std::shared_ptr<Item>>& techs) {
    platform::object* hand = m_hand ? m_hand.get() : &owner();
    if (tool* old = cur_tool.get()) owner_scene().destroy(old->owner());
    platform::object& t = owner_scene().instantiate(tool_template, hand);
    t.set_local_position(vec3(0.0f));
    t.set_local_rotation(platform::identity_rotation());
    tool* tl = t.get_in_children<tool>(true);
    if (!tl) {
        platform::log_error("character: tool template '" + std::string(tool_template) + "' has no tool");
        return;
    }
    tl->ray_mask = k_not_player;
    tl->SetTechs(techs);
    cur_tool = tl;
}

void character::Shoot(bool b) {
    if (state == CharacterState::building) {
        if (events) events->ShootButtonPress(b);
        return;
    }
    m_aiming = b;
    // The camera rig is preferred, with the orbit's end point standing in when there is no rig. On
    // release the head and the model get null, so the head eases back to straight ahead and the
    // model follows its velocity again.
    platform::object* cam_obj = cam ? &cam->owner() : m_camera_target.get();
    if (look_at_head* l = m_look_at.get())
        l->target = b && cam_obj ? cam_obj->find_child("look_target") : nullptr;
    if (platform::object* b_model = m_body_model.get())
        if (auto* a = b_model->get<platform::animator>()) a->set_bool("Aim", b);
    if (turn_toward_velocity* t = m_turn.get()) t->SetAim(b ? cam_obj : nullptr);
    if (tool* t = cur_tool.get()) t->Shoot(b, cam_obj);
}

bool character::CheckWalkOnWater() const {
    // True while wading, in the band between the surface and the swimming depth. With water_level
    // 100, a distance of 99.4 counts, while at 98.9 WaterCheck has set in_water.
    return cur_planet && water_level > dist_to_planet && !in_water;
}

bool character::SwimOnWater() const {
    // Swimming in the top 1.5 units: with water_level 100, 98.7 is at the surface and 98 is a
    // dive.
    return cur_planet && dist_to_planet > water_level - 1.5f && in_water;
}

void character::Look(float yaw_degrees, float pitch_degrees, float dt) {
    // Yaw wraps and pitch stops at its limits: yaw 350 plus 20 gives 10, while pitch 65 plus 10
    // stays at 70.
    m_yaw = platform::repeat(m_yaw + yaw_degrees, 360.0f);
    m_pitch = std::clamp(m_pitch + pitch_degrees, min_pitch, max_pitch);
    place_camera_target(dt);
}

void character::place_camera_target(float dt) {
    platform::object* yaw = m_camera_yaw.get();
    platform::object* pitch = m_camera_pitch.get();
    platform::object* target = m_camera_target.get();
    if (!yaw || !pitch || !target) return;
    yaw->set_local_rotation(platform::angle_axis(m_yaw, platform::k_up));
    pitch->set_local_rotation(platform::angle_axis(m_pitch, platform::k_right));
    // Over the right shoulder and a little above the head, so the crosshair
    // (and what the beam hits there) is never behind the character.
    const vec3 wanted(shoulder_offset, camera_height, -camera_distance);
    // About 4.32 with the default offsets of 0.95, 0.3 and 4.2.
    const float full = glm::length(wanted);
    // A sphere the size of the camera's near plane swept from the head: the
    // boom pulls in at once where the ground, the ship or a rock would come
    // between, and eases back out when they are gone.
    float free = full;
    if (auto* world = platform::physics_world::of(owner_scene())) {
        const vec3 from = pitch->position();
        const vec3 dir = pitch->transform_direction(wanted / full);
        if (const auto hit = world->sphere_cast(from, k_camera_radius, dir, full, k_not_player,
                                                platform::trigger_policy::ignore))
            free = std::max(hit->distance, k_min_boom);
    }
    // Shortening is immediate and growth is exponential, so its pace hardly depends on the frame
    // rate. From 2.0 toward 4.32 with dt 0.016, the step is about 6% of the gap, giving 2.14. With
    // dt 0 a shorter boom stays as it is.
    if (m_boom <= 0.0f || free < m_boom)
        m_boom = free;
    else
        m_boom += (free - m_boom) * (1.0f - std::exp(-k_boom_ease * std::max(dt, 0.0f)));
    // Scaling the whole offset keeps the target on the line that was swept; shortening only the
    // distance would move it off the tested path.
    target->set_local_position(wanted * (m_boom / full));
    target->set_local_rotation(platform::identity_rotation());
}

void character::steer(float dt) {
    // The target is placed even without look input, since walking alone can bring an obstacle into
    // the boom.
    if (camera_mobile_input* ci = m_camera_input.get())
        Look(ci->GetHorizontal() * look_speed, ci->GetVertical() * look_speed, dt);
    else
        place_camera_target(dt);
    character_motor* m = m_motor.get();
    mobile_input* in = m_input.get();
    if (!m || !in) return;
    const float h = in->GetHorizontal();
    const float v = in->GetVertical();
    // Directions come from the yaw node alone, so looking up or down does not tilt or shorten the
    // walk.
    platform::object* yaw = m_camera_yaw.get();
    const vec3 fwd = yaw ? yaw->forward() : owner().forward();
    const vec3 right = yaw ? yaw->right() : owner().right();
    vec3 dir = fwd * v + right * h;
    // Caps diagonals without raising small pushes: (1, 1) has length 1.41 and becomes 1, while 0.5
    // stays a slow walk.
    if (glm::length(dir) > 1.0f) dir = platform::normalized(dir);
    m->move_direction = dir;
    m->jump = in->GetJump() && !in_water;
}

void character::WaterCheck() {
    planet_ground* p = cur_planet.get();
    if (!p) return;
    // Measured from the planet's centre, which makes the water surface a sphere of radius
    // water_level.
    dist_to_planet = glm::length(owner().position() - p->center());
    platform::animator* anim = m_body_model ? m_body_model->get<platform::animator>() : nullptr;
    character_motor* m = m_motor.get();
    if (dist_to_planet < water_level - 1.0f) {
        // The trigger and the speed reset belong to the crossing; repeating them each frame would
        // keep restarting the animation.
        if (!in_water) {
            if (anim) anim->set_trigger("InWater");
            is_runing = false;
            if (m) m->move_speed = normal_speed;
        }
        in_water = true;
    } else {
        if (in_water && anim) anim->set_trigger("OutWater");
        // Undoes what Swimming sets on the motor. This runs on every dry frame, so a gravity or
        // drag set elsewhere is overwritten.
        if (m) {
            m->gravity = normal_gravity;
            m->vertical_drag = 0.0f;
        }
        in_water = false;
    }
}

void character::Swimming(float dt) {
    // Stays upright unless the swimmer is moving, so the body eases back level when idle or out of
    // the water.
    quat target = platform::identity_rotation();
    character_motor* m = m_motor.get();
    if (in_water && m) {
        // Zero gravity also sends the motor down its airborne branch, where vertical_drag applies
        // and nothing presses the feet to the ground.
        m->gravity = 0.0f;
        m->vertical_drag = 2.0f;  // water holds the swimmer back
        const platform::object* ct = m_camera_target.get();
        // The sine of the view's elevation: 1 looking straight up, 0 level, -1 straight down.
        water_up_dir = ct ? glm::dot(owner().up(), ct->forward()) : 0.0f;
        mobile_input* in = m_input.get();
        if (in && glm::length(in->input_vector) > 0.0f) {
            // Taken before buoyancy is added, so the tilt depends on the view alone: 0.5 gives
            // -22.5 degrees.
            target = platform::angle_axis(water_up_dir * -45.0f, platform::k_right);
            water_up_dir += 0.2f;  // a slight buoyancy
            // Near the surface the upward pull is dropped so the swimmer is not driven out of the
            // water. Deeper down, a level view gives 0.2 and gravity -1, a slow rise; straight
            // down gives -0.8 and gravity 4.
            if (water_up_dir > 0.0f && dist_to_planet > water_level - 1.5f) water_up_dir = 0.0f;
            m->gravity = -water_up_dir * water_gravity;
        } else {
            m->set_momentum(vec3(0.0f));
        }
    }
    if (platform::object* b = m_body_model.get())
        b->set_local_rotation(platform::slerp(b->local_rotation(), target, swim_rot_speed * dt));
}

void character::RunTimer(float dt) {
    run_timer += dt;
    if (run_timer < 1.0f) return;
    // Starts over from zero instead of keeping the remainder, so a long frame still costs a single
    // one-second step.
    run_timer = 0.0f;
    if (!inv) return;
    PlayerTech* module = inv->GetPlayerTech(PlayerTechType::moution_module);
    if (!module) return;
    const float a = inv->GetAdditionalTechCount(PlayerTechType::motion_additional);
    const PlayerTechData* data = inv->catalogue().GetPlayerTechData(PlayerTechType::moution_module);
    const float f = data ? data->fuel_per_second : 0.0f;
    const run_energy_result r = run_energy_step(module->energy, is_runing, f, a);
    module->energy = r.energy;
    // In water the run has already ended and the speed is back to normal, so there is nothing to
    // undo.
    if (r.stop_running && !in_water) {
        is_runing = false;
        if (auto* m = m_motor.get()) m->move_speed = normal_speed;
    }
    if (events) events->CharacterRun(is_runing, module->energy);
}

void character::OxygenTimer(float dt) {
    oxygen_timer += dt;
    if (oxygen_timer < 1.0f) return;
    oxygen_timer = 0.0f;
    const float a = inv ? inv->GetAdditionalTechCount(PlayerTechType::oxygen_addiional) : 0.0f;
    // The head goes under later than in_water is set: with water_level 100, swimming starts below
    // 99 and breath runs short below 98.3.
    const bool head_under = cur_planet && dist_to_planet - water_level < -1.7f;
    const oxygen_result r = oxygen_step(oxygen, head_under, oxygen_in_second, a);
    oxygen = r.oxygen;
    // Passing none bypasses the suit's protection energy, though AddDamage's opening checks still
    // apply.
    if (r.suffocating) AddDamage(5.0f, AtmosphereType::none);
    if (events) events->SetPlayerOxygen(in_water, oxygen);
}

void character::on_update(float dt) {
    // Must precede Swimming, as it refreshes input_vector; the jump check inside therefore sees
    // in_water from the previous frame.
    steer(dt);
    WaterCheck();
    Swimming(dt);
    if (planet_ground* p = cur_planet.get()) {
        // The planet's underwater state follows the camera, not the body, as the camera can be
        // submerged while the head is out, or the reverse.
        if (camera_mover* c = cam.get())
            p->set_underwater(glm::length(c->owner().position() - p->center()) < water_level);
    }
    RunTimer(dt);
    OxygenTimer(dt);
    if (turn_toward_velocity* t = m_turn.get()) {
        const character_motor* m = m_motor.get();
        t->velocity = m ? m->momentum() : vec3(0.0f);
    }
}

void character::CoverRay() {
    platform::object* ray = m_up_ray.get();
    auto* world = platform::physics_world::of(owner_scene());
    // Without a ray or a physics world the character counts as exposed, so damage is not blocked.
    if (!ray || !world) {
        in_cover = false;
        return;
    }
    in_cover = world
                   ->raycast(ray->position(), ray->forward(), up_ray_length, k_not_player,
                             platform::trigger_policy::ignore)
                   .has_value();
}

void character::UndergroundCheck() {
    planet_ground* p = cur_planet.get();
    // The flag stays set until fall_back ends; otherwise each physics step below ground would
    // start another routine.
    if (!p || fall_on_ground) return;
    const vec3 o = owner().position() - p->center();
    const vec3 dir = platform::normalized(o);
    const vec3 r = p->GetPosOnSphere(dir);
    // The 0.3 margin tolerates slight sinking: with the surface at 500, a distance of 499.8 is
    // left alone and 499.6 starts the rescue.
    if (glm::length(o) < glm::length(r) - 0.3f) {
        fall_on_ground = true;
        m_fall_routine = start_routine(fall_back(dir));
    }
}

void character::on_fixed(float) {
    CoverRay();
    UndergroundCheck();
}

// Holds the body kinematic for two seconds, with the move to the surface halfway. The motor sets
// no velocity on a kinematic body, so it does not fight the hold. dir is taken by value because
// the caller's local is gone after the first wait.
platform::routine character::fall_back(vec3 dir) {
    // Started by this component, so it ends with it: a character destroyed
    // meanwhile (the player boarded) is never touched again.
    if (auto* b = m_body.get()) b->set_kinematic(true);
    co_await platform::wait_seconds{1.0f};
    // Read again after the wait, since the planet may have been changed or destroyed meanwhile.
    if (planet_ground* p = cur_planet.get()) {
        owner().set_position(p->GetPosOnPlanet(dir));
        if (auto* b = m_body.get()) b->set_velocity(vec3(0.0f));
    }
    co_await platform::wait_seconds{1.0f};
    if (auto* b = m_body.get()) b->set_kinematic(false);
    fall_on_ground = false;
}

void character::AddDamage(float c, AtmosphereType atm) {
    if (!cur_planet || in_cover || !saves) return;
    if (atm != AtmosphereType::none && atm != AtmosphereType::normal) {
        PlayerTech* protection = inv ? inv->GetPlayerTech(PlayerTechType::atmosphere_protection) : nullptr;
        // Any energy above zero absorbs the whole hit; what the suit could not cover is not passed
        // on to health.
        if (protection && protection->energy > 0.0f) {
            const float p = inv->GetAdditionalAtmosphereProtetion(atm);
            protection->energy = protection_after_hit(protection->energy, c, p);
            // The last announced level is handed back in, then replaced by the new one. A level of
            // 10 or less plays the critical voice instead of the atmosphere's.
            if (const auto e = threshold_to_announce(protection->energy, cur_protection_energy)) {
                cur_protection_energy = *e;
                if (sounds && *e > 10) sounds->PlayAtmosphereVoice(atm);
                if (sounds && *e <= 10) sounds->PlayVoice(VoiceType::health_critical);
            }
            return;
        }
    }
    AddDamageToHealth(c);
}

void character::AddDamageToHealth(float f) {
    GameSave* live = saves ? saves->GetGameSave() : nullptr;
    if (!live) return;
    GameSave& save = *live;
    if (save.player_health <= 0.0f) return;  // death is reported once
    save.player_health -= f;
    if (const auto h = threshold_to_announce(save.player_health, cur_health)) {
        cur_health = *h;
        if (events && *h > 10) events->PlayerGetHit();
        if (events && *h <= 10) events->PlayerLowHealth(true);
    }
    // Comes after the threshold events, so a fatal hit can report low health first. Health is not
    // clamped: 3 minus 5 is saved as -2, and the check above then turns away further hits.
    if (save.player_health <= 0.0f) Dead();
}

void character::Dead() {
    if (events) events->PlayerDead();
}

// --- model turning ----------------------------------------------------------------

void turn_toward_velocity::on_update(float dt) {
    platform::object* root = owner().parent();
    if (!root) return;
    vec3 dir(0.0f);
    if (platform::object* c = aim_camera.get()) {
        // Flattened onto the ground plane so aiming up or down does not tip the model over.
        dir = platform::project_on_plane(c->forward(), root->up());
    } else {
        const vec3 flat = platform::project_on_plane(velocity, root->up());
        if (glm::length(flat) >= min_speed) dir = flat;
    }
    // Keeps the current heading when the character is too slow, or when the camera looks straight
    // along the up axis and leaves no direction to face.
    if (glm::length(dir) < 1e-4f) return;
    // The rotation is set relative to the parent, so the direction has to be in the parent's space
    // as well.
    const vec3 local = root->inverse_transform_direction(platform::normalized(dir));
    const quat want =
        platform::look_rotation(platform::project_on_plane(local, platform::k_up), platform::k_up);
    owner().set_local_rotation(platform::slerp(owner().local_rotation(), want, turn_speed * dt));
}

void look_at_head::on_update(float dt) {
    platform::object* parent = owner().parent();
    quat want = platform::identity_rotation();
    if (platform::object* t = target.get(); t && parent) {
        const vec3 local = parent->inverse_transform_direction(t->position() - owner().position());
        // A target outside the cone is ignored, not followed to its edge: at 60 degrees the head
        // turns fully, at 80 it eases back to straight ahead.
        if (platform::angle(local, platform::k_forward) <= max_angle)
            want = platform::look_rotation(local, platform::k_up);
    }
    owner().set_local_rotation(platform::slerp(owner().local_rotation(), want, speed * dt));
}
