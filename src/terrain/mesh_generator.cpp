/*
 * Turns a planet's height function into textured terrain pieces and puts them on screen. Each
 * update installs the worker results that have come due, builds the ground near the viewer on the
 * spot, then submits jobs for pieces still unbuilt or re-levelled. A piece and its job are tied by
 * the id in pending_build, set on submission and checked on arrival, so a result whose piece is
 * gone or was built meanwhile is dropped. Both routes end in install, which makes mesh, splat and
 * material. New pieces start on a fading shader; the fade component later swaps in the normal one
 * and removes itself.
 */
#include "terrain/mesh_generator.h"

#include "platform/log.h"
#include "terrain/planet_lod.h"

using platform::vec3;
using platform::vec4;

namespace TextureGenerator {

std::unique_ptr<platform::texture2d> GenerateTextureForMesh(planet_surface& surface, const platform::mesh& m,
                                                            int texture_size) {
    // The clamped size goes to both the texture and mesh_splat, so the number of texels matches
    // the texture.
    const int w = std::max(texture_size, 2);
    auto tex = std::make_unique<platform::texture2d>(w, w);
    tex->set_wrap(platform::texture_wrap::clamp);
    // Texels in no triangle keep the new texture's white.
    const auto texels = mesh_splat(surface, m.positions(), m.uvs(), m.indices(), w, vec4(1.0f));
    tex->set_pixels(texels);
    tex->apply();
    return tex;
}

bool ApplyMaterial(platform::mesh_renderer& rend, const PlanetTextures* textures, float texture_scale,
                   const platform::texture* splat, bool is_base, bool has_water, bool renew,
                   const platform::shader_registry& shaders,
                   std::unique_ptr<platform::texture2d>* water_texture) {
    // is_base wins over renew. A renewed piece goes straight to the normal shader, while a new one
    // gets the highlight shader that terrain_hilighter fades.
    const std::string_view name = is_base ? k_shader_splat_no_fog
                                  : renew ? k_shader_splat
                                          : k_shader_splat_hilight;
    const platform::shader* sh = shaders.find(name);
    if (!sh) {
        platform::log_error(platform::cat("terrain: shader '", name, "' is not loaded"));
        return false;
    }
    rend.set_material(std::make_unique<platform::material>(*sh));
    if (!is_base && !renew) {
        auto& fade = rend.owner().add<terrain_hilighter>();
        // May be null when that shader is not registered; the fader then finishes and removes
        // itself but leaves the highlight shader in place.
        fade.normal_shader = shaders.find(k_shader_splat);
    }
    platform::material* mat = rend.get_material();
    // Without a look the material stays bare, with not even the splat bound, and the call still
    // reports success.
    if (!textures) return true;

    mat->set_texture("_SplatTex", splat);
    // The material gets the raw pointer before ownership moves to the caller; moving a unique_ptr
    // keeps the address. A wet base without a water_texture to fill falls back to sand.
    if (is_base && has_water && water_texture) {
        auto water = std::make_unique<platform::texture2d>(1, 1);
        water->fill(textures->water_color);
        water->apply();
        mat->set_texture("_RedTex", water.get());
        *water_texture = std::move(water);
    } else {
        mat->set_texture("_RedTex", textures->sand.get());
    }
    // One tiling serves all three ground textures; the base sphere replaces the caller's value
    // with a fixed 200.
    float scale = texture_scale;
    if (is_base) {
        mat->set_float("_HasSpecular", has_water ? 1.0f : 0.0f);
        scale = 200.0f;
    }
    mat->set_texture_scale("_RedTex", {scale, scale});
    mat->set_texture("_BlueTex", textures->grass_base.get());
    mat->set_texture_scale("_BlueTex", {scale, scale});
    mat->set_texture("_GreenTex", textures->grass_second.get());
    mat->set_texture_scale("_GreenTex", {scale, scale});
    return true;
}

}  // namespace TextureGenerator

// --- fade-in -------------------------------------------------------------------

void terrain_hilighter::on_create() {
    rend = owner().get<platform::mesh_renderer>();
}

void terrain_hilighter::on_enable() {
    if (reset_on_enable) {
        can = true;
        timer = 0.0f;
    }
}

