/*
 * Passes every question and flag on to the `planet` component that on_create finds on the same
 * object; once that planet is gone, the answers fall back to zero or an empty record.
 */
#include "player/planet_ground.h"

#include "terrain/planet_body.h"

void terrain_ground::on_create() {
    m_planet = owner().get<planet>();
}

planet* terrain_ground::body() const {
    return m_planet.get();
}

platform::vec3 terrain_ground::GetPosOnSphere(const platform::vec3& dir) {
    planet* p = body();
    return p ? p->GetPosOnSphere(dir) : platform::vec3(0.0f);
}

// A stored water_level counts only when has_water is set.
float terrain_ground::water_level() const {
    planet* p = body();
    return p && p->planet_data.has_water ? p->planet_data.water_level : 0.0f;
}

const PlanetData& terrain_ground::data() const {
    planet* p = body();
    return p ? p->planet_data : m_empty;
}

void terrain_ground::set_underwater(bool b) {
    if (planet* p = body()) p->is_underwater = b;
}

void terrain_ground::set_player_on_planet(bool b) {
    // The planet's atmosphere harm runs only while a character stands on it.
    if (planet* p = body()) p->player_on_planet = b;
}
