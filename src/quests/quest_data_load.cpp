/*
 * Turns the texts of tasks.json and dialogs.json into quest_data and checks them on the way.
 * parse_quest_data runs tasks_reader over the first and dialogs_reader over the second; both
 * record problems and read on, so one load can report many. A result with errors may therefore
 * hold half-filled records, and callers must test ok() before using it. Graphs have to be read
 * before the catalogue and the calls, which store pointers to them, and links from one graph to
 * another are checked last.
 */
#include <algorithm>
#include <map>
#include <set>

#include "items/item_catalogue.h"
#include "platform/data_folder.h"
#include "platform/record_reader.h"
#include "quests/quest_data.h"
#include "save/record_enum.h"

namespace {

using platform::parse_data_object;
using platform::record_errors;
using platform::record_reader;
using platform::json::kind;
using platform::json::value;

// Looks at one field directly, without a record_reader. The graph reader needs this to collect
// node ids before it reads the nodes properly. Null means the object has no such key.
const value* member(const value& obj, std::string_view key) {
    for (const auto& m : obj.members)
        if (m.key == key) return &m.val;
    return nullptr;
}

// The catalogue holds a blueprint whose product is `t` (so a task can ask
// the player to make it and a reward can give it).
template <class Bp, class E>
bool has_blueprint(const std::vector<std::shared_ptr<const Bp>>& list, E Bp::*target, E t) {
    // The field to compare is passed as a member pointer, because raw material blueprints name
    // their product target_item and tech blueprints target_tech. Null entries in the list are
    // skipped.
    return std::any_of(list.begin(), list.end(), [&](const auto& b) { return b && (*b).*target == t; });
}

// Reads one task at a time. It keeps nothing between tasks, so they can be read in any order, and
// it returns a value even for bad input, with defaults where a field could not be read.
class tasks_reader {
public:
    tasks_reader(record_errors& errors, const item_catalogue& c) : m_errors(errors), m_c(c) {}

