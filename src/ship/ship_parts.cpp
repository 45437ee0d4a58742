/*
 * Turns the text of the parts and ships files into a ship_data_set. Parts are read first, because
 * a ship passes its cabin check by looking its blocks up among the finished templates. Both
 * readers append problems to the set's one error list and carry on with the next record, so a
 * single load can report faults from many records. A record joins the set after its reader calls
 * it good. Game code normally gets the set from shipped_ship_data, which loads once, and takes its
 * editable ships from CopyDefaultShips.
 */
#include "ship/ship_parts.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "save/record_enum.h"

namespace {

using platform::record_errors;
using platform::record_reader;
using platform::json::kind;
using platform::json::value;

// A name's index is cast straight to its enum value, so the order must match ShipBlockCategory.
// The spellings must match the data: the category is "traser", while the shape below is "tracer".
constexpr std::string_view k_category_names[] = {"cabin", "wing", "traser", "body"};
constexpr std::string_view k_shape_names[] = {"cabin", "body", "wing", "tracer", "turbine", "antenna"};

// Exact match by position: "wing" at index 1 of k_category_names gives ShipBlockCategory::wing. An
// unknown name gives nullopt, which leaves the error to the reader.
template <class E, size_t N>
std::optional<E> name_to(const std::string_view (&names)[N], std::string_view n) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == n) return static_cast<E>(i);
    return std::nullopt;
}

// The top-level list `key` of a file, or null with an error.
const value* top_list(const std::optional<value>& root, record_errors& errors, std::string_view key) {
    // Without a root nothing is added here, since parse_data_object was given the same error list.
    if (!root) return nullptr;
    for (const auto& m : root->members)
        if (m.key == key && m.val.type == kind::array) return &m.val;
    errors.file_error(root->line, platform::cat("expected an object with the list '", key, "'"));
    return nullptr;
}

template <class E, size_t N>
bool read_name(record_reader& r, std::string_view field, const std::string_view (&names)[N], E& out,
               std::string_view type_name) {
    return r.enumeration(
        field, out, [&](std::string_view n) { return name_to<E>(names, n); }, type_name);
}

