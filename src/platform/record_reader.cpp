/*
 * Turns data files into checked values and collects each problem as a line of text in a shared
 * error list. A file is read and parsed first; a record_reader then hands out the fields of one
 * object by name. The typed getters go through take(), which marks the key as read, and finish()
 * reports the keys left unmarked. Readers keep references to the parsed object and to the
 * record_errors, so both must outlive them. Call finish() before asking good(), since an unknown
 * key also fails the record.
 */
#include "platform/record_reader.h"

#include <cmath>

#include "platform/data_folder.h"

namespace platform {

using json::kind;
using json::value;

std::optional<std::string> read_data_file(const std::filesystem::path& path,
                                          std::vector<std::string>& errors) {
    std::optional<std::string> text = read_file(path);
    if (!text) errors.push_back(cat(path.string(), ":1: cannot be read"));
    return text;
}

std::optional<value> parse_data_object(std::string_view text, std::string_view file,
                                       std::vector<std::string>& errors) {
    json::parse_result parsed = json::parse(text);
    for (const auto& [line, message] : parsed.errors) {
        // A message that already starts with "record '" has the form of a record error and is
        // passed on as it is; changing that wording in the parser would get it labelled as bad
        // JSON here.
        if (message.starts_with("record '")) {
            errors.push_back(cat(file, ":", line, ": ", message));
        } else {
            errors.push_back(cat(file, ":", line, ": bad JSON: ", message));
        }
    }
    if (!parsed.errors.empty()) return std::nullopt;
    if (parsed.root.type != kind::object) {
        errors.push_back(cat(file, ":", parsed.root.line, ": the file must hold one JSON object"));
        return std::nullopt;
    }
    // The move is needed: returning a member of a local variable would otherwise copy the whole
    // tree.
    return std::move(parsed.root);
}

void record_errors::error(int line, std::string_view id, std::string_view field, std::string_view what) {
    if (field.empty()) {
        m_errors.push_back(cat(m_file, ":", line, ": record '", id, "': ", what));
    } else {
        m_errors.push_back(cat(m_file, ":", line, ": record '", id, "': ", field, ": ", what));
    }
}

void record_errors::file_error(int line, std::string_view what) {
    m_errors.push_back(cat(m_file, ":", line, ": ", what));
}

record_reader::record_reader(record_errors& l, const value& obj, std::string id)
    : m_l(l), m_obj(obj), m_id(std::move(id)) {
    m_used.assign(obj.members.size(), false);
}

// Prefixes chain, so a "cost" inside "ingredients[2]" reports as "ingredients[2].cost". The id is
// copied here, so a later set_id() on the parent does not reach this reader. The parent must
// outlive it, and unknown keys of the sub-record are found only by its own finish().
record_reader::record_reader(record_reader& parent, const value& obj, std::string_view field)
    : m_l(parent.m_l),
      m_obj(obj),
      m_parent(&parent),
      m_id(parent.m_id),
      m_prefix(cat(parent.m_prefix, field, ".")) {
    m_used.assign(obj.members.size(), false);
}

// Both ends are included. The type is checked here too because numbers() passes in list entries it
// has not looked at.
bool record_reader::in_range(const value& v, double min, double max) {
    return v.type == kind::number && std::isfinite(v.number) && v.number >= min && v.number <= max;
}

std::string record_reader::field_name(std::string_view name) const {
    return cat(m_prefix, name);
}

bool record_reader::integer(std::string_view name, std::int32_t& out, bool required, std::int32_t min,
                            std::int32_t max) {
    const value* v = take(name, required);
    if (!v) return false;
    // 2.0 passes and 2.5 does not. The size limit also refuses infinity, which equals its own
    // floor, and keeps the cast below within the int range.
    if (v->type != kind::number || v->number != std::floor(v->number) || std::abs(v->number) > 2.0e9)
        return fail(*v, name, "expected a whole number");
    if (!in_range(*v, min, max)) {
        // The default max means that no upper limit was asked for, so the message names only the
        // lower one.
        if (max == std::numeric_limits<std::int32_t>::max())
            return fail(*v, name, cat("must be at least ", min));
        return fail(*v, name, cat("must be from ", min, " to ", max));
    }
    out = static_cast<std::int32_t>(v->number);
    return true;
}

// Defined in this source file, so it serves only the two number() overloads below; a use from
// another file would not link.
template <class T>
bool record_reader::real(std::string_view name, T& out, bool required, T min, T max) {
    const value* v = take(name, required);
    if (!v) return false;
    if (v->type != kind::number || !std::isfinite(v->number)) return fail(*v, name, "expected a number");
    if (!in_range(*v, min, max)) {
        if (max >= T(1.0e9)) return fail(*v, name, cat("must be at least ", min));
        return fail(*v, name, cat("must be from ", min, " to ", max));
    }
    out = static_cast<T>(v->number);
    return true;
}

bool record_reader::number(std::string_view name, double& out, bool required, double min, double max) {
    return real(name, out, required, min, max);
}

bool record_reader::number(std::string_view name, float& out, bool required, float min, float max) {
    return real(name, out, required, min, max);
}

bool record_reader::boolean(std::string_view name, bool& out, bool required) {
    const value* v = take(name, required);
    if (!v) return false;
    if (v->type != kind::boolean) return fail(*v, name, "expected true or false");
    out = v->boolean;
    return true;
}

bool record_reader::text(std::string_view name, std::string& out, bool required, bool non_empty) {
    const value* v = take(name, required);
    if (!v) return false;
    if (v->type != kind::string) return fail(*v, name, "expected a text");
    if (non_empty && v->text.empty()) return fail(*v, name, "empty");
    out = v->text;
    return true;
}

bool record_reader::texts(std::string_view name, std::vector<std::string>& out, bool required) {
    const value* v = take(name, required);
    if (!v) return false;
    if (v->type != kind::array) return fail(*v, name, "expected a list of texts");
    // Filled separately so that a wrong entry halfway through leaves out untouched.
    std::vector<std::string> r;
    for (const value& x : v->items) {
        if (x.type != kind::string) return fail(x, name, "expected a list of texts");
        r.push_back(x.text);
    }
    out = std::move(r);
    return true;
}

const value* record_reader::list(std::string_view name, bool required) {
    const value* v = take(name, required);
    if (v && v->type != kind::array) {
        fail(*v, name, "expected a list");
        return nullptr;
    }
    return v;
}

void record_reader::finish() {
    for (std::size_t i = 0; i < m_obj.members.size(); ++i) {
        if (m_used[i]) continue;
        // Falls back to the value's own line when member_lines has no entry for this key.
        const int line = i < m_obj.member_lines.size() ? m_obj.member_lines[i] : m_obj.members[i].val.line;
        fail(line, m_obj.members[i].key, "unknown field");
    }
}

bool record_reader::fail(const value& v, std::string_view field, std::string_view what) {
    return fail(v.line, field, what);
}

// Marks this reader and its ancestors as failed. Readers made by records() have no parent, so
// their failures do not reach the enclosing reader's good().
bool record_reader::fail(int line, std::string_view field, std::string_view what) {
    for (record_reader* r = this; r; r = r->m_parent) r->m_good = false;
    // A problem of a whole sub-record names the sub-record.
    const std::string full =
        field.empty() && !m_prefix.empty() ? m_prefix.substr(0, m_prefix.size() - 1) : field_name(field);
    m_l.error(line, m_id, full, what);
    return false;
}

// Marks the key before its type is checked, so a field of the wrong type is not reported again as
// unknown. The result points into the parsed object. An absent optional field gives null without
// failing the record; a missing required one is reported at the object's line, as there is no
// value to point at.
const value* record_reader::take(std::string_view name, bool required) {
    for (std::size_t i = 0; i < m_obj.members.size(); ++i) {
        if (m_obj.members[i].key == name) {
            m_used[i] = true;
            return &m_obj.members[i].val;
        }
    }
    if (required) fail(m_obj, name, "missing");
    return nullptr;
}

}  // namespace platform
