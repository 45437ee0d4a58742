/*
 * Reads the looks of the markers from JSON and keeps the list of trackers that use them.
 * parse_tracker_templates() collects errors and keeps the good records; the manager copies a
 * template into each tracker it adds. Update() then turns targets into screen places through
 * Place(), and the drawing code reads the result. Adding, renewing and clearing all change
 * m_trackers, so a pointer into it must not be kept across such a call.
 */
#include "hud/trackers_manager.h"

#include <algorithm>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "platform/render.h"

using platform::json::kind;
using platform::json::value;

namespace {

// Order must match TrackerType, because a name's position here is cast to the enum: space_station
// is at 3 in both.
constexpr std::array<std::string_view, k_tracker_type_count> k_type_names = {"base_tracker", "planet", "ship",
                                                                             "space_station", "target"};
// In the order of tracker_shape, for the same cast.
constexpr std::array<std::string_view, static_cast<std::size_t>(tracker_shape::count)> k_shape_names = {
    "ring", "diamond", "square", "chevron", "flag"};

template <std::size_t N>
std::optional<std::size_t> name_index(const std::array<std::string_view, N>& names, std::string_view s) {
    const auto it = std::find(names.begin(), names.end(), s);
    if (it == names.end()) return std::nullopt;
    return static_cast<std::size_t>(it - names.begin());
}

// Takes exactly #rrggbb, in either letter case, and leaves alpha at 1. #ff8000 gives (1, 128/255,
// 0): its middle pair reads 8, then 8 * 16 + 0 = 128.
std::optional<platform::vec4> parse_colour(std::string_view s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    platform::vec4 c(1.0f);
    for (int ch = 0; ch < 3; ++ch) {
        int byte = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            const char d = s[1 + std::size_t(ch) * 2 + k];
            int v = 0;
            if (d >= '0' && d <= '9') {
                v = d - '0';
            } else if (d >= 'a' && d <= 'f') {
                v = d - 'a' + 10;
            } else if (d >= 'A' && d <= 'F') {
                v = d - 'A' + 10;
            } else {
                return std::nullopt;
            }
            byte = byte * 16 + v;
        }
        c[ch] = float(byte) / 255.0f;
    }
    return c;
}

}  // namespace

tracker_templates parse_tracker_templates(std::string_view text, std::string_view file) {
    tracker_templates out;
    const auto root = platform::parse_data_object(text, file, out.errors);
    if (!root) return out;
    platform::record_errors l(file, out.errors);
    const value* list = nullptr;
    for (const auto& m : root->members)
        if (m.key == "trackers") list = &m.val;
    if (!list || list->type != kind::array) {
        l.error(root->line, "", "trackers", "expected a list of tracker templates");
        return out;
    }
    for (const value& v : list->items) {
        if (v.type != kind::object) {
            l.error(v.line, "", "", "expected a tracker template");
            continue;
        }
        platform::record_reader r(l, v, "");
        std::string type, shape, colour;
        r.text("tracker_type", type, true);
        r.set_id(type);
        r.text("shape", shape, true);
        r.text("color", colour, true);
        r.finish();
        if (!r.good()) continue;
        tracker_template t;
        const auto ti = name_index(k_type_names, type);
        const auto si = name_index(k_shape_names, shape);
        const auto c = parse_colour(colour);
        // All three values are judged before the record is dropped, so one load reports each bad
        // one.
        if (!ti) l.error(v.line, type, "tracker_type", "not a tracker type");
        if (!si) l.error(v.line, type, "shape", "not a tracker shape");
        if (!c) l.error(v.line, type, "color", "expected \"#rrggbb\"");
        if (!ti || !si || !c) continue;
        t.tracker_type = TrackerType(*ti);
        t.shape = tracker_shape(*si);
        t.color = *c;
        out.all_trackers.push_back(t);
    }
    return out;
}

tracker_templates load_tracker_templates(const std::filesystem::path& file) {
    return platform::load_data_file<tracker_templates>(file, parse_tracker_templates);
}