    // `id` is the path shown in error messages and grows with the nesting: the first action of the
    // third story task is reported as story_tasks[2]/actions[0].
    GlobalTask task(const value& obj, const std::string& id) {
        GlobalTask t;
        record_reader r(m_errors, obj, id);
        read_enum(r, "story_task", t.story_task);
        const value* actions = r.take("actions", true);
        const value* rewards = r.take("rewards", false);
        r.finish();
        // A wrong type is reported at the line of the value itself. An absent list is null here
        // and passes both tests.
        if (actions && actions->type != kind::array) r.fail(*actions, "actions", "expected a list");
        if (actions && actions->type == kind::array) {
            // A task without actions is refused, while rewards may be empty or left out.
            if (actions->items.empty()) r.fail(*actions, "actions", "a task needs at least one action");
            for (std::size_t i = 0; i < actions->items.size(); ++i)
                t.actions.push_back(action(actions->items[i], platform::cat(id, "/actions[", i, "]")));
        }
        if (rewards && rewards->type != kind::array) r.fail(*rewards, "rewards", "expected a list");
        if (rewards && rewards->type == kind::array)
            for (std::size_t i = 0; i < rewards->items.size(); ++i)
                t.rewards.push_back(reward(rewards->items[i], platform::cat(id, "/rewards[", i, "]")));
        return t;
    }

private:
    // The fields that an action can have are read first, whatever its type; the switch then
    // decides which of them this type needs. Fields the type has no use for are still filled in
    // when given.
    ActionConteiner action(const value& obj, const std::string& id) {
        ActionConteiner a;
        if (obj.type != kind::object) {
            m_errors.error(obj.line, id, "", "expected an action object");
            return a;
        }
        record_reader r(m_errors, obj, id);
        // The results of read_enum are kept because the values cannot show whether a field was
        // given: raw_mat, for one, starts as beryllium, a material a task could really ask for.
        const bool typed = read_enum(r, "action_type", a.action_type);
        r.integer("count", a.count, false, 1);
        const bool mat = read_enum(r, "raw_mat", a.raw_mat, false);
        const bool pt = read_enum(r, "player_tech", a.player_tech, false);
        const bool st = read_enum(r, "ship_tech", a.ship_tech, false);
        const bool tt = read_enum(r, "tool_tech", a.tool_tech, false);
        const bool vt = read_enum(r, "vehicle_tech", a.vehicle_tech, false);
        r.text("place_id", a.place_id, false);
        const bool npc = read_enum(r, "npc_type", a.npc_type, false);
        r.text("dialog_name", a.dialog_name, false);
        const bool go = read_enum(r, "go_there_type", a.go_there_type, false);
        const bool po = read_enum(r, "planet_object", a.planet_object, false);
        r.finish();
        // Without a known type, action_type still holds its default create_item, and going on
        // would demand a raw_mat the author may never have meant to give.
        if (!typed) return a;
        // Returns `given` so that callers can chain the catalogue check with &&. A missing field
        // then yields one message, and its default value is not looked up.
        auto need = [&](bool given, std::string_view field) {
            if (!given) r.fail(obj, field, platform::cat("required by ", save_enum_name(a.action_type)));
            return given;
        };
        switch (a.action_type) {
            case ActionType::create_item:
            case ActionType::collect:
                // Collecting a material takes just an entry in the catalogue; creating it also
                // takes a blueprint that makes it. So a known material that has no blueprint
                // passes for collect and fails for create_item.
                if (need(mat, "raw_mat") && !m_c.GetRawMaterialData(a.raw_mat))
                    r.fail(obj, "raw_mat", "not in the catalogue");
                if (mat && a.action_type == ActionType::create_item &&
                    !has_blueprint(m_c.blueprints_raw_material, &BlueprintRawMaterial::target_item,
                                   a.raw_mat))
                    r.fail(obj, "raw_mat", "no blueprint makes it");
                break;
            case ActionType::create_player_tech:
            case ActionType::full_fuel_player_tech:
                // Building a tech and fuelling it have the same needs: the tech is named and the
                // catalogue knows it. Unlike create_item, no blueprint is asked for. The ship,
                // tool and vehicle cases below follow the same pattern.
                if (need(pt, "player_tech") && !m_c.GetPlayerTechData(a.player_tech))
                    r.fail(obj, "player_tech", "not in the catalogue");
                break;
            case ActionType::create_ship_tech:
            case ActionType::full_fuel_ship_tech:
                if (need(st, "ship_tech") && !m_c.GetSpacehipTechData(a.ship_tech))
                    r.fail(obj, "ship_tech", "not in the catalogue");
                break;
            case ActionType::create_tool_tech:
            case ActionType::full_fuel_tool_tech:
                if (need(tt, "tool_tech") && !m_c.GetToolTechData(a.tool_tech))
                    r.fail(obj, "tool_tech", "not in the catalogue");
                break;
            case ActionType::create_vehicle_tech:
            case ActionType::full_fuel_vehicle_tech:
                if (need(vt, "vehicle_tech") && !m_c.GetVehicleTechData(a.vehicle_tech))
                    r.fail(obj, "vehicle_tech", "not in the catalogue");
                break;
            case ActionType::go_there:
                // What else is needed depends on the kind of goal: planet_object needs the
                // object's kind, planet needs a place_id, and other kinds need nothing more. When
                // go_there_type itself is missing, neither follow-up is reported.
                if (need(go, "go_there_type") && a.go_there_type == GoThereActionType::planet_object)
                    need(po, "planet_object");
                if (go && a.go_there_type == GoThereActionType::planet && a.place_id.empty())
                    r.fail(obj, "place_id", "a planet goal names its planet");
                break;
            case ActionType::talk:
            case ActionType::activate_terminal:
                // A dialog_name may be given as well, but it is not required and not compared with
                // the graphs, which are read after the tasks.
                need(npc, "npc_type");
                break;
            // Listed although they need no fields: the switch has no default, so a compiler that
            // warns about unhandled enumerators can point to a newly added action type.
            case ActionType::build_new_base:
            case ActionType::expand_base:
            case ActionType::infinity_space:
                break;
        }
        return a;
    }