void terrain_hilighter::on_update(float dt) {
    if (!can) return;
    platform::mesh_renderer* r = rend.get();
    platform::material* mat = r ? r->get_material() : nullptr;
    timer += dt;
    // A time of zero jumps to end_val, so the first update ends the fade without dividing by zero.
    // With time 0.5 and dt 0.125 the shares run 0.25, 0.5, 0.75, 1.
    const float share = time > 0.0f ? timer / time : end_val;
    if (mat) mat->set_float("_Alfa", share);
    if (timer >= time || share >= end_val) {
        if (mat) mat->set_float("_Alfa", end_val);
        can = false;
        if (change_shader) {
            if (mat && normal_shader) mat->set_shader(*normal_shader);
            // Must stay the last step, as the component gives itself up here.
            // planet::UpdateBaseCut takes the absence of this component as the sign that the piece
            // has faded in.
            owner().remove(*this);
        }
    }
}

// --- generator -----------------------------------------------------------------

void MeshGenerator::Init(planet_surface s, const PlanetTextures* texs,
                         const platform::shader_registry* shaders) {
    surface = std::move(s);
    has_textures = texs != nullptr;
    if (texs) textures = *texs;
    m_shaders = shaders;
    lod_man = owner().get_in_parent<planet_distance_lod>();
}

// The geometry comes first because the splat is sampled from it. range_log is read last, after
// both steps have used this copy of the surface.
piece_build build_piece(planet_surface surface, const TerrainPiece& piece, int resolution, bool add_down) {
    piece_build out;
    out.resolution = resolution;
    out.geometry = build_piece_geometry(surface, piece, resolution, add_down);
    out.splat = piece_splat(surface, out.geometry, resolution);
    out.range_log = surface.range_log;
    return out;
}

// Leaves pending_build alone: a caller that overtakes a queued build has to clear it, as
// build_ground_underfoot does.
void MeshGenerator::GenerateGrid(TerrainPiece& tp, int resolution, bool add_down) {
    install(tp, build_piece(surface, tp, resolution, add_down));
}

void MeshGenerator::install(TerrainPiece& tp, piece_build built) {
    surface.range_log.above_one_logged |= built.range_log.above_one_logged;
    surface.range_log.below_zero_logged |= built.range_log.below_zero_logged;
    const int side = std::max(built.resolution, 2);
    piece_geometry& g = built.geometry;
    auto splat = std::make_unique<platform::texture2d>(side, side);
    splat->set_wrap(platform::texture_wrap::clamp);
    splat->set_pixels(built.splat);
    splat->apply();

    // A piece without a renderer still keeps its geometry and counts as built; only the drawing
    // part is skipped.
    if (platform::mesh_renderer* rend = tp.obj.get()) {
        auto m = std::make_unique<platform::mesh>();
        // Positions and indices must not be moved from here, unlike normals and uvs: the piece
        // takes them over below.
        m->set_positions(g.vertices);
        m->set_normals(std::move(g.normals));
        m->set_uvs(std::move(g.uvs));
        m->set_indices(g.triangles);
        rend->set_mesh(std::move(m));
        if (m_shaders) {
            const float size = surface.shape.size;
            // The size cancels out, leaving 100 x texture_size: for size 4000, 2000 / 20 = 100.
            // The size must not be zero.
            const float texture_scale = (size * 0.5f) / (size / 200.0f) * surface.shape.texture_size;
            TextureGenerator::ApplyMaterial(*rend, has_textures ? &textures : nullptr, texture_scale,
                                            splat.get(), false, surface.shape.has_water, tp.need_renew,
                                            *m_shaders);
        }
    }
    // The old splat goes only now, together with the material that used it.
    tp.splat = std::move(splat);
    tp.originalTriangles = std::move(g.triangles);
    tp.originalVertices = std::move(g.vertices);
    // Cleared after ApplyMaterial has read it to choose the shader.
    tp.need_renew = false;
    tp.built = true;
    ++m_builds;
}

TerrainPiece* MeshGenerator::live_piece(const pending_piece& p) const {
    planet_distance_lod* lod = lod_man.get();
    if (!lod) return nullptr;
    // Ids are never reused, so a new piece at a freed address is not taken
    // for the old one.
    for (const auto& piece : lod->lod.terrain_pieces) {
        // The asked-for address is compared but not followed, since that piece may be gone. The id
        // test also fails once pending_build was reset, which is how a queued build is cancelled.
        if (piece.get() == p.piece && piece->pending_build == p.id) return piece.get();
    }
    return nullptr;
}

