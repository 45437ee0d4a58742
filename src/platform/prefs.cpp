/*
 * Keeps typed settings in memory and stores them as JSON. Constructing with a path loads the file;
 * after that getters and setters work on the map alone, so changes are lost unless save() is
 * called. Each value is a variant whose active type is written beside it, which lets load() check
 * an entry and skip a bad one without losing the rest. Reading a missing key, or one of another
 * type, gives the caller's fallback.
 */
#include "platform/prefs.h"

#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/data_folder.h"
#include "platform/log.h"

namespace platform {
namespace {

using json = nlohmann::json;

// File form: { "<key>": { "type": "int" | "float" | "string" | "bool",
//                          "value": <value> }, ... }
constexpr const char* k_type_names[] = {"int", "float", "string", "bool"};

}  // namespace

prefs::prefs(std::filesystem::path file) : m_file(std::move(file)) {
    load();
}

// The map is emptied first, so each early return leaves no values and the getters answer with
// their fallbacks.
void prefs::load() {
    m_values.clear();
    std::error_code ec;
    // With an error code, a failed check doesn't throw and counts as no file.
    if (!std::filesystem::exists(m_file, ec)) return;  // first run: nothing stored yet
    // A handful of keys: anything near this size is not a preferences file.
    constexpr std::size_t k_max_bytes = 64 * 1024;
    const auto text = read_file(m_file, k_max_bytes);
    if (!text) {
        log_warning(cat("preferences '", m_file.string(), "' unreadable, not a regular file or over ",
                        k_max_bytes, " bytes; using defaults"));
        return;
    }
    // Without exceptions a syntax error gives a discarded value, which the object test below
    // rejects as well.
    const json root = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) {
        log_warning(cat("preferences '", m_file.string(), "' corrupt; using defaults"));
        return;
    }
    int skipped = 0;
    for (const auto& [key, entry] : root.items()) {
        if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") ||
            !entry["type"].is_string()) {
            ++skipped;
            continue;
        }
        const std::string type = entry["type"].get<std::string>();
        const json& v = entry["value"];
        if (type == "int" && v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            // Checked in 64 bits before narrowing: 3000000000 is skipped rather than wrapped to a
            // negative int.
            if (i >= INT_MIN && i <= INT_MAX) {
                m_values[key] = static_cast<int>(i);
                continue;
            }
        } else if (type == "float" && v.is_number()) {
            const double d = v.get<double>();
            // The limit is the largest finite float, so 1e39 is skipped instead of being converted
            // out of range.
            if (std::isfinite(d) && std::fabs(d) <= 3.4028234663852886e38) {
                m_values[key] = static_cast<float>(d);
                continue;
            }
        } else if (type == "string" && v.is_string()) {
            m_values[key] = v.get<std::string>();
            continue;
        } else if (type == "bool" && v.is_boolean()) {
            m_values[key] = v.get<bool>();
            continue;
        }
        ++skipped;
    }
    if (skipped > 0) {
        log_warning(cat("preferences '", m_file.string(), "': skipped ", skipped,
                        " entries of unknown type or bad value"));
    }
}

bool prefs::has_key(std::string_view key) const {
    return m_values.find(key) != m_values.end();
}

namespace {
// Null for a missing key and for a type mismatch alike, with no conversion: an int 3 read through
// get_float gives the fallback.
template <class T, class Map>
const T* find_as(const Map& values, std::string_view key) {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

int prefs::get_int(std::string_view key, int fallback) const {
    const int* v = find_as<int>(m_values, key);
    return v ? *v : fallback;
}

float prefs::get_float(std::string_view key, float fallback) const {
    const float* v = find_as<float>(m_values, key);
    return v ? *v : fallback;
}

std::string prefs::get_string(std::string_view key, std::string_view fallback) const {
    const std::string* v = find_as<std::string>(m_values, key);
    return v ? *v : std::string(fallback);
}

bool prefs::get_bool(std::string_view key, bool fallback) const {
    const bool* v = find_as<bool>(m_values, key);
    return v ? *v : fallback;
}

void prefs::set_int(std::string_view key, int value) {
    // Replaces the type together with the value, so a key that held a string becomes an int.
    m_values.insert_or_assign(std::string(key), value);
}

bool prefs::set_float(std::string_view key, float value) {
    // JSON has no NaN or infinity; the library would write null, which load() would skip. The old
    // value is kept.
    if (!std::isfinite(value)) {
        log_warning(cat("preference '", key, "': refused non-finite value"));
        return false;
    }
    m_values.insert_or_assign(std::string(key), value);
    return true;
}

void prefs::set_string(std::string_view key, std::string_view value) {
    m_values.insert_or_assign(std::string(key), std::string(value));
}

void prefs::set_bool(std::string_view key, bool value) {
    m_values.insert_or_assign(std::string(key), value);
}

void prefs::remove(std::string_view key) {
    const auto it = m_values.find(key);
    if (it != m_values.end()) m_values.erase(it);
}

void prefs::clear() {
    m_values.clear();
}

bool prefs::save() const {
    if (m_file.empty()) {
        log_error("preferences have no file to save to");
        return false;
    }
    json root = json::object();
    for (const auto& [key, v] : m_values) {
        json entry;
        // The names are picked by variant index, so k_type_names must follow the order of the
        // variant's alternatives.
        entry["type"] = k_type_names[v.index()];
        std::visit([&](const auto& x) { entry["value"] = x; }, v);
        root[key] = std::move(entry);
    }
    // Invalid UTF-8 in a key or string becomes U+FFFD instead of failing the save.
    const std::string text = root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    return write_file_atomic(m_file, text);
}

// Created and loaded on the first call. If no data file path is available the store still works in
// memory, but save() reports failure.
prefs& global_prefs() {
    static prefs store = [] {
        const auto file = data_file("prefs.json");
        return file ? prefs(*file) : prefs();
    }();
    return store;
}

}  // namespace platform
