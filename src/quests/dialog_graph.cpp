/*
 * Runs a dialogue graph by index from node to node: StartGraph enters walk(), which passes through
 * action nodes at once and stops at a say or choice node after raising a request. The request's
 * callback calls walk() again, so between waits nothing is on the stack. m_step ties callbacks to
 * their wait: entering a node, starting and finishing all raise it, and a callback holding an
 * older number returns. The graph is held by pointer and must outlive the run.
 */
#include "quests/dialog_graph.h"

#include "platform/log.h"

void dialog_graph_owner::StartGraph(const dialog_graph& graph) {
    m_graph = &graph;
    ++m_step;
    if (events && events->started) events->started();
    walk(graph.nodes.empty() ? -1 : 0);
}

void dialog_graph_owner::Stop() {
    if (m_graph) finish();
}

void dialog_graph_owner::finish() {
    // Cleared before the event, so a handler sees running() as false and may start another graph.
    m_graph = nullptr;
    ++m_step;
    if (events && events->finished) events->finished();
}

void dialog_graph_owner::walk(int node) {
    // Action nodes chain without waiting; a graph whose actions loop would
    // never return, so a run of them is capped by the node count.
    const dialog_graph* g = m_graph;
    // The bound is inclusive: three actions in a row need a fourth pass to see the -1 and finish
    // normally.
    for (std::size_t hops = 0; g && hops <= g->nodes.size(); ++hops) {
        if (node < 0 || node >= static_cast<int>(g->nodes.size())) {
            finish();
            return;
        }
        const dialog_node& n = g->nodes[static_cast<std::size_t>(node)];
        const std::uint32_t step = ++m_step;
        switch (n.kind) {
            case dialog_node_kind::say: {
                const int next = n.next;
                subtitle_request r{n.line, [this, step, next] {
                                       if (step == m_step) walk(next);
                                   }};
                if (events && events->subtitle) events->subtitle(r);
                return;
            }
            case dialog_node_kind::choice: {
                choice_request r;
                for (std::size_t i = 0; i < n.options.size(); ++i)
                    r.options.emplace_back(n.options[i].line, static_cast<int>(i));
                r.Select = [this, step, node](int id) {
                    if (step != m_step || !m_graph) return;
                    const auto& opts = m_graph->nodes[static_cast<std::size_t>(node)].options;
                    // A bad id leaves m_step alone, so the same request can still be answered.
                    if (id < 0 || id >= static_cast<int>(opts.size())) return;
                    walk(opts[static_cast<std::size_t>(id)].next);
                };
                if (events && events->choice) events->choice(r);
                return;
            }
            case dialog_node_kind::action:
                if (on_action) on_action(n);
                if (m_step != step || m_graph != g) return;  // the action ended or restarted the dialog
                node = n.next;
                break;
            case dialog_node_kind::end:
                finish();
                return;
        }
    }
    if (g && m_graph == g) {
        platform::log_error(platform::cat("dialog '", g->name, "': actions loop without a line; ended"));
        finish();
    }
}
