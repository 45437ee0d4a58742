/*
 * Builds stations out of plain boxes from authored looks and then runs them. Data goes from JSON
 * text through the parser into station_look records, each registered as an object template; using
 * a template creates the named children and then the space_station that finds them by name. At run
 * time the viewer's distance switches the inner objects and reports crossings, while the entrance
 * passes ships to TryDock, which claims a lane and sends the ship along its waypoints. A lane's
 * ship field is the state they share: it marks the lane as taken until ClearPath or a new holder
 * changes it.
 */
#include "ship/space_station.h"

#include <cmath>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/record_reader.h"
#include "ship/spaceship.h"

using platform::object;
using platform::quat;
using platform::vec3;
using platform::vec4;

// --- the station --------------------------------------------------------------

void space_station::on_create() {
    object& o = owner();
    root = o.find_child("root");
    enter = o.find_child("enter");
    all_objs = o.find_child("objs");
    point = o.find_child("point");
    // Lanes and waypoints are taken in child order, so the order in which build_station creates
    // them is the order a ship flies them. Clearing first keeps a second run from doubling the
    // lanes, and it makes lane pointers handed out earlier invalid.
    paths.clear();
    if (object* ps = o.find_child("paths")) {
        for (object* lane : ps->children()) {
            StationLandingPath p;
            for (object* wp : lane->children()) p.poses.emplace_back(wp);
            paths.push_back(std::move(p));
        }
    }
    // Inner objects wait for the camera.
    ActivateObjects(false);
}

void space_station::on_update(float) {
    const object* v = viewer.get();
    const object* p = point.get();
    // Without a viewer nothing is switched: the station keeps the state it had, which after
    // on_create is inactive.
    if (!v) return;
    const float d = glm::distance(p ? p->position() : owner().position(), v->position());
    // Only a crossing acts, because is_active must disagree with the distance. With dist 700, a
    // viewer going from 710 to 690 switches the objects on and reports once; at 680 in the next
    // frame nothing happens. Exactly 700 counts as outside.
    if (d < dist && !is_active) {
        is_active = true;
        ActivateObjects(true);
        LastLODVisible(true);
    } else if (d >= dist && is_active) {
        is_active = false;
        ActivateObjects(false);
        LastLODVisible(false);
    }
}

StationLandingPath* space_station::GetFreePath(platform::xorshift_random& rnd) {
    // The free lanes are collected first so that the draw is over those alone: with lanes 0 and 2
    // free, index 1 of the list means lane 2. The pointer returned leads into paths and claims
    // nothing; the caller must set its ship.
    std::vector<StationLandingPath*> free;
    for (StationLandingPath& p : paths)
        if (!p.ship) free.push_back(&p);
    if (free.empty()) return nullptr;
    return free[static_cast<size_t>(rnd.range(0, static_cast<int>(free.size())))];
}

StationLandingPath* space_station::GetStartFlyPath(const spaceship& s) {
    // Holders are compared by address, so a ship that replaces another finds no lane here unless
    // spaceship::TakeRegionFrom has passed the hold on to it.
    for (StationLandingPath& p : paths)
        if (p.ship.get() == &s) return &p;
    return nullptr;
}

void space_station::ClearPath(const spaceship& s) {
    for (StationLandingPath& p : paths)
        if (p.ship.get() == &s) p.ship.reset();
}

void space_station::GetLandingPathForShip(spaceship& s, const vec3& at) {
    for (StationLandingPath& p : paths)
        for (const auto& wp : p.poses)
            if (const object* w = wp.get(); w && glm::distance(w->position(), at) < 0.5f) {
                // The break leaves only this lane's waypoints; the search goes on with the next
                // lane. A previous holder of the lane is replaced.
                p.ship = &s;
                break;
            }
}

void space_station::ActivateObjects(bool b) {
    if (object* o = all_objs.get()) o->set_active(b);
}

void space_station::LastLODVisible(bool b) {
    // The callback is optional, and calling an empty std::function would throw.
    if (near_orbit) near_orbit(b, owner());
}

