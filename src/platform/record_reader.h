#pragma once
// The one way data loaders read their records out of the line-keeping JSON
// (platform/json_lines.h). Every problem becomes one line
// "file:line: record 'id': field: what is wrong", and every key of a record
// must be read, so a misspelt field is an error rather than a silent default.
// Loaders keep going after an error so that one start lists them all.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_lines.h"
#include "platform/log.h"
#include "platform/math.h"

namespace platform {

// The whole text of a data file; one error "file:1: cannot be read" when it
// is missing, unreadable or not a regular file.
std::optional<std::string> read_data_file(const std::filesystem::path& path,
                                          std::vector<std::string>& errors);

// A loader's whole read: `parse(text, file)` on the file's text, or a result
// holding only the read error.
template <class Result, class Parse>
Result load_data_file(const std::filesystem::path& path, Parse parse) {
    Result out;
    if (const std::optional<std::string> text = read_data_file(path, out.errors))
        out = parse(std::string_view(*text), std::string_view(path.string()));
    return out;
}

// Parses a data file that must hold one JSON object: syntax errors and
// repeated keys go to `errors` as "file:line: ..."; the object only when
// there were none.
std::optional<json::value> parse_data_object(std::string_view text, std::string_view file,
                                             std::vector<std::string>& errors);

// Collects the diagnostics of one file.
class record_errors {
public:
    record_errors(std::string_view file, std::vector<std::string>& errors) : m_file(file), m_errors(errors) {}

    // `field` may be empty for a problem of the whole record.
    void error(int line, std::string_view id, std::string_view field, std::string_view what);
    // A problem of the file as a whole ("file:line: what").
    void file_error(int line, std::string_view what);
    const std::string& file() const { return m_file; }
    std::size_t count() const { return m_errors.size(); }

private:
    std::string m_file;
    std::vector<std::string>& m_errors;
};

// Reads the fields of one record object.
class record_reader {
public:
    record_reader(record_errors& l, const json::value& obj, std::string id);
    // A sub-record of `parent` (a nested object or a list entry) named
    // `field`: its fields report as "field.name" under the parent's id, and
    // a failure marks the parent as failed too.
    record_reader(record_reader& parent, const json::value& obj, std::string_view field);

    void set_id(std::string id) { m_id = std::move(id); }
    const std::string& id() const { return m_id; }
    int line() const { return m_obj.line; }
    const json::value& object() const { return m_obj; }
    record_errors& errors() { return m_l; }
    // No field of this record (nor of a sub-record read through it) failed.
    bool good() const { return m_good; }

    // An enumeration value by name; false when missing or unknown.
    // `from_name(text)` gives std::optional<E>.
    template <class E, class FromName>
    bool enumeration(std::string_view name, E& out, FromName from_name, std::string_view type_name,
                     bool required = true) {
        const json::value* v = take(name, required);
        if (!v) return false;
        if (v->type != json::kind::string) return fail(*v, name, "expected a name");
        const std::optional<E> e = from_name(v->text);
        if (!e) return fail(*v, name, cat("'", v->text, "' is not a ", type_name));
        out = *e;
        return true;
    }
    // Numbers in [min, max]; the value stays as it was when absent or wrong.
    bool integer(std::string_view name, std::int32_t& out, bool required, std::int32_t min,
                 std::int32_t max = std::numeric_limits<std::int32_t>::max());
    bool number(std::string_view name, float& out, bool required, float min, float max = 1.0e9f);
    bool number(std::string_view name, double& out, bool required, double min, double max = 1.0e9);
    // A list of exactly N numbers in [min, max].
    template <int N>
    bool numbers(std::string_view name, glm::vec<N, float>& out, bool required, float min, float max) {
        const json::value* v = take(name, required);
        if (!v) return false;
        if (v->type != json::kind::array || v->items.size() != N)
            return fail(*v, name, cat("expected a list of ", N, " numbers"));
        glm::vec<N, float> r;
        for (int i = 0; i < N; ++i) {
            const json::value& x = v->items[static_cast<std::size_t>(i)];
            if (!in_range(x, min, max)) return fail(x, name, cat("expected numbers from ", min, " to ", max));
            r[i] = static_cast<float>(x.number);
        }
        out = r;
        return true;
    }
    bool boolean(std::string_view name, bool& out, bool required);
    // A text; `non_empty` refuses "".
    bool text(std::string_view name, std::string& out, bool required, bool non_empty = false);
    // A list of texts.
    bool texts(std::string_view name, std::vector<std::string>& out, bool required);
    // The raw value of a field for the caller to read (marked as read), or
    // null when absent (an error when required).
    const json::value* take(std::string_view name, bool required);
    // The list in field `name`; null when absent or not a list (reported).
    const json::value* list(std::string_view name, bool required);

    // Each entry of the list in field `name` read by `read(record_reader&)`
    // as the sub-record "name[i]"; entries that are no objects are reported.
    template <class F>
    void sub_records(std::string_view name, bool required, F read) {
        const json::value* l = list(name, required);
        for (std::size_t i = 0; l && i < l->items.size(); ++i) {
            const std::string field = cat(name, "[", i, "]");
            if (l->items[i].type != json::kind::object) {
                fail(l->items[i], field, "expected an object");
                continue;
            }
            record_reader sub(*this, l->items[i], field);
            read(sub);
        }
    }
    // Each entry of the list in field `name` as a record of its own, named by
    // its non-empty text field `id_field`, which must not be in `ids` yet (the
    // ids of the name space, shared by lists that share one).
    template <class F>
    void records(std::string_view name, bool required, std::string_view id_field,
                 std::vector<std::string>& ids, F read) {
        const json::value* l = list(name, required);
        for (std::size_t i = 0; l && i < l->items.size(); ++i) {
            if (l->items[i].type != json::kind::object) {
                fail(l->items[i], cat(name, "[", i, "]"), "expected an object");
                continue;
            }
            record_reader r(m_l, l->items[i], cat(name, "[", i, "]"));
            std::string id;
            if (r.text(id_field, id, true, true)) {
                r.set_id(id);
                if (std::find(ids.begin(), ids.end(), id) != ids.end())
                    r.fail(*r.take(id_field, true), id_field, "given twice");
                ids.push_back(id);
            }
            read(r);
        }
    }

    // Unknown keys are errors; call once all fields are read.
    void finish();
    // Reports a problem of this record at `v`'s line; returns false.
    bool fail(const json::value& v, std::string_view field, std::string_view what);
    bool fail(int line, std::string_view field, std::string_view what);

private:
    static bool in_range(const json::value& v, double min, double max);
    template <class T>
    bool real(std::string_view name, T& out, bool required, T min, T max);
    std::string field_name(std::string_view name) const;

    record_errors& m_l;
    const json::value& m_obj;
    record_reader* m_parent = nullptr;
    std::string m_id;
    std::string m_prefix;  // "ingredients[2]." inside a sub-record
    std::vector<bool> m_used;
    bool m_good = true;
};

}  // namespace platform
