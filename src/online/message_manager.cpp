/*
 * Shows the messages of the current system as signposts and keeps the scene, the player's save and
 * the shared store in step. GenerateNewSystem clears the old signs and asks the database for the
 * new system's; LoadSystemMessage turns a record into a sign, while CreateMessage makes a sign, a
 * save record and a store entry together. Walking into a sign's trigger opens the popup with its
 * text and walking out closes it. Interacting makes the sign cur_message, which RemoveCurMessage
 * and ReportToCurMessage then act on.
 */
#include "online/message_manager.h"

#include <algorithm>

#include "online/database.h"
#include "online/generate_id.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/character.h"
#include "universe/shape_builder.h"

namespace {

constexpr float k_read_radius = 3.0f;  // walking this close shows the text
constexpr float k_popup_seconds = 0.25f;

// The collider that walks in may sit on a child object, so the character is looked for up the
// parents.
bool is_player(platform::object& o) {
    return o.get_in_parent<character>() != nullptr;
}

// A post with a sign board, 1.4 units tall, its foot at the origin.
std::unique_ptr<platform::mesh> signpost_mesh() {
    shape_builder b;
    b.box({-0.05f, 0.0f, -0.05f}, {0.05f, 1.1f, 0.05f}, {0.45f, 0.4f, 0.36f});
    b.box({-0.32f, 0.85f, -0.03f}, {0.32f, 1.35f, 0.03f}, {0.95f, 0.82f, 0.35f});
    b.box({-0.26f, 0.92f, 0.03f}, {0.26f, 1.28f, 0.04f}, {0.2f, 0.22f, 0.26f});
    return b.build();
}

// Both clips drive the "alpha" channel, which set_animated_float copies into popup_alpha. The
// close clip starts at 1 whatever popup_alpha is at that moment.
void add_popup_clips(platform::animation_player& anim) {
    platform::animation_clip open;
    open.name = "open";
    open.length = k_popup_seconds;
    open.float_track("", "alpha", platform::curve::ease_in_out(0.0f, 0.0f, k_popup_seconds, 1.0f));
    anim.add_clip(std::move(open));
    platform::animation_clip close;
    close.name = "close";
    close.length = k_popup_seconds;
    close.float_track("", "alpha", platform::curve::ease_in_out(0.0f, 1.0f, k_popup_seconds, 0.0f));
    anim.add_clip(std::move(close));
}

}  // namespace

// --- message_object ---------------------------------------------------------------------------

void message_object::Interact() {
    if (message_manager* m = manager.get()) m->OpenMessageMenu(*this);
}

void message_object::on_trigger_enter(platform::object& other) {
    if (message_manager* m = manager.get(); m && is_player(other)) m->ShowMessage(data.message.value_or(""));
}

void message_object::on_trigger_exit(platform::object& other) {
    if (message_manager* m = manager.get(); m && is_player(other)) m->CloseMessage();
}

// --- message_manager --------------------------------------------------------------------------

void message_manager::on_create() {
    if (!owner().get<platform::animation_player>())
        add_popup_clips(owner().add<platform::animation_player>());
}

void message_manager::set_animated_float(std::string_view channel, float value) {
    if (channel == "alpha") popup_alpha = value;
}

// Destroying a single sign leaves its entry in messages_in_system; its get() then gives null and
// it is passed over here. The result is a separate list, so callers can destroy signs while
// looping over it.
std::vector<message_object*> message_manager::shown() const {
    std::vector<message_object*> out;
    for (const auto& w : messages_in_system)
        if (message_object* m = w.get()) out.push_back(m);
    return out;
}

void message_manager::GenerateNewSystem(bool, const std::vector<PlanetData>& system_planets) {
    // Objects under the old planets went with them; those placed at the
    // scene root (no planet found) would outlive their system.
    for (message_object* m : shown()) owner_scene().destroy(m->owner());
    messages_in_system.clear();
    cur_message.reset();
    popup_open = false;
    popup_alpha = 0.0f;
    planets = system_planets;
    // cur_system_seed must already name the new system when this runs, and planets is set first
    // because planet_of looks there to place the records that come in.
    const GameSave* s = save();
    if (database && s) database->GetMessagesForSystem(s->cur_system_seed);
}

const PlanetData* message_manager::planet_of(std::int32_t seed) const {
    for (const PlanetData& p : planets)
        if (p.seed == seed && p.planet_obj) return &p;
    return nullptr;
}

// Signs hang under one child per planet, made on first use, so they move and go away with the
// planet. A null result puts the sign at the scene root.
platform::object* message_manager::messages_child(const PlanetData* p) {
    platform::object* body = p ? p->planet_obj.get() : nullptr;
    if (!body) return nullptr;  // the scene root
    if (platform::object* c = body->find_child(k_planet_messages)) return c;
    return &owner_scene().create(k_planet_messages, body);
}

void message_manager::LoadSystemMessage(const MessageData& d) {
    const std::string id = d.id.value_or("");
    for (message_object* m : shown())
        if (m->data.id.value_or("") == id) return;  // already shown: an own message, or a repeated read
    platform::object& o = owner_scene().instantiate(k_message_template, messages_child(planet_of(d.planet)));
    // The stored place is local to the planet's messages child, as CreateMessage records it. The
    // rotation is brought back to unit length, as a rotation quaternion must be.
    if (d.pos) {
        o.set_local_position(d.pos->GetPos());
        o.set_local_rotation(glm::normalize(d.pos->GetRot()));
    }
    message_object* m = o.get<message_object>();
    if (!m) return;
    m->data = d;
    m->manager = this;
    messages_in_system.emplace_back(m);
}