const tracker_templates& shipped_tracker_templates() {
    // Built on the first call and kept for the program's life, so a later change to the file is
    // not seen. Errors in some records do not empty the result: the good templates stay usable.
    static const tracker_templates looks = [] {
        tracker_templates t =
            load_tracker_templates(platform::shipped_data_folder() / "hud" / "trackers.json");
        for (const std::string& e : t.errors) platform::log_error(e);
        return t;
    }();
    return looks;
}

// --- the manager --------------------------------------------------------------------------

trackers_manager::trackers_manager(std::vector<tracker_template> all_trackers)
    : m_templates(std::move(all_trackers)) {}

const tracker_template* trackers_manager::template_of(TrackerType t) const {
    for (const tracker_template& tt : m_templates)
        if (tt.tracker_type == t) return &tt;  // the first of its type
    return nullptr;
}

// Returns a pointer into m_trackers that the next add or erase can invalidate, so callers use it
// at once. Null means the type has no template and nothing was added.
tracker* trackers_manager::add(TrackerType t, std::string label) {
    const tracker_template* look = template_of(t);
    if (!look) return nullptr;
    tracker& tr = m_trackers.emplace_back();
    tr.tracker_type = t;
    tr.look = *look;
    tr.label = std::move(label);
    return &tr;
}

bool trackers_manager::CreateTracer(TrackerType t, platform::object& target, std::string label) {
    tracker* tr = add(t, std::move(label));
    if (tr) tr->target = platform::weak<platform::object>(&target);
    return tr != nullptr;
}

void trackers_manager::CreateMissionTracker(platform::object& target, std::string label) {
    // The old marker goes first, so when the type has no template none is left.
    ClearMissionTracker();
    CreateTracer(TrackerType::target, target, std::move(label));
}

void trackers_manager::CreateMissionTracker(const platform::dvec3& point, std::string label) {
    ClearMissionTracker();
    // target stays empty here, which is how Update() comes to use the point.
    if (tracker* tr = add(TrackerType::target, std::move(label))) tr->point = point;
}

void trackers_manager::ClearMissionTracker() {
    std::erase_if(m_trackers, [](const tracker& t) { return t.tracker_type == TrackerType::target; });
}

void trackers_manager::RenewTrackers(std::span<const tracker_target> targets) {
    // The task target's marker goes too and has to be set again afterwards.
    std::erase_if(m_trackers, [](const tracker& t) { return t.tracker_type != TrackerType::ship; });
    for (const tracker_target& t : targets)
        if (t.target) CreateTracer(t.tracker_type, *t.target, t.label);
}

void trackers_manager::RemoveLost(TrackerType t) {
    // A fixed point counts as a target, so such a tracker stays though it has no object.
    std::erase_if(m_trackers,
                  [t](const tracker& tr) { return tr.tracker_type == t && !tr.point && !tr.target; });
}

void trackers_manager::ShowTrackers(std::span<const TrackerType> ts) {
    // Every flag is rewritten: a list of planet and ship leaves entries 1 and 2 on and 0, 3 and 4
    // off.
    for (std::size_t i = 0; i < m_shown.size(); ++i)
        m_shown[i] = ts.empty() || std::find(ts.begin(), ts.end(), TrackerType(i)) != ts.end();
}

void trackers_manager::Update(const platform::camera& cam, const tracker_rect& rect, glm::ivec2 screen) {
    for (tracker& t : m_trackers) {
        std::optional<platform::dvec3> at = t.point;
        // A living object wins over a fixed point. Hidden types are placed as well, so they are up
        // to date when shown again.
        if (const platform::object* o = t.target.get()) at = platform::dvec3(o->position());
        if (!at) continue;  // gone: stays where it was
        t.place = Place(cam, *at, rect, screen);
        t.placed = true;
    }
}

const std::string& trackers_manager::label_of(const tracker& t) const {
    // The result refers to the tracker's or the manager's own string, so it holds only until that
    // label changes or the tracker goes.
    return t.label.empty() ? m_type_labels[index(t.tracker_type)] : t.label;
}

int trackers_manager::count(TrackerType t) const {
    return int(std::count_if(m_trackers.begin(), m_trackers.end(),
                             [t](const tracker& tr) { return tr.tracker_type == t; }));
}
