/*
 * Repairs the values of a decoded GameSave in place. check_loaded_save walks the graph and passes
 * each record to one checker, whose helpers correct a value and append a phrase to a shared
 * pending note. done then turns that note into one warning line and one count, so it has to run
 * before the walk moves to a record with another name, or the phrases would be logged under the
 * wrong one. Null records are erased from their lists before the loops dereference them.
 * pose_is_sane stands apart: it judges a pose and changes nothing.
 */
#include "save/save_checks.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/log.h"

namespace save {

bool cap_text(std::string& text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return false;
    // The text is longer than max_bytes here, so text[cut] is a valid index. With the bytes 61 C3
    // A9 and a limit of 2, text[2] is a continuation byte, cut drops to 1, and only the 61 stays.
    std::size_t cut = max_bytes;
    // Step back over continuation bytes so the cut lands on a character start.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return true;
}

namespace {

// One pass over the graph; `note` collects what was changed in the current
// record and `done` logs it as one line.
class checker {
public:
    int changed() const { return m_changed; }

    void note(std::string_view what) {
        if (!m_pending.empty()) m_pending += "; ";
        m_pending += what;
    }
    void done(std::string_view record) {
        // A record without notes leaves no log line and does not raise the count, so done may be
        // called after every record.
        if (m_pending.empty()) return;
        platform::log_warning(platform::cat("save: ", record, ": ", m_pending));
        m_pending.clear();
        ++m_changed;
    }

    template <class T>
    void clamp(T& v, T lo, T hi, std::string_view field) {
        // A NaN fails both comparisons and so falls through to the steps below, where it becomes
        // lo; std::clamp is not asked to order it.
        if (v >= lo && v <= hi) return;
        const T was = v;
        v = std::isnan(static_cast<double>(v)) ? lo : std::clamp(v, lo, hi);
        note(platform::cat(field, " ", was, " -> ", v));
    }
    void finite(float& v, float lo, float hi, float fallback, std::string_view field) {
        // A finite value outside the range goes to the nearer bound, while NaN and the infinities
        // go to the fallback. For player_health, -5 becomes 0 but an infinity becomes 100.
        if (std::isfinite(v)) {
            clamp(v, lo, hi, field);
            return;
        }
        note(platform::cat(field, " ", v, " -> ", fallback));
        v = fallback;
    }
    void text(nullable_string& s, std::size_t max, std::string_view field) {
        if (s && cap_text(*s, max)) note(platform::cat(field, " cut to ", s->size(), " bytes"));
    }

    // A pose that is not finite or lies beyond the world goes back to the
    // default (`reset`: the record's own, or none).
    bool pose_ok(const TRS& t) const {
        const float p[] = {t.xp, t.yp, t.zp};
        for (float v : p)
            if (!std::isfinite(v) || std::abs(v) > k_max_coordinate) return false;
        return true;
    }
    void pose(std::shared_ptr<TRS>& t, bool keep_default, std::string_view field) {
        if (!t) return;
        if (!pose_ok(*t)) {
            // The note reads the old coordinates, so it has to come before the pointer is
            // replaced, and the return keeps the code below from dereferencing a null pose.
            note(platform::cat(field, " position (", t->xp, ", ", t->yp, ", ", t->zp, ") ",
                               keep_default ? "reset" : "dropped"));
            t = keep_default ? std::make_shared<TRS>() : nullptr;
            return;
        }
        float* rot[] = {&t->xa, &t->ya, &t->za, &t->wa};
        // Components of a unit quaternion lie between -1 and 1, so a limit of 2 tolerates rounding
        // and still catches garbage. One bad component resets all four, since the rest mean
        // nothing alone.
        if (std::any_of(std::begin(rot), std::end(rot),
                        [](float* v) { return !std::isfinite(*v) || std::abs(*v) > 2.0f; })) {
            note(platform::cat(field, " rotation reset"));
            t->xa = t->ya = t->za = 0.0f;
            t->wa = 1.0f;
        }
        float* scale[] = {&t->xs, &t->ys, &t->zs};
        if (std::any_of(std::begin(scale), std::end(scale),
                        [](float* v) { return !std::isfinite(*v) || std::abs(*v) > k_max_coordinate; })) {
            note(platform::cat(field, " scale reset"));
            t->xs = t->ys = t->zs = 1.0f;
        }
    }

    void item(Item& it) {
        clamp(it.count, 0, k_max_item_count, "count");
        switch (it.kind()) {
            case save_kind::Tech:
            case save_kind::PlayerTech:
            case save_kind::SpaceshipTech:
            case save_kind::VehicleTech:
            case save_kind::ToolTech: {
                // The cast rests on kind() alone: a kind may be listed in this case only if its
                // class derives from Tech.
                auto& t = static_cast<Tech&>(it);
                finite(t.energy, 0.0f, k_max_energy, 0.0f, "energy");
                if (it.kind() == save_kind::ToolTech) {
                    auto& tt = static_cast<ToolTech&>(it);
                    finite(tt.shoot_lengh, 0.0f, k_max_ray_length, 0.0f, "shoot_lengh");
                    clamp(tt.damage, 0, k_max_item_count, "damage");
                }
                break;
            }
            default:
                break;
        }
    }