    // Works like action(): read the possible fields, then check those that the reward type needs.
    TaskReward reward(const value& obj, const std::string& id) {
        TaskReward w;
        if (obj.type != kind::object) {
            m_errors.error(obj.line, id, "", "expected a reward object");
            return w;
        }
        record_reader r(m_errors, obj, id);
        const bool typed = read_enum(r, "reward_type", w.reward_type);
        r.integer("count", w.count, false, 1);
        const bool mat = read_enum(r, "raw_mat", w.raw_mat, false);
        const bool sb = read_enum(r, "ship_block", w.ship_block, false);
        const bool bb = read_enum(r, "base_block", w.base_block, false);
        const bool pt = read_enum(r, "player_tech", w.player_tech, false);
        const bool st = read_enum(r, "ship_tech", w.ship_tech, false);
        const bool tt = read_enum(r, "tool_tech", w.tool_tech, false);
        const bool vt = read_enum(r, "vehicle_tech", w.vehicle_tech, false);
        r.finish();
        if (!typed) return w;
        // Takes the catalogue's verdict as an argument, so it is worked out even for an absent
        // field, from that field's default. It has no effect then, because `given` is tested first
        // and the missing field is what gets reported.
        auto need = [&](bool given, bool known, std::string_view field) {
            if (!given)
                r.fail(obj, field, platform::cat("required by ", save_enum_name(w.reward_type)));
            else if (!known)
                r.fail(obj, field, "the catalogue has no blueprint for it");
        };
        switch (w.reward_type) {
            // Money is given by count alone, so no other field is demanded.
            case TaskRewardType::money:
                break;
            case TaskRewardType::raw_material:
                // The material itself is handed out here, so it is looked up among the materials
                // and not among the blueprints.
                need(mat, m_c.GetRawMaterialData(w.raw_mat) != nullptr, "raw_mat");
                break;
            case TaskRewardType::player_tech_blueprint:
                need(pt,
                     has_blueprint(m_c.blueprints_player_tech, &BlueprintPlayerTech::target_tech,
                                   w.player_tech),
                     "player_tech");
                break;
            case TaskRewardType::ship_tech_blueprint:
                need(st,
                     has_blueprint(m_c.blueprints_spaceship_tech, &BlueprintSpaceshipTech::target_tech,
                                   w.ship_tech),
                     "ship_tech");
                break;
            case TaskRewardType::tool_tech_blueprint:
                need(tt,
                     has_blueprint(m_c.blueprints_tool_tech, &BlueprintToolTech::target_tech, w.tool_tech),
                     "tool_tech");
                break;
            case TaskRewardType::vehicle_tech_blueprint:
                need(vt,
                     has_blueprint(m_c.blueprints_vehicle_tech, &BlueprintVehicleTech::target_tech,
                                   w.vehicle_tech),
                     "vehicle_tech");
                break;
            case TaskRewardType::base_block_blueprint:
                // Passing true means that just the presence of the field is checked; block
                // blueprints are not looked up in the catalogue, here or for the ship blocks
                // below.
                need(bb, true, "base_block");
                break;
            case TaskRewardType::ship_block_blueprint:
                need(sb, true, "ship_block");
                break;
        }
        return w;
    }

