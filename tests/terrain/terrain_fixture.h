/*
 * Builds the smallest scene in which terrain pieces can be generated round a camera. The
 * constructor does the whole setup, so a test only places the viewer with put_viewer and then lets
 * frames step the scene. The scene owns the objects behind the raw pointers, which are valid only
 * as long as the fixture lives.
 */
#pragma once
// A headless planet surface in a scene: planet object with its level of
// detail, a mesh generator child and a viewer camera, with the shipped
// shaders parsed (no GL needed).

#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/scene.h"
#include "terrain/mesh_generator.h"
#include "terrain/planet_lod.h"

struct terrain_scene {
    platform::scene s;
    platform::shader_registry shaders;
    platform::object* planet = nullptr;
    platform::object* viewer = nullptr;
    MeshGenerator* gen = nullptr;
    planet_distance_lod* lod = nullptr;
    PlanetTextures textures;
    std::unique_ptr<platform::texture2d> sand, grass_a, grass_b;

    static constexpr float k_size = 100000.0f;

    explicit terrain_scene(float terrain_height = 300.0f, float water_level = 0.0f) {
        const auto errors = shaders.load_directory(platform::default_shader_dir());
        // EXPECT is used because a fatal gtest assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
        planet = &s.create("planet");
        lod = &planet->add<planet_distance_lod>();
        platform::object& g = s.create("mesh_generator", planet);
        gen = &g.add<MeshGenerator>();
        sand = std::make_unique<platform::texture2d>(2, 2);
        grass_a = std::make_unique<platform::texture2d>(2, 2);
        grass_b = std::make_unique<platform::texture2d>(2, 2);
        textures.sand = sand.get();
        textures.grass_base = grass_a.get();
        textures.grass_second = grass_b.get();
        planet_shape shape;
        shape.size = k_size;
        shape.surface_heigh = 10.0f + k_size * 0.5f;
        shape.terrain_height = terrain_height;
        shape.water_level = water_level;
        shape.has_water = water_level > 0.0f;
        gen->Init(planet_surface(shape, 31337, NoiseSettings{}), &textures, &shaders);
        lod->Init(k_size);
        viewer = &s.create("viewer");
        viewer->add<platform::camera>();
        lod->target = viewer;
    }

    // The direction may have any length, and the height is measured along it from the generated
    // ground. The surface point is relative to the planet's centre, so this fits only while the
    // planet stays at the origin.
    void put_viewer(const platform::vec3& dir, float above_ground) {
        const platform::vec3 u = platform::normalized(dir);
        viewer->set_position(gen->GetPointOnSphere(u, false) + u * above_ground);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) s.step(1.0f / 30.0f);
    }
};
