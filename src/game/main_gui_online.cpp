// The controller's side of online sharing: it opens the store (the server
// set by --store or game.json, else the local store in the data folder),
// runs the store client on the game's clock, loads each system's shared
// bases and messages, and hands the client's answers to the base editor,
// the base objects and the message manager.
#include <algorithm>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "game/main_gui.h"
#include "online/database.h"
#include "online/generate_id.h"
#include "online/message_manager.h"
#include "online/open_store.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "player/planet_ground.h"
#include "terrain/planet_body.h"
#include "universe/gen_planets.h"

namespace {

// The base of the current system with this id, while its object lives.
base_object* live_base(base_building* editor, const std::string& id) {
    if (!editor) return nullptr;
    for (const auto& w : editor->bases_in_system)
        if (base_object* b = w.get(); b && b->info() && b->info()->base_id.value_or("") == id) return b;
    return nullptr;
}

}  // namespace

void main_gui::StartUpOnline() {
    platform::scene& s = owner_scene();
    auto& messages = s.create("message_manager").add<message_manager>();
    messages.saves = this;
    messages.generate_id = [](int n) { return online::GenerateID(n); };
    messages.ground = [this](const PlanetData& p, const platform::vec3& dir) {
        message_ground g{p.planet_obj ? p.planet_obj->position() : platform::vec3(0.0f), dir};
        platform::object* o = p.planet_obj.get();
        if (!o) return g;
        if (planet* body = o->get<planet>()) {
            const RayHitPos h = body->GetPosOnPlanet(dir, false);
            return message_ground{h.point, h.normal};
        }
        if (planet_ground* ground = GroundOf(*o)) g.point = ground->GetPosOnPlanet(dir);
        return g;
    };
    messages.on_open_menu = [this](bool own) { own ? OpenOwnerMessageMenu() : OpenOtherMessageMenu(); };
    register_message_template(s, services.shaders);
    m_messages = &messages;

    platform::prefs& p = services.prefs ? *services.prefs : platform::global_prefs();
    online::store_setting setting{services.store_url, services.save_folder / "store.db",
                                  services.local_store_delay};
    m_store = online::open_store(setting, online::store_secret(p));
    if (!m_store) {
        platform::log_info(services.store_url.empty() ? "store: none in this build; sharing is off"
                                                      : "store: not an http(s) address; sharing is off");
        return;
    }
    platform::log_info(services.store_url.empty()
                           ? platform::cat("store: the local store in ", setting.local_file.string())
                           : platform::cat("store: sharing through ", services.store_url));
    online::database_receivers r;
    r.LoadBasePrewiev = [this](const BaseInfo& info) {
        if (base_building* b = bases()) b->LoadBasePrewiev(info);
    };
    r.BaseLoadedFromDatabase = [this](const std::string& id, auto blocks) { BlocksFromStore(id, blocks); };
    r.LoadSystemMessage = [this](const MessageData& m) {
        if (message_manager* mm = m_messages.get()) mm->LoadSystemMessage(m);
    };
    r.CreateBaseAllow = [this](bool allowed) {
        // Only while the place is being checked: the player may have left
        // for the ship or the map meanwhile.
        base_building* b = bases();
        if (b && b->screens.wait_location)
            CreateBaseAllow(allowed);
        else
            platform::log_info("store: a place answer came when no place was being checked; dropped");
    };
    r.Ready = [this] {
        // Ready after the system was entered: that system's shared things now.
        if (!m_system_entered || !game_save) return;
        m_store->set_user(game_save->user_id.value_or(""));
        m_database->LoadBasesforSystem(game_save->cur_system_seed, false);
        m_database->GetMessagesForSystem(game_save->cur_system_seed);
    };
    m_database = std::make_unique<online::database>(*m_store, m_dispatcher, std::move(r));
    if (const base_block_data* blocks = services.base_blocks)
        m_database->max_base_dist = blocks->max_base_dist;
    messages.database = m_database.get();
    m_database->CheckDependencies();
}

void main_gui::LoadSystemOnline(bool is_move, const std::vector<PlanetData>& planets) {
    m_blocks_pending.clear();
    m_system_entered = true;
    if (m_database && game_save) {
        m_store->set_user(game_save->user_id.value_or(""));
        m_database->EnterSystem();
        m_database->LoadBasesforSystem(game_save->cur_system_seed, false);
    }
    if (message_manager* mm = m_messages.get()) mm->GenerateNewSystem(is_move, planets);
}

void main_gui::BlocksFromStore(const std::string& base_id,
                               const std::optional<std::vector<std::shared_ptr<BaseBlock>>>& blocks) {
    std::erase(m_blocks_pending, base_id);
    base_object* b = live_base(bases(), base_id);
    if (!b) {
        // Removed, or its system left, while the read was out.
        platform::log_info(
            platform::cat("store: blocks of base ", base_id, " came after it was gone; dropped"));
        return;
    }
    if (!blocks) {
        b->BaseLoadedFromDatabase(nullptr);
        return;
    }
    BaseData d;
    d.blocks = *blocks;
    b->BaseLoadedFromDatabase(&d);
}