// Appends one template per good part record to out.parts, ordered by enum value whatever the order
// in the file. Must finish before read_ships, which searches out.parts.
void read_parts(std::string_view text, std::string_view file, ship_data_set& out) {
    const auto root = platform::parse_data_object(text, file, out.errors);
    record_errors errors(file, out.errors);
    const value* list = top_list(root, errors, "parts");
    if (!list) return;
    // One slot per ShipBlockType, indexed by the enum value, so those values must run from 0
    // without gaps in the order of save_enum's names.
    std::vector<std::optional<ship_part_template>> by_type(save_enum<ShipBlockType>::names.size());
    for (const value& v : list->items) {
        if (v.type != kind::object) {
            errors.file_error(v.line, "expected a part record");
            continue;
        }
        record_reader r(errors, v, "");
        ship_part_template t;
        r.text("id", t.id, true);
        r.set_id(t.id);
        const auto type = save_enum_from_name<ShipBlockType>(t.id);
        if (!type) r.fail(v, "id", "not a ShipBlockType");
        read_name(r, "category", k_category_names, t.category, "ShipBlockCategory");
        read_name(r, "shape", k_shape_names, t.shape, "part shape");
        // The default depends on the category, so the category has to be read before this line. A
        // cabin that leaves can_delete out gets false; one that says true is refused further down.
        t.can_delete = t.category != ShipBlockCategory::cabin;
        r.boolean("can_delete", t.can_delete, false);
        r.integer("cost", t.cost, false, 0, 100000);
        r.numbers<3>("size", t.size, true, 0.05f, 100.0f);
        r.number("taper", t.taper, false, 0.0f, 0.95f);
        r.number("sweep", t.sweep, false, -50.0f, 50.0f);
        r.integer("sides", t.sides, false, 3, 32);
        r.numbers<4>("color", t.color, false, 0.0f, 1.0f);
        r.numbers<4>("accent", t.accent, false, 0.0f, 1.0f);
        if (const value* ings = r.take("ingridients", true)) {
            if (ings->type != kind::array || ings->items.empty())
                r.fail(*ings, "ingridients", "expected a list");
            for (size_t i = 0; i < ings->items.size(); ++i) {
                const value& iv = ings->items[i];
                const std::string field = platform::cat("ingridients[", i, "]");
                if (iv.type != kind::object) {
                    r.fail(iv, field, "expected {material, count}");
                    continue;
                }
                record_reader ir(r, iv, field);
                Ingredient ing;
                read_enum(ir, "material", ing.material);
                ing.count = 0;
                ir.integer("count", ing.count, true, 1, 1000);
                ir.finish();
                t.ingridients.push_back(ing);
            }
        }
        if (t.category == ShipBlockCategory::cabin && t.can_delete)
            r.fail(v, "can_delete", "a cabin cannot be deleted");
        r.finish();
        // An id that names no type has no slot to go in, and its error is already recorded.
        if (!type) continue;
        auto& slot = by_type[static_cast<size_t>(*type)];
        // The slot holds a value once a good record has filled it, so the first good record is
        // kept and a later one with the same id is an error.
        if (slot) {
            r.fail(v, "id", "given twice");
            continue;
        }
        t.block_type = *type;
        if (r.good()) slot = std::move(t);
    }
    // Walking the slots gives the enum order. An empty slot counts as a missing template only
    // while there are no errors, because a rejected record also leaves its slot empty and has been
    // reported already.
    for (size_t i = 0; i < by_type.size(); ++i) {
        if (by_type[i]) {
            out.parts.push_back(*by_type[i]);
        } else if (out.errors.empty()) {
            errors.error(list->line, save_enum<ShipBlockType>::names[i], "", "no template");
        }
    }
}

// Appends the good ships in file order, which matters because the first one is a new game's ship.
// Needs out.parts filled, or no block would count as a cabin.
void read_ships(std::string_view text, std::string_view file, ship_data_set& out) {
    const auto root = platform::parse_data_object(text, file, out.errors);
    record_errors errors(file, out.errors);
    const value* list = top_list(root, errors, "ships");
    if (!list) return;
    for (const value& v : list->items) {
        if (v.type != kind::object) {
            errors.file_error(v.line, "expected a ship record");
            continue;
        }
        record_reader r(errors, v, "");
        auto ship = std::make_shared<SpaceshipData>();
        std::string name;
        r.text("name", name, true);
        r.set_id(name);
        ship->ship_name = name;
        bool has_cabin = false;
        if (const value* blocks = r.take("blocks", true)) {
            if (blocks->type != kind::array || blocks->items.empty())
                r.fail(*blocks, "blocks", "expected a list");
            for (size_t i = 0; i < blocks->items.size(); ++i) {
                const value& bv = blocks->items[i];
                const std::string field = platform::cat("blocks[", i, "]");
                if (bv.type != kind::object) {
                    r.fail(bv, field, "expected a block record");
                    continue;
                }
                record_reader br(r, bv, field);
                auto b = std::make_shared<SpaceshipBlock>();
                if (read_enum(br, "type", b->block_type)) {
                    const ship_part_template* pt = out.GetBlockByType(b->block_type);
                    // Whether a block is a cabin is decided by its template's category, not by its
                    // type name. One such block is enough for the whole ship.
                    has_cabin = has_cabin || (pt && pt->category == ShipBlockCategory::cabin);
                }
                // These values stand when the file leaves out rot or scale: no turn and natural
                // size. The position is required.
                platform::vec3 pos(0.0f), rot(0.0f), scale(1.0f);
                br.numbers<3>("pos", pos, true, -200.0f, 200.0f);
                br.numbers<3>("rot", rot, false, -360.0f, 360.0f);
                br.numbers<3>("scale", scale, false, -20.0f, 20.0f);
                // Negative scales pass, so a part can be mirrored: -1 is accepted, 0.005 is not.
                // One thin axis is enough to refuse the block.
                if (std::abs(scale.x) < 0.01f || std::abs(scale.y) < 0.01f || std::abs(scale.z) < 0.01f)
                    br.fail(bv, "scale", "a part cannot be flattened to nothing");
                platform::vec4 color(0.0f);
                // A colour object is made only when one was read, so users of a block must expect
                // a null color, as CopyDefaultShips does.
                if (br.numbers<4>("color", color, false, 0.0f, 1.0f))
                    b->color = std::make_shared<MyColor>(color);
                b->trs = std::make_shared<TRS>(pos, platform::euler(rot), scale);
                br.finish();
                ship->blocks.push_back(std::move(b));
            }
        }
        if (!has_cabin) r.fail(v, "blocks", "a ship needs a cabin");
        r.finish();
        if (r.good()) out.default_ships.push_back(std::move(ship));
    }
    if (list->items.empty()) errors.file_error(list->line, "no ships");
}

}  // namespace