    // Cells outside the grid, or taken twice, move to a free cell; what does
    // not fit is dropped (it could never be shown or used).
    void cells(std::vector<std::shared_ptr<Item>>& list, std::int32_t cells, std::string_view field) {
        std::erase(list, nullptr);
        // inventory has already clamped cells to 0 to 100, so the size is never negative. With 0
        // cells no entry finds a place and the whole list is dropped.
        std::vector<bool> taken(static_cast<std::size_t>(cells), false);
        std::vector<Item*> homeless;
        std::unordered_set<const Item*> seen;
        std::size_t duplicates = 0;
        // Repeats go before cells are assigned. Otherwise the second entry would find the cell
        // taken by the first, and moving it would also move the first, as both are the same
        // object.
        std::erase_if(list, [&](const std::shared_ptr<Item>& p) {
            if (!seen.insert(p.get()).second) {
                ++duplicates;  // the same record twice in one list
                return true;
            }
            return false;
        });
        // The first entry in list order keeps a contested cell. With 4 cells and addres values 1,
        // 1 and 7, the first stays at 1 and the other two, placed in the loop below, get 0 and 2.
        for (const auto& p : list) {
            const std::int32_t a = p->addres;
            if (a >= 0 && a < cells && !taken[static_cast<std::size_t>(a)]) {
                taken[static_cast<std::size_t>(a)] = true;
            } else {
                homeless.push_back(p.get());
            }
        }
        if (duplicates) note(platform::cat(field, ": ", duplicates, " repeated records removed"));
        if (homeless.empty()) return;
        // next only moves forward, since every cell behind it is taken, so the search for all
        // homeless entries passes over the grid once.
        std::size_t next = 0, moved = 0;
        std::unordered_set<const Item*> dropped;
        for (Item* it : homeless) {
            while (next < taken.size() && taken[next]) ++next;
            if (next < taken.size()) {
                taken[next] = true;
                it->addres = static_cast<std::int32_t>(next);
                ++moved;
            } else {
                dropped.insert(it);
            }
        }
        std::erase_if(list, [&](const std::shared_ptr<Item>& p) { return dropped.count(p.get()) != 0; });
        note(
            platform::cat(field, ": ", moved, " records outside the grid moved to free cells",
                          dropped.empty() ? std::string() : platform::cat(", ", dropped.size(), " dropped")));
    }

    void inventory(InventoryData& inv, std::string_view record) {
        text(inv.name, k_max_text_bytes, "name");
        clamp(inv.max_inventory_cells, 0, k_max_cells, "max_inventory_cells");
        clamp(inv.max_techs_cells, 0, k_max_cells, "max_techs_cells");
        cells(inv.inventory, inv.max_inventory_cells, "inventory");
        cells(inv.techs, inv.max_techs_cells, "techs");
        done(record);
        for (auto* list : {&inv.inventory, &inv.techs})
            for (const auto& it : *list) {
                item(*it);
                done(platform::cat(record, " item in cell ", it->addres));
            }
    }

    void blueprint(Blueprint& bp, std::string_view record) {
        clamp(bp.cost, 0, k_max_item_count, "cost");
        std::erase(bp.ingredients, nullptr);
        // An ingredient needs a count of at least 1, whereas the cost may be 0.
        for (auto& ing : bp.ingredients) clamp(ing->count, 1, k_max_item_count, "ingredient count");
        done(record);
    }