bool space_station::TryDock(spaceship& s) {
    const object* e = enter.get();
    if (!e || s.state() != ShipState::fly) return false;
    // Both vectors point into the station when a ship comes in, and a cosine above 0.7 means an
    // angle below about 45.6 degrees. A ship crossing the volume sideways gives 0 and one flying
    // out gives a negative value, so neither is pulled into docking.
    if (glm::dot(s.owner().forward(), e->forward()) <= 0.7f) return false;
    StationLandingPath* lane = GetFreePath();
    if (!lane) return false;
    // The lane is claimed before the ship is sent off, so the next ship's GetFreePath no longer
    // offers it. The hold lasts through the stay and ends in spaceship::handle, when a take-off
    // frees the station.
    lane->ship = &s;
    s.GoToLanding(lane->poses, this);
    return true;
}

void station_entrance::on_trigger_stay(object& other) {
    // The collider met may belong to a part of the ship, hence the search through the parents;
    // anything that is not a ship finds none and is ignored. A ship refused for its heading or for
    // want of a free lane is tried again while it stays inside.
    spaceship* s = other.get_in_parent<spaceship>();
    space_station* st = owner().get_in_parent<space_station>();
    if (s && st) st->TryDock(*s);
}

// --- looks ----------------------------------------------------------------------

namespace {

using platform::json::kind;
using platform::json::value;

}  // namespace

station_looks parse_station_looks(std::string_view text, std::string_view file) {
    station_looks out;
    const auto root = platform::parse_data_object(text, file, out.errors);
    // Errors are gathered, not thrown: text that does not parse gives no looks, and the reasons
    // stand in out.errors.
    if (!root) return out;
    platform::record_errors errors(file, out.errors);
    const value* list = nullptr;
    for (const auto& m : root->members)
        if (m.key == "stations" && m.val.type == kind::array) list = &m.val;
    if (!list) {
        errors.file_error(root->line, "expected an object with the list 'stations'");
        return out;
    }
    for (const value& v : list->items) {
        if (v.type != kind::object) {
            errors.file_error(v.line, "expected a station record");
            continue;
        }
        station_look l;
        l.id.clear();
        platform::record_reader r(errors, v, "");
        r.text("id", l.id, true, true);
        r.set_id(l.id);
        r.enumeration(
            "style", l.style,
            [](std::string_view s) -> std::optional<std::string> {
                if (s == "ring" || s == "tower" || s == "dock" || s == "outpost") return std::string(s);
                return std::nullopt;
            },
            "station style (ring, tower, dock or outpost)");
        // The minimums differ from axis to axis, which the one range given to the reader cannot
        // express, so they are tested here.
        if (r.numbers<3>("hangar", l.hangar, false, 0.0f, 1.0e5f) &&
            (l.hangar.x < 40 || l.hangar.y < 16 || l.hangar.z < 40))
            r.fail(v, "hangar", "expected [width >= 40, height >= 16, depth >= 40]");
        r.integer("lanes", l.lanes, false, 1, 6);
        r.number("dist", l.dist, false, 100.0f, 20000.0f);
        r.numbers<4>("hull", l.hull, false, -1.0e3f, 1.0e3f);
        r.numbers<4>("accent", l.accent, false, -1.0e3f, 1.0e3f);
        r.numbers<4>("light", l.light, false, -1.0e3f, 1.0e3f);
        r.finish();
        // The region must hold the whole station, or a docked ship sits outside it.
        const float reach = glm::length(l.hangar) * 2.0f;
        // For the default hangar of 90 by 30 by 90 the diagonal is about 131 and reach about 262,
        // so the default dist of 700 passes and 250 would not.
        if (l.dist < reach) r.fail(v, "dist", platform::cat("smaller than the station (", reach, ")"));
        // Each lane needs 24 units of width, which leaves room around its 18 wide pad: a hangar 90
        // wide takes three lanes (72) but not four (96).
        if (l.hangar.x < static_cast<float>(l.lanes) * 24.0f)
            r.fail(v, "lanes", "do not fit the hangar's width");
        // A bad record is dropped on its own and the good ones around it still load, so looks can
        // hold entries while ok() is false.
        if (r.good()) out.looks.push_back(std::move(l));
    }
    return out;
}

station_looks load_station_looks(const std::filesystem::path& file) {
    const auto text = platform::read_file(file);
    if (!text) {
        station_looks out;
        // An unreadable file becomes an ordinary entry of errors, so a caller checks ok() and
        // needs no second way to notice failure.
        out.errors.push_back(platform::cat(file.string(), ":1: cannot be read"));
        return out;
    }
    return parse_station_looks(*text, file.string());
}

