/*
 * Reads the fields of JSON records with checks, and words every problem as one line with file,
 * line, record and field. parse_data_object gives the root object, and a record_reader over an
 * object then hands out its members by name through take, which marks them as used. The typed
 * getters write their output only when the value passes, so the caller's default survives a
 * missing or bad field. Call finish after the last getter, since it reports whatever was not
 * taken. Each failure goes through fail, which clears m_good and adds to the shared error list.
 */
#include "items/record_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>

namespace {

using platform::json::kind;
using platform::json::value;

// The position of a name is the number of its icon_shape, as icon() casts the index directly, so
// the order must match the enum. Too many names do not compile, but too few do and leave empty
// names at the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(icon_shape::count)> k_shape_names = {
    "ore",  "crystal", "gas",  "liquid", "powder",   "ingot",   "plate",  "pane",   "magnet", "coil",
    "gear", "chip",    "lens", "orb",    "canister", "battery", "shield", "module", "boots",  "tank",
    "gun",  "engine",  "dish", "spiral", "portal",   "wrench",  "map",    "letter",
};

// Accepts exactly '#' and six hex digits in either case; the short form "#fff" is refused. Each
// digit shifts the earlier ones up by four bits, so "#102030" goes 1, 16, 258 and so on to
// 0x102030, with red in the highest byte.
std::optional<std::uint32_t> parse_rgb(const value& v) {
    if (v.type != kind::string || v.text.size() != 7 || v.text[0] != '#') return std::nullopt;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = v.text[i];
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9') {
            d = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        rgb = rgb * 16 + d;
    }
    return rgb;
}

}  // namespace

std::optional<value> parse_data_object(std::string_view text, std::string_view file,
                                       std::vector<std::string>& errors) {
    platform::json::parse_result parsed = platform::json::parse(text);
    for (const auto& [line, message] : parsed.errors) {
        // Messages that already name a record go out as they are; the others get the "bad JSON"
        // label.
        if (message.starts_with("record '")) {
            errors.push_back(platform::cat(file, ":", line, ": ", message));
        } else {
            errors.push_back(platform::cat(file, ":", line, ": bad JSON: ", message));
        }
    }
    // One parse error is enough to refuse the whole file, so no reader works on a half-parsed
    // tree.
    if (!parsed.errors.empty()) return std::nullopt;
    if (parsed.root.type != kind::object) {
        errors.push_back(platform::cat(file, ": the file must hold one JSON object"));
        return std::nullopt;
    }
    return std::move(parsed.root);
}

void record_errors::error(int line, std::string_view id, std::string_view field, std::string_view what) {
    if (field.empty()) {
        m_errors.push_back(platform::cat(m_file, ":", line, ": record '", id, "': ", what));
    } else {
        m_errors.push_back(platform::cat(m_file, ":", line, ": record '", id, "': ", field, ": ", what));
    }
}

record_reader::record_reader(record_errors& l, const value& obj, std::string id)
    : m_l(l), m_obj(obj), m_id(std::move(id)) {
    // One flag for each member, at the same index as in the object.
    m_used.assign(obj.members.size(), false);
}

void record_reader::integer(std::string_view name, std::int32_t& out, bool required, std::int32_t min) {
    const value* v = take(name, required);
    if (!v) return;
    // The comparison with floor refuses fractions and NaN: 3.0 passes, 3.5 does not. The bound of
    // 2.0e9 refuses infinity and stays below the 32-bit maximum of 2147483647, so the cast at the
    // end cannot overflow.
    if (v->type != kind::number || v->number != std::floor(v->number) || std::abs(v->number) > 2.0e9) {
        fail(*v, name, "expected a whole number");
        return;
    }
    if (v->number < min) {
        fail(*v, name, platform::cat("must be at least ", min));
        return;
    }
    out = static_cast<std::int32_t>(v->number);
}

void record_reader::number(std::string_view name, float& out, bool required, float min) {
    const value* v = take(name, required);
    if (!v) return;
    // The finite test is needed because NaN compares false with every bound and would otherwise
    // pass both checks.
    if (v->type != kind::number || !std::isfinite(v->number) || std::abs(v->number) > 1.0e9) {
        fail(*v, name, "expected a number");
        return;
    }
    if (v->number < min) {
        fail(*v, name, platform::cat("must be at least ", min));
        return;
    }
    out = static_cast<float>(v->number);
}

void record_reader::boolean(std::string_view name, bool& out, bool required) {
    const value* v = take(name, required);
    if (!v) return;
    if (v->type != kind::boolean) {
        fail(*v, name, "expected true or false");
        return;
    }
    out = v->boolean;
}

