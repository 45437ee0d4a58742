#pragma once
// Reading data records out of the line-keeping JSON (platform/json_lines.h)
// for the item catalogue and the new-game content. Every problem becomes
// one line "file:line: record 'id': field: what is wrong"; every key of a
// record must be read, so a misspelt field is an error rather than a
// silent default.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "items/item_catalogue.h"
#include "platform/json_lines.h"
#include "platform/log.h"
#include "save/save_enums.h"

// Parses a data file that must hold one JSON object: syntax errors and
// repeated keys go to `errors` as "file:line: ..."; the object only when
// there were none.
std::optional<platform::json::value> parse_data_object(std::string_view text, std::string_view file,
                                                       std::vector<std::string>& errors);

// Collects the diagnostics of one file.
class record_errors {
public:
    record_errors(std::string_view file, std::vector<std::string>& errors) : m_file(file), m_errors(errors) {}

    // `field` may be empty for a problem of the whole record.
    void error(int line, std::string_view id, std::string_view field, std::string_view what);
    const std::string& file() const { return m_file; }

private:
    std::string m_file;
    std::vector<std::string>& m_errors;
};

// Reads the fields of one record object.
class record_reader {
public:
    record_reader(record_errors& l, const platform::json::value& obj, std::string id);

    void set_id(std::string id) { m_id = std::move(id); }
    const std::string& id() const { return m_id; }
    int line() const { return m_obj.line; }
    // No field of this record (nor of a sub-record read through it) failed.
    bool good() const { return m_good; }

    // An enumeration value by name; false when missing or unknown.
    template <class E>
    bool enumeration(std::string_view name, E& out, bool required = true) {
        const platform::json::value* v = take(name, required);
        if (!v) return false;
        if (v->type != platform::json::kind::string) return fail(*v, name, "expected a name");
        const auto e = save_enum_from_name<E>(v->text);
        if (!e) return fail(*v, name, platform::cat("'", v->text, "' is not a ", save_enum<E>::name));
        out = *e;
        return true;
    }
    void integer(std::string_view name, std::int32_t& out, bool required, std::int32_t min);
    void number(std::string_view name, float& out, bool required, float min);
    void boolean(std::string_view name, bool& out, bool required);
    void text(std::string_view name, std::string& out, bool required);
    // {"shape": "ore", "color": "#rrggbb", "accent": "#rrggbb"}
    void icon(std::string_view name, item_icon& out);
    // A list of {"material", "count"}, no material twice.
    void ingredients(std::string_view name, std::vector<std::shared_ptr<Ingredient>>& out);
    // The raw value of a field for the caller to read (marked as read), or
    // null when absent (an error when required).
    const platform::json::value* take(std::string_view name, bool required);

    // Unknown keys are errors; call once all fields are read.
    void finish();
    // Reports a problem of this record at `v`'s line; returns false.
    bool fail(const platform::json::value& v, std::string_view field, std::string_view what);

private:
    record_errors& m_l;
    const platform::json::value& m_obj;
    std::string m_id;
    std::string m_prefix;  // "ingredients[2]." inside a sub-record
    std::vector<bool> m_used;
    bool m_good = true;
};
