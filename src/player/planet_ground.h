#pragma once
// What the character needs of the planet it walks on: the centre its
// gravity pulls to, the surface in a direction (to catch a fall through the
// terrain), the water surface and the planet's record. A component on the
// planet's object, so the character holds it weakly and sees it go with the
// system.
//
// `terrain_ground` answers for a generated planet body; `sphere_ground` is a
// plain ball for tests and benchmarks. Main thread only.

#include "platform/math.h"
#include "platform/scene.h"
#include "universe/universe_records.h"

class planet;

class planet_ground : public platform::component {
public:
    platform::vec3 center() const { return owner().position(); }
    // The surface point in direction `dir` from the centre, relative to it.
    virtual platform::vec3 GetPosOnSphere(const platform::vec3& dir) = 0;
    // The same point in world coordinates (water not filtered).
    platform::vec3 GetPosOnPlanet(const platform::vec3& dir) { return center() + GetPosOnSphere(dir); }
    // Radius of the water surface; 0 without water.
    virtual float water_level() const = 0;
    virtual const PlanetData& data() const = 0;
    // The planet's underwater look while the camera is below the water.
    virtual void set_underwater(bool) {}
    // The character arrives on (true) or leaves (false) the planet.
    virtual void set_player_on_planet(bool) {}
};

// A perfect ball of `radius` with an optional ocean.
class sphere_ground final : public planet_ground {
public:
    float radius = 100.0f;
    PlanetData record;
    bool underwater = false;
    bool player_on = false;

    platform::vec3 GetPosOnSphere(const platform::vec3& dir) override {
        return platform::normalized(dir) * radius;
    }
    float water_level() const override { return record.water_level; }
    const PlanetData& data() const override { return record; }
    void set_underwater(bool b) override { underwater = b; }
    void set_player_on_planet(bool b) override { player_on = b; }
};

// A generated planet body (terrain/planet_body.h) on the same object.
class terrain_ground final : public planet_ground {
public:
    void on_create() override;
    platform::vec3 GetPosOnSphere(const platform::vec3& dir) override;
    float water_level() const override;
    const PlanetData& data() const override;
    void set_underwater(bool b) override;
    void set_player_on_planet(bool b) override;
    planet* body() const;

private:
    platform::weak<planet> m_planet;
    PlanetData m_empty;
};
