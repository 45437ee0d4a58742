#pragma once
// Loading the language tables from the shipped data folder.
//
// Layout: <data>/texts/languages.json names the languages in order,
// {"languages": ["en", "ru"]}; the first is the fallback. Each language has a
// folder <data>/texts/<code>/ whose *.json files (read in name order) are
// objects of tables: "alets": {"cant_fast_move": "..."}, "raw_mats_texts":
// {"iron": {"item_name": "...", "item_description": "..."}}, "worlds":
// {"start_game": "..."}, "dialogs": {"enginer": {"<code>": "..."}}. Keys are
// enumeration value names; every table may appear once per language.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "texts/localisation.h"
#include "texts/localizator.h"

struct text_load_result {
    std::vector<Localisation> localisations;
    // Every problem of the load, "file:line: record 'id': what is wrong".
    // Any entry means the shipped data is broken: start-up stops and shows
    // them; `localisations` is then not to be used.
    std::vector<std::string> errors;

    bool ok() const { return errors.empty(); }
};

// Reads every language; gaps in a translation are not errors (lookups fall
// back to the first language) but are logged as warnings.
text_load_result load_text_tables(const std::filesystem::path& data_folder);

// Gaps between languages, one line per problem ("ru: alets 'varp_empty':
// missing"): a key of a table's enumeration without a record, an empty
// text, a label without a word, a dialog line one language lacks, or a text
// whose {placeholders} differ from the first language's.
std::vector<std::string> check_text_completeness(std::span<const Localisation> localisations);

// Start-up in one call: loads the tables from `data_folder` and makes the
// localizator for the device's preferred languages (or the forced one).
// With broken data `texts` is null and `errors` holds every problem; the
// caller stops start-up and shows them.
struct localizator_start {
    std::unique_ptr<localizator> texts;
    std::vector<std::string> errors;
};
localizator_start start_localizator(const std::filesystem::path& data_folder,
                                    const language_setting& setting);
