/*
 * Assembles the object tree in one pass and returns the controller that runs it. Two small helpers
 * make the canvas panels and the splash clips; the rest is plain creation order, with each object
 * made before the code that needs a reference to it. The controller goes onto the canvas last,
 * because its start-up looks up panels and components that must already exist. Whether a panel
 * starts active matters, since the controller draws a panel only while its object is active.
 */
#include "game/main_gui_scene.h"

#include "hud/natification_service.h"
#include "hud/settings.h"
#include "hud/sound_bank.h"
#include "hud/sound_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "player/camera_mover.h"
#include "universe/asteroid_field.h"
#include "universe/coordinates_shifting.h"
#include "universe/gen_planets.h"
#include "universe/space_map.h"

namespace {

// The name becomes one segment of the path the controller looks up: "splash" made under "start" is
// found as "start/splash". Renaming a panel or moving it to another parent therefore breaks that
// lookup.
platform::object& panel(platform::scene& s, const char* name, platform::object& parent, bool active = true) {
    platform::object& o = s.create(name, &parent);
    o.set_active(active);
    return o;
}

// The splash covers the screen in 0.6 s, builds the world at full cover,
// and uncovers it over 0.8 s once the world is ready.
void add_splash_clips(platform::animation_player& anim) {
    platform::animation_clip open;
    open.name = "splash";
    open.length = 0.6f;
    open.float_track("", "alpha", platform::curve::ease_in_out(0.0f, 0.0f, 0.6f, 1.0f));
    // The event sits at the clip's end, when alpha has reached 1. Changing the length means moving
    // the curve's last key and the event with it, or the work it starts would show through a
    // half-covered screen.
    open.event(0.6f, "SplashCenter");
    anim.add_clip(std::move(open));

    platform::animation_clip close;
    close.name = "splash_end";
    close.length = 0.8f;
    close.float_track("", "alpha", platform::curve::ease_in_out(0.0f, 1.0f, 0.8f, 0.0f));
    close.event(0.8f, "DeativateObj");
    anim.add_clip(std::move(close));
}

}  // namespace

main_gui& build_game_scene(platform::scene& s, const main_gui_services& services, const sound_bank* sounds) {
    // Managers first: the settings panel registers every source that exists
    // when the controller starts up.
    sound_manager* sm = nullptr;
    music_manager* mm = nullptr;
    if (services.audio) {
        platform::object& so = s.create("sound_manager");
        so.add<platform::audio_source>(*services.audio);
        sm = &so.add<sound_manager>();
        sm->voice_folder = VELMORA_VOICE_DIR;
        platform::object& mo = s.create("music_manager");
        mo.add<platform::audio_source>(*services.audio).set_channel(platform::audio_channel::music);
        mm = &mo.add<music_manager>();
        // Inside the audio branch both managers exist, so only a null bank has to be ruled out
        // here.
        if (sounds) install_sound_bank(*sounds, *services.audio, sm, mm);
    }

    platform::object& rig = s.create("camera_rig");
    auto& rig_camera = rig.add<platform::camera>();
    rig_camera.far_clip = 3'000'000.0f;
    rig_camera.culling_mask = ~platform::layer_bit(k_map_layer);  // the map has its own camera
    rig.add<camera_mover>();

    platform::object& map_root = s.create("space_map");
    map_root.add<root_obj>().root_type = RootType::space_map;
    map_root.add<space_map>().shaders = services.shaders;
    map_root.get<space_map>()->input = services.input;

    platform::object& system_root = s.create("space_system");
    system_root.add<root_obj>().root_type = RootType::space_system;
    system_root.add<planets_root>();
    platform::object& sun = s.create("sun", &system_root);
    sun.set_rotation(
        platform::look_rotation(glm::normalize(platform::vec3(0.35f, -0.45f, 0.82f)), {0, 1, 0}));
    auto& light = sun.add<platform::sun_light>();
    light.color = {1.0f, 0.96f, 0.88f};
    light.ambient = {0.10f, 0.11f, 0.14f};
    auto& sky = system_root.add<platform::render_settings>();
    sky.sky.gradient_strength = 0.0f;
    sky.sky.star_density = 0.01f;
    sky.sky.sun_size = 0.02f;
    // On the system root, so the floating origin moves the rocks with the rest.
    s.create("asteroid_fields", &system_root).add<asteroid_manager>();

    platform::object& character_root = s.create("character_root");
    character_root.add<root_obj>().root_type = RootType::character_root;

    s.create("system_generator").add<gen_planets>();
    auto& shift = s.create("floating_origin").add<coordinates_shifting>();
    shift.system_root = &system_root;
    shift.target = &rig;

    platform::object& canvas = s.create("canvas");
    panel(s, "saving", canvas, false);
    platform::object& start = panel(s, "start", canvas);
    panel(s, "start_game", start);
    panel(s, "privacy", start);
    platform::object& splash = panel(s, "splash", start, false);
    splash.add<splash_fade>();
    add_splash_clips(splash.add<platform::animation_player>());
    // Inactive at first, so the start screen is drawn without the HUD.
    platform::object& game = panel(s, "game", canvas, false);
    panel(s, "ship_controls", game);
    platform::object& player_controls = panel(s, "player_controls", game);
    panel(s, "interactable_root", player_controls);
    // An active settings panel counts as a modal screen and hides the HUD, so it has to start
    // inactive.
    panel(s, "settings", game, false).add<settings>();
    panel(s, "space_map", game, false);
    // Parented to the canvas and not to "game", so notices can also appear over the start screen.
    panel(s, "natifications", canvas).add<natification_service>();

    main_gui& mg = canvas.add<main_gui>();
    mg.services = services;
    // Runs after the services are assigned, because start-up reads them to choose its data tables
    // and to pass input and audio on.
    mg.StartUp();
    return mg;
}