    record_errors& m_errors;
    const item_catalogue& m_c;
};

// One operation an action node may call: the name used in the data, the op it stands for, and how
// its argument is read. arg_kind serves the error message for a bad argument.
struct op_entry {
    std::string_view name;
    dialog_op op;
    // Reads the op's argument by its enumeration; null: no argument.
    std::optional<std::int32_t> (*arg)(std::string_view) = nullptr;
    std::string_view arg_kind = {};
};

// Gives the readers of different enumerations one signature, so that k_ops can hold them as plain
// function pointers. The number returned is the enumerator's value, which dialog_starter::call
// casts back to the same enumeration. An unknown name gives nullopt.
template <class E>
std::optional<std::int32_t> enum_arg(std::string_view name) {
    const auto e = save_enum_from_name<E>(name);
    if (!e) return std::nullopt;
    return static_cast<std::int32_t>(*e);
}

// Names are compared exactly, so the data must use these spellings, odd ones included. A new
// operation needs an entry here and a case in dialog_starter::call. SetCustomDialog does take an
// argument, but it is a graph's name and no enumerator, so its reader stays null and node()
// handles it by itself.
constexpr op_entry k_ops[] = {
    {"OpenTechTree", dialog_op::OpenTechTree},
    {"OpenBuildingBlueprunts", dialog_op::OpenBuildingBlueprunts},
    {"OpenItemsShop", dialog_op::OpenItemsShop},
    {"ActivateQuest", dialog_op::ActivateQuest, enum_arg<StoryTaskType>, "StoryTaskType"},
    {"GetPlayerTechBlueprint", dialog_op::GetPlayerTechBlueprint, enum_arg<PlayerTechType>, "PlayerTechType"},
    {"GetToolTechBlueprint", dialog_op::GetToolTechBlueprint, enum_arg<ToolTechType>, "ToolTechType"},
    {"GetShipTechBlueprint", dialog_op::GetShipTechBlueprint, enum_arg<SpaceshipTechType>,
     "SpaceshipTechType"},
    {"GetVehicleTechBlueprint", dialog_op::GetVehicleTechBlueprint, enum_arg<VehicleTechType>,
     "VehicleTechType"},
    {"GetShipBlockBlueprint", dialog_op::GetShipBlockBlueprint, enum_arg<ShipBlockType>, "ShipBlockType"},
    {"GetBaseBlockBlueprint", dialog_op::GetBaseBlockBlueprint, enum_arg<BaseBlockType>, "BaseBlockType"},
    {"SetCustomDialog", dialog_op::SetCustomDialog},
};

// Fills quest_data in place, in an order the caller must keep: graphs() before catalogue() and
// calls(), which look graphs up by name, and resolve_custom_dialogs() after graphs(). place_npcs()
// depends on none of them.
class dialogs_reader {
public:
    dialogs_reader(record_errors& errors, const item_catalogue& c, quest_data& out)
        : m_errors(errors), m_c(c), m_out(out) {}

    // Pass 1: every graph's nodes, with next ids resolved inside the graph.
    void graphs(const value& list) {
        if (list.type != kind::object) {
            m_errors.error(list.line, "graphs", "", "expected an object of graphs by name");
            return;
        }
        for (std::size_t gi = 0; gi < list.members.size(); ++gi) {
            const auto& [name, nodes] = list.members[gi];
            auto g = std::make_unique<dialog_graph>();
            g->name = name;
            const std::string id = platform::cat("graphs/", name);
            // Such a graph is not stored, so catalogue entries and calls that name it are reported
            // too. Since empty lists stop here, a stored graph has at least one node and nodes[0]
            // exists.
            if (nodes.type != kind::array || nodes.items.empty()) {
                m_errors.error(nodes.line, id, "", "expected a non-empty list of nodes");
                continue;
            }
            // Filled for the whole graph before any node is read, so "next" can point forward as
            // well as back.
            std::map<std::string, int, std::less<>> index;
            for (std::size_t i = 0; i < nodes.items.size(); ++i) {
                const value* nid =
                    nodes.items[i].type == kind::object ? member(nodes.items[i], "id") : nullptr;
                // A node without an id is entered under its position: the third node becomes "#2",
                // and a "next" of "#2" would find it. An explicit id of that form can therefore
                // collide with a nameless node.
                std::string key = nid && nid->type == kind::string ? nid->text : platform::cat("#", i);
                // emplace keeps the first node of that id, so links to a repeated id lead to the
                // earlier one.
                if (!index.emplace(key, static_cast<int>(i)).second)
                    m_errors.error(nodes.items[i].line, id, key, "node id used twice");
            }
            // A node is pushed for every item, even a malformed one, because the index holds
            // positions in this list and leaving one out would shift the later targets.
            for (std::size_t i = 0; i < nodes.items.size(); ++i)
                g->nodes.push_back(node(nodes.items[i], id, static_cast<int>(i), nodes.items.size(), index));
            // The raw pointer stays good after the move below, since only the unique_ptr moves and
            // not the graph. The line is noted because dialog_graph does not keep it and the later
            // check needs it for its messages.
            m_lines.emplace_back(g.get(), nodes.line);
            m_out.graphs.push_back(std::move(g));
        }
    }

