#include "ship/ship_parts.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/data_folder.h"
#include "platform/json_lines.h"
#include "platform/log.h"

namespace {

using platform::json::kind;
using platform::json::value;

constexpr std::string_view k_category_names[] = {"cabin", "wing", "traser", "body"};
constexpr std::string_view k_shape_names[] = {"cabin", "body", "wing", "tracer", "turbine", "antenna"};

template <class E, size_t N>
std::optional<E> name_to(const std::string_view (&names)[N], std::string_view n) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == n) return static_cast<E>(i);
    return std::nullopt;
}

// Reads one record; every key must be taken, so a misspelt field is an
// error rather than a silent default.
class record {
public:
    record(std::string_view file, const value& obj, std::vector<std::string>& errors)
        : m_file(file), m_obj(obj), m_errors(errors), m_used(obj.members.size(), false) {}

    void set_id(std::string id) { m_id = std::move(id); }
    const std::string& id() const { return m_id; }

    void fail(int line, std::string_view field, std::string_view what) {
        m_good = false;
        if (field.empty())
            m_errors.push_back(platform::cat(m_file, ":", line, ": record '", m_id, "': ", what));
        else
            m_errors.push_back(
                platform::cat(m_file, ":", line, ": record '", m_id, "': ", field, ": ", what));
    }
    bool good() const { return m_good; }

    const value* take(std::string_view name, bool required) {
        for (size_t i = 0; i < m_obj.members.size(); ++i) {
            if (m_obj.members[i].key != name) continue;
            m_used[i] = true;
            return &m_obj.members[i].val;
        }
        if (required) fail(m_obj.line, name, "missing");
        return nullptr;
    }
    std::optional<std::string> text(std::string_view name, bool required = true) {
        const value* v = take(name, required);
        if (!v) return std::nullopt;
        if (v->type != kind::string) {
            fail(v->line, name, "expected a text");
            return std::nullopt;
        }
        return v->text;
    }
    void number(std::string_view name, float& out, float min, float max) {
        const value* v = take(name, false);
        if (!v) return;
        if (v->type != kind::number || !std::isfinite(v->number) || v->number < min || v->number > max) {
            fail(v->line, name, platform::cat("expected a number from ", min, " to ", max));
            return;
        }
        out = static_cast<float>(v->number);
    }
    void integer(std::string_view name, std::int32_t& out, std::int32_t min, std::int32_t max) {
        float f = static_cast<float>(out);
        number(name, f, static_cast<float>(min), static_cast<float>(max));
        if (f != std::floor(f)) {
            fail(m_obj.line, name, "expected a whole number");
            return;
        }
        out = static_cast<std::int32_t>(f);
    }
    void boolean(std::string_view name, bool& out) {
        const value* v = take(name, false);
        if (!v) return;
        if (v->type != kind::boolean) {
            fail(v->line, name, "expected true or false");
            return;
        }
        out = v->boolean;
    }
    template <int N>
    bool numbers(std::string_view name, glm::vec<N, float>& out, bool required, float min, float max) {
        const value* v = take(name, required);
        if (!v) return false;
        if (v->type != kind::array || v->items.size() != N) {
            fail(v->line, name, platform::cat("expected a list of ", N, " numbers"));
            return false;
        }
        glm::vec<N, float> r;
        for (int i = 0; i < N; ++i) {
            const value& x = v->items[static_cast<size_t>(i)];
            if (x.type != kind::number || !std::isfinite(x.number) || x.number < min || x.number > max) {
                fail(x.line, name, platform::cat("expected numbers from ", min, " to ", max));
                return false;
            }
            r[i] = static_cast<float>(x.number);
        }
        out = r;
        return true;
    }
    template <class E>
    std::optional<E> save_name(std::string_view name, bool required = true) {
        const value* v = take(name, required);
        if (!v) return std::nullopt;
        if (v->type != kind::string) {
            fail(v->line, name, "expected a name");
            return std::nullopt;
        }
        auto e = save_enum_from_name<E>(v->text);
        if (!e) fail(v->line, name, platform::cat("'", v->text, "' is not a ", save_enum<E>::name));
        return e;
    }
    // Reports keys nobody took.
    void finish() {
        for (size_t i = 0; i < m_used.size(); ++i)
            if (!m_used[i])
                fail(m_obj.member_lines.size() > i ? m_obj.member_lines[i] : m_obj.line, m_obj.members[i].key,
                     "unknown field");
    }
    int line() const { return m_obj.line; }

private:
    std::string_view m_file;
    const value& m_obj;
    std::vector<std::string>& m_errors;
    std::vector<bool> m_used;
    std::string m_id;
    bool m_good = true;
};

