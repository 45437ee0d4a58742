/*
 * Holds the loaded language sets and answers text lookups from one of them, the current set at
 * index m_cur. The constructor makes sure at least one set exists before choose_language picks the
 * index, and SetLanguage later moves only that index. Record lookups and most text lookups go
 * through find, which scans the current set and then the first one; dialogue lines and static
 * labels have their own scans with the same two steps. Results are pointers or views into the
 * stored sets, so they stay valid only as long as the localizator does.
 */
#include "texts/localizator.h"

#include <utility>

#include "platform/log.h"
#include "platform/system.h"

// For sets "en", "ru", "ru" and the preferences "fr-FR", "ru-RU", French has no set and is passed
// over, then "ru" matches sets 1 and 2 and the result is 2.
std::size_t choose_language(std::span<const Localisation> sets, const language_setting& setting,
                            std::span<const std::string> preferred_languages) {
    // The last set of a language wins, so a later table set can override an
    // earlier one of the same language.
    const auto last_of = [&](std::string_view code) -> std::optional<std::size_t> {
        std::optional<std::size_t> found;
        // The scan does not stop at a match: `found` is overwritten by each later set of the same
        // language.
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (sets[i].lang == code) found = i;
        }
        return found;
    };
    // A forced language never falls through to the device's preferences: if its code can't be read
    // or has no set, the answer is the fallback set 0.
    if (!setting.auto_lang) {
        if (const auto code = platform::language_code(setting.forse_lang)) {
            if (const auto i = last_of(*code)) return *i;
        }
        return 0;
    }
    for (const std::string& preferred : preferred_languages) {
        const auto code = platform::language_code(preferred);
        // An entry that yields no code is skipped, so it doesn't end the search through the
        // remaining preferences.
        if (!code) continue;
        if (const auto i = last_of(*code)) return *i;
    }
    return 0;
}

localizator::localizator(std::vector<Localisation> localisations, const language_setting& setting)
    : localizator(std::move(localisations), setting, platform::preferred_languages()) {}

localizator::localizator(std::vector<Localisation> localisations, const language_setting& setting,
                         std::span<const std::string> preferred_languages)
    : m_localisations(std::move(localisations)) {
    // cur_lang() and find index the vector without a check, so one set has to be present before
    // anything else runs. This also makes the 0 that choose_language returns without a match a
    // valid index.
    if (m_localisations.empty()) {
        platform::log_error("texts: no language tables; every text shows its fixed word");
        Localisation empty;
        empty.lang = "en";
        m_localisations.push_back(std::move(empty));
    }
    m_cur = choose_language(m_localisations, setting, preferred_languages);
    platform::log_info(platform::cat("texts: language '", cur_lang().lang, "'"));
}

// Only the index changes, so views and records handed out earlier still point at the previous
// language's texts. A get_my_text label keeps its copied word until its next OnEnable. The
// preferences are read from the device again here, even if the constructor was given its own list.
void localizator::SetLanguage(const language_setting& setting) {
    const std::size_t chosen = choose_language(m_localisations, setting, platform::preferred_languages());
    if (chosen == m_cur) return;
    m_cur = chosen;
    platform::log_info(platform::cat("texts: language '", cur_lang().lang, "'"));
}

std::string_view localizator::LanguageName(std::size_t set) const {
    if (set >= m_localisations.size()) return k_missing_text;
    const Localisation& l = m_localisations[set];
    const auto at = static_cast<std::size_t>(world_index(WorldLabel::language_name));
    // The size is tested first because a set built without labels has an empty `worlds`; such a
    // set shows its code instead.
    return at < l.worlds.size() && !l.worlds[at].empty() ? std::string_view(l.worlds[at])
                                                         : std::string_view(l.lang);
}

// The two member pointers say which table to scan and which field of its record is the key, so one
// body serves each record type.
template <class Record, class Key>
const Record* localizator::find(std::vector<Record> Localisation::*table, Key Record::*key, Key value) const {
    const auto scan = [&](const Localisation& set) -> const Record* {
        for (const Record& r : set.*table) {
            if (r.*key == value) return &r;
        }
        return nullptr;
    };
    if (const Record* r = scan(cur_lang())) return r;
    // With m_cur at 0 the current set is the fallback set, and a second scan would only repeat the
    // first. A record that exists with an empty text still counts as found and does not fall back.
    return m_cur == 0 ? nullptr : scan(m_localisations.front());
}