    // Pass 2: line codes against the NPC types' texts happen in the texts
    // test (the tables are another module's data); here the names and ops.
    void catalogue(const value& list) {
        if (list.type != kind::array) {
            m_errors.error(list.line, "dialogs", "", "expected a list");
            return;
        }
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const value& obj = list.items[i];
            const std::string id = platform::cat("dialogs[", i, "]");
            if (obj.type != kind::object) {
                m_errors.error(obj.line, id, "", "expected an object");
                continue;
            }
            record_reader r(m_errors, obj, id);
            AllDialogs all;
            read_enum(r, "npc_type", all.npc_type);
            const value* entries = r.take("dialogs", true);
            r.finish();
            if (!entries || entries->type != kind::array) continue;
            for (std::size_t k = 0; k < entries->items.size(); ++k) {
                const value& e = entries->items[k];
                const std::string eid = platform::cat(id, "/dialogs[", k, "]");
                if (e.type != kind::object) {
                    m_errors.error(e.line, eid, "", "expected an object");
                    continue;
                }
                record_reader er(m_errors, e, eid);
                DialogData d;
                // Optional: an entry without a task_type keeps none, which
                // DialogManager::fitting_graphs accepts whatever task is selected.
                read_enum(er, "task_type", d.task_type, false);
                std::string graph;
                er.text("graph", graph, true);
                er.finish();
                // Stores a pointer into the graphs read by pass 1; if they were not loaded yet,
                // every name would fail here.
                d.dialog = m_out.graph(graph);
                if (!graph.empty() && !d.dialog) er.fail(e, "graph", platform::cat("no graph '", graph, "'"));
                // Entries whose graph was not found are left out, so the catalogue holds no null
                // dialogs from this reader.
                if (d.dialog) all.dialogs.push_back(d);
            }
            // Added even when no entry survived. Several items for one NPC type are kept apart, as
            // the runner scans them all.
            m_out.dialogs.push_back(std::move(all));
        }
    }

