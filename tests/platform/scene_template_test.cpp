/*
 * Checks three ways of building object trees: from JSON text, from functions registered in code,
 * and by cloning an existing subtree. test_types supplies the registry that maps type names in the
 * text to functions adding the component; loading registers templates on a scene, and instantiate
 * then builds objects from them. Components here record what on_create saw or how often it ran,
 * which shows whether settings were applied before it. The failure tests compare error texts
 * including line numbers, so line breaks in the JSON literals matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/log.h"
#include "platform/object_template.h"
#include "platform/scene.h"

namespace platform {
namespace {

struct spin : component {
    float speed = 1.0f;
    bool reverse = false;
    std::string label;
    vec3 axis{0, 1, 0};
    std::vector<float> steps;
    // Starts at a value different from the default speed, so an on_create that did not run can be
    // told from one that saw the default.
    float speed_at_create = -1.0f;
    void on_create() override { speed_at_create = speed; }
};

struct flight : component {
    // Optional counter owned by the test. Copying the component copies the pointer, so clones
    // count into the same integer.
    int* created = nullptr;
    explicit flight(int* c = nullptr) : created(c) {}
    void on_create() override {
        if (created) ++*created;
    }
};

// Holds a unique resource, so it cannot be copied.
struct engine_sound : component {
    std::unique_ptr<int> voice = std::make_unique<int>(7);
};

component_registry test_types() {
    component_registry r;
    // Fills a local spin first and moves it into add, because add runs on_create and the settings
    // must be in place by then. The kinds listed after the function declare the accepted
    // properties: the failure test expects errors for an undeclared "size" and for a "speed" given
    // as text.
    r.add("spin",
          [](object& o, const properties& p) {
              spin s;
              s.speed = p.number("speed", 1.0f);
              s.reverse = p.boolean("reverse");
              s.label = p.text("label");
              // Passes the component's own default as the fallback, so a missing axis keeps (0, 1,
              // 0).
              s.axis = p.vector("axis", s.axis);
              for (const property_value& v : p.list("steps")) s.steps.push_back(float(v.number));
              o.add<spin>(std::move(s));
          },
          {{"speed", property_kind::number},
           {"reverse", property_kind::boolean},
           {"label", property_kind::text},
           {"axis", property_kind::vector3},
           {"steps", property_kind::list}});
    r.add("flight", [](object& o, const properties&) { o.add<flight>(); });
    return r;
}

// Rotation appears in both accepted forms: three numbers are Euler angles in degrees, four are a
// quaternion. Templates are identified by "id" and children by "name".
constexpr const char* k_good = R"({
  "templates": [
    { "id": "ship", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [ { "type": "flight" } ],
      "children": [
        { "name": "window", "scale": [2, 2, 2],
          "children": [ { "name": "sens", "active": false,
                          "components": [ { "type": "spin", "enabled": false,
                                            "properties": { "speed": 4.5, "reverse": true, "label": "radar",
                                                            "axis": [1, 0, 0], "steps": [1, 2, 3] } } ] } ] },
        { "name": "wing", "rotation": [0, 0, 0, 1], "scale": [-1, 1, 1] } ] },
    { "id": "empty" } ] })";

TEST(object_template, data_template_builds_tree_poses_and_components) {
    scene s;
    const auto types = test_types();
    const template_load_result r = load_templates_from_text(s, k_good, "ships.json", types);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    // Names are reported in the order of the document.
    EXPECT_EQ(r.templates, (std::vector<std::string>{"ship", "empty"}));

    object& ship = s.instantiate("ship");
    EXPECT_EQ(ship.name(), "ship");
    EXPECT_EQ(ship.template_name(), "ship");
    EXPECT_EQ(ship.layer(), 8);
    EXPECT_NE(ship.get<flight>(), nullptr);
    // Position and rotation are compared within a tolerance, as the pose may pass through float
    // calculations.
    EXPECT_LT(glm::length(ship.position() - vec3(1, 2, 3)), 1e-5f);
    EXPECT_LT(angle(ship.rotation(), euler(0, 90, 0)), 0.01f);

    // Looked up before the second ship is built, while the path has a single match. The object is
    // found although it is inactive.
    object* sens = s.find("ship/window/sens");
    ASSERT_NE(sens, nullptr);
    EXPECT_FALSE(sens->active_self());
    spin* sp = sens->get<spin>();
    ASSERT_NE(sp, nullptr);
    EXPECT_FALSE(sp->enabled());
    EXPECT_EQ(sp->speed, 4.5f);
    EXPECT_EQ(sp->speed_at_create, 4.5f);  // settings were in place for on_create
    EXPECT_TRUE(sp->reverse);
    EXPECT_EQ(sp->label, "radar");
    EXPECT_EQ(sp->axis, vec3(1, 0, 0));
    EXPECT_EQ(sp->steps, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(s.find("ship/wing")->local_scale(), vec3(-1, 1, 1));

    object& second = s.instantiate("ship");
    EXPECT_NE(&second, &ship);
    // Each instance brings its own spin, and both are counted although they are disabled and sit
    // on inactive objects.
    EXPECT_EQ(s.find_all<spin>().size(), 2u);
}

TEST(object_template, load_reports_every_problem_and_registers_nothing) {
    scene s;
    const auto types = test_types();
    constexpr const char* bad = R"({
      "templates": [
        { "id": "a", "layer": 40, "colour": 1,
          "components": [ { "type": "spinner" },
                          { "type": "spin", "properties": { "speed": "fast", "size": 2 } } ],
          "children": [ { "name": "x", "position": [1, 2] }, { "active": true } ] },
        { "id": "a" },
        { "layer": 1 },
        { "id": "ok", "rotation": [0, 0, 0, 0] } ] })";
    const template_load_result r = load_templates_from_text(s, bad, "bad.json", types);
    // Nested problems are located by zero-based index, as in children[1]. A record without an id
    // is named by its position instead, so the third one becomes templates[2].
    const std::vector<std::string> want = {
        "bad.json:3: record 'a': layer: must be from 0 to 31",
        "bad.json:3: record 'a': colour: unknown field",
        "bad.json:4: record 'a': components[0].type: 'spinner' is no registered component type",
        "bad.json:5: record 'a': components[1].properties.speed: expected a number",
        "bad.json:5: record 'a': components[1].properties.size: unknown field",
        "bad.json:6: record 'a': children[0].position: expected a list of 3 numbers",
        "bad.json:6: record 'a': children[1].name: missing",
        "bad.json:7: record 'a': id: given twice",
        "bad.json:8: record 'templates[2]': id: missing",
        "bad.json:9: record 'ok': rotation: a quaternion must not be zero",
    };
    // Looks for each message regardless of order; the size check afterwards rules out extra ones.
    for (const std::string& w : want) {
        EXPECT_NE(std::find(r.errors.begin(), r.errors.end(), w), r.errors.end()) << "missing: " << w;
    }
    EXPECT_EQ(r.errors.size(), want.size());
    // The load is all or nothing, so no template from a document with errors may be registered.
    EXPECT_FALSE(s.has_template("a"));
    EXPECT_FALSE(s.has_template("ok"));
}

TEST(object_template, unreadable_input_is_one_error) {
    scene s;
    struct row {
        const char* text;
        const char* starts;
    };
    const row rows[] = {
        {"{ \"templates\": [ ", "t.json:1: bad JSON"},
        {"[]", "t.json:1: the file must hold one JSON object"},
        {"{\"templates\": [], \"extra\": 1}", "t.json:1: record 'templates': extra: unknown field"},
    };
    for (const row& r : rows) {
        const auto result = load_templates_from_text(s, r.text, "t.json", test_types());
        ASSERT_EQ(result.errors.size(), 1u) << r.text;
        // rfind with position 0 tests for a prefix, which leaves the parser's own wording after
        // "bad JSON" open.
        EXPECT_EQ(result.errors[0].rfind(r.starts, 0), 0u) << result.errors[0];
    }
    const auto missing = load_templates(s, "/nonexistent/templates.json", test_types());
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0], "/nonexistent/templates.json:1: cannot be read");
}

TEST(object_template, code_templates_and_unknown_names) {
    scene s;
    // The function receives an object that already exists and only has to furnish it, here with a
    // layer and a child.
    s.register_template("beacon", [](object& o) {
        o.set_layer(2);
        o.owner_scene().create("light", &o);
    });
    object& parent = s.create("root");
    object& b = s.instantiate("beacon", &parent);
    EXPECT_EQ(b.parent(), &parent);
    EXPECT_NE(b.find("light"), nullptr);
    EXPECT_EQ(b.layer(), 2);

    log_capture logs;
    // An unknown name still yields an object with that name, so the returned reference is usable;
    // the logged error is the sign of failure.
    object& missing = s.instantiate("nothing");
    EXPECT_EQ(missing.name(), "nothing");
    EXPECT_EQ(logs.count(log_level::error, "template 'nothing' is not registered"), 1);
}

TEST(scene_clone, copies_subtree_and_components_leaving_out_skipped_and_uncopyable) {
    scene s;
    int flights_created = 0;
    object& ship = s.create("ship");
    ship.set_local_position({5, 0, 0});
    ship.add<flight>(&flights_created);
    ship.add<engine_sound>();
    object& wing = s.create("wing", &ship);
    wing.set_local_scale({-1, 1, 1});
    wing.set_layer(9);
    auto& sp = wing.add<spin>();
    sp.speed = 3.0f;
    object& hidden = s.create("hidden", &wing);
    hidden.set_active(false);
    ASSERT_EQ(flights_created, 1);

    log_capture logs;
    // Types listed here are left out without a warning, so the single warning expected below
    // belongs to engine_sound.
    const std::type_index skip[] = {typeid(flight)};
    object& ghost = s.clone(ship, nullptr, skip);
    EXPECT_EQ(ghost.name(), "ship");
    EXPECT_EQ(ghost.get<flight>(), nullptr);
    EXPECT_EQ(ghost.get<engine_sound>(), nullptr);
    EXPECT_EQ(logs.count(log_level::warning, "cannot be copied"), 1);
    // Still one, so the skipped component was not even created and then removed.
    EXPECT_EQ(flights_created, 1);

    object* ghost_wing = ghost.find("wing");
    ASSERT_NE(ghost_wing, nullptr);
    EXPECT_EQ(ghost_wing->local_scale(), vec3(-1, 1, 1));
    EXPECT_EQ(ghost_wing->layer(), 9);
    spin* copy = ghost_wing->get<spin>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &sp);
    EXPECT_EQ(copy->speed, 3.0f);
    // The source recorded 1, because its speed was changed after add. A 3 can therefore only come
    // from on_create running on the copy.
    EXPECT_EQ(copy->speed_at_create, 3.0f);  // on_create ran on the copy
    // The owner must be the cloned object, not the one the component was copied from.
    EXPECT_EQ(&copy->owner(), ghost_wing);
    EXPECT_FALSE(ghost.find("wing/hidden")->active_self());

    // The copy is a new identity: destroying it leaves the source alone.
    weak<spin> original(sp);
    s.destroy(ghost);
    EXPECT_TRUE(original);

    // Without a skip list the flight component is copied too.
    object& full = s.clone(ship);
    EXPECT_NE(full.get<flight>(), nullptr);
    // The copied flight carries the same counter pointer, so its on_create raises the count from 1
    // to 2.
    EXPECT_EQ(flights_created, 2);
}

TEST(scene_clone, into_its_own_subtree_copies_once) {
    scene s;
    object& a = s.create("a");
    s.create("b", &a);
    // The copy becomes a child of the object being copied. Only the children present beforehand
    // may be taken over, or the copy would contain itself: a ends with b and the copy, and the
    // copy holds just b.
    object& copy = s.clone(a, &a);
    EXPECT_EQ(a.children().size(), 2u);
    EXPECT_EQ(copy.children().size(), 1u);
    EXPECT_EQ(copy.children()[0]->name(), "b");
}

}  // namespace
}  // namespace platform