message_object* message_manager::CreateMessage(const PlanetData& p, const platform::vec3& pos,
                                               const std::string& message) {
    platform::object* body = p.planet_obj.get();
    GameSave* s = save();
    if (!body || !s) return nullptr;
    const platform::vec3 centre = body->position();
    // Direction out of the planet: with the centre at (0, 0, 0) and pos at (0, 0, 50) it is (0, 0,
    // 1). At the centre itself there is no direction to normalise, so up is used.
    const platform::vec3 dir =
        glm::length(pos - centre) > 0.0f ? glm::normalize(pos - centre) : platform::k_up;
    const message_ground g = ground ? ground(p, dir) : message_ground{pos, dir};
    platform::object& o = owner_scene().instantiate(k_message_template, messages_child(&p));
    o.set_position(g.point);
    o.set_rotation(platform::from_to_rotation(platform::k_up, glm::normalize(g.normal)));
    message_object* m = o.get<message_object>();
    if (!m) return nullptr;
    MessageData d;
    d.id = generate_id ? generate_id(static_cast<int>(online::k_message_id_length))
                       : online::GenerateID(static_cast<int>(online::k_message_id_length));
    d.message = message;
    d.planet = p.seed;
    // Read only after the world position and rotation are set, so the record holds the place
    // relative to the planet and still fits when the planet has moved. The copies of d in the save
    // and on the sign share this one TRS.
    d.pos = std::make_shared<TRS>(o.local_position(), o.local_rotation(), o.local_scale());
    d.user_id = s->user_id;
    d.system_seed = s->cur_system_seed;
    s->my_messages.push_back(std::make_shared<MessageData>(d));
    m->data = d;
    m->manager = this;
    if (database) database->SendNewMessage(s->cur_system_seed, d);
    messages_in_system.emplace_back(m);
    return m;
}

void message_manager::OpenMessageMenu(message_object& obj) {
    cur_message = &obj;
    const GameSave* s = save();
    // The test for a set user_id matters: two unset ids compare equal, so a player without one
    // would otherwise own every message without an author.
    const bool own = s && s->user_id && obj.data.user_id == s->user_id;
    if (on_open_menu) on_open_menu(own);
}

void message_manager::remove_records(const std::string& id) {
    if (GameSave* s = save())
        std::erase_if(s->my_messages,
                      [&](const std::shared_ptr<MessageData>& r) { return !r || r->id == id; });
}

void message_manager::RemoveCurMessage() {
    message_object* m = cur_message.get();
    const GameSave* s = save();
    if (!m || !s) return;
    const MessageData d = m->data;
    // Only the author removes: the menu offers it to them alone, and the
    // store refuses anyone else.
    if (d.user_id != s->user_id) return;
    remove_records(d.id.value_or(""));
    if (database) database->RemoveMessage(s->cur_system_seed, d);
    owner_scene().destroy(m->owner());
    cur_message.reset();
}

void message_manager::ReportToCurMessage() {
    message_object* m = cur_message.get();
    const GameSave* s = save();
    if (!m || !s || !database) return;
    // Only the store is told; the sign and any save record stay.
    database->ReportOnMessage(s->cur_system_seed, m->data);
}

void message_manager::ShowMessage(const std::string& m) {
    popup_text = m;
    popup_open = true;
    // With no animation player, or no clip it can play, the popup is switched straight to visible.
    if (auto* anim = owner().get<platform::animation_player>(); !anim || !anim->play("open"))
        popup_alpha = 1.0f;
}

void message_manager::CloseMessage() {
    // A second close would play the clip again from alpha 1 and make the hidden popup flash.
    // popup_text is left alone, so the words stay readable during the fade.
    if (!popup_open) return;
    popup_open = false;
    if (auto* anim = owner().get<platform::animation_player>(); !anim || !anim->play("close"))
        popup_alpha = 0.0f;
}

// Works from a record instead of cur_message, so the message may belong to another system; then no
// sign matches and only the store and the save change. remove_records comes last because d may
// refer to the very record it erases.
void message_manager::RemoveMessage(const MessageData& d) {
    const GameSave* s = save();
    const std::string id = d.id.value_or("");
    for (message_object* m : shown())
        if (s && m->data.user_id == s->user_id && m->data.id.value_or("") == id)
            owner_scene().destroy(m->owner());
    // At the message's own system: the player may be anywhere now.
    if (database) database->RemoveMessage(d.system_seed, d);
    remove_records(id);
}

// The template's function holds the mesh and material by shared_ptr, while each renderer gets a
// bare pointer, so the registered template must outlive the signs made from it. Without the shader
// the signs have no renderer but can still be walked up to and hit.
void register_message_template(platform::scene& s, const platform::shader_registry* shaders) {
    const platform::shader* lit = shaders ? shaders->find("Velmora/Lit") : nullptr;
    auto material = lit ? std::make_shared<platform::material>(*lit) : nullptr;
    auto mesh = std::shared_ptr<platform::mesh>(signpost_mesh());
    s.register_template(k_message_template, [mesh, material](platform::object& o) {
        // The sphere notices the player walking in; the post is solid, so
        // the interaction ray finds it (and the message on its parent).
        o.add<platform::sphere_collider>(k_read_radius).set_trigger(true);
        o.add<message_object>();
        platform::object& post = o.owner_scene().create("post", &o);
        if (material) {
            auto& r = post.add<platform::mesh_renderer>();
            r.set_shared_mesh(mesh.get());
            r.set_shared_material(material.get());
        }
        // Size, then centre: 0.64 wide like the board, and 1.35 high around 0.68, so it spans
        // 0.005 to 1.355 and covers post and board together.
        post.add<platform::box_collider>(platform::vec3(0.64f, 1.35f, 0.2f),
                                         platform::vec3(0.0f, 0.68f, 0.0f));
    });
}