const station_looks& shipped_station_looks() {
    // A local static is filled once, on the first call, so the reference stays valid afterwards
    // and later edits of the file are not picked up.
    static const station_looks looks = [] {
        station_looks l = load_station_looks(platform::shipped_data_folder() / "ship" / "stations.json");
        for (const std::string& e : l.errors) platform::log_error(e);
        return l;
    }();
    return looks;
}

// --- building -----------------------------------------------------------------------

namespace {

// Holds the one cube every station box draws with.
class station_meshes final : public platform::component {
public:
    station_meshes() : cube(platform::mesh::make_cube(1.0f)) {}
    // A unique_ptr cannot be copied, so a copied component makes a cube of its own.
    station_meshes(const station_meshes&) : station_meshes() {}
    std::unique_ptr<platform::mesh> cube;
};

// Carries what the pieces need while one station is being built. It only borrows the scene, shader
// and meshes, so it must not be kept after build_station returns. A null lit means the pieces get
// no renderer.
struct station_kit {
    platform::scene& s;
    const platform::shader* lit;
    station_meshes& meshes;

    // A box piece: drawn when there are shaders, solid when asked.
    object& box(object& parent, const char* name, const vec3& pos, const vec3& size, const vec4& colour,
                bool solid, const quat& rot = platform::identity_rotation()) {
        object& o = s.create(name, &parent);
        o.set_layer(k_layer_station);
        o.set_local_position(pos);
        o.set_local_rotation(rot);
        // The cube and the collider are both one unit wide, so the scale is the piece's full size
        // and pos is its centre. A child of a box would inherit that scale, which is why the
        // pieces hang from unscaled parents such as hull.
        o.set_local_scale(size);
        if (solid) o.add<platform::box_collider>(vec3(1.0f));
        if (lit) {
            auto& r = o.add<platform::mesh_renderer>();
            // The renderer borrows the cube from station_meshes on the station object, which must
            // live as long as the pieces do. The material is made per piece because each has its
            // own colour.
            r.set_shared_mesh(meshes.cube.get());
            auto m = std::make_unique<platform::material>(*lit);
            m->set_color("_Color", colour);
            r.set_material(std::move(m));
        }
        return o;
    }
};

// Alpha is left alone, so a darker shade does not also become more transparent.
vec4 mul(const vec4& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// The hangar: floor, ceiling, walls and a back wall, open toward +z, with
// lights along the ceiling and markings on the floor under every lane.
void hangar(station_kit& k, object& hull, const station_look& l) {
    // The inner space is w by h by d with the deck's top at y = 0, and the slabs of thickness t
    // lie outside it. For 90 by 30 by 90 the floor is centred at y = -2 and spans -4 to 0, and the
    // right wall is centred at x = 47 and spans 45 to 49.
    const float w = l.hangar.x, h = l.hangar.y, d = l.hangar.z, t = 4.0f;
    k.box(hull, "floor", {0, -t * 0.5f, 0}, {w + 2 * t, t, d}, mul(l.hull, 0.7f), true);
    k.box(hull, "ceiling", {0, h + t * 0.5f, 0}, {w + 2 * t, t, d}, l.hull, true);
    k.box(hull, "wall_left", {-(w + t) * 0.5f, h * 0.5f, 0}, {t, h, d}, l.hull, true);
    k.box(hull, "wall_right", {(w + t) * 0.5f, h * 0.5f, 0}, {t, h, d}, l.hull, true);
    k.box(hull, "wall_back", {0, h * 0.5f, -(d + t) * 0.5f}, {w + 2 * t, h + 2 * t, t}, mul(l.hull, 0.85f),
          true);
    // The mouth's frame, in the accent colour. Its inner faces stand a hand
    // back from the floor, ceiling and walls they would otherwise share a
    // plane with: two faces in one plane shimmer as the depth test picks
    // either from pixel to pixel.
    const float back = 0.1f;
    // With h = 30 this bar is centred at y = 34.1 and is 8 high, so its lower face lies at 30.1,
    // just above the ceiling's underside at 30.
    k.box(hull, "frame_top", {0, h + t + back, d * 0.5f}, {w + 4 * t, 2 * t, 2 * t}, l.accent, true);
    k.box(hull, "frame_bottom", {0, -t - back, d * 0.5f}, {w + 4 * t, 2 * t, 2 * t}, l.accent, true);
    k.box(hull, "frame_left", {-(w * 0.5f + t + back), h * 0.5f, d * 0.5f}, {2 * t, h + 4 * t, 2 * t},
          l.accent, true);
    k.box(hull, "frame_right", {(w * 0.5f + t + back), h * 0.5f, d * 0.5f}, {2 * t, h + 4 * t, 2 * t},
          l.accent, true);
    for (int i = 0; i < 4; ++i) {
        // Spreads the lights evenly over the middle four fifths of the depth: with d = 90 they
        // hang at z = -36, -12, 12 and 36.
        const float z = -d * 0.4f + d * 0.8f * static_cast<float>(i) / 3.0f;
        k.box(hull, "ceiling_light", {0, h - 0.3f, z}, {w * 0.7f, 0.4f, 1.2f}, l.light, false);
    }
    for (int i = 0; i < l.lanes; ++i) {
        // Splits the width into equal strips and takes the middle of each: three lanes in 90 give
        // x = -30, 0 and 30, and a single lane gives 0. build_station repeats this formula for the
        // waypoints; change both together, or ships come down beside their pads.
        const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(l.lanes - 1)) *
                        (w / static_cast<float>(l.lanes));
        k.box(hull, "pad", {x, 0.02f, -d * 0.15f}, {18.0f, 0.06f, 18.0f}, mul(l.accent, 0.8f), false);
        // The centre's top is at y = 0.08 and the pad's at 0.05, so the two never share a plane.
        k.box(hull, "pad_centre", {x, 0.05f, -d * 0.15f}, {10.0f, 0.06f, 10.0f}, mul(l.hull, 0.5f), false);
    }
}

// The outside that tells the styles apart.
void outside(station_kit& k, object& hull, const station_look& l) {
    const float w = l.hangar.x, h = l.hangar.y, d = l.hangar.z;
    const vec3 mid(0.0f, h * 0.5f, 0.0f);
    // A shell around the hangar: a sleeve round its walls, never across the
    // inside, so a viewer in the hangar near the mouth still sees the deck.
    const vec4 shell = mul(l.hull, 0.9f);
    // The sleeve runs from z = -d / 2 to 0.4 d. With d = 90 it ends at 36, short of the mouth's
    // frame, which begins at 41.
    const float sz = -d * 0.05f, sd = d * 0.9f;
    k.box(hull, "shell_top", {0, h + 6.0f, sz}, {w + 16, 4.0f, sd}, shell, false);
    k.box(hull, "shell_bottom", {0, -6.0f, sz}, {w + 16, 4.0f, sd}, shell, false);
    k.box(hull, "shell_left", {-(w * 0.5f + 6.0f), h * 0.5f, sz}, {4.0f, h + 16, sd}, shell, false);
    k.box(hull, "shell_right", {w * 0.5f + 6.0f, h * 0.5f, sz}, {4.0f, h + 16, sd}, shell, false);
    if (l.style == "ring") {
        // The longer side sets the radius, so the ring clears a hangar of any proportions. For 90
        // by 90 the radius is 117: each of the 20 pieces covers an arc of about 36.8 and is 39.8
        // long, so neighbours overlap and leave no gap.
        const float r = std::max(w, d) * 1.3f;
        const int n = 20;
        for (int i = 0; i < n; ++i) {
            const float a = 360.0f * static_cast<float>(i) / static_cast<float>(n);
            const quat q = platform::angle_axis(a, platform::k_up);
            k.box(hull, "ring", mid + q * vec3(0, 0, r), {r * 0.34f, 10.0f, 14.0f},
                  i % 5 == 0 ? l.accent : l.hull, true, q);
        }
        for (int i = 0; i < 4; ++i) {
            const quat q = platform::angle_axis(45.0f + 90.0f * static_cast<float>(i), platform::k_up);
            k.box(hull, "spoke", mid + q * vec3(0, 0, r * 0.5f + d * 0.2f), {4.0f, 4.0f, r - d * 0.45f},
                  mul(l.hull, 0.8f), true, q);
        }
    } else if (l.style == "tower") {
        for (int i = 0; i < 5; ++i) {
            // Blocks 16 high stand 18 apart, which leaves gaps of 2, and they narrow from 26 to 10
            // with distance. The first one spans h + 8 to h + 24 and so starts right on the
            // shell's top.
            const float y = h + 16.0f + static_cast<float>(i) * 18.0f;
            const float s = 26.0f - static_cast<float>(i) * 4.0f;
            k.box(hull, "spire", {0, y, -d * 0.2f}, {s, 16.0f, s}, i % 2 ? l.accent : l.hull, true);
            k.box(hull, "spire_down", {0, -16.0f - static_cast<float>(i) * 18.0f, -d * 0.2f}, {s, 16.0f, s},
                  i % 2 ? l.hull : mul(l.hull, 0.8f), true);
        }
        k.box(hull, "beacon", {0, h + 16.0f + 5 * 18.0f, -d * 0.2f}, {4, 4, 4}, l.light, false);
        for (int side = -1; side <= 1; side += 2)
            k.box(hull, "panel", {static_cast<float>(side) * (w * 0.5f + 50.0f), h + 40.0f, -d * 0.2f},
                  {80.0f, 1.0f, 30.0f}, {0.15f, 0.22f, 0.45f, 1.0f}, false);
    } else if (l.style == "dock") {
        for (int side = -1; side <= 1; side += 2) {
            // With w = 90 the truss is centred at x = 85 and spans 50 to 120, so its inner end
            // sits in the shell, which spans 49 to 53. The containers' undersides are level with
            // the truss's top, 2.5 above mid height.
            const float x = static_cast<float>(side) * (w * 0.5f + 40.0f);
            k.box(hull, "truss", {x, h * 0.5f, 0}, {70.0f, 5.0f, 5.0f}, mul(l.hull, 0.7f), true);
            for (int i = 0; i < 3; ++i)
                k.box(hull, "container",
                      {x + static_cast<float>(side) * 10.0f, h * 0.5f + 7.0f,
                       -20.0f + static_cast<float>(i) * 20.0f},
                      {18.0f, 9.0f, 14.0f}, i == 1 ? l.accent : mul(l.hull, 0.95f), true);
        }
        k.box(hull, "tank", {0, h + 20.0f, -d * 0.2f}, {30.0f, 24.0f, 30.0f}, l.accent, true);
    } else {
        for (int i = 0; i < 3; ++i) {
            // Every style not named above ends up here. The modules stand at 60, 180 and 300
            // degrees, which keeps angle 0, the side of the mouth at +z, open.
            const quat q = platform::angle_axis(120.0f * static_cast<float>(i) + 60.0f, platform::k_up);
            k.box(hull, "module", mid + q * vec3(0, 0, std::max(w, d) * 0.75f), {24.0f, 18.0f, 24.0f},
                  i == 0 ? l.accent : l.hull, true, q);
        }
        k.box(hull, "mast", {0, h + 30.0f, -d * 0.3f}, {3.0f, 60.0f, 3.0f}, mul(l.hull, 0.6f), true);
        k.box(hull, "lamp", {0, h + 61.0f, -d * 0.3f}, {5.0f, 5.0f, 5.0f}, l.light, false);
    }
}

// A station character's stand: a figure waiting at its spot.
void figure(station_kit& k, object& spot, const station_look& l) {
    // The parts stack up from the spot's origin: legs to 1.0, body to 1.9, head to 2.4. None of
    // them has a collider.
    k.box(spot, "legs", {0, 0.5f, 0}, {0.7f, 1.0f, 0.5f}, mul(l.hull, 0.4f), false);
    k.box(spot, "body", {0, 1.45f, 0}, {0.9f, 0.9f, 0.55f}, l.accent, false);
    k.box(spot, "head", {0, 2.15f, 0}, {0.5f, 0.5f, 0.5f}, {0.92f, 0.8f, 0.7f, 1.0f}, false);
}

// Runs once for every station created from a template. The names "root", "enter", "objs", "point"
// and "paths" must match those space_station::on_create looks for; a renamed child would simply
// not be found.
void build_station(object& o, const station_look& l, const platform::shader_registry* shaders) {
    platform::scene& s = o.owner_scene();
    auto& meshes = o.add<station_meshes>();
    station_kit k{s, shaders ? shaders->find("Velmora/Lit") : nullptr, meshes};
    const float w = l.hangar.x, h = l.hangar.y, d = l.hangar.z;

    object& hull = s.create("hull", &o);
    hangar(k, hull, l);
    outside(k, hull, l);
    // The system generator dresses a station without a renderer of its own
    // in a plain sphere; this one is drawn by its pieces.
    if (k.lit) o.add<platform::mesh_renderer>().visible = false;

    s.create("root", &o);
    object& point = s.create("point", &o);
    point.set_local_position({0.0f, h * 0.5f, 0.0f});

    // The entrance: a volume in front of the mouth, looking in.
    object& enter = s.create("enter", &o);
    // The volume is 50 deep and centred 30 before the mouth: with d = 90 it spans z = 50 to 100
    // while the mouth is at 45, so a ship is taken over while still outside. The rotation below
    // gives it the inward axis that TryDock compares headings with.
    enter.set_local_position({0.0f, h * 0.5f, d * 0.5f + 30.0f});
    enter.set_local_rotation(platform::look_rotation(-platform::k_forward));
    enter.set_local_scale({w, h, 50.0f});
    enter.add<platform::box_collider>(vec3(1.0f)).set_trigger(true);
    enter.add<station_entrance>();

    // Lanes: in through the mouth at mid height, over the pad, down onto it.
    object& paths = s.create("paths", &o);
    const quat in = platform::look_rotation(-platform::k_forward);
    for (int i = 0; i < l.lanes; ++i) {
        const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(l.lanes - 1)) *
                        (w / static_cast<float>(l.lanes));
        object& lane = s.create(platform::cat("lane_", i), &paths);
        // With d = 90 the ship goes through z = 90, 35 and -13.5 at mid height, then straight down
        // to y = 0. The last waypoint is where it rests, and where GetLandingPathForShip can match
        // a docked ship to its lane.
        const vec3 wps[] = {{x, h * 0.5f, d * 0.5f + 45.0f},
                            {x, h * 0.5f, d * 0.5f - 10.0f},
                            {x, h * 0.5f, -d * 0.15f},
                            {x, 0.0f, -d * 0.15f}};
        int j = 0;
        for (const vec3& p : wps) {
            object& wp = s.create(platform::cat("wp_", j++), &lane);
            wp.set_local_position(p);
            wp.set_local_rotation(in);
        }
    }

