// The controller's side of the trackers: which things of the system get a
// marker, the ship's and the task's markers, and drawing them each frame
// through the main camera.

#include <vector>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "game/main_gui.h"
#include "hud/trackers_draw.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quests/task_manager.h"
#include "ship/space_station.h"
#include "texts/localizator.h"
#include "universe/gen_planets.h"

namespace {

std::string base_name(const base_object& b) {
    const BaseData* d = b.GetBaseData();
    return d && d->base_info ? d->base_info->name.value_or("") : std::string();
}

}  // namespace

void main_gui::CreateTracker(TrackerType t, platform::object& target) {
    const base_object* b = target.get<base_object>();
    trackers.CreateTracer(t, target, b ? base_name(*b) : std::string());
}

void main_gui::CreateTaskTracker(const platform::weak<platform::object>& target) {
    if (platform::object* o = target.get()) {
        trackers.CreateMissionTracker(*o);
    } else {
        trackers.ClearMissionTracker();
    }
}

void main_gui::ClearMissionTracker() {
    trackers.ClearMissionTracker();
}

void main_gui::RenewTrackers(const std::vector<PlanetData>& planets) {
    std::vector<tracker_target> marks;
    for (const PlanetData& p : planets)
        if (platform::object* o = p.planet_obj.get())
            marks.push_back({TrackerType::planet, o, p.planet_name});
    for (space_station* st : owner_scene().find_all<space_station>(true))
        marks.push_back({TrackerType::space_station, &st->owner(), st->station_name});
    if (const base_building* b = bases())
        for (const auto& wb : b->bases_in_system)
            if (base_object* bo = wb.get())
                marks.push_back({TrackerType::base_tracker, &bo->owner(), base_name(*bo)});
    trackers.RenewTrackers(marks);
    // A renewal drops the task's marker with the rest; its target may be in this system still.
    if (const task_manager* t = tasks(); t && t->target().kind == task_target_kind::object)
        CreateTaskTracker(t->target().object);
}

void main_gui::draw_trackers() {
    const platform::camera* cam = main_camera();
    if (!cam) return;
    const platform::vec2 size = platform::ui::screen_size();
    const glm::ivec2 screen(int(size.x), int(size.y));
    const tracker_rect rect = screen_rect(screen);
    if (const localizator* t = services.texts) {
        trackers.set_type_label(TrackerType::ship, std::string(t->GetWorld(WorldLabel::tracker_ship)));
        trackers.set_type_label(TrackerType::target, std::string(t->GetWorld(WorldLabel::tracker_target)));
    }
    trackers.Update(*cam, rect, screen);
    // The HUD's widgets as the last frame laid them out: they barely move
    // from one frame to the next, and the trackers go down first.
    // The banner band too: a banner coming up would hide them.
    std::vector<screen_box> widgets = {
        {platform::vec2(0.0f), platform::vec2(size.x, platform::ui::band_height())}};
    for (const platform::ui::layout_box& b : platform::ui::last_layout().boxes)
        if (b.in == platform::ui::layer::hud && b.name != "trackers") widgets.push_back({b.min, b.max});
    ::draw_trackers(trackers, rect, screen, widgets);
}
