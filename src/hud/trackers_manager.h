#pragma once
// The trackers manager: the heads-up markers of the planets, stations and
// bases of the current system, of the player's ship and of the current
// task's target. It keeps one `tracker` per marked thing, places each one
// every frame through one camera (hud/tracker.h) and shows or hides them by
// type. The controller (main_gui) owns one, renews it when a system has been
// drawn and draws it inside the UI frame (hud/trackers_draw.h).
//
// Targets are weak: a tracker whose object is gone keeps its last place.
// A task target may instead be a fixed world point, which the controller
// moves with the floating origin by setting it again. Main thread only.

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hud/tracker.h"
#include "platform/scene.h"

namespace platform {
class camera;
}

enum class tracker_shape : std::int32_t { ring, diamond, square, chevron, flag, count };

// The look of one type's markers (data/hud/trackers.json).
struct tracker_template {
    TrackerType tracker_type = TrackerType::planet;
    tracker_shape shape = tracker_shape::ring;
    platform::vec4 color{1.0f};
};

struct tracker_templates {
    std::vector<tracker_template> all_trackers;
    std::vector<std::string> errors;  // "file:line: record 'type': field: what"
};
tracker_templates parse_tracker_templates(std::string_view text, std::string_view file);
tracker_templates load_tracker_templates(const std::filesystem::path& file);
// The shipped templates, loaded once; errors logged.
const tracker_templates& shipped_tracker_templates();

struct tracker {
    TrackerType tracker_type = TrackerType::planet;
    tracker_template look;
    platform::weak<platform::object> target;
    std::optional<platform::dvec3> point;  // a fixed target instead of an object
    std::string label;
    tracker_place place;
    bool placed = false;  // placed at least once
};

// One thing to mark when renewing.
struct tracker_target {
    TrackerType tracker_type = TrackerType::planet;
    platform::object* target = nullptr;
    std::string label;
};

class trackers_manager {
public:
    explicit trackers_manager(std::vector<tracker_template> all_trackers = {});

    // The whole set is hidden while the star map is open.
    void SetActive(bool b) { m_active = b; }
    bool active() const { return m_active; }

    // Adds one tracker; false (none made) when the type has no template.
    bool CreateTracer(TrackerType t, platform::object& target, std::string label = {});
    // Replaces the task target tracker (an object or a fixed world point).
    void CreateMissionTracker(platform::object& target, std::string label = {});
    void CreateMissionTracker(const platform::dvec3& point, std::string label = {});
    void ClearMissionTracker();
    // Drops every tracker but the ship's and marks the given things.
    void RenewTrackers(std::span<const tracker_target> targets);
    // Drops the trackers of a type whose object is gone (a ship rebuilt
    // elsewhere must not leave its old marker behind).
    void RemoveLost(TrackerType t);

    void DisableTrackers(TrackerType t) { m_shown[index(t)] = false; }
    void ActiveTrackers(TrackerType t) { m_shown[index(t)] = true; }
    // Shows exactly the listed types; all of them when the list is empty.
    void ShowTrackers(std::span<const TrackerType> ts = {});
    bool shown(TrackerType t) const { return m_shown[index(t)]; }

    // Places every tracker that has a target through `cam` over `rect`.
    void Update(const platform::camera& cam, const tracker_rect& rect, glm::ivec2 screen);

    // The text under a tracker of that type that has no label of its own
    // (the ship, a task target), in the current language.
    void set_type_label(TrackerType t, std::string label) { m_type_labels[index(t)] = std::move(label); }
    const std::string& label_of(const tracker& t) const;

    const std::vector<tracker>& trackers() const { return m_trackers; }
    int count(TrackerType t) const;

private:
    static std::size_t index(TrackerType t) { return static_cast<std::size_t>(t); }
    const tracker_template* template_of(TrackerType t) const;
    tracker* add(TrackerType t, std::string label);
    std::vector<tracker_template> m_templates;
    std::vector<tracker> m_trackers;
    std::array<bool, k_tracker_type_count> m_shown{true, true, true, true, true};
    std::array<std::string, k_tracker_type_count> m_type_labels;
    bool m_active = true;
};