    void task(SavedTask& t, std::string_view record) {
        std::erase(t.actions, nullptr);
        for (auto& a : t.actions) {
            clamp(a->count, 0, k_max_item_count, "action count");
            if (a->kind() == save_kind::GoThereAction) {
                auto& g = static_cast<GoThereAction&>(*a);
                text(g.place_id, k_max_text_bytes, "place_id");
                for (auto& s : g.space_path) text(s, k_max_text_bytes, "space_path");
            } else if (a->kind() == save_kind::TalkWithNPC) {
                auto& n = static_cast<TalkWithNPC&>(*a);
                text(n.npc_id, k_max_text_bytes, "npc_id");
                text(n.dialog_name, k_max_text_bytes, "dialog_name");
            }
        }
        std::erase(t.rewards, nullptr);
        for (auto& r : t.rewards) clamp(r->count, 0, k_max_item_count, "reward count");
        done(record);
    }

private:
    std::string m_pending;
    int m_changed = 0;
};

template <class T>
void each_blueprint(checker& c, std::vector<std::shared_ptr<T>>& list, std::string_view family) {
    std::erase(list, nullptr);
    for (std::size_t i = 0; i < list.size(); ++i) c.blueprint(*list[i], platform::cat(family, "[", i, "]"));
}

}  // namespace

// Applies the position and rotation limits of checker::pose without repairing anything, and stops
// at the first component that fails.
bool pose_is_sane(const TRS& t) {
    for (const float v : {t.xp, t.yp, t.zp})
        if (!std::isfinite(v) || std::abs(v) > k_max_coordinate) return false;
    for (const float v : {t.xa, t.ya, t.za, t.wa})
        if (!std::isfinite(v) || std::abs(v) > 2.0f) return false;
    return true;
}

int check_loaded_save(GameSave& g) {
    checker c;
    c.clamp(g.money, 0, k_max_currency, "money");
    c.clamp(g.datas, 0, k_max_currency, "datas");
    c.finite(g.player_health, 0.0f, k_max_health, k_max_health, "player_health");
    c.text(g.user_id, k_max_text_bytes, "user_id");
    // The first branch adds no note, so this case alone does not count as a change. In the second,
    // with three entries in current_tasks, -1 to 2 pass and 3 becomes -1. The size is cast to a
    // signed type because an unsigned comparison would turn -1 into a huge number.
    if (g.cur_task == 0 && g.current_tasks.empty()) {
        g.cur_task = -1;  // the record's default before the first task: no task, not a fault
    } else if (g.cur_task < -1 || g.cur_task >= static_cast<std::int64_t>(g.current_tasks.size())) {
        c.note(platform::cat("cur_task ", g.cur_task, " -> -1"));
        g.cur_task = -1;
    }
    for (auto& npc : g.talked_npcs) c.text(npc, k_max_text_bytes, "talked_npcs");
    c.done("GameSave");

    if (g.player_data) {
        // With false, a bad position becomes null rather than a default pose.
        c.pose(g.player_data->position, false, "position");
        c.done("PlayerOutData");
    }
    if (g.spaceship_state) {
        CurSpaceshipState& st = *g.spaceship_state;
        c.pose(st.position, false, "position");
        c.pose(st.coordinates_pos, false, "coordinates_pos");
        c.clamp(st.cur_weapon, 0, k_max_cells, "cur_weapon");
        c.done("CurSpaceshipState");
    }

    std::erase(g.inventorys, nullptr);
    // An inventory can be reached from this list and from a ship, so the set lets each one be
    // checked and logged once, under the name by which it was first met.
    std::set<const InventoryData*> inventories;
    for (const auto& inv : g.inventorys)
        if (inventories.insert(inv.get()).second)
            c.inventory(*inv, platform::cat("InventoryData ", save_enum_name(inv->inventory_type)));

    std::erase(g.spaceships, nullptr);
    for (std::size_t i = 0; i < g.spaceships.size(); ++i) {
        SpaceshipData& s = *g.spaceships[i];
        const std::string record = platform::cat("SpaceshipData[", i, "]");
        c.text(s.ship_name, k_max_text_bytes, "ship_name");
        std::erase(s.blocks, nullptr);
        for (auto& b : s.blocks) {
            c.pose(b->trs, true, "block");
            if (b->color) {
                for (float* v : {&b->color->r, &b->color->g, &b->color->b, &b->color->a})
                    c.finite(*v, 0.0f, 1.0f, 1.0f, "block color");
            }
        }
        // The ship's notes are closed before its inventory is checked, because inventory calls
        // done under its own name and would claim them.
        c.done(record);
        if (const auto& inv = s.GetInventory(); inv && inventories.insert(inv.get()).second)
            c.inventory(*inv, record + " inventory");
    }

    std::erase(g.bases, nullptr);
    for (std::size_t i = 0; i < g.bases.size(); ++i) {
        BaseData& b = *g.bases[i];
        if (b.base_info) {
            c.text(b.base_info->name, k_max_text_bytes, "name");
            c.text(b.base_info->user_id, k_max_text_bytes, "user_id");
            c.text(b.base_info->base_id, k_max_text_bytes, "base_id");
            c.pose(b.base_info->base_pos, true, "base_pos");
        }
        std::erase(b.blocks, nullptr);
        for (auto& blk : b.blocks) c.pose(blk->trs, true, "block");
        c.done(platform::cat("BaseData[", i, "]"));
    }

    std::erase(g.my_messages, nullptr);
    for (std::size_t i = 0; i < g.my_messages.size(); ++i) {
        MessageData& m = *g.my_messages[i];
        c.text(m.user_id, k_max_text_bytes, "user_id");
        c.text(m.id, k_max_text_bytes, "id");
        c.text(m.message, k_max_message_bytes, "message");
        c.pose(m.pos, true, "pos");
        c.done(platform::cat("MessageData[", i, "]"));
    }

    // blueprint and task call done themselves, so the remaining lists need no call here.
    each_blueprint(c, g.blueprints_raw_materials, "blueprints_raw_materials");
    each_blueprint(c, g.blueprints_spaceship_tech, "blueprints_spaceship_tech");
    each_blueprint(c, g.blueprints_player_tech, "blueprints_player_tech");
    each_blueprint(c, g.blueprints_tool_tech, "blueprints_tool_tech");
    each_blueprint(c, g.blueprints_vehicle_tech, "blueprints_vehicle_tech");

    std::erase(g.current_tasks, nullptr);
    for (std::size_t i = 0; i < g.current_tasks.size(); ++i)
        c.task(*g.current_tasks[i], platform::cat("SavedTask[", i, "]"));
    return c.changed();
}

}  // namespace save
