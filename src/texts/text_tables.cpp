/*
 * Reads the JSON text tables of each listed language into Localisation sets and compares the sets
 * for gaps. load_text_tables takes the language codes from the manifest, then passes every table
 * file of a language's folder to the loader, which fills one set. The list in for_each_table
 * describes the keyed tables once, and both the reading and the completeness check walk it;
 * `worlds` and `dialogs` have another shape and are handled separately. Faults in the files are
 * collected as errors and leave no sets, while gaps between languages are only logged.
 * start_localizator turns a successful load into a localizator.
 */
#include "texts/text_tables.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/data_folder.h"
#include "platform/json_lines.h"
#include "platform/log.h"
#include "platform/record_reader.h"

namespace {

using platform::json::kind;
using platform::json::value;

// Pairs a field's name in the JSON with the member it fills, so one loop can read and check
// records of different types.
template <class R>
struct text_field {
    std::string_view name;
    std::string R::*member;
};

// One keyed table: its name in the files, where it lives in a Localisation,
// its key field and its text fields (one text field: the file gives the
// text directly; two: an object with both).
template <class R, class E, std::size_t N>
struct table_desc {
    using key_type = E;
    std::string_view name;
    std::vector<R> Localisation::*table;
    E R::*key;
    // The length N also fixes the shape expected in the file, because read_table branches on it at
    // compile time.
    std::array<text_field<R>, N> fields;
};

// Lets the compiler deduce R, E and N from the arguments, so the entries below need not spell out
// the table_desc type.
template <class R, class E, std::size_t N>
constexpr auto table(std::string_view name, std::vector<R> Localisation::*t, E R::*key,
                     std::array<text_field<R>, N> fields) {
    return table_desc<R, E, N>{name, t, key, fields};
}

// Calls f(desc) for every keyed table, in the order of Localisation.
template <class F>
void for_each_table(F&& f) {
    using L = Localisation;
    // Each call passes a different table_desc type, so `f` has to be a generic callable. A table
    // without an entry here is reported as unknown when a file contains it, and the completeness
    // check doesn't look at it.
    f(table("tasks_texts", &L::tasks_texts, &TaskText::task_type,
            std::array{text_field<TaskText>{"task_name", &TaskText::task_name},
                       text_field<TaskText>{"text", &TaskText::text}}));
    f(table("task_actions_texts", &L::task_actions_texts, &TaskActionText::action,
            std::array{text_field<TaskActionText>{"action_name", &TaskActionText::action_name},
                       text_field<TaskActionText>{"text", &TaskActionText::text}}));
    f(table(
        "raw_mats_texts", &L::raw_mats_texts, &RawMaterialTexts::raw_mat_type,
        std::array{text_field<RawMaterialTexts>{"item_name", &RawMaterialTexts::item_name},
                   text_field<RawMaterialTexts>{"item_description", &RawMaterialTexts::item_description}}));
    f(table(
        "active_items_texts", &L::active_items_texts, &ActiveItemsTexts::act_item_type,
        std::array{text_field<ActiveItemsTexts>{"item_name", &ActiveItemsTexts::item_name},
                   text_field<ActiveItemsTexts>{"item_description", &ActiveItemsTexts::item_description}}));
    f(table("spaceship_techs_texts", &L::spaceship_techs_texts, &SpaceshipTechTexts::tech_type,
            std::array{
                text_field<SpaceshipTechTexts>{"item_name", &SpaceshipTechTexts::item_name},
                text_field<SpaceshipTechTexts>{"item_description", &SpaceshipTechTexts::item_description}}));
    f(table("player_techs_texts", &L::player_techs_texts, &PlayerTechTexts::tech_type,
            std::array{text_field<PlayerTechTexts>{"item_name", &PlayerTechTexts::item_name},
                       text_field<PlayerTechTexts>{"item_description", &PlayerTechTexts::item_description}}));
    f(table(
        "vehicle_techs_texts", &L::vehicle_techs_texts, &VehicleTechTexts::tech_type,
        std::array{text_field<VehicleTechTexts>{"item_name", &VehicleTechTexts::item_name},
                   text_field<VehicleTechTexts>{"item_description", &VehicleTechTexts::item_description}}));
    f(table("tool_techs_texts", &L::tool_techs_texts, &ToolTechTexts::tech_type,
            std::array{text_field<ToolTechTexts>{"item_name", &ToolTechTexts::item_name},
                       text_field<ToolTechTexts>{"item_description", &ToolTechTexts::item_description}}));
    f(table(
        "base_blocks_texts", &L::base_blocks_texts, &BaseBlockBlueprintText::block_type,
        std::array{text_field<BaseBlockBlueprintText>{"name", &BaseBlockBlueprintText::name},
                   text_field<BaseBlockBlueprintText>{"description", &BaseBlockBlueprintText::description}}));
    f(table("ship_blocks_texts", &L::ship_blocks_texts, &SpaceshipPartText::type,
            std::array{text_field<SpaceshipPartText>{"block_name", &SpaceshipPartText::block_name},
                       text_field<SpaceshipPartText>{"description", &SpaceshipPartText::description}}));
    // With a single text field the file maps the key straight to a string, without an inner
    // object.
    f(table("alets", &L::alets, &Alerts::alert_type, std::array{text_field<Alerts>{"text", &Alerts::text}}));
    f(table("place_info_texts", &L::place_info_texts, &PlaceInfoTexts::place_type,
            std::array{text_field<PlaceInfoTexts>{"text", &PlaceInfoTexts::text}}));
    f(table("atmosphere_names", &L::atmosphere_names, &AtmosphereNames::atm_type,
            std::array{text_field<AtmosphereNames>{"name", &AtmosphereNames::name}}));
    f(table("go_here_actions_text", &L::go_here_actions_text, &GoThereActionText::action_type,
            std::array{text_field<GoThereActionText>{"text", &GoThereActionText::text},
                       text_field<GoThereActionText>{"description", &GoThereActionText::description}}));
    f(table("custom_task_texts", &L::custom_task_texts, &CustomTaskText::task_type,
            std::array{text_field<CustomTaskText>{"task_name", &CustomTaskText::task_name},
                       text_field<CustomTaskText>{"description", &CustomTaskText::description}}));
    f(table("npc_texts", &L::npc_texts, &NPCTypeText::nps_type,
            std::array{text_field<NPCTypeText>{"npc_name", &NPCTypeText::npc_name}}));
    f(table("planet_objects_names", &L::planet_objects_names, &PlanetObjectName::obj_type,
            std::array{text_field<PlanetObjectName>{"name", &PlanetObjectName::name}}));
    f(table("resource_object_names", &L::resource_object_names, &ResourceObjectName::obj_type,
            std::array{text_field<ResourceObjectName>{"name", &ResourceObjectName::name}}));
    f(table("voice_clips", &L::voice_clips, &VoiceLocal::voice_type,
            std::array{text_field<VoiceLocal>{"clip", &VoiceLocal::clip}}));
}

// A clip is named relative to the shipped sounds; anything that could reach
// outside that folder is refused.
bool is_safe_clip_path(std::string_view path) {
    // A leading '/' would make the path absolute, and a backslash counts as a separator on
    // Windows, so both are refused before the path is split at '/'.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // For "voice/en/a.wav", 14 characters long, the parts start at 0, 6 and 9; the last one ends
    // at 14, which sets start to 15 and ends the loop. The test is <= so that the empty part after
    // a trailing '/' is checked as well.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!platform::is_safe_file_name(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// The code becomes a folder name under `texts`, so allowing nothing but letters keeps dots and
// separators out of that path. Comparing with 'a' and 'z' directly leaves the result independent
// of the C locale.
bool is_language_code(std::string_view code) {
    return (code.size() == 2 || code.size() == 3) &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Keyed tables read as records: a table is the record, its keys the fields
// ("record 'alets': varp_empty: empty"); a key with two texts is a
// sub-record ("record 'raw_mats_texts': iron.item_description: missing").
class loader {
public:
    // Keeps a reference to the caller's list, which must outlive the loader.
    explicit loader(std::vector<std::string>& errors) : m_errors(errors) {}

    void error(const std::string& file, std::string_view what) {
        m_errors.push_back(platform::cat(file, ": ", what));
    }

    // `v` as a non-empty text into `out`; false (reported under `key`) otherwise.
    static bool read_text(platform::record_reader& r, const value& v, std::string_view key,
                          std::string& out) {
        // `out` is written only after both tests pass, so a refused value leaves it as it was.
        // read_worlds relies on this to keep an empty label empty.
        if (v.type != kind::string) return r.fail(v, key, "expected a text");
        if (v.text.empty()) return r.fail(v, key, "empty");
        out = v.text;
        return true;
    }

    // The key of member `i` of `t`'s table as an `E`; reported when unknown.
    template <class E>
    static std::optional<E> read_key(platform::record_reader& t, std::size_t i) {
        // Takes an index and not the key itself, because the line number for the message sits in
        // member_lines at the same position as the member.
        const value& table = t.object();
        const std::string& key = table.members[i].key;
        const auto e = text_key_from_name<E>(key);
        if (!e) t.fail(table.member_lines[i], key, platform::cat("unknown ", text_key<E>::name));
        return e;
    }

    template <class R, class E, std::size_t N>
    void read_table(platform::record_errors& errors, const table_desc<R, E, N>& desc, const value& table,
                    Localisation& set) {
        // The reader is made before the type test so that a table of the wrong type can be
        // reported under its own name.
        platform::record_reader t(errors, table, std::string(desc.name));
        if (table.type != kind::object) {
            t.fail(table, "", "expected an object of records");
            return;
        }
        std::vector<R>& out = set.*(desc.table);
        // A bad entry is reported and skipped while the loop goes on, so one load can list several
        // faults of a table.
        for (std::size_t i = 0; i < table.members.size(); ++i) {
            const auto& [id, v] = table.members[i];
            const auto key = read_key<E>(t, i);
            if (!key) continue;
            R record{};
            record.*(desc.key) = *key;
            // Tracks the verdict for this record alone; a fault in one record doesn't stop its
            // neighbours from being added.
            bool good = true;
            if constexpr (N == 1) {
                good = read_text(t, v, id, record.*(desc.fields[0].member));
            } else {
                if (v.type != kind::object) {
                    t.fail(v, id, platform::cat("expected an object with ", fields_list(desc)));
                    continue;
                }
                // Nesting this reader under `t` puts the record's key in front of the field name
                // in messages, as in iron.item_description.
                platform::record_reader r(t, v, id);
                for (const auto& f : desc.fields) r.text(f.name, record.*(f.member), true, true);
                r.finish();
                // good() is asked only after the fields are read and finish() has run, so the
                // verdict covers the whole record.
                good = r.good();
            }
            // Has to be `if constexpr`: the other record types have no `clip` member, and a plain
            // `if` would not compile for them.
            if constexpr (std::is_same_v<R, VoiceLocal>) {
                // Testing `good` first avoids a second message about a clip whose text was already
                // refused.
                if (good && !is_safe_clip_path(record.clip)) {
                    good = t.fail(v, id,
                                  platform::cat("'", record.clip,
                                                "' must be a relative path inside the sounds folder"));
                }
            }
            // Only complete records enter the table, in file order, which is also the order that
            // lookups scan.
            if (good) out.push_back(std::move(record));
        }
    }

    void read_worlds(platform::record_errors& errors, const value& table, Localisation& set) {
        platform::record_reader t(errors, table, "worlds");
        if (table.type != kind::object) {
            t.fail(table, "", "expected an object of labels");
            return;
        }
        // Gives each label a slot before reading, so the enumeration value can serve directly as
        // the index. A label absent from the file stays empty, and GetWorld then tries the first
        // set.
        set.worlds.assign(text_key_count<WorldLabel>(), std::string{});
        for (std::size_t i = 0; i < table.members.size(); ++i) {
            // The result of read_text can be ignored, since a refused text is already reported and
            // leaves its slot empty.
            if (const auto label = read_key<WorldLabel>(t, i))
                read_text(t, table.members[i].val, table.members[i].key,
                          set.worlds[static_cast<std::size_t>(*label)]);
        }
    }

    void read_dialogs(platform::record_errors& errors, const value& table, Localisation& set) {
        platform::record_reader t(errors, table, "dialogs");
        if (table.type != kind::object) {
            t.fail(table, "", "expected an object of NPC types");
            return;
        }
        for (std::size_t i = 0; i < table.members.size(); ++i) {
            const auto& [id, lines] = table.members[i];
            const auto npc = read_key<NPCType>(t, i);
            if (!npc) continue;
            // Dialogue has one level more than the keyed tables: NPC type, then line code, then
            // text.
            if (lines.type != kind::object) {
                t.fail(lines, id, "expected an object of line codes and lines");
                continue;
            }
            platform::record_reader r(t, lines, id);
            DialogTexts group;
            group.npc = *npc;
            for (std::size_t l = 0; l < lines.members.size(); ++l) {
                const auto& [code, text] = lines.members[l];
                if (code.empty()) {
                    // With no code to name the line by, the message relies on the line number from
                    // member_lines.
                    r.fail(lines.member_lines[l], "", "empty line code");
                    continue;
                }
                DialogTest line;
                line.code = code;
                if (read_text(r, text, code, line.text)) group.dialog.push_back(std::move(line));
            }
            // The group is added even if some of its lines were refused; those lines are reported
            // and left out.
            set.dialogs.push_back(std::move(group));
        }
    }

    // One table file of a language. `defined` maps each table already read
    // for this language to its file, so a table given twice is caught.
    void read_table_file(const std::filesystem::path& path, Localisation& set,
                         std::map<std::string, std::string, std::less<>>& defined) {
        const std::string file = path.generic_string();
        const std::optional<value> root = read_object(path);
        // read_object hands the error list on to the file reader and the parser, so there is
        // nothing to add here.
        if (!root) return;
        platform::record_errors errors(file, m_errors);
        for (std::size_t i = 0; i < root->members.size(); ++i) {
            const std::string& name = root->members[i].key;
            const value& table = root->members[i].val;
            const int line = root->member_lines[i];
            // Checked before reading, so a second copy of a table never mixes its records with
            // those of the first. Comparing the file names separates a repeat across two files,
            // reported here, from one inside the same file.
            if (const auto it = defined.find(name); it != defined.end()) {
                if (it->second != file)
                    errors.error(line, name, "", platform::cat("table already given in ", it->second));
                continue;  // a repeat inside one file was reported by the parser
            }
            bool known = true;
            if (name == "worlds") {
                read_worlds(errors, table, set);
            } else if (name == "dialogs") {
                read_dialogs(errors, table, set);
            } else {
                known = false;
                // The descriptions differ in type, so they can't be looked up in a container at
                // run time; each one is visited and its name compared.
                for_each_table([&](const auto& desc) {
                    // Leaves only the lambda, so the walk goes on to the next description. The
                    // names are distinct, so at most one table is read.
                    if (desc.name != name) return;
                    known = true;
                    read_table(errors, desc, table, set);
                });
            }
            if (!known) {
                errors.error(line, name, "", "unknown table");
                continue;
            }
            // Reached for known names only, but even when records in the table were faulty, so
            // another copy in a later file is still caught.
            defined.emplace(name, file);
        }
    }

    // The order of the codes is kept and becomes the order of the sets, which makes the first
    // language listed the fallback. With ["en", "ru"], set 0 is English.
    std::vector<std::string> read_manifest(const std::filesystem::path& path) {
        std::vector<std::string> codes;
        const std::string file = path.generic_string();
        const std::optional<value> root = read_object(path);
        if (!root) return codes;
        platform::record_errors errors(file, m_errors);
        platform::record_reader r(errors, *root, "languages");
        const value* list = r.list("languages", true);
        r.finish();
        if (!list) return codes;
        for (std::size_t i = 0; i < list->items.size(); ++i) {
            const value& code = list->items[i];
            const std::string field = platform::cat("languages[", i, "]");
            // The type is tested before the text is looked at, and a faulty entry is skipped so
            // that the rest of the list is still checked.
            if (code.type != kind::string || !is_language_code(code.text)) {
                r.fail(code, field, "expected a language code of 2 or 3 lower-case letters");
            } else if (std::find(codes.begin(), codes.end(), code.text) != codes.end()) {
                // Accepting a repeat would load the same folder into a second set.
                r.fail(code, field, platform::cat("'", code.text, "' listed twice"));
            } else {
                codes.push_back(code.text);
            }
        }
        // The good() test keeps this message for a list that is really empty. For ["EN"] the entry
        // has already been reported, and "no language listed" would only add noise.
        if (codes.empty() && r.good()) r.fail(*list, "languages", "no language listed");
        return codes;
    }

private:
    // Both steps receive the shared error list, so callers need only test for an empty result.
    std::optional<value> read_object(const std::filesystem::path& path) {
        const auto text = platform::read_data_file(path, m_errors);
        if (!text) return std::nullopt;
        return platform::parse_data_object(*text, path.generic_string(), m_errors);
    }

    template <class R, class E, std::size_t N>
    static std::string fields_list(const table_desc<R, E, N>& desc) {
        // Joins the names for a message: the two fields of raw_mats_texts give "'item_name' and
        // 'item_description'".
        std::string out;
        for (const auto& f : desc.fields) {
            if (!out.empty()) out += " and ";
            out += platform::cat("'", f.name, "'");
        }
        return out;
    }

    std::vector<std::string>& m_errors;
};

// The {name} tokens of a text, for comparing languages.
std::multiset<std::string> placeholders(std::string_view text) {
    // A multiset ignores order but counts repeats. "{a} of {b}" matches "{b}: {a}", since a
    // translation may reorder its words, while a text using {a} twice doesn't match one using it
    // once.
    std::multiset<std::string> out;
    // The search resumes just after the opening brace, not after the closing one, so "{a{b}"
    // yields both "{a{b}" and "{b}".
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        // If no closing brace follows this opening one, none follows a later one either, so the
        // scan can end.
        if (close == std::string_view::npos) break;
        out.emplace(text.substr(open, close - open + 1));
    }
    return out;
}

}  // namespace

text_load_result load_text_tables(const std::filesystem::path& data_folder) {
    text_load_result result;
    // The loader writes straight into result.errors, so faults from the manifest and from all
    // languages end up in one list.
    loader load(result.errors);
    const std::filesystem::path root = data_folder / "texts";
    const std::vector<std::string> codes = load.read_manifest(root / "languages.json");
    for (const std::string& code : codes) {
        Localisation set;
        set.lang = code;
        const std::filesystem::path folder = root / code;
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // The error_code overloads report a missing or unreadable folder through `ec` instead of
        // throwing; it is examined after the loop.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
        }
        if (ec) {
            load.error(folder.generic_string(),
                       platform::cat("cannot read the language folder: ", ec.message()));
            // Goes on with the next language, so that faults in the other folders are reported in
            // the same run.
            continue;
        }
        if (files.empty()) {
            load.error(folder.generic_string(), "no table files (*.json)");
            continue;
        }
        // A directory is listed in no particular order. Sorting fixes which of two files counts as
        // the first to give a table, and with it the wording and order of the messages.
        std::sort(files.begin(), files.end());
        // Starts empty for each language, because the same table names recur in every language's
        // folder.
        std::map<std::string, std::string, std::less<>> defined;
        for (const auto& file : files) load.read_table_file(file, set, defined);
        result.localisations.push_back(std::move(set));
    }
    if (!result.ok()) {
        // The load is all or nothing: a fault in one language drops the sets of the others too, so
        // a caller never gets a partial result.
        result.localisations.clear();
        return result;
    }
    // Gaps don't fail the load, because a lookup that finds nothing in the current language still
    // tries the first set and then its fixed word or nullptr.
    for (const std::string& gap : check_text_completeness(result.localisations)) {
        platform::log_warning(platform::cat("texts: ", gap));
    }
    return result;
}

