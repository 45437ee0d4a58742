#pragma once
// Player messages on planets. The message manager (one in the scene) places
// and loads message objects and runs the pop-up; each message object
// carries a `message_object`. Walking into a message shows its text;
// interacting with it opens the owner's menu (remove) or the visitor's
// (report). Messages are shared through the online store: entering a
// system loads every message left there, the player's own included.
//
// A message is drawn as text, never as a format string, and a message read
// from the store while its own write is still in flight is shown once: the
// manager keeps one object per message id. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"
#include "save/interaction.h"
#include "save/save_records.h"
#include "services/save_service.h"
#include "universe/universe_records.h"

namespace online {
class database;
}
namespace platform {
class shader_registry;
}

class message_manager;

inline constexpr const char* k_message_template = "message_object";
inline constexpr const char* k_planet_messages = "messages";  // the planet child messages stand under

class message_object final : public platform::component, public Iinteractable {
public:
    MessageData data;
    platform::weak<message_manager> manager;

    void Interact() override;
    void on_trigger_enter(platform::object& other) override;
    void on_trigger_exit(platform::object& other) override;
};

// A point on the ground and its normal, world space.
struct message_ground {
    platform::vec3 point{0.0f};
    platform::vec3 normal{0.0f, 1.0f, 0.0f};
};

class message_manager final : public platform::component, public platform::animatable {
public:
    // --- services, set by the controller ---------------------------------------------
    online::database* database = nullptr;  // null: nothing is shared
    save_service* saves = nullptr;
    // The ground in direction `dir` from the planet's centre, without the
    // water rule (a message under the ocean lies on the sea floor).
    std::function<message_ground(const PlanetData&, const platform::vec3& dir)> ground;
    // A message's menu opens: the owner's when `own`, else the visitor's.
    std::function<void(bool own)> on_open_menu;
    std::function<std::string(int)> generate_id;

    // --- state --------------------------------------------------------------------------
    std::vector<platform::weak<message_object>> messages_in_system;
    std::vector<PlanetData> planets;
    platform::weak<message_object> cur_message;  // the one opened in a menu
    // The pop-up: its text and how far it is open (the "open" and "close"
    // clips drive "alpha").
    std::string popup_text;
    float popup_alpha = 0.0f;
    bool popup_open = false;

    void on_create() override;

    // The system generator's ready event: a new list, and the store is asked
    // for the system's messages.
    void GenerateNewSystem(bool move, const std::vector<PlanetData>& system_planets);
    // One message from the store. A message already shown (same id) is not
    // shown twice.
    void LoadSystemMessage(const MessageData& d);
    // Places a new own message on planet `p` below `pos` (world space) and
    // uploads it; null when `p` has no body in the scene.
    message_object* CreateMessage(const PlanetData& p, const platform::vec3& pos, const std::string& message);
    void OpenMessageMenu(message_object& obj);
    void RemoveCurMessage();
    void ReportToCurMessage();
    void ShowMessage(const std::string& m);
    void CloseMessage();
    // Removes an own message wherever it was written: its objects in this
    // system, its online copy (in its own system) and its records.
    void RemoveMessage(const MessageData& d);

    // Live message objects of the current system.
    std::vector<message_object*> shown() const;

    void set_animated_float(std::string_view channel, float value) override;

private:
    GameSave* save() const { return saves ? saves->GetGameSave() : nullptr; }
    platform::object* messages_child(const PlanetData* p);
    const PlanetData* planet_of(std::int32_t seed) const;
    void remove_records(const std::string& id);
};

// Registers the message template: a small signpost with a trigger sphere
// round it; `shaders` may be null (headless: no renderer).
void register_message_template(platform::scene& s, const platform::shader_registry* shaders);