// The top-level list `key` of a file, or null with an error.
const value* top_list(const platform::json::parse_result& r, std::string_view file, std::string_view key,
                      std::vector<std::string>& errors) {
    for (const auto& [line, what] : r.errors) errors.push_back(platform::cat(file, ":", line, ": ", what));
    if (!r.errors.empty()) return nullptr;
    if (r.root.type == kind::object)
        for (const auto& m : r.root.members)
            if (m.key == key && m.val.type == kind::array) return &m.val;
    errors.push_back(platform::cat(file, ":1: expected an object with the list '", key, "'"));
    return nullptr;
}

void read_parts(std::string_view text, std::string_view file, ship_data_set& out) {
    const auto parsed = platform::json::parse(text);
    const value* list = top_list(parsed, file, "parts", out.errors);
    if (!list) return;
    std::vector<std::optional<ship_part_template>> by_type(save_enum<ShipBlockType>::names.size());
    for (const value& v : list->items) {
        if (v.type != kind::object) {
            out.errors.push_back(platform::cat(file, ":", v.line, ": expected a part record"));
            continue;
        }
        record r(file, v, out.errors);
        ship_part_template t;
        t.id = r.text("id").value_or("");
        r.set_id(t.id);
        const auto type = save_enum_from_name<ShipBlockType>(t.id);
        if (!type) r.fail(v.line, "id", "not a ShipBlockType");
        if (auto c = r.text("category")) {
            if (auto e = name_to<ShipBlockCategory>(k_category_names, *c))
                t.category = *e;
            else
                r.fail(v.line, "category", platform::cat("'", *c, "' is not a ShipBlockCategory"));
        }
        if (auto s = r.text("shape")) {
            if (auto e = name_to<part_shape>(k_shape_names, *s))
                t.shape = *e;
            else
                r.fail(v.line, "shape", platform::cat("'", *s, "' is not a part shape"));
        }
        t.can_delete = t.category != ShipBlockCategory::cabin;
        r.boolean("can_delete", t.can_delete);
        r.integer("cost", t.cost, 0, 100000);
        r.numbers<3>("size", t.size, true, 0.05f, 100.0f);
        r.number("taper", t.taper, 0.0f, 0.95f);
        r.number("sweep", t.sweep, -50.0f, 50.0f);
        float sides = static_cast<float>(t.sides);
        r.number("sides", sides, 3.0f, 32.0f);
        t.sides = static_cast<int>(sides);
        r.numbers<4>("color", t.color, false, 0.0f, 1.0f);
        r.numbers<4>("accent", t.accent, false, 0.0f, 1.0f);
        if (const value* ings = r.take("ingridients", true)) {
            if (ings->type != kind::array || ings->items.empty())
                r.fail(ings->line, "ingridients", "expected a list");
            for (const value& iv : ings->items) {
                if (iv.type != kind::object) {
                    r.fail(iv.line, "ingridients", "expected {material, count}");
                    continue;
                }
                record ir(file, iv, out.errors);
                ir.set_id(t.id);
                Ingredient ing;
                if (auto m = ir.save_name<RawMaterialType>("material")) ing.material = *m;
                ing.count = 0;
                ir.integer("count", ing.count, 1, 1000);
                if (!ir.take("count", false)) ir.fail(iv.line, "count", "missing");
                ir.finish();
                if (!ir.good()) r.fail(iv.line, "ingridients", "bad entry");
                t.ingridients.push_back(ing);
            }
        }
        if (t.category == ShipBlockCategory::cabin && t.can_delete)
            r.fail(v.line, "can_delete", "a cabin cannot be deleted");
        r.finish();
        if (!type) continue;
        auto& slot = by_type[static_cast<size_t>(*type)];
        if (slot) {
            r.fail(v.line, "id", "given twice");
            continue;
        }
        t.block_type = *type;
        if (r.good()) slot = std::move(t);
    }
    for (size_t i = 0; i < by_type.size(); ++i) {
        if (by_type[i]) {
            out.parts.push_back(*by_type[i]);
        } else if (out.errors.empty()) {
            out.errors.push_back(platform::cat(file, ":", list->line, ": record '",
                                               save_enum<ShipBlockType>::names[i], "': no template"));
        }
    }
}