// Measures each set against the enumerations and against the first set, the fallback language. The
// first set goes through the loop too, so its own missing entries are listed; only the comparisons
// with itself are left out.
std::vector<std::string> check_text_completeness(std::span<const Localisation> sets) {
    std::vector<std::string> gaps;
    if (sets.empty()) {
        gaps.emplace_back("no language tables");
        return gaps;
    }
    const Localisation& first = sets.front();
    for (const Localisation& set : sets) {
        const auto gap = [&](std::string_view table, std::string_view id, std::string_view what) {
            gaps.push_back(platform::cat(set.lang, ": ", table, " '", id, "': ", what));
        };
        const auto compare_placeholders = [&](std::string_view table, std::string_view id,
                                              const std::string& text, const std::string& reference) {
            // The addresses are compared, not the language codes, because two sets may share a
            // code and the later one should still be checked.
            if (&set != &first && placeholders(text) != placeholders(reference)) {
                gap(table, id, platform::cat("placeholders differ from ", first.lang, " (\"", text, "\")"));
            }
        };

        for_each_table([&](const auto& desc) {
            using E = typename std::remove_cvref_t<decltype(desc)>::key_type;
            const auto& records = set.*(desc.table);
            const auto& reference = first.*(desc.table);
            // Walks the enumeration by number from 0, so it depends on the values being contiguous
            // and on the name list being complete.
            for (std::size_t v = 0; v < text_key_count<E>(); ++v) {
                const E key = static_cast<E>(v);
                const std::string_view id = text_key_name(key);
                const auto match = [&](const auto& r) { return r.*(desc.key) == key; };
                // Takes the first match, the same record that localizator::find would return, so a
                // later duplicate is not examined.
                const auto it = std::find_if(records.begin(), records.end(), match);
                if (it == records.end()) {
                    gap(desc.name, id, "missing");
                    continue;
                }
                const auto ref = std::find_if(reference.begin(), reference.end(), match);
                for (const auto& field : desc.fields) {
                    const std::string& text = (*it).*(field.member);
                    // An empty text still goes on to the comparison below, so it is listed twice
                    // when the reference text has placeholders.
                    if (text.empty()) gap(desc.name, id, platform::cat("empty '", field.name, "'"));
                    // If the first set lacks this key there is nothing to compare with, and its
                    // own pass through the loop has already listed the gap.
                    if (ref != reference.end())
                        compare_placeholders(desc.name, id, text, (*ref).*(field.member));
                }
            }
        });

        // A set whose files gave no `worlds` table has 0 words: it gets this one message, and the
        // loop below does not run.
        if (set.worlds.size() != text_key_count<WorldLabel>()) {
            gap("worlds", "",
                platform::cat("has ", set.worlds.size(), " words, the screens use ",
                              text_key_count<WorldLabel>()));
        }
        for (std::size_t i = 0; i < set.worlds.size(); ++i) {
            // A set may hold more words than there are labels, so positions past the name list
            // show "?" instead of reading beyond its end.
            const std::string_view id =
                i < text_key_count<WorldLabel>() ? text_key<WorldLabel>::names[i] : std::string_view("?");
            if (set.worlds[i].empty()) {
                gap("worlds", id, "missing");
            } else if (i < first.worlds.size()) {
                // The first set may have fewer words than this one, so the index is tested against
                // it separately.
                compare_placeholders("worlds", id, set.worlds[i], first.worlds[i]);
            }
        }

        // Dialog lines: the same (npc, code) pairs in every language.
        const auto lines_of = [](const Localisation& l) {
            // Flattens the groups so that languages can be compared however they divide their
            // lines. try_emplace keeps the first text of a repeated pair, the one GetDialogText
            // would return. The map stores pointers into the sets, which must not change while it
            // is in use.
            std::map<std::pair<NPCType, std::string>, const std::string*> out;
            for (const DialogTexts& group : l.dialogs) {
                for (const DialogTest& line : group.dialog)
                    out.try_emplace({group.npc, line.code}, &line.text);
            }
            return out;
        };
        if (&set != &first) {
            const auto mine = lines_of(set);
            const auto theirs = lines_of(first);
            // One pass finds the lines this language lacks or whose placeholders differ, and the
            // next finds lines that only this language has. Both are needed because neither map
            // has to contain the other.
            for (const auto& [key, text] : theirs) {
                const std::string id = platform::cat(text_key_name(key.first), "/", key.second);
                const auto it = mine.find(key);
                if (it == mine.end()) {
                    gap("dialogs", id, "missing");
                } else {
                    compare_placeholders("dialogs", id, *it->second, *text);
                }
            }
            // A line known only to this language has no fallback, so another language without it
            // would show the fixed word "Dialog".
            for (const auto& [key, text] : mine) {
                if (!theirs.contains(key)) {
                    gap("dialogs", platform::cat(text_key_name(key.first), "/", key.second),
                        platform::cat("not in ", first.lang, ", the fallback language"));
                }
            }
        }
        // Stands outside the test above so that the first set is covered too. It walks the groups
        // themselves and therefore also sees repeated codes that lines_of drops.
        for (const DialogTexts& group : set.dialogs) {
            for (const DialogTest& line : group.dialog) {
                if (line.text.empty())
                    gap("dialogs", platform::cat(text_key_name(group.npc), "/", line.code), "empty");
            }
        }
    }
    return gaps;
}

// On failure `texts` stays null and the errors are handed over, so the caller must test it before
// use.
localizator_start start_localizator(const std::filesystem::path& data_folder,
                                    const language_setting& setting) {
    text_load_result loaded = load_text_tables(data_folder);
    localizator_start start;
    if (!loaded.ok()) {
        start.errors = std::move(loaded.errors);
        return start;
    }
    // This constructor takes no list of languages and asks the platform for the device's
    // preferences itself.
    start.texts = std::make_unique<localizator>(std::move(loaded.localisations), setting);
    return start;
}
