#pragma once
// Item icons, drawn procedurally at start from the catalogue's icon records
// (a silhouette and two colours) into one atlas texture. Drawing is CPU-only
// and deterministic, so it runs headless and tests can compare pixels.

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "items/item_catalogue.h"
#include "platform/math.h"

namespace platform {
class texture2d;
}

// Draws `icon` into the square at (x0, y0) (top-left, rows counted from the
// top) of side `size` on a transparent background.
void draw_item_icon(const item_icon& icon, platform::texture2d& target, int x0, int y0, int size);

// Texture coordinates of one icon in the atlas (top-left and bottom-right,
// 0..1, v down as the UI expects).
struct icon_uv {
    platform::vec2 min{0.0f};
    platform::vec2 max{1.0f};
};

class item_icon_atlas {
public:
    // One icon per catalogue record, `icon_size` pixels square.
    explicit item_icon_atlas(const item_catalogue& catalogue, int icon_size = 64);
    ~item_icon_atlas();
    item_icon_atlas(const item_icon_atlas&) = delete;
    item_icon_atlas& operator=(const item_icon_atlas&) = delete;

    const platform::texture2d& texture() const { return *m_texture; }
    int icon_size() const { return m_icon_size; }
    std::size_t size() const { return m_cells.size(); }
    std::optional<icon_uv> uv(item_ref ref) const;
    // Pixel origin (top-left) of an icon in the atlas.
    std::optional<std::pair<int, int>> origin(item_ref ref) const;

private:
    std::unique_ptr<platform::texture2d> m_texture;
    int m_icon_size;
    int m_columns = 1;
    std::map<std::pair<int, std::int32_t>, int> m_cells;  // (kind, type) -> cell
};
