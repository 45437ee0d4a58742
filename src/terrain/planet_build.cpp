#include "terrain/planet_build.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/jobs.h"
#include "platform/render.h"
#include "terrain/terrain_piece.h"

using platform::vec3;

const unit_base_sphere& base_sphere_template() {
    // Never freed: a worker may still read it while the process exits.
    static const unit_base_sphere* const sphere = [] {
        const auto m = platform::mesh::make_uv_sphere(1.0f, 256, 128);
        auto* s = new unit_base_sphere;
        s->positions.assign(m->positions().begin(), m->positions().end());
        s->uvs.assign(m->uvs().begin(), m->uvs().end());
        s->indices.assign(m->indices().begin(), m->indices().end());
        return s;
    }();
    return *sphere;
}

namespace {

// The build in parts, so several workers share one planet: the lift in
// vertex ranges and the four ground textures, then (when every lift part is
// in) the normals and the splat in row ranges. Each part writes only its
// own slice and works on its own copy of the height function; the last part
// to finish starts the next stage or hands the result over. The slices and
// their order are fixed, so the bytes do not depend on who finished first.
constexpr int k_lift_parts = 4;
constexpr int k_splat_parts = 4;

struct build_state {
    planet_surface surface;  // copied by every part
    std::int32_t seed = 0;
    std::array<vec3, 4> colours{};
    platform::job_pool* pool = nullptr;  // null: every part runs here and now
    planet_body_surface out;
    std::array<height_range_log, k_lift_parts + k_splat_parts> logs{};
    std::atomic<int> left{0};
    std::mutex error_mutex;
    std::exception_ptr error;
    std::promise<std::shared_ptr<const planet_body_surface>> done;
};

void run_part(const std::shared_ptr<build_state>& st, std::function<void()> part) {
    auto job = [st, part = std::move(part)] {
        try {
            part();
        } catch (...) {
            const std::lock_guard lock(st->error_mutex);
            if (!st->error) st->error = std::current_exception();
        }
    };
    if (st->pool)
        st->pool->run(std::move(job));
    else
        job();
}

void finish(const std::shared_ptr<build_state>& st) {
    if (st->error) {
        st->done.set_exception(st->error);
        return;
    }
    for (const height_range_log& l : st->logs) {
        st->out.range_log.above_one_logged |= l.above_one_logged;
        st->out.range_log.below_zero_logged |= l.below_zero_logged;
    }
    st->done.set_value(std::make_shared<const planet_body_surface>(std::move(st->out)));
}

std::pair<size_t, size_t> part_range(size_t count, int part, int parts) {
    return {count * size_t(part) / size_t(parts), count * size_t(part + 1) / size_t(parts)};
}

void start_second_stage(const std::shared_ptr<build_state>& st) {
    const unit_base_sphere& unit_sphere = base_sphere_template();
    std::optional<platform::job_pool::batch> one_wake;
    if (st->pool) one_wake.emplace(*st->pool);
    st->out.splat.assign(size_t(k_base_splat_size) * k_base_splat_size, platform::vec4(1.0f));
    st->left = 1 + k_splat_parts;
    const auto part_done = [st] {
        if (--st->left == 0) finish(st);
    };
    run_part(st, [st, part_done, &unit_sphere] {
        platform::mesh lifted;
        lifted.set_positions(st->out.positions);
        lifted.set_indices(unit_sphere.indices);
        lifted.recalculate_normals();
        st->out.normals.assign(lifted.normals().begin(), lifted.normals().end());
        part_done();
    });
    for (int k = 0; k < k_splat_parts; ++k) {
        run_part(st, [st, part_done, k, &unit_sphere] {
            const auto [first, end] = part_range(size_t(k_base_splat_size), k, k_splat_parts);
            planet_surface surface = st->surface;
            // Texels in no triangle keep white, as a new texture would.
            const std::vector<platform::vec4> rows =
                mesh_splat_rows(surface, st->out.positions, unit_sphere.uvs, unit_sphere.indices,
                                k_base_splat_size, platform::vec4(1.0f), int(first), int(end - first));
            std::copy(rows.begin(), rows.end(),
                      st->out.splat.begin() + std::ptrdiff_t(first * k_base_splat_size));
            st->logs[size_t(k_lift_parts + k)] = surface.range_log;
            part_done();
        });
    }
}

void start_build(const std::shared_ptr<build_state>& st) {
    const unit_base_sphere& unit_sphere = base_sphere_template();
    std::optional<platform::job_pool::batch> one_wake;
    if (st->pool) one_wake.emplace(*st->pool);
    st->out.positions.resize(unit_sphere.positions.size());
    st->left = k_lift_parts + 4;
    const auto part_done = [st] {
        if (--st->left != 0) return;
        if (st->error)
            finish(st);
        else
            start_second_stage(st);
    };
    for (int k = 0; k < k_lift_parts; ++k) {
        run_part(st, [st, part_done, k, &unit_sphere] {
            // Lifted onto the terrain (a little below the low pieces), so that
            // from afar the coasts sit where the ocean meets the real ground; a
            // sphere at the bare radius would drown every hill under the ocean.
            planet_surface surface = st->surface;
            const float unit = surface.shape.size * 0.5f;
            const auto [first, end] = part_range(unit_sphere.positions.size(), k, k_lift_parts);
            for (size_t i = first; i < end; ++i) {
                const vec3 d = platform::normalized(unit_sphere.positions[i]);
                st->out.positions[i] = d * ((surface.radius_at(d) - k_base_sphere_drop) / unit);
            }
            st->logs[size_t(k)] = surface.range_log;
            part_done();
        });
    }
    for (int i = 0; i < 4; ++i) {
        run_part(st, [st, part_done, i] {
            st->out.ground[size_t(i)] =
                ground_texture_pixels(st->colours[size_t(i)], st->seed + i, k_ground_texture_size);
            part_done();
        });
    }
}

std::shared_ptr<build_state> new_build(planet_surface surface, std::int32_t seed,
                                       const terrain_ground_look& ground, platform::job_pool* pool) {
    auto st = std::make_shared<build_state>();
    st->surface = std::move(surface);
    // Special places never take part.
    st->surface.planet_objects.clear();
    st->surface.range_log = {};
    st->seed = seed;
    st->colours = {ground.sand, ground.grass_base, ground.grass_second, ground.rocks};
    st->pool = pool && pool->worker_count() > 0 ? pool : nullptr;
    return st;
}

}  // namespace

