/*
 * Shows the death splash and hands the respawn to on_respawn. Dead raises the splash and starts
 * the clip, whose events come back through on_animation_event to respawn the player and then hide
 * the splash. Whether the splash is active is the only record that a death is running.
 */
#include "game/dead_screen.h"

#include "platform/log.h"

void dead_splash::set_animated_float(std::string_view channel, float value) {
    if (channel == "alpha") alpha = value;
    if (channel == "text") text_alpha = value;
}

void dead_screen::Dead() {
    platform::object* s = owner().find_child("splash");
    if (shown()) return;
    if (s) s->set_active(true);
    auto* anim = owner().get<platform::animation_player>();
    // The clip's events do the rest. Without a clip no event would come, so the steps below run
    // here in the same order.
    if (anim && anim->play("dead")) return;
    platform::log_error("death screen: no clip 'dead'; the player respawns at once");
    if (dead_splash* d = s ? s->get<dead_splash>() : nullptr) d->alpha = d->text_alpha = 1.0f;
    Respawn();
    SetDeactivate();
}

void dead_screen::Respawn() {
    if (on_respawn) on_respawn();
}

void dead_screen::SetDeactivate() {
    if (platform::object* s = owner().find_child("splash")) s->set_active(false);
}

bool dead_screen::shown() const {
    const platform::object* s = owner().find_child("splash");
    return s && s->active_in_hierarchy();
}

const dead_splash* dead_screen::splash() const {
    const platform::object* s = owner().find_child("splash");
    return s ? s->get<dead_splash>() : nullptr;
}

void dead_screen::on_animation_event(std::string_view name) {
    if (name == "Respawn") Respawn();
    if (name == "SetDeactivate") SetDeactivate();
}