void record_reader::text(std::string_view name, std::string& out, bool required) {
    const value* v = take(name, required);
    if (!v) return;
    if (v->type != kind::string) {
        fail(*v, name, "expected a text");
        return;
    }
    out = v->text;
}

void record_reader::icon(std::string_view name, item_icon& out) {
    const value* v = take(name, true);
    if (!v) return;
    if (v->type != kind::object) {
        fail(*v, name, "expected {\"shape\", \"color\", \"accent\"}");
        return;
    }
    // A flag is set as soon as its key appears, even with a bad value, so such a field is reported
    // once as wrong and not again as missing.
    std::array<bool, 3> seen{};
    for (std::size_t i = 0; i < v->members.size(); ++i) {
        const auto& m = v->members[i];
        const std::string field = platform::cat(name, ".", m.key);
        if (m.key == "shape") {
            seen[0] = true;
            const auto it = std::find(k_shape_names.begin(), k_shape_names.end(), m.val.text);
            if (m.val.type != kind::string || it == k_shape_names.end()) {
                fail(m.val, field, platform::cat("unknown shape '", m.val.text, "'"));
            } else {
                out.shape = static_cast<icon_shape>(it - k_shape_names.begin());
            }
        } else if (m.key == "color" || m.key == "accent") {
            seen[m.key == "color" ? 1 : 2] = true;
            const auto rgb = parse_rgb(m.val);
            if (!rgb) {
                fail(m.val, field, "expected \"#rrggbb\"");
            } else {
                (m.key == "color" ? out.color : out.accent) = *rgb;
            }
        } else {
            // The nested object has no reader of its own, so unknown keys are caught here and not
            // by finish.
            fail(m.val, field, "unknown field");
        }
    }
    const char* names[] = {"shape", "color", "accent"};
    for (int i = 0; i < 3; ++i) {
        if (!seen[static_cast<std::size_t>(i)]) fail(*v, platform::cat(name, ".", names[i]), "missing");
    }
}

void record_reader::ingredients(std::string_view name, std::vector<std::shared_ptr<Ingredient>>& out) {
    const value* v = take(name, true);
    if (!v) return;
    if (v->type != kind::array || v->items.empty()) {
        fail(*v, name, "expected a list of at least one {\"material\", \"count\"}");
        return;
    }
    std::set<RawMaterialType> seen;
    for (std::size_t i = 0; i < v->items.size(); ++i) {
        const value& item = v->items[i];
        const std::string field = platform::cat(name, "[", i, "]");
        if (item.type != kind::object) {
            fail(item, field, "expected {\"material\", \"count\"}");
            continue;
        }
        // The nested reader uses the same error list and record id, so its problems appear under
        // the parent record. The prefix goes before missing and unknown keys: an unknown key "x"
        // in the second entry is reported as the list's name followed by "[1].x".
        record_reader sub(m_l, item, m_id);
        sub.m_prefix = field + ".";
        auto ing = std::make_shared<Ingredient>();
        const bool has_material = sub.enumeration("material", ing->material);
        sub.integer("count", ing->count, false, 1);
        sub.finish();
        // The nested reader keeps its own m_good, so a failure has to be carried over or good() on
        // the parent would miss it.
        if (!sub.good()) m_good = false;
        // Tested only when a material was read, since otherwise the default value could pass for a
        // duplicate.
        if (has_material && !seen.insert(ing->material).second) {
            fail(item, field, platform::cat("material '", save_enum_name(ing->material), "' listed twice"));
        }
        // Entries with errors are appended too, so the list is usable only if good() holds.
        out.push_back(std::move(ing));
    }
}

void record_reader::finish() {
    for (std::size_t i = 0; i < m_obj.members.size(); ++i) {
        if (!m_used[i]) fail(m_obj.members[i].val, m_prefix + m_obj.members[i].key, "unknown field");
    }
}

// Returns false in every case, so that a caller can report and return in one statement.
bool record_reader::fail(const value& v, std::string_view field, std::string_view what) {
    m_good = false;
    m_l.error(v.line, m_id, field, what);
    return false;
}

// The member counts as used even if its value later fails a check, which keeps finish from
// reporting it a second time. The search stops at the first match. The returned pointer leads into
// the object's members and is valid only as long as they are.
const value* record_reader::take(std::string_view name, bool required) {
    for (std::size_t i = 0; i < m_obj.members.size(); ++i) {
        if (m_obj.members[i].key == name) {
            m_used[i] = true;
            return &m_obj.members[i].val;
        }
    }
    // There is no value to point at, so the error carries the line of the enclosing object.
    if (required) fail(m_obj, m_prefix + std::string(name), "missing");
    return nullptr;
}