const RawMaterialTexts* localizator::GetRawMaterialTexts(RawMaterialType type) const {
    return find(&Localisation::raw_mats_texts, &RawMaterialTexts::raw_mat_type, type);
}
const PlayerTechTexts* localizator::GetPlayerTechText(PlayerTechType type) const {
    return find(&Localisation::player_techs_texts, &PlayerTechTexts::tech_type, type);
}
const SpaceshipTechTexts* localizator::GetSaceshipTechText(SpaceshipTechType type) const {
    return find(&Localisation::spaceship_techs_texts, &SpaceshipTechTexts::tech_type, type);
}
const ToolTechTexts* localizator::GetToolTechText(ToolTechType type) const {
    return find(&Localisation::tool_techs_texts, &ToolTechTexts::tech_type, type);
}
const VehicleTechTexts* localizator::GetVehicleTechText(VehicleTechType type) const {
    return find(&Localisation::vehicle_techs_texts, &VehicleTechTexts::tech_type, type);
}
const ActiveItemsTexts* localizator::GetActiveItemTexts(ActiveItemType type) const {
    return find(&Localisation::active_items_texts, &ActiveItemsTexts::act_item_type, type);
}
const BaseBlockBlueprintText* localizator::GetBaseBlockTexts(BaseBlockType type) const {
    return find(&Localisation::base_blocks_texts, &BaseBlockBlueprintText::block_type, type);
}
const SpaceshipPartText* localizator::GetShipBlockText(ShipBlockType type) const {
    return find(&Localisation::ship_blocks_texts, &SpaceshipPartText::type, type);
}
const TaskText* localizator::GetTaskText(StoryTaskType type) const {
    return find(&Localisation::tasks_texts, &TaskText::task_type, type);
}
const TaskActionText* localizator::GetTaskActionText(ActionType type) const {
    return find(&Localisation::task_actions_texts, &TaskActionText::action, type);
}
const GoThereActionText* localizator::GetGoThereActionText(GoThereActionType type) const {
    return find(&Localisation::go_here_actions_text, &GoThereActionText::action_type, type);
}
const CustomTaskText* localizator::GetCustomTaskTexts(CustomTaskType type) const {
    return find(&Localisation::custom_task_texts, &CustomTaskText::task_type, type);
}

std::string_view localizator::GetAllert(AlertType type) const {
    const Alerts* r = find(&Localisation::alets, &Alerts::alert_type, type);
    return r ? std::string_view(r->text) : k_missing_text;
}
std::string_view localizator::GetPlaceInfoTexts(PlaceInfoType type) const {
    const PlaceInfoTexts* r = find(&Localisation::place_info_texts, &PlaceInfoTexts::place_type, type);
    return r ? std::string_view(r->text) : k_missing_text;
}
std::string_view localizator::GetAtmosphereName(AtmosphereType type) const {
    const AtmosphereNames* r = find(&Localisation::atmosphere_names, &AtmosphereNames::atm_type, type);
    return r ? std::string_view(r->name) : k_missing_text;
}
std::string_view localizator::GetNPCName(NPCType type) const {
    const NPCTypeText* r = find(&Localisation::npc_texts, &NPCTypeText::nps_type, type);
    return r ? std::string_view(r->npc_name) : k_missing_npc;
}
std::string_view localizator::GetPlanetObjectText(PlanetObjectType type) const {
    const PlanetObjectName* r = find(&Localisation::planet_objects_names, &PlanetObjectName::obj_type, type);
    return r ? std::string_view(r->name) : k_missing_planet_object;
}
std::string_view localizator::GetResourceObjectText(ResourseObjectType type) const {
    const ResourceObjectName* r =
        find(&Localisation::resource_object_names, &ResourceObjectName::obj_type, type);
    return r ? std::string_view(r->name) : k_missing_resource_object;
}

// A line is identified by two values, the NPC type and the code, so the one-key find doesn't fit.
// The scan carries on into later groups of the same type when the first one lacks the code.
std::string_view localizator::GetDialogText(NPCType npc, std::string_view text_id) const {
    const auto scan = [&](const Localisation& set) -> const DialogTest* {
        for (const DialogTexts& group : set.dialogs) {
            if (group.npc != npc) continue;
            for (const DialogTest& line : group.dialog) {
                if (line.code == text_id) return &line;
            }
        }
        return nullptr;
    };
    const DialogTest* line = scan(cur_lang());
    if (!line && m_cur != 0) line = scan(m_localisations.front());
    return line ? std::string_view(line->text) : k_missing_dialog;
}

std::string_view localizator::GetVoiceClip(VoiceType type) const {
    const VoiceLocal* r = find(&Localisation::voice_clips, &VoiceLocal::voice_type, type);
    // A missing clip gives an empty view, since a fixed word would be taken for a file name.
    return r ? std::string_view(r->clip) : std::string_view{};
}

std::string_view localizator::GetWorld(int index) const {
    const auto word = [&](const Localisation& set) -> std::string_view {
        // The sign is tested before the cast to an unsigned type. An index past the end gives the
        // same empty view as an untranslated label, so both go on to the first set.
        if (index < 0 || static_cast<std::size_t>(index) >= set.worlds.size()) return {};
        return set.worlds[static_cast<std::size_t>(index)];
    };
    std::string_view w = word(cur_lang());
    if (w.empty() && m_cur != 0) w = word(m_localisations.front());
    return w.empty() ? k_missing_text : w;
}