    void calls(const value& list) {
        if (list.type != kind::array) {
            m_errors.error(list.line, "calls", "", "expected a list");
            return;
        }
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const value& obj = list.items[i];
            const std::string id = platform::cat("calls[", i, "]");
            if (obj.type != kind::object) {
                m_errors.error(obj.line, id, "", "expected an object");
                continue;
            }
            record_reader r(m_errors, obj, id);
            phone_call c;
            read_enum(r, "task_type", c.task_type);
            // A call that names no NPC type comes from NPCType::phone, the default of phone_call.
            read_enum(r, "npc_type", c.npc_type, false);
            std::string graph;
            r.text("graph", graph, true);
            r.finish();
            c.graph = m_out.graph(graph);
            if (!graph.empty() && !c.graph) r.fail(obj, "graph", platform::cat("no graph '", graph, "'"));
            // Unresolved calls are dropped as in the catalogue, so a stored call has a graph to
            // ring with.
            if (c.graph) m_out.calls.push_back(c);
        }
    }

    void place_npcs(const value& obj) {
        if (obj.type != kind::object) {
            m_errors.error(obj.line, "place_npcs", "", "expected an object of NPC lists by place kind");
            return;
        }
        // The keys are data too: each must be the name of a PlanetObjectType, and one that is not
        // is reported and skipped with its list.
        for (const auto& [key, list] : obj.members) {
            const std::string id = platform::cat("place_npcs/", key);
            const auto place = save_enum_from_name<PlanetObjectType>(key);
            if (!place) {
                m_errors.error(list.line, id, "", platform::cat("'", key, "' is not a PlanetObjectType"));
                continue;
            }
            std::vector<NPCType> npcs;
            // The order of the list is kept, because a position in it is a slot at the place. A
            // bad name adds nothing, so the NPCs after it move up: of three entries with a bad
            // second one, the third lands in slot 1. The error recorded for it marks the load as
            // failed.
            if (list.type == kind::array) {
                for (const value& v : list.items) {
                    const auto npc =
                        v.type == kind::string ? save_enum_from_name<NPCType>(v.text) : std::nullopt;
                    if (npc)
                        npcs.push_back(*npc);
                    else
                        m_errors.error(v.line, id, "", "expected an NPCType name");
                }
            } else {
                m_errors.error(list.line, id, "", "expected a list of NPC types");
            }
            m_out.place_npcs.emplace_back(*place, std::move(npcs));
        }
    }

    // SetCustomDialog names graphs that may come later in the file.
    void resolve_custom_dialogs() {
        // Runs over the graphs that were stored and compares names alone; dialog_starter::call
        // looks the graph up by name again when the action runs. The message carries the line of
        // the graph's node list and names the node by its id.
        for (const auto& [g, line] : m_lines)
            for (const dialog_node& n : g->nodes)
                if (n.kind == dialog_node_kind::action && n.op == dialog_op::SetCustomDialog &&
                    !m_out.graph(n.graph))
                    m_errors.error(line, platform::cat("graphs/", g->name), n.id,
                                   platform::cat("SetCustomDialog names no graph '", n.graph, "'"));
    }

