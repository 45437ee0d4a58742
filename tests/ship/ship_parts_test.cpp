// The shipped part templates and default designs, their loader's reports,
// and the meshes made from the templates.
#include "ship/ship_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ship/part_mesh.h"

namespace {

// A parts table with a single valid cabin, for cases where the fault lies in the ships text. It is
// not a full set, so loading it also reports missing templates, which the last row of the loader
// test relies on.
constexpr std::string_view k_part = R"({"parts": [
  {"id": "cabin_1", "category": "cabin", "shape": "cabin", "size": [2, 2, 4], "ingridients": [{"material": "steel", "count": 2}]}
]})";

// Matches a fragment anywhere in any reported error, so a case may leave out the file and line
// prefix and still pass when the loader reports other errors as well.
bool has_error(const ship_data_set& d, std::string_view what) {
    for (const auto& e : d.errors)
        if (e.find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ShipParts, ShippedDataHasEveryPartAndGoodDefaultShips) {
    const ship_data_set d = load_ship_data(ship_data_folder());
    ASSERT_TRUE(d.ok()) << d.errors.front();
    ASSERT_EQ(d.parts.size(), 45u);
    std::set<std::vector<float>> looks;
    for (size_t i = 0; i < d.parts.size(); ++i) {
        const ship_part_template& p = d.parts[i];
        // Parts must be stored in the order of their type's number, with no gaps: the part at
        // index 0 has type 0 and the last of the 45 has type 44.
        EXPECT_EQ(static_cast<size_t>(p.block_type), i);
        // Compares addresses, so the lookup has to return the record inside the vector and not an
        // equal copy.
        EXPECT_EQ(d.GetBlockByType(p.block_type), &p);
        EXPECT_FALSE(p.ingridients.empty()) << p.id;
        EXPECT_EQ(p.can_delete, p.category != ShipBlockCategory::cabin) << p.id;
        // The set drops exact duplicates, so one pair of parts with equal size, taper, sweep,
        // sides and shape would leave 44 entries. Id and category are left out of the key, since
        // they do not change the look.
        looks.insert({p.size.x, p.size.y, p.size.z, p.taper, p.sweep, float(p.sides), float(p.shape)});
    }
    EXPECT_EQ(looks.size(), 45u);  // no two parts look the same
    ASSERT_GE(d.default_ships.size(), 3u);
    for (const auto& ship : d.default_ships) {
        EXPECT_GE(ship->blocks.size(), 8u);
        ASSERT_TRUE(ship->GetInventory());
        EXPECT_EQ(ship->GetInventory()->inventory_type, InventoryType::ship);
    }
    // Copies share nothing with the shipped records.
    const auto copies = d.CopyDefaultShips();
    ASSERT_EQ(copies.size(), d.default_ships.size());
    // Blocks and inventory are held by pointer, so copying only the outer record would leave both
    // equal here, and an edit to a player's ship would reach the shipped design.
    EXPECT_NE(copies[0]->blocks[0], d.default_ships[0]->blocks[0]);
    EXPECT_NE(copies[0]->GetInventory(), d.default_ships[0]->GetInventory());
    EXPECT_EQ(copies[0]->blocks.size(), d.default_ships[0]->blocks.size());
}

TEST(ShipParts, LoaderReportsWhereARecordIsWrong) {
    // A valid design for the rows that break the parts text instead; its only block names the
    // cabin those rows define.
    const std::string ships =
        R"({"ships": [{"name": "A", "blocks": [{"type": "cabin_1", "pos": [0, 0, 0]}]}]})";
    struct row {
        std::string parts, ships, error;
    } rows[] = {
        {std::string(k_part),
         R"({"ships": [{"name": "A", "blocks": [{"type": "body_1", "pos": [0, 0, 0]}]}]})",
         "record 'A': blocks: a ship needs a cabin"},
        {std::string(k_part), R"({"ships": [{"name": "A", "blocks": [{"type": "boat", "pos": [0, 0, 0]}]}]})",
         "ships.json:1: record 'A': blocks[0].type: 'boat' is not a ShipBlockType"},
        {std::string(k_part),
         R"({"ships": [{"name": "A", "blocks": [{"type": "cabin_1", "pos": [0, 0, 0], "scale": [0, 1, 1]}]}]})",
         "record 'A': blocks[0].scale: a part cannot be flattened"},
        {R"({"parts": [{"id": "cabin_1", "category": "cabin", "shape": "cabin", "size": [2, 2, 4], "colour": [1, 1, 1, 1], "ingridients": [{"material": "steel", "count": 2}]}]})",
         ships, "parts.json:1: record 'cabin_1': colour: unknown field"},
        {R"({"parts": [{"id": "cabin_1", "category": "cabin", "shape": "blob", "size": [2, 2, 4], "ingridients": [{"material": "steel", "count": 2}]}]})",
         ships, "shape: 'blob' is not a part shape"},
        {R"({"parts": [{"id": "cabin_1", "category": "cabin", "shape": "cabin", "size": [2, -2, 4], "ingridients": [{"material": "steel", "count": 2}]}]})",
         ships, "size: expected numbers from"},
        {R"({"parts": [{"id": "cabin_1", "category": "cabin", "can_delete": true, "shape": "cabin", "size": [2, 2, 4], "ingridients": [{"material": "steel", "count": 2}]}]})",
         ships, "can_delete: a cabin cannot be deleted"},
        {std::string(k_part), ships, "record 'antenna_1': no template"},
    };
    for (const row& r : rows) {
        // The names passed here are the ones the loader puts in its messages, as in
        // "ships.json:1".
        const ship_data_set d = load_ship_data_from_text(r.parts, "parts.json", r.ships, "ships.json");
        EXPECT_TRUE(has_error(d, r.error))
            << r.error << "\n got: " << (d.errors.empty() ? "" : d.errors.front());
    }
}

TEST(ShipParts, EveryPartMeshFitsItsSizeAndFacesOutward) {
    const ship_data_set& d = shipped_ship_data();
    for (const ship_part_template& p : d.parts) {
        const auto m = make_part_mesh(p);
        ASSERT_TRUE(m->drawable()) << p.id;
        EXPECT_GT(m->triangle_count(), 20u) << p.id;
        EXPECT_EQ(m->colors().size(), m->vertex_count());
        const platform::bounds b = m->get_bounds();
        // Sweep shifts a part along z, in either direction, so only that axis gets extra room, by
        // the sweep's absolute value.
        const platform::vec3 reach = p.size + platform::vec3(0.0f, 0.0f, std::abs(p.sweep));
        for (int a = 0; a < 3; ++a) {
            // Extents are half sizes, hence the doubling. An unswept part of size 2 may measure
            // from 0.8 to 2.41 along an axis.
            EXPECT_LE(b.extents[a] * 2.0f, reach[a] * 1.2f + 0.01f) << p.id << " axis " << a;
            EXPECT_GE(b.extents[a] * 2.0f, p.size[a] * 0.4f) << p.id << " axis " << a;
        }
        // Hulls are convex: their faces look away from the middle. (Masts
        // stand on bases and nozzles show their throats, so those are not.)
        if (p.shape == part_shape::antenna || p.shape == part_shape::tracer) continue;
        const auto pos = m->positions();
        const auto nrm = m->normals();
        int out = 0;
        // Adds 1 for each vertex whose normal points away from the centre of the bounds; a normal
        // exactly side-on counts as not outward.
        for (size_t i = 0; i < pos.size(); ++i) out += glm::dot(nrm[i], pos[i] - b.center) > 0.0f;
        // Integer arithmetic, multiplied before dividing: with 24 vertices the limit is 216 / 10 =
        // 21, so at least 22 must face outward.
        EXPECT_GT(out, static_cast<int>(pos.size()) * 9 / 10) << p.id;
    }
}
