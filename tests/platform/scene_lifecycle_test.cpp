/*
 * Steps a scene by hand, one call per frame, and checks what its components, handles and lookups
 * report. Many tests attach recorders that append to a journal owned by the test, then compare it
 * with the exact expected sequence, so a call that should not happen fails as surely as one out of
 * order. Clearing the journal between phases limits each expectation to what happened since.
 * Changes made from inside a running hook go through the recorder's update action. Other tests
 * count steps, watch weak handles or compare lookup results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/scene.h"

namespace platform {
namespace {

// Writes every hook it receives as "<tag>.<hook>" into a shared journal.
struct recorder : component {
    // In the initialisers the name journal means the parameter, so the address stored is that of
    // the caller's vector, which has to outlive the component.
    recorder(std::vector<std::string>& journal, std::string tag) : journal(&journal), tag(std::move(tag)) {}
    std::vector<std::string>* journal;
    std::string tag;
    // Optional action run from inside on_update, which lets a test add, remove or destroy things
    // in the middle of a frame. It receives the recorder itself, so it can reach the owner.
    std::function<void(recorder&)> on_update_do;

    void note(const char* hook) { journal->push_back(tag + "." + hook); }
    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_start() override { note("start"); }
    void on_fixed(float) override { note("fixed"); }
    void on_update(float) override {
        // Noted before the action runs, so entries the action causes come after "update" in the
        // journal.
        note("update");
        if (on_update_do) on_update_do(*this);
    }
    void on_late(float) override { note("late"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
};

// Shares the recorder's journal, so the system's calls interleave with the component hooks and
// their relative order can be compared.
struct probe : scene_system {
    std::vector<std::string>* journal;
    explicit probe(std::vector<std::string>& j) : journal(&j) {}
    void after_fixed(float) override { journal->push_back("sys.after_fixed"); }
    void after_update(float) override { journal->push_back("sys.after_update"); }
    void end_of_frame() override { journal->push_back("sys.end_of_frame"); }
};

using journal_t = std::vector<std::string>;

TEST(scene_lifecycle, first_frame_runs_hooks_in_documented_order) {
    journal_t j;  // outlives the scene: its destructor still calls on_disable/on_destroy
    scene s;
    probe sys(j);
    s.add_system(sys);
    object& o = s.create("a");
    o.add<recorder>(j, "a");
    EXPECT_EQ(j, (journal_t{"a.create", "a.enable"}));
    j.clear();
    s.step(0.02f);  // exactly one fixed step
    // Creating and enabling happened inside add, while start waits for the first step and comes
    // even before the fixed phase.
    EXPECT_EQ(j, (journal_t{"a.start", "a.fixed", "sys.after_fixed", "a.update", "sys.after_update", "a.late",
                            "sys.end_of_frame"}));
    // sys was declared after the scene and is therefore destroyed first, so it is taken out while
    // both are still alive.
    s.remove_system(sys);
}

TEST(scene_lifecycle, fixed_steps_follow_accumulated_time_and_are_capped) {
    scene s;
    int fixed = 0;
    struct counter : component {
        int* n;
        explicit counter(int& n) : n(&n) {}
        void on_fixed(float) override { ++*n; }
    };
    s.create("c").add<counter>(fixed);
    for (int i = 0; i < 30; ++i) s.step(1.0f / 30.0f);
    EXPECT_GE(fixed, 49);  // 1 s of 0.02 s steps, give or take the last one's rounding
    EXPECT_LE(fixed, 50);
    // Reset before each phase so that a check counts the steps of that phase alone.
    fixed = 0;
    s.step(10.0f);  // a stall: no spiral of 500 steps
    EXPECT_EQ(fixed, s.max_fixed_steps());
    fixed = 0;
    s.step(0.0f);  // the dropped backlog does not come back
    // One step is tolerated for a remainder in the accumulator. A kept backlog would show up as
    // many more, since 10 s asks for about 500 steps and the cap cut that short.
    EXPECT_LE(fixed, 1);
}

TEST(scene_lifecycle, activation_reaches_only_components_whose_state_changes) {
    journal_t j;
    scene s;
    object& parent = s.create("p");
    object& child = s.create("c", &parent);
    parent.add<recorder>(j, "p");
    auto& c = child.add<recorder>(j, "c");
    auto& off = child.add<recorder>(j, "off");
    // Disabled before the first step, so this component has not been started when the journal is
    // cleared below.
    off.set_enabled(false);
    s.step(0.0f);
    j.clear();

    parent.set_active(false);
    // "off" is missing because it was already disabled; losing the parent changes nothing for it.
    EXPECT_EQ(j, (journal_t{"p.disable", "c.disable"}));
    EXPECT_FALSE(child.active_in_hierarchy());
    EXPECT_TRUE(child.active_self());
    j.clear();
    // Clears the child's own flag without any hook, as its effective state stays inactive. That
    // flag is why reactivating the parent next enables "p" but not "c".
    child.set_active(false);  // already inactive through the parent
    parent.set_active(true);
    EXPECT_EQ(j, (journal_t{"p.enable"}));
    j.clear();
    child.set_active(true);
    EXPECT_EQ(j, (journal_t{"c.enable"}));
    j.clear();
    c.set_enabled(false);
    // The repeated call changes no state and must add no second "c.disable".
    c.set_enabled(false);
    off.set_enabled(true);
    EXPECT_EQ(j, (journal_t{"c.disable", "off.enable"}));
    j.clear();
    s.step(0.0f);  // off starts now, on its first frame enabled
    // The pending start runs before the first update of the frame, even that of "p", which comes
    // earlier in the update order.
    EXPECT_EQ(j, (journal_t{"off.start", "p.update", "off.update", "p.late", "off.late"}));
}

TEST(scene_lifecycle, component_added_during_update_starts_next_frame) {
    journal_t j;
    scene s;
    auto& a = s.create("a").add<recorder>(j, "a");
    a.on_update_do = [&](recorder& self) {
        self.owner().add<recorder>(j, "late_comer");
        // Cleared after one use, otherwise the second frame would add another component.
        self.on_update_do = nullptr;
    };
    j.clear();
    s.step(0.0f);
    // The new component gets create and enable at once, inside add, but no start, update or late
    // in the frame that added it.
    EXPECT_EQ(j, (journal_t{"a.start", "a.update", "late_comer.create", "late_comer.enable", "a.late"}));
    j.clear();
    s.step(0.0f);
    EXPECT_EQ(j,
              (journal_t{"late_comer.start", "a.update", "late_comer.update", "a.late", "late_comer.late"}));
}

TEST(scene_lifecycle, destroy_during_update_is_safe_and_immediate) {
    journal_t j;
    scene s;
    object& a = s.create("a");
    object& b = s.create("b");
    object& c = s.create("c", &b);
    auto& ra = a.add<recorder>(j, "a");
    b.add<recorder>(j, "b");
    c.add<recorder>(j, "c");
    // Destroys objects the running update pass has yet to reach, and the one whose hook is
    // executing, so the pass must cope with both.
    ra.on_update_do = [&](recorder& self) {
        s.destroy(b);                     // another object, later in the update order
        s.destroy(self.owner());          // and itself
        EXPECT_EQ(s.find("b"), nullptr);  // out of lookups at once
        EXPECT_EQ(s.find_all<recorder>().size(), 0u);
    };
    j.clear();
    s.step(0.0f);
    // Starts run for the whole scene before the first update, so b and c have started but get no
    // update. Destroying b takes its child c along, each disabled and then destroyed, and a gets
    // no late call.
    EXPECT_EQ(j, (journal_t{"a.start", "b.start", "c.start", "a.update", "b.disable", "b.destroy",
                            "c.disable", "c.destroy", "a.disable", "a.destroy"}));
    EXPECT_EQ(s.roots().size(), 0u);
    EXPECT_EQ(s.object_count(), 0u);
}

TEST(scene_lifecycle, weak_handles_empty_at_once_memory_kept_until_frame_end) {
    journal_t j;
    scene s;
    object& parent = s.create("parent");
    object& child = s.create("child", &parent);
    auto& r = child.add<recorder>(j, "r");
    weak<object> wchild(child);
    weak<recorder> wr(r);
    bool freed_in_frame = false;
    // Looks at the destroyed child during the next step's late phase. The raw pointer deliberately
    // bypasses the weak handle, which is expected to be empty by then.
    struct watcher : component {
        weak<object>* target;
        bool* freed;
        object* raw;
        watcher(weak<object>& t, bool& f, object* raw) : target(&t), freed(&f), raw(raw) {}
        void on_late(float) override {
            // The handle is empty but the memory still holds the name.
            *freed = *target || raw->name() != "child";
        }
    };
    parent.add<watcher>(wchild, freed_in_frame, &child);

    // Destroyed between frames, so the memory has to last through the late phase of the step that
    // follows.
    s.destroy(child);
    EXPECT_FALSE(wchild);
    EXPECT_FALSE(wr);
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(parent.find_child("child"), nullptr);
    // Passing true includes inactive objects, so the null result means the child is detached and
    // not merely skipped as inactive.
    EXPECT_EQ(parent.get_in_children<recorder>(true), nullptr);
    s.destroy(child);  // twice is harmless
    s.step(0.0f);
    EXPECT_FALSE(freed_in_frame);
    // There is no start, since the object went before its first step, and the second destroy left
    // no further entries.
    EXPECT_EQ(j, (journal_t{"r.create", "r.enable", "r.disable", "r.destroy"}));
}

TEST(scene_lifecycle, removing_a_component_while_iterating) {
    journal_t j;
    scene s;
    object& o = s.create("o");
    auto& first = o.add<recorder>(j, "first");
    auto& second = o.add<recorder>(j, "second");
    o.add<recorder>(j, "third");
    weak<recorder> wsecond(second);
    // Removes the next component in the list and then the one being updated, so the third must be
    // neither skipped nor visited twice.
    first.on_update_do = [&](recorder& self) {
        self.owner().remove(second);
        self.owner().remove(self);
    };
    s.step(0.0f);
    EXPECT_FALSE(wsecond);
    EXPECT_EQ(o.components().size(), 1u);
    EXPECT_EQ(o.get<recorder>()->tag, "third");
    // Skips the nine earlier entries, three each of create, enable and start, and keeps the seven
    // that begin with the first update.
    const journal_t tail(j.end() - 7, j.end());
    EXPECT_EQ(tail, (journal_t{"first.update", "second.disable", "second.destroy", "first.disable",
                               "first.destroy", "third.update", "third.late"}));
}

TEST(scene_lifecycle, destroy_after_uses_game_time) {
    scene s;
    object& o = s.create("brief");
    weak<object> w(o);
    s.destroy_after(o, 0.1f);
    s.step(0.05f);
    EXPECT_TRUE(w);
    // As floats 0.1f is exactly twice 0.05f, so two steps reach the deadline with no rounding gap.
    s.step(0.05f);
    EXPECT_FALSE(w);
}

TEST(scene_lifecycle, throwing_callback_is_logged_and_frame_continues) {
    journal_t j;
    scene s;
    struct thrower : component {
        void on_update(float) override { throw std::runtime_error("boom"); }
    };
    // Created before "good", so an exception that ended the frame would leave "good" without its
    // update and late calls.
    s.create("bad").add<thrower>();
    s.create("good").add<recorder>(j, "good");
    log_capture logs;
    s.step(0.0f);
    EXPECT_EQ(logs.count(log_level::error, "object 'bad': on_update failed: boom"), 1);
    EXPECT_EQ(j.back(), "good.late");
}

TEST(scene_lookup, components_by_type_in_children_parents_and_scene) {
    struct mark : component {
        int id;
        explicit mark(int i) : id(i) {}
    };
    struct other : component {};
    scene s;
    object& root = s.create("root");
    object& hidden = s.create("hidden", &root);
    object& leaf = s.create("leaf", &hidden);
    object& shown = s.create("shown", &root);
    // Mark 1 sits below an object that becomes inactive and mark 2 below an active one, so each
    // lookup's result shows whether inactive branches were searched.
    leaf.add<mark>(1);
    shown.add<mark>(2);
    root.add<other>();
    hidden.set_active(false);

    // The search from an object skips inactive branches unless given true. With true it descends
    // into "hidden", created first, and meets mark 1 before mark 2.
    EXPECT_EQ(root.get_in_children<mark>()->id, 2);
    EXPECT_EQ(root.get_in_children<mark>(true)->id, 1);
    EXPECT_EQ(root.get_all_in_children<mark>().size(), 1u);
    EXPECT_EQ(root.get_all_in_children<mark>(true).size(), 2u);
    EXPECT_NE(leaf.get_in_parent<other>(), nullptr);
    EXPECT_EQ(root.get_in_parent<mark>(), nullptr);
    // The scene-wide search has the opposite default: it includes inactive objects unless given
    // false.
    EXPECT_EQ(s.find_all<mark>().size(), 2u);
    EXPECT_EQ(s.find_all<mark>(false).size(), 1u);
    EXPECT_EQ(s.find_first<mark>(false)->id, 2);
    // Asking for the base type matches a component of any derived type, here the one on root.
    EXPECT_EQ(s.find_first<component>(), root.get<component>());
}

TEST(scene_lookup, find_by_path) {
    scene s;
    object& canvas = s.create("canvas");
    object& start = s.create("start", &canvas);
    object& button = s.create("start_game", &start);
    object& window = s.create("window", &canvas);
    object& sens = s.create("sens", &window);
    window.set_active(false);  // paths find inactive objects too

    struct row {
        const char* path;
        object* want;
    };
    // The first segment must name a root, which is why "start" alone fails. One leading slash is
    // accepted, but an empty segment in the middle or at the end matches nothing.
    const row rows[] = {
        {"canvas", &canvas},
        {"canvas/start/start_game", &button},
        {"/canvas/window/sens", &sens},
        {"canvas/window", &window},
        {"canvas/missing", nullptr},
        {"canvas//start", nullptr},
        {"", nullptr},
        {"start", nullptr},
        {"canvas/start/", nullptr},
    };
    for (const row& r : rows) EXPECT_EQ(s.find(r.path), r.want) << r.path;
    EXPECT_EQ(canvas.find("window/sens"), &sens);
    // A relative path begins at the direct children, so a grandchild is not found by its bare
    // name.
    EXPECT_EQ(canvas.find("sens"), nullptr);
}

TEST(scene_hierarchy, reparent_refuses_cycles_and_updates_activity) {
    journal_t j;
    scene s;
    object& a = s.create("a");
    object& b = s.create("b", &a);
    object& off = s.create("off");
    off.set_active(false);
    b.add<recorder>(j, "b");
    log_capture logs;
    // b is already a child of a, so this would close a loop. The call is refused with a logged
    // error and the hierarchy stays as it was.
    a.set_parent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(logs.count(log_level::error, "cannot become a child"), 1);
    j.clear();
    b.set_parent(&off);
    EXPECT_EQ(j, (journal_t{"b.disable"}));
    EXPECT_TRUE(a.children().empty());
    EXPECT_EQ(off.children().size(), 1u);
    // A null parent turns b into a root beside a and off, which makes three, and frees it from the
    // inactive branch.
    b.set_parent(nullptr);
    EXPECT_EQ(s.roots().size(), 3u);
    EXPECT_TRUE(b.active_in_hierarchy());
}

}  // namespace
}  // namespace platform