private:
    // Reads the fields of all node types first and uses those that fit "type". On an error it
    // still returns a node, which stays an end node unless a valid type was read.
    dialog_node node(const value& obj, const std::string& gid, int at, std::size_t count,
                     const std::map<std::string, int, std::less<>>& index) {
        dialog_node n;
        const std::string id = platform::cat(gid, "[", at, "]");
        if (obj.type != kind::object) {
            m_errors.error(obj.line, id, "", "expected a node object");
            return n;
        }
        record_reader r(m_errors, obj, id);
        r.text("id", n.id, false);
        std::string type, next, call, arg;
        r.text("type", type, true);
        r.text("line", n.line, false);
        const value* next_v = r.take("next", false);
        const value* options = r.take("options", false);
        r.text("call", call, false);
        r.text("arg", arg, false);
        r.finish();
        // Without "next" a say or action node goes on to the node below it.
        auto target = [&](const value* v, std::string_view field, int fallback) {
            // Tells an absent link from a broken one: absent gives the caller's fallback, while a
            // wrong type or an unknown id is reported and gives -1, which ends the graph.
            if (!v) return fallback;
            if (v->type != kind::string) {
                r.fail(*v, field, "expected a node id");
                return -1;
            }
            const auto it = index.find(v->text);
            if (it == index.end()) {
                r.fail(*v, field, platform::cat("no node '", v->text, "'"));
                return -1;
            }
            return it->second;
        };
        // In a graph of three nodes, node 0 falls through to 1 and node 1 to 2; node 2 has nothing
        // below it and gets -1, so the dialog finishes after it.
        const int below = at + 1 < static_cast<int>(count) ? at + 1 : -1;
        if (type == "say") {
            n.kind = dialog_node_kind::say;
            if (n.line.empty()) r.fail(obj, "line", "a say node needs its line code");
            n.next = target(next_v, "next", below);
        } else if (type == "choice") {
            n.kind = dialog_node_kind::choice;
            if (!options || options->type != kind::array || options->items.empty()) {
                r.fail(obj, "options", "a choice node needs a list of options");
            } else {
                for (std::size_t i = 0; i < options->items.size(); ++i) {
                    const value& o = options->items[i];
                    const std::string oid = platform::cat(id, "/options[", i, "]");
                    if (o.type != kind::object) {
                        m_errors.error(o.line, oid, "", "expected an option object");
                        continue;
                    }
                    record_reader orr(m_errors, o, oid);
                    dialog_option opt;
                    orr.text("line", opt.line, true);
                    const value* onext = orr.take("next", false);
                    orr.finish();
                    // An option does not fall through to the node below: without "next", choosing
                    // it ends the dialog. The options' order matters as well, because the walker
                    // uses their positions as the ids of the answers.
                    opt.next = onext ? target(onext, "next", -1) : -1;
                    n.options.push_back(std::move(opt));
                }
            }
        } else if (type == "action") {
            n.kind = dialog_node_kind::action;
            n.next = target(next_v, "next", below);
            const auto entry = std::find_if(std::begin(k_ops), std::end(k_ops),
                                            [&](const op_entry& s) { return s.name == call; });
            // The op is left at its default here, and the argument is not examined, since what it
            // should be depends on the operation.
            if (entry == std::end(k_ops)) {
                r.fail(obj, "call", platform::cat("'", call, "' is not an NPC operation"));
            } else {
                n.op = entry->op;
                // Tested before the argument reader, which is null for this op and would let the
                // name be refused as a surplus argument. The name is just stored, as its graph may
                // come later in the file.
                if (entry->op == dialog_op::SetCustomDialog) {
                    n.graph = arg;
                } else if (entry->arg) {
                    const auto v = entry->arg(arg);
                    if (!v) r.fail(obj, "arg", platform::cat("'", arg, "' is not a ", entry->arg_kind));
                    // An unreadable argument becomes 0 to leave the node with a definite value;
                    // the error above has already marked the load as failed.
                    n.arg = v.value_or(0);
                    if (v) check_gift(obj, r, entry->op, *v);
                } else if (!arg.empty()) {
                    // An argument on an operation that takes none is reported rather than ignored,
                    // so that a misplaced one is noticed.
                    r.fail(obj, "arg", platform::cat(call, " takes no argument"));
                }
            }
        } else if (type == "end") {
            n.kind = dialog_node_kind::end;
        } else {
            r.fail(obj, "type", platform::cat("'", type, "' is not say, choice, action or end"));
        }
        return n;
    }

    // A gift must be something the catalogue can give.
    void check_gift(const value& obj, record_reader& r, dialog_op op, std::int32_t v) {
        bool ok = true;
        switch (op) {
            case dialog_op::GetPlayerTechBlueprint:
                ok = has_blueprint(m_c.blueprints_player_tech, &BlueprintPlayerTech::target_tech,
                                   static_cast<PlayerTechType>(v));
                break;
            case dialog_op::GetShipTechBlueprint:
                ok = has_blueprint(m_c.blueprints_spaceship_tech, &BlueprintSpaceshipTech::target_tech,
                                   static_cast<SpaceshipTechType>(v));
                break;
            case dialog_op::GetToolTechBlueprint:
                ok = has_blueprint(m_c.blueprints_tool_tech, &BlueprintToolTech::target_tech,
                                   static_cast<ToolTechType>(v));
                break;
            case dialog_op::GetVehicleTechBlueprint:
                ok = has_blueprint(m_c.blueprints_vehicle_tech, &BlueprintVehicleTech::target_tech,
                                   static_cast<VehicleTechType>(v));
                break;
            // Operations without a case pass unchecked: quests are not blueprints, and block
            // blueprints are not looked up here, just as in the rewards.
            default:
                break;
        }
        if (!ok) r.fail(obj, "arg", "the catalogue has no blueprint for it");
    }

    record_errors& m_errors;
    const item_catalogue& m_c;
    quest_data& m_out;
    // The stored graphs with the line of their node lists, for resolve_custom_dialogs().
    std::vector<std::pair<dialog_graph*, int>> m_lines;
};

}  // namespace

// Searches by exact name and gives null when there is no such graph. The pointer belongs to
// quest_data, yet it survives a move of the whole structure, because the graphs sit behind
// unique_ptrs. Catalogue entries and calls depend on that when a load result is handed on.
const dialog_graph* quest_data::graph(std::string_view name) const {
    for (const auto& g : graphs)
        if (g && g->name == name) return g.get();
    return nullptr;
}