void MeshGenerator::take_builds() {
    const std::uint64_t frame = owner_scene().time().frame_count;
    size_t new_ones = 0;
    while (!m_pending.empty() && m_pending.front().due_frame <= frame) {
        // A group is taken whole, so neighbours change level in the same frame. Its members lie
        // side by side in the queue and share one due frame, because one ask_builds call pushed
        // them.
        size_t count = 1;
        if (m_pending.front().group != 0) {
            while (count < m_pending.size() && m_pending[count].group == m_pending.front().group) ++count;
        } else if (new_ones++ >= k_new_pieces_per_frame) {
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const pending_piece asked = m_pending.front();
            m_pending.pop_front();
            // m_pending and m_results run in step: ask_builds pushes to both and this loop pops
            // both. A result must be taken even if its piece is gone, or later ones would land on
            // the wrong pieces.
            piece_build built = m_results.take();  // waits when the workers are behind
            TerrainPiece* tp = live_piece(asked);
            if (!tp) continue;  // removed meanwhile
            // Reset before the corner test, so a piece whose result is discarded can be asked for
            // again this frame.
            tp->pending_build = 0;
            // Re-levelled while on the way: the next round builds it anew.
            if (tp->corners != asked.corners || tp->low != asked.low) continue;
            install(*tp, std::move(built));
        }
    }
}

void MeshGenerator::build_ground_underfoot() {
    planet_distance_lod* lod = lod_man.get();
    if (!lod) return;
    // The collision mesh is cut from the built pieces: ground within its
    // reach is never left to the workers, or a walker could step onto a
    // piece still on its way (or one still low, below the true surface) and
    // fall through. Ground underfoot goes before showing re-levelled
    // neighbours together.
    const lod_settings& ls = lod->lod.settings;
    // Distances are measured to piece centres, hence the extra one and a half pieces:
    // collider_dist 200 and piece size 100 give 350.
    const float reach = ls.collider_dist + 1.5f * ls.terrain_piece_size;
    for (auto& piece : lod->lod.terrain_pieces) {
        if ((piece->built && !piece->need_renew) || glm::length(piece->center - lod->pos_on_sphere) > reach)
            continue;
        piece->pending_build = 0;  // a build on the way for it is dropped on arrival
        GenerateGrid(*piece, piece->low ? low_resilution : hi_resolution, piece->low);
    }
}

void MeshGenerator::ask_builds() {
    planet_distance_lod* lod = lod_man.get();
    if (!lod) return;
    const platform::job_pool::batch one_wake(platform::jobs());
    std::uint64_t group = 0;
    // Re-levelled pieces first, as one group, then new ones one by one.
    for (const bool renew : {true, false}) {
        for (auto& piece : lod->lod.terrain_pieces) {
            // The limit covers both passes. Re-levelled pieces cut off here form a new group in a
            // later call.
            if (m_pending.size() >= k_builds_in_flight) return;
            if (piece->pending_build != 0 || piece->built != renew || (renew && !piece->need_renew)) continue;
            if (renew && group == 0) group = m_next_group++;
            pending_piece asked;
            asked.piece = piece.get();
            asked.id = m_next_id++;
            asked.corners = piece->corners;
            asked.low = piece->low;
            asked.group = renew ? group : 0;
            // Fixed on submission, whenever the worker finishes: asked for in frame 100, due in
            // frame 102.
            asked.due_frame = owner_scene().time().frame_count + k_piece_frames;
            piece->pending_build = asked.id;
            // The job gets copies: the height function and the piece's frame.
            TerrainPiece frame;
            frame.center = piece->center;
            frame.corners = piece->corners;
            frame.fwd = piece->fwd;
            frame.cross = piece->cross;
            frame.size = piece->size;
            const int res = piece->low ? low_resilution : hi_resolution;
            const bool down = piece->low;
            m_results.push(
                platform::jobs().submit([surface = surface, frame = std::move(frame), res, down]() mutable {
                    return build_piece(std::move(surface), frame, res, down);
                }));
            m_pending.push_back(asked);
        }
    }
}

void MeshGenerator::on_update(float /*dt*/) {
    // Taking results first frees places in the queue, and building near ground before asking keeps
    // those pieces from being submitted as well.
    take_builds();
    build_ground_underfoot();
    ask_builds();
}
