#pragma once
// Our dialogue graphs and the walker that runs one. A graph is a list of
// nodes; the first is where it starts. Say nodes raise a subtitle request
// and wait for its continue callback, choice nodes raise a multiple-choice
// request and wait for an option id, action nodes call an operation of the
// NPC and go on at once, end nodes (or a missing next) finish the graph.
// Node texts are line codes; the dialog runner turns them into the NPC
// type's lines in the player's language. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class dialog_node_kind : std::uint8_t { say, choice, action, end };

// What an action node can ask of the NPC (dialog_starter's operations).
enum class dialog_op : std::uint8_t {
    OpenTechTree,
    OpenBuildingBlueprunts,
    OpenItemsShop,
    ActivateQuest,            // arg: StoryTaskType
    GetPlayerTechBlueprint,   // arg: PlayerTechType
    GetToolTechBlueprint,     // arg: ToolTechType
    GetShipTechBlueprint,     // arg: SpaceshipTechType
    GetVehicleTechBlueprint,  // arg: VehicleTechType
    GetShipBlockBlueprint,    // arg: ShipBlockType
    GetBaseBlockBlueprint,    // arg: BaseBlockType
    SetCustomDialog,          // graph: the graph the NPC's next dialog runs
};

struct dialog_option {
    std::string line;  // the answer's line code
    int next = -1;
};

struct dialog_node {
    std::string id;
    dialog_node_kind kind = dialog_node_kind::end;
    std::string line;                    // say: the line code
    int next = -1;                       // say, action: the node after; -1 ends the graph
    std::vector<dialog_option> options;  // choice
    dialog_op op = dialog_op::OpenTechTree;
    std::int32_t arg = 0;  // the op's enumeration value
    std::string graph;     // SetCustomDialog: the graph's name
};

struct dialog_graph {
    std::string name;
    std::vector<dialog_node> nodes;  // nodes[0] starts
};

struct subtitle_request {
    std::string line;  // the statement's line code
    std::function<void()> Continue;
};

struct choice_request {
    std::vector<std::pair<std::string, int>> options;  // line code to option id, in order
    std::function<void(int id)> Select;
};

// What a running graph raises; the dialog runner subscribes to these.
struct dialog_events {
    std::function<void()> started, paused, finished;
    std::function<void(const subtitle_request&)> subtitle;
    std::function<void(const choice_request&)> choice;
};

// The graph owner on an NPC: given a graph and started, it walks it. A
// callback of an earlier step (continued twice, a stale answer) does nothing.
class dialog_graph_owner {
public:
    std::function<void(const dialog_node&)> on_action;  // the NPC's operations
    dialog_events* events = nullptr;

    void StartGraph(const dialog_graph& graph);
    void Stop();
    bool running() const { return m_graph != nullptr; }
    const dialog_graph* graph() const { return m_graph; }

private:
    void walk(int node);
    void finish();

    const dialog_graph* m_graph = nullptr;
    std::uint32_t m_step = 0;  // bumps on every wait; callbacks carry theirs
};