void read_ships(std::string_view text, std::string_view file, ship_data_set& out) {
    const auto parsed = platform::json::parse(text);
    const value* list = top_list(parsed, file, "ships", out.errors);
    if (!list) return;
    for (const value& v : list->items) {
        if (v.type != kind::object) {
            out.errors.push_back(platform::cat(file, ":", v.line, ": expected a ship record"));
            continue;
        }
        record r(file, v, out.errors);
        auto ship = std::make_shared<SpaceshipData>();
        const std::string name = r.text("name").value_or("");
        r.set_id(name);
        ship->ship_name = name;
        bool has_cabin = false;
        if (const value* blocks = r.take("blocks", true)) {
            if (blocks->type != kind::array || blocks->items.empty())
                r.fail(blocks->line, "blocks", "expected a list");
            for (const value& bv : blocks->items) {
                if (bv.type != kind::object) {
                    r.fail(bv.line, "blocks", "expected a block record");
                    continue;
                }
                record br(file, bv, out.errors);
                br.set_id(name);
                auto b = std::make_shared<SpaceshipBlock>();
                if (auto t = br.save_name<ShipBlockType>("type")) {
                    b->block_type = *t;
                    const ship_part_template* pt = out.GetBlockByType(*t);
                    has_cabin = has_cabin || (pt && pt->category == ShipBlockCategory::cabin);
                }
                platform::vec3 pos(0.0f), rot(0.0f), scale(1.0f);
                br.numbers<3>("pos", pos, true, -200.0f, 200.0f);
                br.numbers<3>("rot", rot, false, -360.0f, 360.0f);
                br.numbers<3>("scale", scale, false, -20.0f, 20.0f);
                if (std::abs(scale.x) < 0.01f || std::abs(scale.y) < 0.01f || std::abs(scale.z) < 0.01f)
                    br.fail(bv.line, "scale", "a part cannot be flattened to nothing");
                platform::vec4 color(0.0f);
                if (br.numbers<4>("color", color, false, 0.0f, 1.0f))
                    b->color = std::make_shared<MyColor>(color);
                b->trs = std::make_shared<TRS>(pos, platform::euler(rot), scale);
                br.finish();
                if (!br.good()) r.fail(bv.line, "blocks", "bad block");
                ship->blocks.push_back(std::move(b));
            }
        }
        if (!has_cabin) r.fail(v.line, "blocks", "a ship needs a cabin");
        r.finish();
        if (r.good()) out.default_ships.push_back(std::move(ship));
    }
    if (list->items.empty()) out.errors.push_back(platform::cat(file, ":", list->line, ": no ships"));
}

}  // namespace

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
            auto copy = std::make_shared<SpaceshipBlock>(*b);
            if (b->trs) copy->trs = std::make_shared<TRS>(*b->trs);
            if (b->color) copy->color = std::make_shared<MyColor>(*b->color);
            ship->blocks.push_back(std::move(copy));
        }
        out.push_back(std::move(ship));
    }
    return out;
}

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
    const auto parts = platform::read_file(parts_path);
    const auto ships = platform::read_file(ships_path);
    if (!parts || !ships) {
        ship_data_set out;
        out.errors.push_back(
            platform::cat((!parts ? parts_path : ships_path).string(), ":1: cannot be read"));
        return out;
    }
    return load_ship_data_from_text(*parts, parts_path.string(), *ships, ships_path.string());
}

std::filesystem::path ship_data_folder() {
    return platform::shipped_data_folder() / "ship";
}

const ship_data_set& shipped_ship_data() {
    static const ship_data_set data = [] {
        ship_data_set d = load_ship_data(ship_data_folder());
        for (const std::string& e : d.errors) platform::log_error(e);
        return d;
    }();
    return data;
}