planet_body_surface build_planet_body_surface(planet_surface surface, std::int32_t seed,
                                              const terrain_ground_look& ground) {
    const auto st = new_build(std::move(surface), seed, ground, nullptr);
    auto result = st->done.get_future();
    start_build(st);
    return *result.get();
}

namespace {

// Everything the build reads, as bytes.
std::string key_of(const planet_surface& surface, std::int32_t seed, const terrain_ground_look& ground) {
    std::string key;
    const auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(surface.shape.size);
    put(surface.shape.surface_heigh);
    put(surface.shape.terrain_height);
    put(surface.shape.water_level);
    put(surface.shape.has_water);
    put(surface.shape.texture_size);
    put(seed);
    put(surface.noise.table());
    put(surface.noise_settings);
    put(ground.sand);
    put(ground.grass_base);
    put(ground.grass_second);
    put(ground.rocks);
    return key;
}

struct build_cache {
    // About 2 MB each: the last two or three systems.
    static constexpr size_t k_kept = 16;
    std::map<std::string, planet_body_build> builds;
    std::deque<std::string> age;  // oldest first
};

build_cache& cache() {
    static build_cache c;
    return c;
}

}  // namespace

planet_body_build planet_body_build_for(const planet_surface& surface, std::int32_t seed,
                                        const terrain_ground_look& ground) {
    build_cache& c = cache();
    std::string key = key_of(surface, seed, ground);
    if (const auto it = c.builds.find(key); it != c.builds.end()) return it->second;
    const auto st = new_build(surface, seed, ground, &platform::jobs());
    planet_body_build build = st->done.get_future().share();
    start_build(st);
    c.builds.emplace(key, build);
    c.age.push_back(std::move(key));
    if (c.age.size() > build_cache::k_kept) {
        c.builds.erase(c.age.front());
        c.age.pop_front();
    }
    return build;
}

size_t planet_body_builds_kept() {
    return cache().builds.size();
}

void forget_planet_body_builds() {
    cache().builds.clear();
    cache().age.clear();
}