quest_load_result parse_quest_data(std::string_view tasks_text, std::string_view tasks_file,
                                   std::string_view dialogs_text, std::string_view dialogs_file,
                                   const item_catalogue& catalogue) {
    quest_load_result out;
    // The two halves are independent: if this text cannot be parsed its part keeps the defaults,
    // and the dialogs below are still read and checked.
    if (auto root = parse_data_object(tasks_text, tasks_file, out.errors)) {
        record_errors errors(tasks_file, out.errors);
        tasks_reader tr(errors, catalogue);
        record_reader file(errors, *root, "tasks");
        const value* inf = file.take("infinity_space_quest", true);
        const value* story = file.take("story_tasks", true);
        const value* custom = file.take("customs_tasks", false);
        file.finish();
        if (inf) out.data.story.infinity_space_quest = tr.task(*inf, "infinity_space_quest");
        // Serves both task lists. `key` labels the messages and also decides whether repeated
        // types are reported.
        auto list = [&](const value* v, std::string_view key, std::vector<GlobalTask>& to) {
            if (!v) return;
            if (v->type != kind::array) {
                file.fail(*v, key, "expected a list of tasks");
                return;
            }
            std::set<StoryTaskType> seen;
            for (std::size_t i = 0; i < v->items.size(); ++i) {
                // Added before the test for repeats, so a repeated task is still in the list, next
                // to its error. In customs_tasks the same type may appear twice without a message,
                // because the && stops before the set is touched.
                to.push_back(tr.task(v->items[i], platform::cat(key, "[", i, "]")));
                // A story type is given once per game: a second entry would never run.
                if (key == "story_tasks" && !seen.insert(to.back().story_task).second)
                    file.fail(v->items[i], platform::cat(key, "[", i, "]"), "story type listed twice");
            }
        };
        list(story, "story_tasks", out.data.story.story_tasks);
        list(custom, "customs_tasks", out.data.story.customs_tasks);
    }
    if (auto root = parse_data_object(dialogs_text, dialogs_file, out.errors)) {
        record_errors errors(dialogs_file, out.errors);
        dialogs_reader dr(errors, catalogue, out.data);
        record_reader file(errors, *root, "dialogs");
        // When the file gives no speed, the 0.03 seconds per character from quest_data stay in
        // force.
        file.number("text_speed", out.data.text_speed, false, 0.0f);
        const value* graphs = file.take("graphs", true);
        const value* dialogs = file.take("dialogs", true);
        const value* calls = file.take("calls", false);
        const value* places = file.take("place_npcs", false);
        file.finish();
        if (places) dr.place_npcs(*places);
        // Graphs come before the two sections that store pointers to them. If the graphs section
        // is absent, each graph name in those sections is reported as unknown.
        if (graphs) dr.graphs(*graphs);
        if (dialogs) dr.catalogue(*dialogs);
        if (calls) dr.calls(*calls);
        // Last, when the graphs are known, so two graphs may name each other in SetCustomDialog
        // whichever comes first.
        dr.resolve_custom_dialogs();
    }
    return out;
}

quest_load_result load_quest_data(const std::filesystem::path& folder, const item_catalogue& catalogue) {
    quest_load_result out;
    const std::filesystem::path tasks = folder / "tasks.json";
    const std::filesystem::path dialogs = folder / "dialogs.json";
    // Both files are read before either result is tested, so a folder that lacks both is reported
    // in one go.
    const auto t = platform::read_data_file(tasks, out.errors);
    const auto d = platform::read_data_file(dialogs, out.errors);
    // Parsing needs both texts; with one missing, the data stays at its defaults and the read
    // errors are returned. The full paths are passed along for use in the messages.
    if (t && d) out = parse_quest_data(*t, tasks.string(), *d, dialogs.string(), catalogue);
    return out;
}

std::filesystem::path shipped_quest_folder() {
    return platform::shipped_data_folder() / "quests";
}
