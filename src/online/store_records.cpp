/*
 * Converts bases, messages and reports to the store's JSON text and back. The writers fill an
 * ordered object key by key, so the order of the assignments is the order in the text. The readers
 * parse the text into an object, then pass each field through `reader`, which checks kind and
 * range before it stores anything. The first failure ends the read: the result is nullopt and
 * `error` names the field.
 */
#include "online/store_records.h"

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

namespace online {
namespace {

// Floats as floats, so they are written in their own shortest form
// (0.1f as 0.1, not as the nearest double's digits).
using json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// A null pointer is written as a default TRS in full, so a record carries all ten numbers; reading
// it back gives a TRS, not null.
json trs_json(const std::shared_ptr<TRS>& t) {
    TRS v = t ? *t : TRS{};
    json o = json::object();
    o["xp"] = v.xp;
    o["yp"] = v.yp;
    o["zp"] = v.zp;
    o["xa"] = v.xa;
    o["ya"] = v.ya;
    o["za"] = v.za;
    o["wa"] = v.wa;
    o["xs"] = v.xs;
    o["ys"] = v.ys;
    o["zs"] = v.zs;
    return o;
}

// A string without a value is written as "" and therefore comes back as an empty string, not as
// one without a value.
std::string text(const nullable_string& s) {
    return s.value_or(std::string());
}

// Field readers with one convention: a missing key returns true and leaves `out` alone, a bad
// value returns false with the reason in `error`. The reference is to the caller's string, which
// must be empty at the start because fail() keeps an earlier text.
struct reader {
    std::string& error;

    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    bool read_float(const json& o, const char* key, float& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number()) return fail(std::string(key) + ": not a number");
        // A number written without a fraction, such as 1, is held as an integer by the parser; it
        // is accepted here and widened to double for the range check.
        const double d = it->is_number_float() ? double(it->get<float>()) : it->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
            return fail(std::string(key) + ": not a finite float");
        out = static_cast<float>(d);
        return true;
    }
    bool read_int(const json& o, const char* key, std::int32_t& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        // The parser holds non-negative integers as unsigned, so they are compared unsigned first.
        // Read as int64, 18446744073709551615 would turn into -1 and pass the range check below.
        if (it->is_number_unsigned()) {
            if (it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
                return fail(std::string(key) + ": out of range");
            out = static_cast<std::int32_t>(it->get<std::uint64_t>());
            return true;
        }
        // A number with a fraction part is refused even when it is whole: 3.0 is not accepted for
        // 3.
        if (!it->is_number_integer()) return fail(std::string(key) + ": not an integer");
        const std::int64_t v = it->get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return fail(std::string(key) + ": out of range");
        out = static_cast<std::int32_t>(v);
        return true;
    }
    bool read_string(const json& o, const char* key, nullable_string& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        // An explicit null clears the string, whereas a missing key keeps what `out` held.
        if (it->is_null()) {
            out.reset();
            return true;
        }
        if (!it->is_string()) return fail(std::string(key) + ": not a string");
        out = it->get<std::string>();
        return true;
    }
    bool read_trs(const json& o, const char* key, std::shared_ptr<TRS>& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        // Null counts as missing here, so `out` keeps its value.
        if (it->is_null()) return true;
        if (!it->is_object()) return fail(std::string(key) + ": not an object");
        // Filled apart from `out`, which changes only once all the fields have passed. Components
        // missing from the object keep the defaults of TRS.
        auto t = std::make_shared<TRS>();
        for (auto [name, field] : {std::pair{"xp", &t->xp},
                                   {"yp", &t->yp},
                                   {"zp", &t->zp},
                                   {"xa", &t->xa},
                                   {"ya", &t->ya},
                                   {"za", &t->za},
                                   {"wa", &t->wa},
                                   {"xs", &t->xs},
                                   {"ys", &t->ys},
                                   {"zs", &t->zs}}) {
            if (!read_float(*it, name, *field)) {
                // Puts the outer key before the inner reason: "xp: not a number" becomes
                // "base_pos.xp: not a number".
                error = std::string(key) + "." + error;
                return false;
            }
        }
        out = std::move(t);
        return true;
    }
};

std::optional<json> parse_object(std::string_view text, std::string& error) {
    // The arguments ask for no callback and no exceptions, so malformed text gives a discarded
    // value instead of a throw.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    // The text "null", which the transport answers for an empty node, is valid JSON but ends here
    // as an error.
    if (!j.is_object()) {
        error = "not an object";
        return std::nullopt;
    }
    return j;
}

}  // namespace

// base_id and system_seed are left out of the text; base_info_path carries both. The strings must
// be valid UTF-8, which dump() requires.
std::string DatabaseBaseInfo_json(const BaseInfo& info) {
    json o = json::object();
    o["name"] = text(info.name);
    o["base_pos"] = trs_json(info.base_pos);
    o["planet"] = info.planet;
    o["user_id"] = text(info.user_id);
    return o.dump();
}

std::string DatabaseBaseData_json(const BaseData& base) {
    json blocks = json::array();
    for (const auto& b : base.blocks) {
        // Null entries are dropped, so positions in the written array can differ from those in
        // base.blocks.
        if (!b) continue;
        json o = json::object();
        // The number itself is stored, so renumbering BaseBlockType would change the meaning of
        // records already in the store.
        o["block_type"] = static_cast<std::int32_t>(b->block_type);
        o["trs"] = trs_json(b->trs);
        blocks.push_back(std::move(o));
    }
    json o = json::object();
    o["blocks"] = std::move(blocks);
    return o.dump();
}

// The id is not written; message_path has it as the last part of the node's path.
std::string MessageDateDatabase_json(const MessageData& m) {
    json o = json::object();
    o["message"] = text(m.message);
    o["pos"] = trs_json(m.pos);
    o["planet"] = m.planet;
    o["user_id"] = text(m.user_id);
    return o.dump();
}

// Unlike the base record, this one names the seed and the id, since base_report_path gives no
// system.
std::string BaseReport_json(const BaseInfo& info) {
    json o = json::object();
    o["system_seed"] = info.system_seed;
    o["user_id"] = text(info.user_id);
    o["base_id"] = text(info.base_id);
    return o.dump();
}

// The seed written is the parameter; nothing is taken from `m` for it.
std::string MessageReport_json(std::int32_t system_seed, const MessageData& m) {
    json o = json::object();
    o["system_seed"] = system_seed;
    o["user_id"] = text(m.user_id);
    o["message_id"] = text(m.id);
    return o.dump();
}

std::optional<BaseInfo> read_DatabaseBaseInfo(std::string_view text, std::string& error) {
    error.clear();
    std::optional<json> j = parse_object(text, error);
    if (!j) return std::nullopt;
    reader r{error};
    BaseInfo info;
    // The checks run left to right and stop at the first failure, so `error` describes that field
    // and the half-filled `info` is dropped.
    if (!r.read_string(*j, "name", info.name) || !r.read_trs(*j, "base_pos", info.base_pos) ||
        !r.read_int(*j, "planet", info.planet) || !r.read_string(*j, "user_id", info.user_id))
        return std::nullopt;
    return info;
}

std::optional<std::vector<std::shared_ptr<BaseBlock>>> read_DatabaseBaseData(std::string_view text,
                                                                             std::string& error) {
    error.clear();
    std::optional<json> j = parse_object(text, error);
    if (!j) return std::nullopt;
    std::vector<std::shared_ptr<BaseBlock>> blocks;
    auto it = j->find("blocks");
    // A base without blocks is valid and gives an empty list, which callers must tell apart from
    // nullopt, the sign of a bad record.
    if (it == j->end() || it->is_null()) return blocks;
    if (!it->is_array()) {
        error = "blocks: not an array";
        return std::nullopt;
    }
    reader r{error};
    // The number of names serves as the number of block types, so valid values run from 0 to types
    // - 1.
    const std::int32_t types = static_cast<std::int32_t>(save_enum<BaseBlockType>::names.size());
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& b = (*it)[i];
        const std::string at = "blocks[" + std::to_string(i) + "]";
        if (!b.is_object()) {
            error = at + ": not an object";
            return std::nullopt;
        }
        auto block = std::make_shared<BaseBlock>();
        // A block without the key keeps type 0.
        std::int32_t type = 0;
        if (!r.read_int(b, "block_type", type) || !r.read_trs(b, "trs", block->trs)) {
            // Completes the location: "trs.xp: not a number" in the third block becomes
            // "blocks[2].trs.xp: not a number". One bad block rejects the whole list.
            error = at + "." + error;
            return std::nullopt;
        }
        // Checked before the cast, so no value outside the enumeration's range reaches a
        // BaseBlock.
        if (type < 0 || type >= types) {
            error = at + ".block_type: " + std::to_string(type) + " is no block type";
            return std::nullopt;
        }
        block->block_type = static_cast<BaseBlockType>(type);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::optional<MessageData> read_MessageDateDatabase(std::string_view text, std::string& error) {
    error.clear();
    std::optional<json> j = parse_object(text, error);
    if (!j) return std::nullopt;
    reader r{error};
    MessageData m;
    if (!r.read_string(*j, "message", m.message) || !r.read_trs(*j, "pos", m.pos) ||
        !r.read_int(*j, "planet", m.planet) || !r.read_string(*j, "user_id", m.user_id))
        return std::nullopt;
    return m;
}

}  // namespace online