    // Inside, switched on near: consoles, crates and the characters' spots.
    object& objs = s.create("objs", &o);
    object& interior = s.create("interior", &objs);
    for (int i = 0; i < 6; ++i) {
        const float side = i % 2 ? 1.0f : -1.0f;
        // With d = 90 the pairs stand at z = -31.5, -21.5 and -11.5; even i goes to the left wall
        // and odd i to the right.
        const int pair = i / 2;  // crates stand in pairs, one each side
        k.box(interior, "crate",
              {side * (w * 0.5f - 5.0f), 1.5f, -d * 0.35f + static_cast<float>(pair) * 10.0f}, {3, 3, 3},
              mul(l.accent, 0.7f), true);
    }
    k.box(interior, "console", {0, 1.0f, -d * 0.5f + 4.0f}, {w * 0.5f, 2.0f, 1.5f}, mul(l.hull, 0.5f), true);
    k.box(interior, "screen", {0, 3.5f, -d * 0.5f + 3.0f}, {w * 0.45f, 3.0f, 0.2f}, l.light, false);
    // Where the ship-building terminal stands: by the right wall near the
    // mouth, facing across the deck, its building spot clear of the lanes.
    object& yard = s.create("ship_terminal", &objs);
    yard.set_local_position({w * 0.5f - 8.0f, 0.0f, d * 0.25f});
    yard.set_local_rotation(platform::look_rotation({-1.0f, 0.0f, 0.0f}));
    object& spots = s.create("npc_spots", &objs);
    for (int i = 0; i < 4; ++i) {
        object& spot = s.create(platform::cat("spot_", i), &spots);
        // With w = 90 the spots lie at x = -27, -9, 9 and 27, in a row 8 units before the back
        // wall and facing the mouth.
        spot.set_local_position({-w * 0.3f + w * 0.2f * static_cast<float>(i), 0.0f, -d * 0.5f + 8.0f});
        spot.set_local_rotation(platform::look_rotation(platform::k_forward));
        figure(k, spot, l);
    }

    // Added last because its on_create looks up the children made above.
    auto& st = o.add<space_station>();
    st.dist = l.dist;
}

}  // namespace

void register_station_templates(platform::scene& s, const station_looks& looks,
                                const platform::shader_registry* shaders) {
    // The look is captured by value, so looks may be gone when a template is used. The shader
    // registry is captured as a pointer and must live for as long as stations can be created.
    for (const station_look& l : looks.looks)
        s.register_template(l.id, [l, shaders](object& o) { build_station(o, l, shaders); });
}
