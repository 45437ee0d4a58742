#pragma once
// localizator: the one holder of the language tables. The language is chosen
// once, at construction, and never changes during a run; every other system
// asks it for the texts of an enumeration value. Main thread only; the tables
// are read-only after construction.
//
// Lookups scan the current language's table and return its first matching
// record. A key missing there is looked up in the first table set (the
// fallback language, English) before giving up, so an unfinished translation
// shows English rather than a placeholder word. Record lookups then return
// nullptr; text lookups return a fixed word ("ERROR", "NPC", ...), shown as it
// stands.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "texts/localisation.h"

struct language_setting {
    // true: follow the device's preferred languages; false: use forse_lang.
    // (Named `auto` in the game's design; that word is taken in C++.)
    bool auto_lang = true;
    std::string forse_lang = "en";
};

// The table set to use: with auto_lang, the device's languages are tried in
// order of preference and the first one that has a table set wins; otherwise
// forse_lang. Codes may carry a region ("ru-RU", "ru_RU") and any case. When
// several sets share the chosen language, the last one wins. No match, or an
// empty `sets`, gives 0: the first set is the fallback language.
std::size_t choose_language(std::span<const Localisation> sets, const language_setting& setting,
                            std::span<const std::string> preferred_languages);

class localizator {
public:
    static constexpr std::string_view k_missing_text = "ERROR";
    static constexpr std::string_view k_missing_npc = "NPC";
    static constexpr std::string_view k_missing_dialog = "Dialog";
    static constexpr std::string_view k_missing_planet_object = "PlanetObject";
    static constexpr std::string_view k_missing_resource_object = "ResourceObject";

    // An empty `localisations` is a data fault: it is logged and replaced by
    // one empty English set, so every lookup falls to its fixed word.
    localizator(std::vector<Localisation> localisations, const language_setting& setting,
                std::span<const std::string> preferred_languages);
    // Uses the device's preferred languages (platform::preferred_languages).
    localizator(std::vector<Localisation> localisations, const language_setting& setting);

    const Localisation& cur_lang() const { return m_localisations[m_cur]; }
    // Chooses the table set again (the player's choice in Settings); with
    // auto_lang from the device's languages.
    void SetLanguage(const language_setting& setting);
    // A set's name in its own language ("Русский"), else its code.
    std::string_view LanguageName(std::size_t set) const;
    std::span<const Localisation> localisations() const { return m_localisations; }

    // Record lookups; nullptr when neither the current nor the fallback
    // language has the key.
    const RawMaterialTexts* GetRawMaterialTexts(RawMaterialType type) const;
    const PlayerTechTexts* GetPlayerTechText(PlayerTechType type) const;
    const SpaceshipTechTexts* GetSaceshipTechText(SpaceshipTechType type) const;
    const ToolTechTexts* GetToolTechText(ToolTechType type) const;
    const VehicleTechTexts* GetVehicleTechText(VehicleTechType type) const;
    const ActiveItemsTexts* GetActiveItemTexts(ActiveItemType type) const;
    const BaseBlockBlueprintText* GetBaseBlockTexts(BaseBlockType type) const;
    const SpaceshipPartText* GetShipBlockText(ShipBlockType type) const;
    const TaskText* GetTaskText(StoryTaskType type) const;
    const TaskActionText* GetTaskActionText(ActionType type) const;
    const GoThereActionText* GetGoThereActionText(GoThereActionType type) const;
    const CustomTaskText* GetCustomTaskTexts(CustomTaskType type) const;

    // Text lookups with their fixed words.
    std::string_view GetAllert(AlertType type) const;                       // "ERROR"
    std::string_view GetPlaceInfoTexts(PlaceInfoType type) const;           // "ERROR"
    std::string_view GetAtmosphereName(AtmosphereType type) const;          // "ERROR"
    std::string_view GetNPCName(NPCType type) const;                        // "NPC"
    std::string_view GetPlanetObjectText(PlanetObjectType type) const;      // "PlanetObject"
    std::string_view GetResourceObjectText(ResourseObjectType type) const;  // "ResourceObject"
    // The line `text_id` (exact, case-sensitive) of the first group of `npc`
    // that holds it; "Dialog" when none does.
    std::string_view GetDialogText(NPCType npc, std::string_view text_id) const;

    // The clip file of a spoken warning (relative to the shipped sounds), or
    // an empty view for no clip.
    std::string_view GetVoiceClip(VoiceType type) const;

    // Entry `index` of `worlds`; "ERROR" for an index outside every table.
    std::string_view GetWorld(int index) const;
    std::string_view GetWorld(WorldLabel label) const { return GetWorld(world_index(label)); }

private:
    template <class Record, class Key>
    const Record* find(std::vector<Record> Localisation::*table, Key Record::*key, Key value) const;

    std::vector<Localisation> m_localisations;
    std::size_t m_cur = 0;
};

// A static label: shows word `my_id` of the current language. Screens call
// OnEnable when the label is created and every time it is shown again, so a
// reopened panel never keeps a stale word.
struct get_my_text {
    int my_id = 0;
    std::string text;  // what the widget shows

    void OnEnable(const localizator& texts) { text = texts.GetWorld(my_id); }
};
