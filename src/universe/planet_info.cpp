/*
 * Picks the body nearest the centre of the camera's view, turns its record into text lines, and
 * runs the scan timer. Init and SetPlanets supply the camera, the save and the bodies; on_update
 * then chooses cur_planet and calls ShowPlanetInfo when that choice changes. A scan begun by
 * StartScanPlanet advances in the same on_update, and finishing it writes the planet's seed to the
 * save and rebuilds the lines. Draw only reads the fields these steps leave behind.
 */
#include "universe/planet_info.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "texts/localizator.h"

void planet_info::Init(platform::object* camera_rig, GameSave* g, const localizator* t) {
    camera = camera_rig;
    save = g;
    texts = t;
}

void planet_info::SetPlanets(std::vector<platform::object*> ps, platform::object* station,
                             std::vector<RawMaterialType> required) {
    planets.clear();
    for (platform::object* p : ps) planets.emplace_back(p);
    if (station) planets.emplace_back(station);
    for (RawMaterialType r : required) required_minerals.push_back(r);
    // The previous choice may belong to the old list, so the next on_update has to pick again.
    cur_planet.reset();
}

void planet_info::SetIsOn(bool b) {
    is_on = b;
    if (!b) {
        info_shown = false;
        cur_planet.reset();
    }
}

bool planet_info::IsScanedPlanet(std::int32_t seed) const {
    // Without a save no planet counts as scanned, so its minerals stay hidden.
    return save && std::find(save->scaned_planets.begin(), save->scaned_planets.end(), seed) !=
                       save->scaned_planets.end();
}

void planet_info::ShowPlanetInfo(platform::object& p) {
    info_shown = true;
    mineral_lines.clear();
    const PlanetData* rec = record_of ? record_of(p) : nullptr;
    name = rec ? rec->planet_name : (name_of ? name_of(p) : std::string());
    minerals_shown = false;
    // A body without a record, such as a station, shows a name and distance but no mineral lines.
    if (!rec) return;
    std::vector<RawMaterialType> listed;
    for (RawMaterialType r : rec->minerals) {
        if (std::find(required_minerals.begin(), required_minerals.end(), r) != required_minerals.end())
            continue;
        if (std::find(listed.begin(), listed.end(), r) != listed.end()) continue;
        listed.push_back(r);
        const RawMaterialTexts* t = texts ? texts->GetRawMaterialTexts(r) : nullptr;
        mineral_lines.push_back(t ? t->item_name : std::string(save_enum_name(r)));
    }
    minerals_shown = IsScanedPlanet(rec->seed);
}

void planet_info::StartScanPlanet() {
    is_scan = true;
    scan_timer = 0.0f;
    scaner_shown = true;
}

void planet_info::StopScanPlanet() {
    is_scan = false;
    scan_fill = 0.0f;
    scaner_shown = false;
}

void planet_info::on_update(float dt) {
    if (!is_on) return;
    platform::object* rig = camera.get();
    if (!rig) return;
    const platform::vec3 eye = rig->position();
    const platform::vec3 fwd = rig->forward();
    bool looked = false;
    for (const auto& w : planets) {
        platform::object* p = w.get();
        if (!p) continue;
        dir_to_planet = p->position() - eye;
        // Both vectors have length one, so the dot product is the cosine of the angle between
        // them; 0.99 keeps bodies within about 8 degrees of the view axis.
        if (glm::dot(fwd, platform::normalized(dir_to_planet)) <= 0.99f) continue;
        looked = true;
        platform::object* cur = cur_planet.get();
        if (p == cur) continue;
        // When several bodies fall inside the cone the nearer one wins, and on equal distance the
        // later in the list.
        if (!cur || glm::length(dir_to_planet) <= glm::length(cur->position() - eye)) {
            cur_planet = p;
            ShowPlanetInfo(*p);
        }
    }
    if (platform::object* cur = cur_planet.get()) {
        const double d = std::round(double(glm::length(cur->position() - eye)));
        distance = std::to_string(static_cast<long long>(d)) + " ls";
    }
    if (!looked) {
        info_shown = false;
        minerals_shown = false;
        cur_planet.reset();
    }
    if (!is_scan) return;
    platform::object* cur = cur_planet.get();
    if (!cur) {
        StopScanPlanet();  // the target is lost: nothing is recorded
        return;
    }
    scan_timer += dt;
    // With scan_time at 3 seconds, a timer of 1.5 gives a half-full bar; the cap holds it at 1
    // when the last frame overshoots.
    scan_fill = std::min(scan_timer / scan_time, 1.0f);
    if (scan_timer >= scan_time) {
        StopScanPlanet();
        if (const PlanetData* rec = record_of ? record_of(*cur) : nullptr) {
            // The seed must be stored before ShowPlanetInfo runs, because that call asks
            // IsScanedPlanet whether to reveal the minerals.
            if (save) save->scaned_planets.push_back(rec->seed);
            ShowPlanetInfo(*cur);
        }
    }
}

void planet_info::Draw(platform::vec2 at, bool right_aligned) const {
    if (!is_on || !info_shown || !platform::ui::initialized()) return;
    const float s = platform::ui::scale();
    // The last argument is the pivot: 0.5 centres the window on at.x, 1.0 puts its right edge
    // there.
    ImGui::SetNextWindowPos({at.x, at.y}, ImGuiCond_Always, {right_aligned ? 1.0f : 0.5f, 0.0f});
    ImGui::SetNextWindowBgAlpha(0.45f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("planet_info", nullptr, flags)) {
        ImGui::TextUnformatted(name.c_str());
        ImGui::TextDisabled("%s", distance.c_str());
        if (minerals_shown)
            for (const std::string& m : mineral_lines) ImGui::BulletText("%s", m.c_str());
        if (scaner_shown) ImGui::ProgressBar(scan_fill, {160.0f * s, 6.0f * s}, "");
    }
    // Runs whatever Begin returned, since ImGui wants every Begin matched by an End.
    platform::ui::end_window();
}