// The pointer leads into the parts vector and holds only as long as that vector is neither changed
// nor destroyed.
const ship_part_template* ship_data_set::GetBlockByType(ShipBlockType t) const {
    for (const ship_part_template& p : parts)
        if (p.block_type == t) return &p;
    return nullptr;
}

std::vector<std::shared_ptr<SpaceshipData>> ship_data_set::CopyDefaultShips() const {
    std::vector<std::shared_ptr<SpaceshipData>> out;
    for (const auto& d : default_ships) {
        auto ship = std::make_shared<SpaceshipData>();
        ship->ship_name = d->ship_name;
        for (const auto& b : d->blocks) {
            // Copying a block copies its shared pointers, so both blocks would still point to one
            // TRS and one MyColor. The next two lines give the copy its own, otherwise moving or
            // painting a part in one game would change the default design.
            auto copy = std::make_shared<SpaceshipBlock>(*b);
            if (b->trs) copy->trs = std::make_shared<TRS>(*b->trs);
            if (b->color) copy->color = std::make_shared<MyColor>(*b->color);
            ship->blocks.push_back(std::move(copy));
        }
        out.push_back(std::move(ship));
    }
    return out;
}

// The file names serve as labels in the error messages; nothing is opened here, so the texts can
// come from anywhere.
ship_data_set load_ship_data_from_text(std::string_view parts_text, std::string_view parts_file,
                                       std::string_view ships_text, std::string_view ships_file) {
    ship_data_set out;
    read_parts(parts_text, parts_file, out);
    read_ships(ships_text, ships_file, out);
    return out;
}

ship_data_set load_ship_data(const std::filesystem::path& folder) {
    const auto parts_path = folder / "parts.json";
    const auto ships_path = folder / "default_ships.json";
    ship_data_set out;
    // Both files are read before either result is tested, so problems with both reach the error
    // list. If one is missing, nothing is parsed and the set comes back without parts or ships.
    const auto parts = platform::read_data_file(parts_path, out.errors);
    const auto ships = platform::read_data_file(ships_path, out.errors);
    if (parts && ships)
        out = load_ship_data_from_text(*parts, parts_path.string(), *ships, ships_path.string());
    return out;
}

std::filesystem::path ship_data_folder() {
    return platform::shipped_data_folder() / "ship";
}

const ship_data_set& shipped_ship_data() {
    // The static is filled on the first call and lives until the program ends, so callers may keep
    // the reference. A set with errors is returned as well, which is why callers need to ask ok().
    static const ship_data_set data = [] {
        ship_data_set d = load_ship_data(ship_data_folder());
        for (const std::string& e : d.errors) platform::log_error(e);
        return d;
    }();
    return data;
}
